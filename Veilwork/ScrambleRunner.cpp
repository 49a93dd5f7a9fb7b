// The run and one table's transaction: the settings, the triggers switched off
// and on, the set-based update, the keyed-batch path of the per-row columns,
// and the commit or the rollback.
//
// The keyed-batch path: the table is read in key order batch by batch, each
// batch's new values are made in memory and bulk-copied with the row keys into
// the work table #scramble, and one UPDATE joined on the key writes them all
// back at the end. The table itself is not written while it is read, so keyset
// paging over it stays stable.

#include "Veilwork/ScrambleRunner.h"

#include "Fernlot/RowReader.h"
#include "Platform/Faker/Faker.h"
#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Tds/SqlCommand.h"
#include "Platform/Types/Decimal.h"
#include "Sql/Schema/TableScript.h"
#include "Veilwork/RowValueScrubber.h"
#include "Veilwork/RunTexts.h"
#include "Veilwork/ScrambleReader.h"
#include "Veilwork/ScrambleStatements.h"
#include "Veilwork/ScrambleValues.h"
#include "Veilwork/VeilworkException.h"

#include <QLocale>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace Vantrel::Veilwork::ScrambleRunner {

using Fernlot::ColumnFill;
using Platform::RowValue;
using Platform::Tds::SqlCommand;
using Platform::Tds::SqlConnection;
using Platform::Tds::SqlTransaction;
using Sql::Schema::DatabaseSchema;

