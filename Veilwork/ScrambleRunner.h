#pragma once
// The part of the engine that changes data. Given an open connection to the
// target database, its schema, a plan and the options, it rewrites every
// planned table with a changed column, one after the other, each inside a
// transaction of its own:
//
//   Scrambling <table>                      (progress text)
//   BEGIN TRANSACTION
//   DISABLE TRIGGER <trigger> ON <table>;   (each enabled trigger, unless triggers fire)
//   UPDATE <table> SET ...; SELECT ROWCOUNT_BIG();           (Null and Fixed columns)
//   SELECT TOP (0) <key>, <columns> INTO #scramble FROM <table>;   (per-row columns:
//   SELECT TOP (@rows) ... ORDER BY <key>;  read a batch          keyed batches through
//   bulk copy of the batch's keys and new values into #scramble   the work table)
//   ... until an empty batch
//   UPDATE t SET ... FROM <table> AS t INNER JOIN #scramble AS s ON <key>; SELECT ROWCOUNT_BIG();
//                                          (every row read must be found again)
//   DROP TABLE #scramble;
//   ENABLE TRIGGER <trigger> ON <table>;
//   COMMIT
//
// A failure inside a table rolls that table back (its triggers with it),
// stops the run, and is reported as one VeilworkException naming the table
// and the tables already scrambled, which stay scrambled; a cancellation stays
// an OperationCanceledException with the same words. Every statement text
// comes from a pure function below.

#include "Fernlot/ColumnFill.h"
#include "Fernlot/RowReader.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Tds/SqlConnection.h"
#include "Platform/Types/DateTime.h"
#include "Platform/Types/SharedList.h"
#include "Sql/Schema/DatabaseSchema.h"
#include "Veilwork/ScrambleOptions.h"
#include "Veilwork/ScramblePlan.h"
#include "Veilwork/ScrambleReader.h"
#include "Veilwork/ScrambleSummary.h"
#include "Veilwork/ScrambleValues.h"

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <exception>
#include <functional>
#include <stop_token>
#include <vector>

namespace Vantrel::Veilwork {

// Progress of long engine work: one text per step. The engine waits for the
// call to return before it goes on; an empty function reports nothing.
using ScrambleStatus = std::function<void(const QString&)>;

class ScrambleRunner {
public:
    // ---- Operations (blocking; every database call takes the stop token but the commit, which is not
    // cancelled once sent, and the rollback)

    // Scrambles every table plan with a changed column, in plan order; returns
    // one result per table, in run order.
    static std::vector<ScrambledTable> Run(Platform::Tds::SqlConnection& connection,
                                           const Sql::Schema::DatabaseSchema& schema, const ScramblePlan& plan,
                                           const ScrambleOptions& options, int32_t seed, Platform::DateTime now,
                                           const ScrambleStatus& status, std::stop_token stop);

    // One table in its own transaction; a failure rolls it back and passes on unchanged.
    static ScrambledTable Table(Platform::Tds::SqlConnection& connection, const Sql::Schema::DatabaseSchema& schema,
                                const TablePlan& table, const ScrambleOptions& options, ScrambleValues& values,
                                const ScrambleStatus& status, std::stop_token stop);

    // The set-based update of the Null and Fixed columns; the rows it changed
    // (0 without sending anything when there are none). `name` is the table's quoted name.
    static int64_t Set(Platform::Tds::SqlConnection& connection, Platform::Tds::SqlTransaction& transaction,
                       const TablePlan& table, const QString& name, std::stop_token stop);

    // The keyed-batch path of the per-row columns through the work table; the rows read.
    static int64_t Rows(Platform::Tds::SqlConnection& connection, Platform::Tds::SqlTransaction& transaction,
                        const TablePlan& table, const QString& name, const ScrambleOptions& options,
                        ScrambleValues& values, const ScrambleStatus& status, std::stop_token stop);

