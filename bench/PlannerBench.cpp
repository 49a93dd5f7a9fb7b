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
#include "tests/support/SchemaFixture.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <thread>
#include <vector>

namespace {

using namespace Vantrel;
using namespace Vantrel::Sql::Schema;
using namespace Vantrel::Testing::SchemaFixture;
using Vantrel::Veilwork::ColumnScramble;
using Vantrel::Veilwork::NameMap;
using Vantrel::Veilwork::ScrambleOptions;
using Vantrel::Veilwork::ScramblePlanner;
using Vantrel::Veilwork::ScrambleRule;
using Vantrel::Veilwork::TableScramble;

constexpr int Tables = 10000;
constexpr int ColumnsPerTable = 20;

// The schema as a read builds it: each table's records handed to the
// catalog's assembly with texts made afresh for every row, as the client
// reads them, then assembled into the model.
DatabaseSchema MakeSchema() {
    // A mix of personal, secret, pay, date and plain columns.
    const std::pair<const char*, const char*> shapes[ColumnsPerTable - 1] = {
        {"Email", "nvarchar(200)"},    {"FirstName", "nvarchar(50)"},
        {"LastName", "nvarchar(50)"},  {"Phone", "varchar(30)"},
        {"Street", "nvarchar(100)"},   {"PostCode", "varchar(10)"},
        {"DateOfBirth", "date"},       {"Salary", "decimal(12,2)"},
        {"Password", "varchar(100)"},  {"Iban", "varchar(34)"},
        {"Notes", "nvarchar(max)"},    {"Quantity", "int"},
        {"CreatedAt", "datetime2(7)"}, {"IsActive", "bit"},
        {"Code", "char(8)"},           {"Profile", "xml"},
        {"Latitude", "decimal(9,6)"},  {"ParentId", "int"},
        {"Title", "nvarchar(200)"},
    };
    const auto fullName = [](int t) {
        return (t % 3 ? QStringLiteral("dbo.") : QStringLiteral("sales.")) +
               QStringLiteral("Customer%1").arg(t, 5, 10, QLatin1Char('0'));
    };
    SchemaReader::Catalog catalog;
    catalog.SetDatabase(QStringLiteral("Bench"), DatabaseProperties{});
    for (int t = 0; t < Tables; ++t) {
        const int32_t id = t + 1;
        catalog.AddTable(id, Table(fullName(t), {}));
        catalog.AddColumn(id, 1, IdentityColumn(QStringLiteral("Id")));
        int32_t columnId = 1;
        for (const auto& [name, type] : shapes)
            catalog.AddColumn(id, ++columnId, Column(QString::fromLatin1(name), QString::fromLatin1(type)));
        catalog.AddIndex(id, 1, PrimaryKey({}));
        catalog.AddIndexColumn(id, 1, IndexColumn{QStringLiteral("Id"), false, false});
        catalog.AddIndex(id, 2, UniqueIndex(QStringLiteral("UX_Code"), {}));
        catalog.AddIndexColumn(id, 2, IndexColumn{QStringLiteral("Code"), false, false});
        if (t > 0) {
            catalog.AddForeignKey(id, id, ForeignKey(QStringLiteral("FK_Parent"), {}, fullName(t / 2), {}));
            catalog.AddForeignKeyColumn(id, QStringLiteral("ParentId"), QStringLiteral("Id"));
        }
    }
    return catalog.Build(QStringLiteral("localhost"));
}

ScrambleOptions MakeOptions(const DatabaseSchema& schema) {
    NameMap<std::optional<TableScramble>>::Map ticked;
    ColumnScramble fake;
    fake.Rule = ScrambleRule::Fake;
    fake.Generator = QStringLiteral("full-name");
    ColumnScramble noise;
    noise.Rule = ScrambleRule::Noise;
    noise.Percent = 5;
    int i = 0;
    for (const TableInfo& table : schema.Tables) {
        if (i++ % 2)
            continue;
        ticked.emplace(table.FullName(), TableScramble{NameMap<ColumnScramble>{{QStringLiteral("Title"), fake},
                                                                               {QStringLiteral("quantity"), noise}}});
    }
    ScrambleOptions options;
    options.Tables = NameMap<std::optional<TableScramble>>(std::move(ticked));
    return options;
}

// Bytes of heap in use, in every arena and the large blocks mapped on their own.
double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

constexpr double MB = 1024.0 * 1024.0;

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
