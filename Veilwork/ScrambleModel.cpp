#include "Veilwork/NameMap.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScramblePlanner.h"

#include "Platform/Types/RecordText.h"

#include <algorithm>

namespace Vantrel::Veilwork {

QString ToString(ScrambleRule rule) {
    switch (rule) {
    case ScrambleRule::Keep: return QStringLiteral("Keep");
    case ScrambleRule::Fake: return QStringLiteral("Fake");
    case ScrambleRule::Shuffle: return QStringLiteral("Shuffle");
    case ScrambleRule::Mask: return QStringLiteral("Mask");
    case ScrambleRule::Null: return QStringLiteral("Null");
    case ScrambleRule::Fixed: return QStringLiteral("Fixed");
    case ScrambleRule::Noise: return QStringLiteral("Noise");
    case ScrambleRule::DateShift: return QStringLiteral("DateShift");
    }
    return QString::number(static_cast<int>(rule));
}

namespace {

using Platform::ListStyle;

// The text form of this library's records; lists print compactly: "[a, b]" and "[]".
Platform::RecordText Form(QStringView type) { return Platform::RecordText(type, ListStyle::Compact); }

// A map member as its entries "name: value" in a list.
template <class T>
void AppendEntries(QString& out, const NameMap<T>& map) {
    Platform::AppendList(out, map, ListStyle::Compact, [](QString& text, const auto& entry) {
        text += entry.first;
        text += u": ";
        Platform::AppendText(text, entry.second);
    });
}

}  // namespace

QString ColumnScramble::ToString() const {
    return Form(u"ColumnScramble")(u"Rule", Rule)(u"Generator", Generator)(u"Value", Value)(u"Keep", Keep)(
               u"Percent", Percent)(u"Days", Days)
        .Finish();
}

QString TableScramble::ToString() const {
    QString columns;
    AppendEntries(columns, Columns);
    return Form(u"TableScramble")(u"Columns", columns).Finish();
}

QString ScrambleOptions::ToString() const {
    QString tables;
    AppendEntries(tables, Tables);
    return Form(u"ScrambleOptions")(u"Tables", tables)(u"Seed", Seed)(u"Locale", Locale)(u"BatchSize", BatchSize)(
               u"FireTriggers", FireTriggers)
        .Finish();
}

bool ColumnPlan::ByRow() const {
    switch (Rule) {
    case ScrambleRule::Fake:
    case ScrambleRule::Shuffle:
    case ScrambleRule::Mask:
    case ScrambleRule::Noise:
    case ScrambleRule::DateShift: return true;
    default: return false;
    }
}

bool ColumnPlan::BySet() const { return Rule == ScrambleRule::Null || Rule == ScrambleRule::Fixed; }

QString ColumnPlan::ToString() const {
    return Form(u"ColumnPlan")(u"Column", Column)(u"Type", Type)(u"Rule", Rule)(u"Why", Why)(u"Name", Name())(
               u"Generator", Generator)(
               u"Value", Platform::IsNullOrAbsent(Value) ? QString() : Platform::DebugString(Value))(u"Keep", Keep)(
               u"Percent", Percent)(u"Days", Days)(u"Chosen", Chosen)(u"Locked", Locked)(u"Unique", Unique)(
               u"ByRow", ByRow())(u"BySet", BySet())
        .Finish();
}

std::vector<ColumnPlan> TablePlan::Changed() const {
    std::vector<ColumnPlan> changed;
    for (const ColumnPlan& column : Columns)
        if (column.Rule != ScrambleRule::Keep)
            changed.push_back(column);
    return changed;
}

bool TablePlan::ReadsRows() const {
    return std::any_of(Columns.begin(), Columns.end(),
                       [](const ColumnPlan& c) { return c.Rule != ScrambleRule::Keep && c.ByRow(); });
}

QString TablePlan::ToString() const {
    return Form(u"TablePlan")(u"Table", Table)(u"Key", Key)(u"Columns", Columns)(u"Notes", Notes)(
               u"FullName", FullName())(u"Changed", Changed())(u"ReadsRows", ReadsRows())
        .Finish();
}

QString SkippedTable::ToString() const { return Form(u"SkippedTable")(u"Table", Table)(u"Why", Why).Finish(); }

bool ScramblePlan::CanScramble() const {
    if (!Problems.empty())
        return false;
    return std::any_of(Tables.begin(), Tables.end(), [](const TablePlan& table) {
        return std::any_of(table.Columns.begin(), table.Columns.end(),
                           [](const ColumnPlan& c) { return c.Rule != ScrambleRule::Keep; });
    });
}

std::optional<TablePlan> ScramblePlan::Find(QStringView fullName) const {
    for (const TablePlan& table : Tables)
        if (CompareIgnoreCase(table.FullName(), fullName) == 0)
            return table;
    return std::nullopt;
}

QString ScramblePlan::ToString() const {
    return Form(u"ScramblePlan")(u"Tables", Tables)(u"Skipped", Skipped)(u"Suggested", Suggested)(
               u"Problems", Problems)(u"CanScramble", CanScramble())
        .Finish();
}

QString ScrambleChoice::ToString() const {
    return Form(u"ScrambleChoice")(u"Rule", Rule)(u"Generator", Generator)(u"Why", Why)(u"Keep", Keep).Finish();
}

}  // namespace Vantrel::Veilwork
