// The scramble workspace over the large database (10,000 tables, 200,000
// columns) through its view models, with a SQL service that hands the
// schema over at once and the list file written to disk as the application
// writes it:
//   - a read: from the command to the table rows shown and planned;
//   - a filter keystroke (the filter grows one letter, or is cleared);
//   - a tick, and a column's rule: list file written, planned, rows updated
//     in place;
//   - the column rows of a table of 1,000 columns;
//   - the heap the open workspace holds beside the schema's own.
//
// Run: bench_workspace --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include "Core/Async/Async.h"
#include "Sql/ISqlService.h"
#include "Sql/SqlPasswords.h"
#include "app/Services/ScrambleStore.h"
#include "app/Services/VeilworkServices.h"
#include "app/Workspace/IConfirmationWindow.h"
#include "app/Workspace/WorkspaceViewModel.h"
#include "bench/LargeSchema.h"
#include "tests/support/fixtures/MemorySecretStore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace Vantrel;
using namespace Vantrel::Bench::LargeSchema;
using Vantrel::App::Services::SavedScramble;
using Vantrel::App::Workspace::ScrambleColumnViewModel;
using Vantrel::App::Workspace::ScrambleTableViewModel;
using Vantrel::App::Workspace::WorkspaceViewModel;

// Hands the schema it holds to every read; opens nothing.
class SchemaOnly : public Sql::ISqlService {
public:
    // Takes the schema by value and moves it in, so a caller may hand over its own with std::move
    // or pass Large() and keep it.
    explicit SchemaOnly(DatabaseSchema schema) : schema_(std::move(schema)) {}
    // Only ReadSchema answers. The other calls throw, so a workspace that starts to use one shows
    // up as a failure instead of a changed timing.
    Platform::SharedList<Sql::SqlDatabaseInfo> GetAzureDatabases(const std::optional<QString>&,
                                                                 std::stop_token) override {
        throw std::logic_error("not here");
    }
    Platform::SharedList<QString> GetServerDatabases(const Sql::SqlTarget&, std::stop_token) override {
        throw std::logic_error("not here");
    }
    Sql::SqlConnectionReport Test(const Sql::SqlTarget&, std::stop_token) override { throw std::logic_error("not here"); }
    std::unique_ptr<Platform::Tds::SqlConnection> Open(const Sql::SqlTarget&, std::stop_token) override {
        throw std::logic_error("not here");
    }
    // Gives the same schema whatever the target, and returns it by value, so making that copy
    // belongs to the time a read takes.
    DatabaseSchema ReadSchema(const Sql::SqlTarget&, std::stop_token) override { return schema_; }

private:
    DatabaseSchema schema_;
};

// The bench never scrambles: a confirmation it asked for ends unconfirmed.
class NoConfirmation : public App::Workspace::IConfirmationWindow {
public:
    // The future is already finished when it is returned, so nothing that awaits it has to wait
    // for the event loop.
    QFuture<void> ShowScrambleAsync(std::shared_ptr<App::Workspace::ConfirmationViewModel>) override {
        return Core::Async::Ready();
    }
};

// The workspace's hub over a SQL service that gives `schema`, its list file
// in a fresh folder on disk.
class Scene {
public:
    explicit Scene(DatabaseSchema schema, Veilwork::ScrambleOptions options)
            : sql_(std::make_shared<SchemaOnly>(std::move(schema))),
              store_(folder_.filePath(QStringLiteral("veilwork-desktop.json"))) {
        // The lambda keeps its own shared_ptr and ignores the credential, so every call of the
        // factory gives the same SchemaOnly.
        hub_.SqlServiceFactory = [sql = sql_](std::shared_ptr<Core::Identity::TokenCredential>) { return sql; };
        // A plain pointer into this Scene, so the Scene must stay in place and outlive the
        // workspaces it opens. The benchmarks declare it before the workspace, which is therefore
        // destroyed first.
        hub_.Store = &store_;
        hub_.Passwords = std::make_shared<Sql::SqlPasswords>(std::make_shared<Testing::MemorySecretStore>());
        saved_ = {Sql::SqlTarget{.Server = QStringLiteral("sql1"), .Database = QStringLiteral("Bench"),
                                 .SignIn = Sql::SqlSignIn::Windows},
                  std::move(options)};
        // The list file is on disk before Open hands the same saved_ to a workspace.
        store_.Save(saved_);
    }

    std::unique_ptr<WorkspaceViewModel> Open() {
        return std::make_unique<WorkspaceViewModel>(hub_, confirmation_, saved_);
    }

    // Runs the read and turns the event loop until it has ended.
    static void Read(WorkspaceViewModel& workspace) {
        workspace.ReadCommand()->execute();
        // WaitForMoreEvents sleeps until an event arrives instead of spinning, so the loop relies
        // on the end of the read reaching this thread as an event. A read that ends within
        // execute() skips the loop.
        while (workspace.ReadCommand()->Running())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A failed read leaves its error in Status. Throwing keeps it from being timed as a good
        // one.
        if (workspace.Status()->HasError())
            throw std::runtime_error(workspace.Status()->Error().toStdString());
    }

private:
    // Members are built in this order and destroyed in reverse: store_ needs the path from
    // folder_, and hub_, which points to store_, goes before it.
    QTemporaryDir folder_;
    std::shared_ptr<SchemaOnly> sql_;
    App::Services::ScrambleStore store_;
    App::Services::VeilworkServices hub_;
    NoConfirmation confirmation_;
    SavedScramble saved_;
};

