# Planning a large schema: 10,000 tables and 200,000 columns.
vantrel_bench(bench_planner SOURCES ${CMAKE_CURRENT_LIST_DIR}/PlannerBench.cpp LIBS vantrel_veilwork)
