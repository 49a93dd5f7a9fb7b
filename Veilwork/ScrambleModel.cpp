#include "Veilwork/NameMap.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScramblePlanner.h"

#include <QStringList>

#include <algorithm>

namespace Vantrel::Veilwork {

int CompareIgnoreCase(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (QChar::isSurrogate(x) || QChar::isSurrogate(y)) {
            // Letters outside the basic plane map as whole code points.
            const qsizetype from = i > 0 && a[i - 1].isHighSurrogate() ? i - 1 : i;  // same unit in both
            const QString ua = Fernlot::InvariantCase::ToUpper(a.mid(from));
            const QString ub = Fernlot::InvariantCase::ToUpper(b.mid(from));
            const int c = QStringView(ua).compare(QStringView(ub), Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        const char16_t ux = QChar::toUpper(x);
        const char16_t uy = QChar::toUpper(y);
        if (ux != uy)
            return ux < uy ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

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

QString ScramblePlanner::Rule(ScrambleRule rule) {
    switch (rule) {
    case ScrambleRule::Keep: return QStringLiteral("Keep");
    case ScrambleRule::Fake: return QStringLiteral("Fake");
    case ScrambleRule::Shuffle: return QStringLiteral("Shuffle");
    case ScrambleRule::Mask: return QStringLiteral("Mask");
    case ScrambleRule::Null: return QStringLiteral("Null");
    case ScrambleRule::Fixed: return QStringLiteral("Fixed");
    case ScrambleRule::Noise: return QStringLiteral("Noise");
    default: return QStringLiteral("Date shift");
    }
}

namespace {

// Text form of records: "Type { A = 1, B = x }"; absent members print as nothing.
class Form {
public:
    explicit Form(const char* type) : type_(QString::fromLatin1(type)) {}
    Form& Add(const char* name, const QString& value) {
        parts_ << QString::fromLatin1(name) + QStringLiteral(" = ") + value;
        return *this;
    }
    Form& Add(const char* name, const std::optional<QString>& value) { return Add(name, value.value_or(QString())); }
    Form& Add(const char* name, const std::optional<int32_t>& value) {
        return Add(name, value ? QString::number(*value) : QString());
    }
    Form& Add(const char* name, int32_t value) { return Add(name, QString::number(value)); }
    Form& Add(const char* name, bool value) { return Add(name, value ? QStringLiteral("True") : QStringLiteral("False")); }
    Form& Add(const char* name, ScrambleRule value) { return Add(name, Veilwork::ToString(value)); }
    QString Text() const { return type_ + QStringLiteral(" { ") + parts_.join(QStringLiteral(", ")) + QStringLiteral(" }"); }

private:
    QString type_;
    QStringList parts_;
};

template <class T>
QString ListForm(const T& items) {
    QStringList parts;
    for (const auto& item : items) {
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, QString>)
            parts << item;
        else
            parts << item.ToString();
    }
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

}  // namespace

QString ColumnScramble::ToString() const {
    return Form("ColumnScramble")
        .Add("Rule", Rule)
        .Add("Generator", Generator)
        .Add("Value", Value)
        .Add("Keep", Keep)
        .Add("Percent", Percent)
        .Add("Days", Days)
        .Text();
}

QString TableScramble::ToString() const {
    QStringList parts;
    for (const auto& [name, choice] : Columns)
        parts << name + QStringLiteral(": ") + choice.ToString();
    return Form("TableScramble").Add("Columns", QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]")).Text();
}

QString ScrambleOptions::ToString() const {
    QStringList parts;
    for (const auto& [name, table] : Tables)
        parts << name + QStringLiteral(": ") + (table ? table->ToString() : QString());
    return Form("ScrambleOptions")
        .Add("Tables", QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]"))
        .Add("Seed", Seed)
        .Add("Locale", Locale)
        .Add("BatchSize", BatchSize)
        .Add("FireTriggers", FireTriggers)
        .Text();
}

bool ColumnPlan::ByRow() const {
    switch (Rule) {
    case ScrambleRule::Fake:
    case ScrambleRule::Shuffle:
    case ScrambleRule::Mask:
    case ScrambleRule::Noise:
    case ScrambleRule::DateShift:
        return true;
    default:
        return false;
    }
}

bool ColumnPlan::BySet() const { return Rule == ScrambleRule::Null || Rule == ScrambleRule::Fixed; }

QString ColumnPlan::ToString() const {
    return Form("ColumnPlan")
        .Add("Column", Column.ToString())
        .Add("Type", Type.ToString())
        .Add("Rule", Rule)
        .Add("Why", Why)
        .Add("Name", Name())
        .Add("Generator", Generator)
        .Add("Value", Platform::IsNullOrAbsent(Value) ? QString() : Platform::DebugString(Value))
        .Add("Keep", Keep)
        .Add("Percent", Percent)
        .Add("Days", Days)
        .Add("Chosen", Chosen)
        .Add("Locked", Locked)
        .Add("Unique", Unique)
        .Add("ByRow", ByRow())
        .Add("BySet", BySet())
        .Text();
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
    return Form("TablePlan")
        .Add("Table", Table.ToString())
        .Add("Key", ListForm(Key))
        .Add("Columns", ListForm(Columns))
        .Add("Notes", ListForm(Notes))
        .Add("FullName", FullName())
        .Add("Changed", ListForm(Changed()))
        .Add("ReadsRows", ReadsRows())
        .Text();
}

QString SkippedTable::ToString() const { return Form("SkippedTable").Add("Table", Table).Add("Why", Why).Text(); }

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
    return Form("ScramblePlan")
        .Add("Tables", ListForm(Tables))
        .Add("Skipped", ListForm(Skipped))
        .Add("Suggested", ListForm(Suggested))
        .Add("Problems", ListForm(Problems))
        .Add("CanScramble", CanScramble())
        .Text();
}

QString ScrambleChoice::ToString() const {
    return Form("ScrambleChoice").Add("Rule", Rule).Add("Generator", Generator).Add("Why", Why).Add("Keep", Keep).Text();
}

}  // namespace Vantrel::Veilwork
