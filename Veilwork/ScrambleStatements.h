#pragma once
// The text of every statement the runner sends for a table, and what those
// statements are made of (the per-row columns, the work table's columns, the
// triggers to switch off). Pure functions: nothing here talks to a server.

#include "Fernlot/ColumnFill.h"
#include "Platform/Types/SharedList.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace Vantrel::Veilwork::ScrambleStatements {

// The work table the per-row columns' new values are loaded into.
inline const QString WorkTableName = QStringLiteral("#scramble");

// One identifier: "[" + name with every "]" doubled + "]".
QString Quote(QStringView name);

// "SET XACT_ABORT ON; SET NOCOUNT ON;"
QString Settings();

// The table's enabled triggers as quoted names, in the schema's order; none
// when triggers fire.
std::vector<QString> TriggerNames(const Sql::Schema::DatabaseSchema& schema, const TablePlan& table,
                                  const ScrambleOptions& options);

// verb ("DISABLE" or "ENABLE") + " TRIGGER " + trigger + " ON " + table + ";"
QString Trigger(QStringView verb, const QString& trigger, const QString& name);

// "UPDATE <name> SET [A] = NULL, [B] = @v1; SELECT ROWCOUNT_BIG();", empty
// without Null or Fixed columns. `name` is the table's quoted name.
QString SetStatement(const TablePlan& table, const QString& name);

// The changed columns whose rule is per-row, in plan order.
std::vector<ColumnPlan> PerRow(const TablePlan& table);

// The work table's columns: the key columns, then the per-row columns, each
// named as in the work table (WorkNames).
Platform::SharedList<Fernlot::ColumnFill> Fills(const TablePlan& table);

// The work table's column names in the order of Fills: the columns' own
// names, or c0, c1, ... when two of them are equal ignoring case (a
// case-sensitive database): the work table lies in tempdb, whose collation
// may ignore case, and the bulk copy finds its columns ignoring case.
std::vector<QString> WorkNames(const TablePlan& table);

// "SELECT TOP (0) [Id], [Email] INTO #scramble FROM <name>;", or with
// "[Id] AS [c0], [Email] AS [c1]" where the work table renames its columns.
QString WorkTable(const TablePlan& table, const QString& name);

// "UPDATE t SET [Email] = s.[Email] FROM <name> AS t INNER JOIN #scramble AS s ON t.[Id] = s.[Id];
// SELECT ROWCOUNT_BIG();"
QString WriteBack(const TablePlan& table, const QString& name);

// "DROP TABLE #scramble;"
QString DropWorkTable();

}  // namespace Vantrel::Veilwork::ScrambleStatements
