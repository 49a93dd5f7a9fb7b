// Values per second of each fake-data method, re-seeding before every value as
// the scramble engine does. Run: build/bench/bench_faker [--benchmark_filter=ja/]
// Benchmarks are named <locale>/<method>.

#include "Platform/Faker/Faker.h"
#include "tests/Faker/FakerMethods.h"

#include <benchmark/benchmark.h>

#include <string>

using Vantrel::Platform::Faker;
using Vantrel::Platform::Prng;

namespace {

void Value(benchmark::State& state, QString locale, const FakerTests::Method* method) {
    Faker faker(locale);
    int32_t seed = 0;
    for (auto _ : state) {
        faker.Seed(++seed);
        benchmark::DoNotOptimize(method->make(faker));
    }
    state.SetItemsProcessed(state.iterations());
}

void MakeFaker(benchmark::State& state) {
    Faker warm(QStringLiteral("en"));  // the data are parsed once per process
    for (auto _ : state)
        benchmark::DoNotOptimize(Faker(QStringLiteral("en")));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MakeFaker);

void SeedAndDraw(benchmark::State& state) {
    Prng random;
    int32_t seed = 0;
    for (auto _ : state) {
        random.Reseed(++seed);
        benchmark::DoNotOptimize(random.Next(100));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SeedAndDraw);

const bool registered = [] {
    for (const char* locale : {"en", "ja"})
        for (const auto& method : FakerTests::Methods())
            benchmark::RegisterBenchmark((std::string(locale) + "/" + method.name).c_str(), Value,
                                         QString::fromLatin1(locale), &method);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