namespace {

Platform::SharedList<QString> ChangedNames(const TablePlan& table) {
    std::vector<QString> names;
    for (const ColumnPlan& column : table.Changed())
        names.push_back(column.Name());
    return names;
}

QString OutOfOrder(const QString& table) {
    return QStringLiteral(
               "The rows of %1 did not come back in key order (a row came at or before one already read), so "
               "Vantrel stopped rather than skip or repeat rows. Check the table's primary key and try again.")
        .arg(table);
}

// Every row of a batch holds its key values, each key after the one before it
// (the start key first): a NULL start key would end the reading early, and a
// repeated key would be read twice.
void CheckKeys(const TablePlan& table, const ScrambleBatch& batch, const std::optional<ScrambleRow>& start) {
    const size_t keyCount = table.Key.size();
    const ScrambleRow* previous = start ? &*start : nullptr;
    for (const ScrambleRow& row : batch) {
        for (size_t k = 0; k < keyCount; ++k)
            if (Platform::IsNullOrAbsent(row.at(k)))
                throw VeilworkException(QStringLiteral("The server sent a row of %1 without a value in its key "
                                                       "column %2, so Vantrel stopped rather than skip rows. Check "
                                                       "the table's primary key and try again.")
                                            .arg(table.FullName(), table.Key[k]));
        if (previous && !ScrambleReader::MayFollow(*previous, row, int(keyCount)))
            throw VeilworkException(OutOfOrder(table.FullName()));
        previous = &row;
    }
}

// Rows read but not found again by the write-back's join (a key that does not
// match itself in the work table, or a row deleted meanwhile) would keep their
// old values while the table is counted as scrambled.
QString NotFoundAgain(const QString& table, int64_t read, int64_t written) {
    return QStringLiteral(
               "Vantrel read %1 rows of %2 but found only %3 of them again to write their new values, so it "
               "stopped rather than leave rows unchanged. Check that nothing else changes the table while it is "
               "scrambled, and try again.")
        .arg(QLocale().toString(qlonglong(read)), table, QLocale().toString(qlonglong(written)));
}

// Sends one statement in the transaction with no command time-out and discards any result.
void Execute(SqlConnection& connection, SqlTransaction& transaction, const QString& text, const std::stop_token& stop) {
    SqlCommand command(connection, text, &transaction);
    command.CommandTimeout = 0;
    command.ExecuteNonQuery(stop);
}

// One statement a trigger: verb ("DISABLE" or "ENABLE") + " TRIGGER " + trigger + " ON " + table + ";".
void Triggers(SqlConnection& connection, SqlTransaction& transaction, const std::vector<QString>& triggers,
              const QString& name, QStringView verb, const std::stop_token& stop) {
    for (const QString& trigger : triggers)
        Execute(connection, transaction, ScrambleStatements::Trigger(verb, trigger, name), stop);
}

// Runs a command that ends in "SELECT ROWCOUNT_BIG();"; the rows its statement changed in `table`.
int64_t Count(SqlCommand& command, const TablePlan& table, const std::stop_token& stop) {
    const RowValue count = command.ExecuteScalar(stop);
    if (const auto* rows = std::get_if<int64_t>(&count))
        return *rows;
    if (const auto* rows = std::get_if<Platform::Decimal>(&count))
        return rows->ToInt64();
    throw VeilworkException(QStringLiteral("The server did not say how many rows of %1 it changed, so Vantrel "
                                           "stopped. Try again.")
                                .arg(table.FullName()));
}

// The set-based update of the Null and Fixed columns; the rows it changed (0
// without sending anything when there are none). `name` is the table's quoted name.
int64_t Set(SqlConnection& connection, SqlTransaction& transaction, const TablePlan& table, const QString& name,
            const std::stop_token& stop) {
    const QString text = ScrambleStatements::SetStatement(table, name);
    if (text.isEmpty())
        return 0;
    SqlCommand command(connection, text, &transaction);
    command.CommandTimeout = 0;
    int number = 0;
    for (const ColumnPlan& column : table.Changed()) {
        if (!column.BySet())
            continue;
        if (column.Rule == ScrambleRule::Fixed)
            command.AddWithValue(QStringLiteral("@v") + QString::number(number),
                                 Platform::IsNullOrAbsent(column.Value) ? RowValue(Platform::DbNull{}) : column.Value);
        ++number;
    }
    return Count(command, table, stop);
}

// Bulk-copies the rows (one value per fill, in fill order) into #scramble,
// keeping identity values and NULLs, streaming, with no time-out.
void Copy(SqlConnection& connection, SqlTransaction& transaction, const Platform::SharedList<ColumnFill>& fills,
          Fernlot::RowReader::Rows rows, const std::stop_token& stop) {
    Fernlot::RowReader reader(fills, std::move(rows));
    Platform::Tds::SqlBulkCopy bulk(
        connection, Platform::Tds::SqlBulkCopyOptions::KeepIdentity | Platform::Tds::SqlBulkCopyOptions::KeepNulls,
        &transaction);
    bulk.DestinationTableName = ScrambleStatements::WorkTableName;
    bulk.BulkCopyTimeout = 0;
    bulk.EnableStreaming = true;
    for (const ColumnFill& fill : fills)
        bulk.ColumnMappings.push_back({fill.Name(), fill.Name()});
    bulk.WriteToServer(reader, stop);
}

// The keyed-batch path of the per-row columns through the work table; the rows read.
int64_t Rows(SqlConnection& connection, SqlTransaction& transaction, const TablePlan& table, const QString& name,
             const ScrambleOptions& options, ScrambleValues& values, const ScrambleStatus& status,
             const std::stop_token& stop) {
    const QString fullName = table.FullName();
    const std::vector<ColumnPlan> columns = ScrambleStatements::PerRow(table);
    const size_t keyCount = table.Key.size();
    if (keyCount == 0)
        throw VeilworkException(QStringLiteral("%1 has no primary key to read its rows by, so its columns can only "
                                               "be set to NULL or a fixed value.")
                                    .arg(fullName));
    if (options.BatchSize < 1)
        throw VeilworkException(QStringLiteral("The batch size, the rows changed at a time, must be 1 or more."));
    const Platform::SharedList<ColumnFill> fills = ScrambleStatements::Fills(table);

    Execute(connection, transaction, ScrambleStatements::WorkTable(table, name), stop);
    UniqueResults unique;
    std::optional<ScrambleRow> start;
    int64_t read = 0;
    int32_t batchNumber = 0;
    ScrambleRow buffer(keyCount + columns.size());
    while (true) {
        ScrambleBatch batch =
            ScrambleReader::Read(connection, &transaction, table, columns, start, options.BatchSize, stop);
        if (batch.empty())
            break;
        CheckKeys(table, batch, start);
        std::vector<ScrambleRow> fresh = ScrambleBatchValues(batch, table, columns, values, batchNumber, &unique);
        ScrambleRow last(batch.back().begin(), batch.back().begin() + qsizetype(keyCount));

        // Each row's key values, then its new values, handed over as the copy asks for them.
        size_t next = 0;
        Copy(
            connection, transaction, fills,
            [&]() -> std::optional<Fernlot::RowReader::Row> {
                if (next >= batch.size())
                    return std::nullopt;
                ScrambleRow& row = batch[next];
                ScrambleRow& made = fresh[next];
                ++next;
                for (size_t k = 0; k < keyCount; ++k)
                    buffer[k] = std::move(row[k]);
                for (size_t c = 0; c < made.size(); ++c)
                    buffer[keyCount + c] = std::move(made[c]);
                return Fernlot::RowReader::Row(buffer);
            },
            stop);

        read += int64_t(batch.size());
        start = std::move(last);
        if (status)
            status(RunTexts::RowsRead(fullName, read));
        ++batchNumber;
    }
    if (status)
        status(RunTexts::Writing(fullName));
    {
        SqlCommand writeBack(connection, ScrambleStatements::WriteBack(table, name), &transaction);
        writeBack.CommandTimeout = 0;
        const int64_t written = Count(writeBack, table, stop);
        if (written != read)
            throw VeilworkException(NotFoundAgain(fullName, read, written));
    }
    Execute(connection, transaction, ScrambleStatements::DropWorkTable(), stop);
    return read;
}

// Rolls back without a stop token; any failure of the rollback itself is
// ignored (the server rolls back an open transaction when its connection ends).
void RollBack(SqlTransaction& transaction) noexcept {
    try {
        transaction.Rollback({});
    } catch (...) {
        // Already ended (the server rolls back on XACT_ABORT), a SQL error, or a
        // lost connection, which the server rolls back itself.
    }
}

// One table in its own transaction; a failure rolls it back and passes on unchanged.
ScrambledTable Table(SqlConnection& connection, const DatabaseSchema& schema, const TablePlan& table,
                     const ScrambleOptions& options, ScrambleValues& values, const ScrambleStatus& status,
                     const std::stop_token& stop) {
    const QString fullName = table.FullName();
    if (status)
        status(RunTexts::Scrambling(fullName));
    std::unique_ptr<SqlTransaction> transaction = connection.BeginTransaction(stop);
    // Committing or rolling back a large table can take as long as changing
    // it did; a commit cut off by a time-out would leave the table's state
    // unknown.
    transaction->CommandTimeout = 0;
    try {
        const std::vector<QString> triggers = ScrambleStatements::TriggerNames(schema, table, options);
        const QString name = Sql::Schema::TableScript::QuoteName(table.Table->Schema, table.Table->Name);
        Triggers(connection, *transaction, triggers, name, u"DISABLE", stop);
        int64_t rows = Set(connection, *transaction, table, name, stop);
        if (table.ReadsRows())
            rows = std::max(rows, Rows(connection, *transaction, table, name, options, values, status, stop));
        Triggers(connection, *transaction, triggers, name, u"ENABLE", stop);
        // A commit once sent is not cancelled: stopped before its answer, the
        // table could be committed and yet be reported as left as it was.
        if (stop.stop_requested())
            throw OperationCanceledException();
        transaction->Commit({});
        return ScrambledTable{fullName, rows, ChangedNames(table), table.Notes};
    } catch (...) {
        RollBack(*transaction);
        throw;
    }
}

}  // namespace

