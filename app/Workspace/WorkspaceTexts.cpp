/*
 * Builds the workspace's sentences from plans, options and summaries, keeping no state between
 * calls. Most numbers go through Count, so grouping and the choice of noun are decided in one
 * place. PlanText counts every planned table, while ConfirmText counts only those with a column
 * that changes, so their table counts can differ for one plan. Done and NotesText return
 * fragments: the caller puts the full stop after Done, and NotesText brings its own leading blank.
 */
#include "app/Workspace/WorkspaceTexts.h"

#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScrambleSummary.h"
#include "app/Workspace/ScrambleTableViewModel.h"

#include <QLocale>
#include <QSet>
#include <QStringList>

namespace Vantrel::App::Workspace::WorkspaceTexts {

using Veilwork::ScramblePlan;

// Only exactly 1 takes the singular: 0 gives "0 rows", and 1204 gives "1,204 rows" in an English
// locale.
QString Count(int64_t n, const QString& singular, const QString& plural) {
    return QLocale().toString(qlonglong(n)) + u' ' + (n == 1 ? singular : plural);
}

QString PlanText(const ScramblePlan& plan) {
    // Tested before the skipped tables, so a plan that holds nothing but skipped ones still gets
    // this prompt.
    if (plan.Tables.empty())
        return QStringLiteral("Tick the tables to scramble.");
    int64_t columns = 0;
    for (const Veilwork::TablePlan& table : plan.Tables)
        columns += ScrambleTableViewModel::ChangedCount(table);
    // The verb travels with the noun because it changes too: "1 column changes" but "2 columns
    // change".
    QString text = Count(plan.Tables.Count(), QStringLiteral("table"), QStringLiteral("tables")) +
                   QStringLiteral(", ") +
                   Count(columns, QStringLiteral("column changes"), QStringLiteral("columns change"));
    if (!plan.Skipped.empty())
        text += QStringLiteral(", ") + QLocale().toString(plan.Skipped.Count()) + QStringLiteral(" left out");
    return text + u'.';
}

QString SuggestedText(const ScramblePlan& plan) {
    if (plan.Suggested.empty())
        return QString();
    // A single table is named in a sentence of its own; from two on, the count leads and the names
    // follow, joined by commas.
    if (plan.Suggested.size() == 1)
        return plan.Suggested[0] + QStringLiteral(" is not ticked, and it looks personal.");
    QStringList names(plan.Suggested.begin(), plan.Suggested.end());
    return QLocale().toString(plan.Suggested.Count()) + QStringLiteral(" tables not ticked look personal: ") +
           names.join(QStringLiteral(", ")) + u'.';
}

QString ConfirmText(const ScramblePlan& plan, const Veilwork::ScrambleOptions& options, const QString& database) {
    int64_t tables = 0;
    int64_t columns = 0;
    int64_t rows = 0;
    // Kept apart from `rows` so that a known total of 0 is still shown, while a plan without any
    // row counts leaves the phrase out.
    bool rowsKnown = false;
    for (const Veilwork::TablePlan& table : plan.Tables) {
        const int64_t changed = ScrambleTableViewModel::ChangedCount(table);
        // A planned table in which no column changes adds neither to the tables nor to the rows,
        // so the text covers only what will be altered.
        if (changed == 0)
            continue;
        ++tables;
        columns += changed;
        // Tables without space figures are left out of the sum: one with 1,000 rows and one
        // unknown give "about 1,000 rows".
        if (table.Table->Space) {
            rows += table.Table->Space->Rows;
            rowsKnown = true;
        }
    }
    const QString rowPart =
        rowsKnown ? QStringLiteral(", about ") + Count(rows, QStringLiteral("row"), QStringLiteral("rows")) : QString();
    QStringList parts{
        QStringLiteral("This changes ") + Count(columns, QStringLiteral("column"), QStringLiteral("columns")) +
        QStringLiteral(" in ") + Count(tables, QStringLiteral("table"), QStringLiteral("tables")) +
        QStringLiteral(" of ") + database + rowPart +
        QStringLiteral(", in place, one table at a time; each table is scrambled whole or left as it was. It can not "
                       "be undone, so only scramble a test or dev copy, never the live database. The database is read "
                       "again first, so the scramble fits it as it is now.")};
    if (!options.Seed)
        parts.append(QStringLiteral("With no seed, the values will not match the preview."));
    if (options.FireTriggers)
        parts.append(QStringLiteral("The tables' triggers fire as rows change."));
    return parts.join(u' ');
}

QString Done(const Veilwork::ScrambleSummary& summary) {
    return Count(summary.Rows(), QStringLiteral("row"), QStringLiteral("rows")) + QStringLiteral(" in ") +
           Count(summary.Tables.Count(), QStringLiteral("table"), QStringLiteral("tables"));
}

QString NotesText(const Veilwork::ScrambleSummary& summary) {
    QStringList notes;
    // The set answers whether a note was seen, and the list keeps the order of first appearance,
    // which a QSet does not. A note shared by several tables appears once.
    QSet<QString> seen;
    for (const Veilwork::ScrambledTable& table : summary.Tables) {
        for (const QString& note : table.Notes) {
            if (!seen.contains(note)) {
                seen.insert(note);
                notes.append(note);
            }
        }
    }
    if (notes.isEmpty())
        return QStringLiteral("");
    // Three distinct notes are shown whole. With five, the first three are followed by " And 2
    // more."
    if (notes.size() <= 3)
        return u' ' + notes.join(u' ');
    return u' ' + notes.mid(0, 3).join(u' ') + QStringLiteral(" And ") + QString::number(notes.size() - 3) +
           QStringLiteral(" more.");
}

// Replaces one character with one, so the length stays the same: "a/b:c" becomes "a_b_c".
// Different texts can end up equal, as "a/b" and "a:b" do.
QString SafeName(const QString& text) {
    QString safe = text;
    // Iterates by reference, so the assignment below writes into the copy and `text` stays as it
    // was.
    for (QChar& c : safe) {
        switch (c.unicode()) {
        case 0:
        case u'\\':
        case u'/':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|': c = u'_'; break;
        default: break;
        }
    }
    return safe;
}

}  // namespace Vantrel::App::Workspace::WorkspaceTexts
