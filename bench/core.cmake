# The secret scrubber over log-like texts, with and without secrets in them
# (texts per second and bytes per second).
vantrel_bench(bench_scrubber SOURCES ScrubberBench.cpp LIBS Vantrel::Core)