const DatabaseSchema& Large() {
    // Built on the first call and shared from then on. The benchmarks make that call while setting
    // up their Scene, outside the timed loop.
    static const DatabaseSchema schema = MakeSchema();
    return schema;
}

// The rows held now that are the very objects held before, at the same
// place: a row updated in place counts, a row made anew (a reset) does not.
template <class Row>
std::vector<QPointer<Row>> Held(const std::vector<Row*>& rows) {
    // A QPointer turns null when its object is destroyed, so a new row that happens to get the old
    // address is not taken for the old one.
    return {rows.begin(), rows.end()};
}
template <class Row>
void CountKept(benchmark::State& state, const std::vector<QPointer<Row>>& before, const std::vector<Row*>& now) {
    int kept = 0;
    // Compares place by place up to the shorter list. With a, b, c before and a, x, c now,
    // rows_kept is 2 and rows is 3.
    for (size_t i = 0; i < before.size() && i < now.size(); ++i)
        kept += before[i] && before[i] == now[i];
    state.counters["rows_kept"] = kept;
    state.counters["rows"] = double(now.size());
}

// Walks the rows until the full name matches, schema prefix included, so it is called before the
// timed loops. The row still belongs to the table list.
ScrambleTableViewModel* RowOf(const WorkspaceViewModel& workspace, const QString& name) {
    for (ScrambleTableViewModel* row : workspace.TableList()->Tables())
        if (row->Name() == name)
            return row;
    throw std::logic_error("no such table");
}

