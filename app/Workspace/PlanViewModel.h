#pragma once
// The plan of the workspace's options as they stand, made again after every
// change, and what it says: each table row's part (its changed columns,
// notes, why it is left out, whether it looks personal), the plan's line,
// the unticked tables that look personal, and what stops the scramble.

#include "Desktop/ViewModels/ViewModelBase.h"
#include "Platform/Types/DateTime.h"
#include "Veilwork/ScramblePlan.h"

#include <qqmlintegration.h>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace Vantrel::Sql::Schema {
struct DatabaseSchema;
}
namespace Vantrel::Veilwork {
struct ScrambleOptions;
}

namespace Vantrel::App::Workspace {

class ScrambleTableViewModel;
class TableListViewModel;

class PlanViewModel : public Desktop::ViewModels::ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The workspace makes its plan.")
    Q_PROPERTY(QString summary READ Summary NOTIFY SummaryChanged)
    Q_PROPERTY(bool hasSummary READ HasSummary NOTIFY SummaryChanged)
    Q_PROPERTY(QString suggested READ Suggested NOTIFY SuggestedChanged)
    Q_PROPERTY(bool hasSuggested READ HasSuggested NOTIFY SuggestedChanged)
    Q_PROPERTY(QString tickSuggestedText READ TickSuggestedText NOTIFY TickSuggestedTextChanged)
    Q_PROPERTY(QStringList problems READ Problems NOTIFY ProblemsChanged)
    Q_PROPERTY(bool hasProblems READ HasProblems NOTIFY ProblemsChanged)

public:
    explicit PlanViewModel(QObject* parent = nullptr);

    // The plan; none before the first plan, after a new read until it is
    // planned, and when planning failed.
    const std::optional<Veilwork::ScramblePlan>& Plan() const { return plan_; }
    // A row's table in the plan; none when the plan leaves it out.
    const Veilwork::TablePlan* PlanOf(const ScrambleTableViewModel& row) const;

    // Plans `options` over `schema` for today and shows each row of `tables`
    // its part; a plan that cannot be made leaves its reason as the problem.
    void Make(const Sql::Schema::DatabaseSchema& schema, const Veilwork::ScrambleOptions& options,
              const TableListViewModel& tables);
    // Forgets the plan (the rows are about to change).
    void Clear();

    // "3 tables, 12 columns change, 1 left out."; none without a plan.
    const QString& Summary() const { return summary_; }
    bool HasSummary() const { return !summary_.isNull(); }
    // The unticked tables that look personal, in words; none without one.
    const QString& Suggested() const { return suggested_; }
    bool HasSuggested() const { return !suggested_.isNull(); }
    // "Tick it" for one such table, else "Tick them".
    const QString& TickSuggestedText() const { return tickSuggestedText_; }
    // What stops the scramble.
    const QStringList& Problems() const { return problems_; }
    bool HasProblems() const { return !problems_.isEmpty(); }

    // Today at midnight on this machine's clock: the day plans are made for.
    static Platform::DateTime Today();

signals:
    void SummaryChanged();
    void SuggestedChanged();
    void TickSuggestedTextChanged();
    void ProblemsChanged();

private:
    void SetSummary(const QString& summary);
    void SetSuggested(const QString& suggested);
    void SetTickSuggestedText(const QString& text);
    void SetProblems(const QStringList& problems);

    std::optional<Veilwork::ScramblePlan> plan_;
    // The plan's tables by row; its skipped tables and suggestions by name,
    // ignoring case.
    QHash<const ScrambleTableViewModel*, const Veilwork::TablePlan*> tables_;
    QHash<QString, const Veilwork::SkippedTable*> skipped_;
    QHash<QString, bool> suggestedNames_;
    QString summary_;
    QString suggested_;
    QString tickSuggestedText_ = QStringLiteral("Tick them");
    QStringList problems_;
};

}  // namespace Vantrel::App::Workspace
