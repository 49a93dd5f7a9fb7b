# The scramble runner's keyed-batch path against the loopback TDS peer, in rows
# per second, beside one parameterised UPDATE per row.
vantrel_bench(bench_runner
  SOURCES RunnerBench.cpp
  LIBS Vantrel::Veilwork vantrel_tds_peer vantrel_test_fixtures Qt6::Core)
