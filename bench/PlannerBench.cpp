// How long planning takes for a large database: 10,000 tables of 20 columns
// each (200,000 columns), half of them ticked with a few choices, the rest
// looked at for suggestions; how much memory the schema takes as a read
// assembles it, and how much a plan holds beyond the schema it was planned
// from (plans refer to the schema's own records).
//
// Run: bench_planner --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// Counters: schema_MB (heap the schema holds), schema_B/column (the same per
// column), plan_MB (heap a plan holds on top of it) and plan/schema (their
// ratio).

#include "Sql/Schema/DatabaseSchema.h"
#include "Sql/Schema/SchemaCatalog.h"
#include "Veilwork/ScramblePlanner.h"
#include "bench/LargeSchema.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <thread>
#include <vector>

namespace {

using namespace Vantrel;
using namespace Vantrel::Sql::Schema;
using Vantrel::Veilwork::ScrambleOptions;
using Vantrel::Veilwork::ScramblePlanner;

using namespace Vantrel::Bench::LargeSchema;

void BM_PlanLargeSchema(benchmark::State& state) {
    const Platform::DateTime now(2026, 5, 1);
    const double empty = HeapInUse();
    // Assembled on a thread of its own, as the application reads a schema on
    // a worker: the assembly's passing rows stay in that thread's heap.
    DatabaseSchema schema;
    std::thread([&] { schema = MakeSchema(); }).join();
    const double schemaBytes = HeapInUse() - empty;
    const ScrambleOptions options = MakeOptions(schema);
    ScramblePlanner::Plan(schema, options, now);  // warm: texts and tables made once per process
    // The heap a plan holds, read once outside the timed runs: reading the
    // heap's figures walks every free block (some 14 ms a reading here), which
    // is no part of planning.
    double planBytes = 0;
    {
        const double before = HeapInUse();
        const auto plan = ScramblePlanner::Plan(schema, options, now);
        planBytes = HeapInUse() - before;
    }
    size_t planned = 0;
    for (auto _ : state) {
        const auto plan = ScramblePlanner::Plan(schema, options, now);
        planned = plan.Tables.size() + plan.Suggested.size();
        benchmark::DoNotOptimize(planned);
    }
    state.counters["tables"] = double(planned);
    state.counters["schema_MB"] = schemaBytes / MB;
    state.counters["schema_B/column"] = schemaBytes / (double(Tables) * ColumnsPerTable);
    state.counters["plan_MB"] = planBytes / MB;
    state.counters["plan/schema"] = planBytes / schemaBytes;
    state.counters["columns/s"] =
        benchmark::Counter(double(Tables) * ColumnsPerTable * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlanLargeSchema)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
