# Reading a large schema: 2,000 tables and 100,000 columns, assembled from
# catalog rows and read through the loopback TDS peer.
vantrel_bench(bench_sql
  SOURCES SqlBench.cpp
  LIBS Vantrel::Sql vantrel_catalog_fixture vantrel_test_fixtures Qt6::Core)
