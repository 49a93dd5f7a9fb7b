# The views' list model at 10,000 rows and one row's change at any length,
# beside a reset of the whole list.
vantrel_bench(bench_listmodel SOURCES ListModelBench.cpp LIBS Vantrel::Desktop)
