# TDS client throughput against the loopback TDS peer, side by side with
# FreeTDS (bsqldb, freebcp) when they are installed.
vantrel_bench(bench_tds
  SOURCES TdsBench.cpp
  LIBS Vantrel::Tds vantrel_tds_peer vantrel_test_fixtures Qt6::Core)
