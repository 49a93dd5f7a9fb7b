# Values per second of the fake-data generator, per method, for en and ja.
# bench/faker-side-by-side.sh compares them with @faker-js/faker in node.
vantrel_bench(bench_faker SOURCES FakerBench.cpp LIBS Vantrel::Faker)