    // One statement per trigger: verb ("DISABLE" or "ENABLE") + " TRIGGER " + trigger + " ON " + table + ";".
    static void Triggers(Platform::Tds::SqlConnection& connection, Platform::Tds::SqlTransaction& transaction,
                         const std::vector<QString>& triggers, const QString& name, QStringView verb,
                         std::stop_token stop);

    // Runs a command that ends in "SELECT ROWCOUNT_BIG();"; the rows its statement changed in `table`.
    static int64_t Count(Platform::Tds::SqlCommand& command, const TablePlan& table, std::stop_token stop);

    // Sends one statement in the transaction with no command time-out and discards any result.
    static void Execute(Platform::Tds::SqlConnection& connection, Platform::Tds::SqlTransaction& transaction,
                        const QString& text, std::stop_token stop);

    // Bulk-copies the rows (one value per fill, in fill order) into #scramble,
    // keeping identity values and NULLs, streaming, with no time-out.
    static void Copy(Platform::Tds::SqlConnection& connection, Platform::Tds::SqlTransaction& transaction,
                     const Platform::SharedList<Fernlot::ColumnFill>& fills, Fernlot::RowReader::Rows rows,
                     std::stop_token stop);

    // Rolls back without a stop token; any failure of the rollback itself is
    // ignored (the server rolls back an open transaction when its connection ends).
    static void RollBack(Platform::Tds::SqlTransaction& transaction) noexcept;

    // ---- Statements and texts (pure)

    // "SET XACT_ABORT ON; SET NOCOUNT ON;"
    static QString Settings();
    // The table's enabled triggers as quoted names, in the schema's order;
    // none when triggers fire.
    static std::vector<QString> TriggerNames(const Sql::Schema::DatabaseSchema& schema, const TablePlan& table,
                                             const ScrambleOptions& options);
    static QString Trigger(QStringView verb, const QString& trigger, const QString& name);
    // "UPDATE <name> SET [A] = NULL, [B] = @v1; SELECT ROWCOUNT_BIG();", empty
    // without Null or Fixed columns.
    static QString SetStatement(const TablePlan& table, const QString& name);
    // The changed columns whose rule is per-row, in plan order.
    static std::vector<ColumnPlan> PerRow(const TablePlan& table);
    // The work table's columns: the key columns, then the per-row columns.
    static Platform::SharedList<Fernlot::ColumnFill> Fills(const TablePlan& table);
    // "SELECT TOP (0) [Id], [Email] INTO #scramble FROM <name>;"
    static QString WorkTable(const Platform::SharedList<Fernlot::ColumnFill>& fills, const QString& name);
    // "UPDATE t SET [Email] = s.[Email] FROM <name> AS t INNER JOIN #scramble AS s ON t.[Id] = s.[Id];
    // SELECT ROWCOUNT_BIG();"
    static QString WriteBack(const TablePlan& table, const QString& name);
    // "DROP TABLE #scramble;"
    static QString DropWorkTable();
    // "Scrambling <table>", "Scrambling <table>: 10,000 rows read", "Writing <table>".
    static QString Scrambling(const QString& table);
    static QString RowsRead(const QString& table, int64_t rows);
    static QString Writing(const QString& table);
    // The closing words of a failure message: " Nothing was changed." or
    // " 2 tables were scrambled before it: dbo.A, dbo.B."
    static QString Before(const std::vector<ScrambledTable>& done);
    // The message for a failure inside `table`, after the tables in `done`.
    static QString Failure(const std::exception_ptr& failure, const QString& table,
                           const std::vector<ScrambledTable>& done);
    // One identifier: "[" + name with every "]" doubled + "]".
    static QString Quote(QStringView name);
    // Strips the key values SQL Server quotes in duplicate-key errors.
    static const QRegularExpression& DuplicateValue();

    static inline const QString WorkTableName = QStringLiteral("#scramble");
};

}  // namespace Vantrel::Veilwork
