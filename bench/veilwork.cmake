# Planning a large schema: 10,000 tables and 200,000 columns.
vantrel_bench(bench_planner SOURCES PlannerBench.cpp LIBS Vantrel::Veilwork)
