# TDS client throughput against the loopback TDS peer, side by side with
# FreeTDS (bsqldb, freebcp) when they are installed.
vantrel_bench(bench_tds
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TdsBench.cpp
  LIBS vantrel_tds vantrel_tds_peer vantrel_test_fixtures Qt6::Core)
