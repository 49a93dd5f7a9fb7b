// How the views' list model copes with long lists: filling it with 10,000
// row view models, and one row's property changing in lists of 100 to
// 100,000 rows, beside what a model without row-level changes would have to
// do instead (a reset of the whole list for the same change).
//
// Run: bench_listmodel --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// A one-row change should cost the same at every length.

#include "Desktop/ViewModels/ListModel.h"
#include "Desktop/ViewModels/ViewModelBase.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using Vantrel::Desktop::ViewModels::ObjectListModel;

class Row : public Vantrel::Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    Q_PROPERTY(QString name READ Name NOTIFY NameChanged)
    Q_PROPERTY(bool ticked READ Ticked NOTIFY TickedChanged)
    Q_PROPERTY(int rows READ Rows NOTIFY RowsChanged)
    Q_PROPERTY(QString error READ Error NOTIFY ErrorChanged)
    Q_PROPERTY(bool hasError READ HasError NOTIFY ErrorChanged)

public:
    explicit Row(int i) : name_(QStringLiteral("dbo.Table%1").arg(i)) {}
    QString Name() const { return name_; }
    bool Ticked() const { return ticked_; }
    void SetTicked(bool ticked) { Set(ticked_, ticked, &Row::TickedChanged); }
    int Rows() const { return 0; }
    QString Error() const { return {}; }
    bool HasError() const { return false; }

signals:
    void NameChanged();
    void TickedChanged();
    void RowsChanged();
    void ErrorChanged();

private:
    QString name_;
    bool ticked_ = false;
};

std::vector<Row*> MakeRows(int count) {
    std::vector<Row*> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(new Row(i));
    return rows;
}

// A view's side: it looks at what each change announces.
struct Viewer {
    explicit Viewer(QAbstractItemModel& model) {
        QObject::connect(
            &model, &QAbstractItemModel::dataChanged, &context,
            [this](const QModelIndex& from, const QModelIndex& to) { cells += to.row() - from.row() + 1; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context,
                         [this, &model] { cells += model.rowCount(); });
    }
    QObject context;
    long cells = 0;
};

void FreeRemovedRows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void BM_Fill(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ObjectListModel<Row> model;
        std::vector<Row*> rows = MakeRows(count);
        state.ResumeTiming();
        model.Reset(std::move(rows));
        benchmark::DoNotOptimize(model.Count());
    }
    FreeRemovedRows();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Fill)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_OneRowChanges(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ObjectListModel<Row> model;
    model.Reset(MakeRows(count));
    Viewer viewer(model);
    Row* row = model.At(count / 2);
    bool ticked = false;
    for (auto _ : state)
        row->SetTicked(ticked = !ticked);
    state.counters["cells_told"] = benchmark::Counter(static_cast<double>(viewer.cells) / state.iterations());
}
BENCHMARK(BM_OneRowChanges)->RangeMultiplier(10)->Range(100, 100'000);

// Beside it: the same change told as a reset of the list.
class ResettingModel : public ObjectListModel<Row> {
public:
    void AnnounceReset() {
        beginResetModel();
        endResetModel();
    }
};

void BM_OneRowChangesAsReset(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ResettingModel model;
    model.Reset(MakeRows(count));
    Viewer viewer(model);
    Row* row = model.At(count / 2);
    bool ticked = false;
    for (auto _ : state) {
        row->SetTicked(ticked = !ticked);
        model.AnnounceReset();
    }
    state.counters["cells_told"] = benchmark::Counter(static_cast<double>(viewer.cells) / state.iterations());
}
BENCHMARK(BM_OneRowChangesAsReset)->RangeMultiplier(10)->Range(100, 100'000);

// The first change after a row was inserted in front: where the rows behind
// it stand is found again once.
void BM_OneRowChangesAfterAnInsert(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ObjectListModel<Row> model;
    model.Reset(MakeRows(count));
    Row* row = model.At(count / 2);
    bool ticked = false;
    for (auto _ : state) {
        state.PauseTiming();
        model.Insert(0, new Row(-1));
        state.ResumeTiming();
        row->SetTicked(ticked = !ticked);
    }
    FreeRemovedRows();
}
BENCHMARK(BM_OneRowChangesAfterAnInsert)->Arg(10'000);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "ListModelBench.moc"
