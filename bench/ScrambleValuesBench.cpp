// Replacement values per second on the real per-value path: ScrambleValues::
// Scramble on a column plan, as the runner and the preview call it, for every
// fakeable generator key (its key of the old value, seed, fake value and
// conversion to the column) and for Mask, Noise and DateShift. Old values are
// taken in turn from a pool of 4096 distinct values of the column's own kind,
// so every call keys and seeds a value of its own.
//
// Run: bench_scramblevalues --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Benchmarks are named <locale>/<key> (Fake) and en/rule:<rule>. The counter
// allocs/value counts the heap blocks taken per value (malloc and realloc of
// this process, the result's own text or bytes included).
// bench/faker-side-by-side.sh sets these beside @faker-js/faker making a value
// from a seed for the same keys.

#include "Fernlot/FillType.h"
#include "Fernlot/Generators.h"
#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScrambleValues.h"
#include "tests/Veilwork/NaturalTypes.h"
#include "tests/support/SchemaFixture.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include <atomic>
#include <cstddef>

// Counts heap blocks: this program's malloc and realloc stand in front of the
// C library's (not in sanitizer builds, whose own allocator is in front).
#if !defined(__SANITIZE_ADDRESS__)
namespace {
std::atomic<uint64_t> heapBlocks{0};
}
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void* malloc(size_t size) {
    heapBlocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
extern "C" void* realloc(void* block, size_t size) {
    heapBlocks.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(block, size);
}
uint64_t HeapBlocks() { return heapBlocks.load(std::memory_order_relaxed); }
#else
uint64_t HeapBlocks() { return 0; }
#endif

namespace {

using namespace Vantrel;
using Fernlot::FillFamily;
using Fernlot::FillType;
using Platform::DateTime;
using Platform::Decimal;
using Platform::RowValue;
using Veilwork::ColumnPlan;
using Veilwork::ScrambleRule;
using Veilwork::ScrambleValues;
using Veilwork::Testing::NaturalTypes;

const DateTime Now(2026, 5, 1, 12, 0, 0);
constexpr int32_t RunSeed = 20260501;
constexpr size_t PoolSize = 4096;

// A column plan as the planner makes it: the catalogue's own key.
ColumnPlan Plan(const char* type, ScrambleRule rule, const char* key = nullptr) {
    ColumnPlan plan;
    plan.Column = Testing::SchemaFixture::Column(QStringLiteral("C"), QString::fromLatin1(type));
    plan.Type = FillType::Parse(QString::fromLatin1(type));
    plan.Rule = rule;
    if (key)
        plan.Generator = Fernlot::Generators::ByKey().Find(QString::fromLatin1(key))->Key;
    return plan;
}

// Old values of the column's own kind: what the same rule makes of distinct
// values under another run seed (names in a name column, dates in a date
// column), all different.
std::vector<RowValue> OldValues(const QString& locale, const ColumnPlan& plan) {
    ScrambleValues other(RunSeed + 1, locale, Now);
    std::vector<RowValue> values;
    values.reserve(PoolSize);
    for (size_t i = 0; i < PoolSize; ++i) {
        RowValue value = plan.Rule == ScrambleRule::Fake ? other.Scramble(plan, QString::number(i)) : RowValue();
        if (plan.Rule == ScrambleRule::Mask)
            value = QStringLiteral("+44 20 7946 %1").arg(i, 4, 10, QLatin1Char('0'));
        else if (plan.Rule == ScrambleRule::Noise)
            value = Decimal::FromParts(false, uint32_t(100 + i * 7919), 0, 0, 2);
        else if (plan.Rule == ScrambleRule::DateShift)
            value = DateTime(1950, 1, 1).AddTicks(int64_t(i) * 7'777'777'777'777LL);
        values.push_back(std::move(value));
    }
    return values;
}

void Scramble(benchmark::State& state, QString locale, ColumnPlan plan) {
    ScrambleValues values(RunSeed, locale, Now);
    const std::vector<RowValue> old = OldValues(locale, plan);
    size_t i = 0;
    const uint64_t blocks = HeapBlocks();
    for (auto _ : state) {
        benchmark::DoNotOptimize(values.Scramble(plan, old[i]));
        if (++i == old.size())
            i = 0;
    }
    state.counters["allocs/value"] = double(HeapBlocks() - blocks) / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()));
}

const bool registered = [] {
    for (const char* locale : {"en"}) {
        for (const auto& [key, type] : NaturalTypes())
            benchmark::RegisterBenchmark((std::string(locale) + "/" + key).c_str(), Scramble,
                                         QString::fromLatin1(locale), Plan(type, ScrambleRule::Fake, key));
    }
    ColumnPlan mask = Plan("nvarchar(100)", ScrambleRule::Mask);
    benchmark::RegisterBenchmark("en/rule:mask", Scramble, QStringLiteral("en"), mask);
    benchmark::RegisterBenchmark("en/rule:noise", Scramble, QStringLiteral("en"),
                                 Plan("decimal(12,2)", ScrambleRule::Noise));
    benchmark::RegisterBenchmark("en/rule:shift", Scramble, QStringLiteral("en"),
                                 Plan("datetime2(7)", ScrambleRule::DateShift));
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
