# Value conversion and keys: FillValues::Convert and FillValues::Key over a mix
# of column types (values per second).
vantrel_bench(bench_fillvalues SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FillValuesBench.cpp LIBS vantrel_fernlot)
