#include "app/Workspace/PlanViewModel.h"

#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/VeilworkException.h"
#include "Veilwork/VeilworkService.h"
#include "app/Workspace/TableListViewModel.h"
#include "app/Workspace/WorkspaceTexts.h"

#include <QDateTime>

namespace Vantrel::App::Workspace {

using Platform::InvariantText::ToUpper;

PlanViewModel::PlanViewModel(QObject* parent) : ViewModelBase(parent) {}

const Veilwork::TablePlan* PlanViewModel::PlanOf(const ScrambleTableViewModel& row) const {
    return tables_.value(&row);
}

void PlanViewModel::Clear() {
    plan_.reset();
    tables_.clear();
    skipped_.clear();
    suggestedNames_.clear();
}

void PlanViewModel::Make(const Sql::Schema::DatabaseSchema& schema, const Veilwork::ScrambleOptions& options,
                         const TableListViewModel& rows) {
    QStringList problems;
    Clear();
    try {
        Veilwork::VeilworkService::Locale(options);
        plan_ = Veilwork::ScramblePlanner::Plan(schema, options, Today());
        for (const QString& problem : plan_->Problems)
            problems.append(problem);
    } catch (const Veilwork::VeilworkException& failure) {
        plan_.reset();
        problems = QStringList{failure.Message()};
    }
    if (plan_) {
        // The plan refers to the schema's own table records: found by address.
        for (const Veilwork::TablePlan& table : plan_->Tables)
            if (ScrambleTableViewModel* row = rows.RowOf(table.Table.Get()))
                tables_.insert(row, &table);
        for (const Veilwork::SkippedTable& skipped : plan_->Skipped)
            if (!skipped_.contains(ToUpper(skipped.Table)))
                skipped_.insert(ToUpper(skipped.Table), &skipped);
        for (const QString& suggested : plan_->Suggested)
            suggestedNames_.insert(ToUpper(suggested), true);
    }
    for (ScrambleTableViewModel* row : rows.Tables())
        row->ApplyPlan(PlanOf(*row), skipped_.value(row->Folded()), suggestedNames_.contains(row->Folded()));
    SetProblems(problems);
    SetSummary(plan_ ? WorkspaceTexts::PlanText(*plan_) : QString());
    SetSuggested(plan_ ? WorkspaceTexts::SuggestedText(*plan_) : QString());
    SetTickSuggestedText(plan_ && plan_->Suggested.size() == 1 ? QStringLiteral("Tick it")
                                                               : QStringLiteral("Tick them"));
}

Platform::DateTime PlanViewModel::Today() {
    return Platform::DateTime::FromQDateTime(QDateTime::currentDateTime()).Date();
}

void PlanViewModel::SetSummary(const QString& summary) { Set(summary_, summary, &PlanViewModel::SummaryChanged); }

void PlanViewModel::SetSuggested(const QString& suggested) {
    Set(suggested_, suggested, &PlanViewModel::SuggestedChanged);
}

void PlanViewModel::SetTickSuggestedText(const QString& text) {
    Set(tickSuggestedText_, text, &PlanViewModel::TickSuggestedTextChanged);
}

void PlanViewModel::SetProblems(const QStringList& problems) {
    Set(problems_, problems, &PlanViewModel::ProblemsChanged);
}

}  // namespace Vantrel::App::Workspace
