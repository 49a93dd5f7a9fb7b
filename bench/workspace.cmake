# The scramble workspace over 10,000 tables and 200,000 columns through its
# view models: a read, a filter keystroke, a tick and a rule edit, the column
# rows of a wide table, and the memory it holds.
vantrel_bench(bench_workspace QUICK SOURCES WorkspaceBench.cpp LIBS Vantrel::App)