void BM_ReadToRowsShown(benchmark::State& state) {
    Scene scene(Large(), MakeOptions(Large()));
    for (auto _ : state) {
        auto workspace = scene.Open();
        Scene::Read(*workspace);
        benchmark::DoNotOptimize(workspace->TableList()->Tables().size());
        state.PauseTiming();
        workspace.reset();
        // Objects handed to deleteLater wait for the event loop. Deleting them here, with the
        // clock paused, keeps that work out of the next timed read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["tables"] = double(Tables);
}
// Real time counts the spells in which this thread sleeps in Read. CPU time would leave them out.
BENCHMARK(BM_ReadToRowsShown)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_FilterKeystroke(benchmark::State& state) {
    Scene scene(Large(), MakeOptions(Large()));
    auto workspace = scene.Open();
    Scene::Read(*workspace);
    const QStringList typed{QStringLiteral("c"),        QStringLiteral("cu"),        QStringLiteral("cus"),
                            QStringLiteral("cust"),     QStringLiteral("custo"),     QStringLiteral("custom"),
                            QStringLiteral("customer"), QStringLiteral("customer0"), QStringLiteral("customer01"),
                            QStringLiteral("")};
    int i = 0;
    for (auto _ : state) {
        // The index wraps over ten texts: i = 9 clears the filter and i = 10 starts again at "c".
        // The 50 iterations are five full rounds, so the mean covers narrowing and clearing alike.
        workspace->TableList()->SetFilter(typed[i++ % typed.size()]);
        benchmark::DoNotOptimize(workspace->TableList()->ShownTables().size());
    }
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_TickATable(benchmark::State& state) {
    Scene scene(Large(), MakeOptions(Large()));
    auto workspace = scene.Open();
    Scene::Read(*workspace);
    ScrambleTableViewModel* row = RowOf(*workspace, QStringLiteral("dbo.Customer00001"));
    // Taken after the read and before the first tick, so rows_kept covers all the ticks together.
    const auto before = Held(workspace->TableList()->Tables());
    for (auto _ : state)
        row->SetIsChecked(!row->IsChecked());  // written, planned, rows updated in place
    if (workspace->Status()->HasError())
        state.SkipWithError(workspace->Status()->Error().toStdString().c_str());
    CountKept(state, before, workspace->TableList()->Tables());
}
// Each iteration flips the tick, so an even count leaves the table as it began.
BENCHMARK(BM_TickATable)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_ChangeAColumnsRule(benchmark::State& state) {
    Scene scene(Large(), MakeOptions(Large()));
    auto workspace = scene.Open();
    Scene::Read(*workspace);
    workspace->TableList()->SetSelectedTable(RowOf(*workspace, QStringLiteral("sales.Customer00000")));
    ScrambleColumnViewModel* salary = nullptr;
    for (ScrambleColumnViewModel* column : workspace->TableList()->SelectedTable()->Columns())
        if (column->Name() == QStringLiteral("Salary"))
            salary = column;
    // SetSelectedRuleIndex takes a position in RuleChoices. The first position serves as
    // automatic, while Noise is searched for by its rule.
    int automatic = 0;
    int noise = -1;
    for (int i = 0; i < int(salary->RuleChoices().size()); ++i)
        if (salary->RuleChoices()[size_t(i)]->Rule() == Veilwork::ScrambleRule::Noise)
            noise = i;
    const auto before = Held(workspace->TableList()->SelectedTable()->Columns());
    int n = 0;
    // n = 0 picks noise, n = 1 automatic, n = 2 noise again, so no iteration sets the index that
    // the one before it set.
    for (auto _ : state)
        salary->SetSelectedRuleIndex(n++ % 2 ? automatic : noise);
    CountKept(state, before, workspace->TableList()->SelectedTable()->Columns());
}
BENCHMARK(BM_ChangeAColumnsRule)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// A table of 1,000 columns beside a small one.
DatabaseSchema Wide() {
    std::vector<ColumnInfo> columns{IdentityColumn(QStringLiteral("Id"))};
    const char* types[] = {"nvarchar(100)", "int", "date", "decimal(12,2)", "varchar(30)"};
    const char* names[] = {"Name", "Count", "Day", "Amount", "Phone"};
    // Id and the 999 columns made here give 1,000. Both arrays share the index i % 5, so they must
    // stay in step: i = 1 gives Count1 as int, i = 5 gives Name5 as nvarchar(100). The number
    // keeps the names distinct.
    for (int i = 1; i < 1000; ++i)
        columns.push_back(Column(QString::fromLatin1(names[i % 5]) + QString::number(i), QString::fromLatin1(types[i % 5])));
    return Database({Table(QStringLiteral("dbo.Wide"), std::move(columns), {PrimaryKey({QStringLiteral("Id")})}),
                     Table(QStringLiteral("dbo.Small"), {IdentityColumn(QStringLiteral("Id"))},
                           {PrimaryKey({QStringLiteral("Id")})})});
}

void BM_ColumnRowsOfAThousandColumns(benchmark::State& state) {
    Veilwork::NameMap<std::optional<Veilwork::TableScramble>>::Map ticked;
    ticked.emplace(QStringLiteral("dbo.Wide"), Veilwork::TableScramble{});
    ticked.emplace(QStringLiteral("dbo.Small"), Veilwork::TableScramble{});
    Veilwork::ScrambleOptions options;
    options.Tables = Veilwork::NameMap<std::optional<Veilwork::TableScramble>>(std::move(ticked));
    Scene scene(Wide(), options);
    auto workspace = scene.Open();
    Scene::Read(*workspace);
    ScrambleTableViewModel* wide = RowOf(*workspace, QStringLiteral("dbo.Wide"));
    ScrambleTableViewModel* small = RowOf(*workspace, QStringLiteral("dbo.Small"));
    for (auto _ : state) {
        workspace->TableList()->SetSelectedTable(wide);
        benchmark::DoNotOptimize(wide->Columns().size());
        state.PauseTiming();
        // Selecting the small table, untimed, makes the next selection of the wide one a real
        // change. The flush below then clears column rows left for deferred deletion.
        workspace->TableList()->SetSelectedTable(small);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["columns"] = 1000;
}
BENCHMARK(BM_ColumnRowsOfAThousandColumns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_WorkspaceMemory(benchmark::State& state) {
    const double empty = HeapInUse();
    // Assembled on a worker, as a read does.
    DatabaseSchema schema;
    // join() returns only when the worker has filled schema, so the heap reading after it counts
    // the whole of it.
    std::thread([&] { schema = MakeSchema(); }).join();
    const double schemaBytes = HeapInUse() - empty;
    // Must come before the move in the next line, which takes the schema's contents away.
    const Veilwork::ScrambleOptions options = MakeOptions(schema);
    Scene scene(std::move(schema), options);
    double workspaceBytes = 0;
    for (auto _ : state) {
        // Read after the Scene is built, so the schema it holds is not counted. What the workspace
        // keeps of its own read is.
        const double before = HeapInUse();
        auto workspace = scene.Open();
        Scene::Read(*workspace);
        // Selecting a table brings its column rows into the figure, as in a workspace in use.
        workspace->TableList()->SetSelectedTable(workspace->TableList()->Tables().front());
        // Measured while the workspace is still alive, since the reset below frees what is being
        // counted.
        workspaceBytes = HeapInUse() - before;
        state.PauseTiming();
        workspace.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["schema_MB"] = schemaBytes / MB;
    state.counters["workspace_MB"] = workspaceBytes / MB;
    // A plain ratio: a 40 MB schema with a 60 MB workspace would show 1.5.
    state.counters["workspace/schema"] = workspaceBytes / schemaBytes;
}
BENCHMARK(BM_WorkspaceMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Must exist before a benchmark turns the event loop, and lives until main returns.
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Takes the benchmark library's own flags out of argv. Whatever is left counts as unrecognised
    // and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Gives background work up to 30 seconds to end while app still exists.
    Core::Async::WaitForIdle(std::chrono::seconds(30));
    return 0;
}
