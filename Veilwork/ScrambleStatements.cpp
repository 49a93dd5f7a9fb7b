#include "Veilwork/ScrambleStatements.h"

#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/TableScript.h"
#include "Veilwork/NameMatch.h"
#include "Veilwork/ScrambleReader.h"

#include <QStringList>

namespace Vantrel::Veilwork::ScrambleStatements {

using Fernlot::ColumnFill;
using Sql::Schema::DatabaseSchema;

namespace {

// The trigger's parent, as the schema names it, is the table: spelled exactly
// so, or in other case where no table of the schema is spelled exactly as the
// parent (a case-sensitive database may hold dbo.People and dbo.PEOPLE).
bool OnTable(const DatabaseSchema& schema, const QString& parent, const QString& fullName) {
    if (parent == fullName)
        return true;
    if (Platform::InvariantText::CompareIgnoreCase(parent, fullName) != 0)
        return false;
    const auto* owner =
        FindByName(schema.Tables, parent, [](const Sql::Schema::TableInfo& table) { return table.FullName(); });
    return !owner || owner->FullName() == fullName;
}

ColumnFill FillOf(const Sql::Schema::ColumnInfo& column, const Fernlot::FillType& type) {
    ColumnFill fill;
    fill.Column = column;
    fill.Type = type;
    fill.Role = Fernlot::ColumnRole::Value;
    fill.Generator = QStringLiteral("default");
    return fill;
}

}  // namespace

QString Quote(QStringView name) { return Sql::Schema::TableScript::Quote(name); }

QString Settings() { return QStringLiteral("SET XACT_ABORT ON; SET NOCOUNT ON;"); }

std::vector<QString> TriggerNames(const DatabaseSchema& schema, const TablePlan& table,
                                  const ScrambleOptions& options) {
    std::vector<QString> names;
    if (options.FireTriggers)
        return names;
    const QString fullName = table.FullName();
    for (const auto& trigger : schema.Triggers) {
        if (trigger.IsDisabled || !trigger.Parent || !OnTable(schema, *trigger.Parent, fullName))
            continue;
        names.push_back(
            Sql::Schema::TableScript::QuoteName(trigger.Schema.value_or(table.Table->Schema), trigger.Name));
    }
    return names;
}

QString Trigger(QStringView verb, const QString& trigger, const QString& name) {
    return verb.toString() + QStringLiteral(" TRIGGER ") + trigger + QStringLiteral(" ON ") + name + QLatin1Char(';');
}

QString SetStatement(const TablePlan& table, const QString& name) {
    QStringList assignments;
    int number = 0;
    for (const ColumnPlan& column : table.Changed()) {
        if (!column.BySet())
            continue;
        assignments << Quote(column.Name()) + QStringLiteral(" = ") +
                           (column.Rule == ScrambleRule::Null ? QStringLiteral("NULL")
                                                              : QStringLiteral("@v") + QString::number(number));
        ++number;
    }
    if (assignments.isEmpty())
        return QString();
    return QStringLiteral("UPDATE ") + name + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
           QStringLiteral("; SELECT ROWCOUNT_BIG();");
}

std::vector<ColumnPlan> PerRow(const TablePlan& table) {
    std::vector<ColumnPlan> columns;
    for (const ColumnPlan& column : table.Changed())
        if (column.ByRow())
            columns.push_back(column);
    return columns;
}

Platform::SharedList<ColumnFill> Fills(const TablePlan& table) {
    const std::vector<QString> names = WorkNames(table);
    std::vector<ColumnFill> fills;
    for (const auto& key : ScrambleReader::KeyColumns(table))
        fills.push_back(FillOf(key, ScrambleReader::SystemType(key)));
    for (const ColumnPlan& column : PerRow(table))
        fills.push_back(FillOf(column.Column, column.Type));
    for (size_t i = 0; i < fills.size(); ++i)
        fills[i].Column.Name = names[i];
    return fills;
}

std::vector<QString> WorkNames(const TablePlan& table) {
    std::vector<QString> names;
    for (const auto& key : ScrambleReader::KeyColumns(table))
        names.push_back(key.Name);
    for (const ColumnPlan& column : PerRow(table))
        names.push_back(column.Name());
    bool clash = false;
    for (size_t i = 0; i < names.size() && !clash; ++i)
        for (size_t j = i + 1; j < names.size() && !clash; ++j)
            clash = Platform::InvariantText::CompareIgnoreCase(names[i], names[j]) == 0;
    if (clash)
        for (size_t i = 0; i < names.size(); ++i)
            names[i] = QLatin1Char('c') + QString::number(i);
    return names;
}

QString WorkTable(const TablePlan& table, const QString& name) {
    const std::vector<QString> names = WorkNames(table);
    QStringList columns;
    size_t i = 0;
    auto add = [&](const QString& column) {
        const QString& as = names[i++];
        columns << (as == column ? Quote(column) : Quote(column) + QStringLiteral(" AS ") + Quote(as));
    };
    for (const auto& key : ScrambleReader::KeyColumns(table))
        add(key.Name);
    for (const ColumnPlan& column : PerRow(table))
        add(column.Name());
    return QStringLiteral("SELECT TOP (0) ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" INTO ") +
           WorkTableName + QStringLiteral(" FROM ") + name + QLatin1Char(';');
}

QString WriteBack(const TablePlan& table, const QString& name) {
    const std::vector<QString> names = WorkNames(table);
    const std::vector<Sql::Schema::ColumnInfo> keys = ScrambleReader::KeyColumns(table);
    QStringList join;
    size_t i = 0;
    for (const auto& key : keys)
        join << QStringLiteral("t.") + Quote(key.Name) + QStringLiteral(" = s.") + Quote(names[i++]);
    QStringList assignments;
    for (const ColumnPlan& column : PerRow(table))
        assignments << Quote(column.Name()) + QStringLiteral(" = s.") + Quote(names[i++]);
    return QStringLiteral("UPDATE t SET ") + assignments.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + name +
           QStringLiteral(" AS t INNER JOIN ") + WorkTableName + QStringLiteral(" AS s ON ") +
           join.join(QStringLiteral(" AND ")) + QStringLiteral("; SELECT ROWCOUNT_BIG();");
}

QString DropWorkTable() { return QStringLiteral("DROP TABLE ") + WorkTableName + QLatin1Char(';'); }

}  // namespace Vantrel::Veilwork::ScrambleStatements