std::vector<ScrambledTable> Run(SqlConnection& connection, const DatabaseSchema& schema, const ScramblePlan& plan,
                                const ScrambleOptions& options, int32_t seed, Platform::DateTime now,
                                const ScrambleStatus& status, std::stop_token stop) {
    {
        SqlCommand settings(connection, ScrambleStatements::Settings());
        settings.ExecuteNonQuery(stop);
    }
    ScrambleValues values(seed, std::make_unique<Platform::Faker>(options.Locale), now);
    std::vector<ScrambledTable> done;
    for (const TablePlan& table : plan.Tables) {
        if (table.Changed().empty())
            continue;
        try {
            done.push_back(Table(connection, schema, table, options, values, status, stop));
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            const QString message =
                RunTexts::Failure(failure, table.FullName(), done, RowValueScrubber::SchemaNames(schema));
            // Closed on the way, by the failure or by a rollback after it
            // that failed: said so, whatever the failure itself says.
            const bool closed = !connection.IsOpen();
            try {
                std::rethrow_exception(failure);
            } catch (const OperationCanceledException& e) {
                throw OperationCanceledException(message, closed || e.LeavesConnectionUnusable());
            } catch (const VantrelException& e) {
                throw VeilworkException(message, closed || e.LeavesConnectionUnusable());
            } catch (...) {
                throw VeilworkException(message, closed);
            }
        }
    }
    return done;
}

}  // namespace Vantrel::Veilwork::ScrambleRunner
