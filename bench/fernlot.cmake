# Value conversion and keys: FillValues::Convert and FillValues::Key over a mix
# of column types (values per second).
vantrel_bench(bench_fillvalues SOURCES FillValuesBench.cpp LIBS Vantrel::Fernlot)
