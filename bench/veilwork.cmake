# Planning a large schema: 10,000 tables and 200,000 columns.
vantrel_bench(bench_planner SOURCES PlannerBench.cpp LIBS Vantrel::Veilwork)
# Replacement values per second on the real per-value path (ScrambleValues on a
# column plan) for every fakeable generator key and the Mask, Noise and
# DateShift rules; bench/faker-side-by-side.sh sets them beside @faker-js/faker.
vantrel_bench(bench_scramblevalues SOURCES ScrambleValuesBench.cpp LIBS Vantrel::Veilwork)
