// The runner's keyed-batch path for the columns whose rule makes a new value
// per row: the table is read in key order batch by batch, each batch's new
// values are made in memory and bulk-copied with the row keys into the work
// table #scramble, and one UPDATE joined on the key writes them all back at
// the end. The table itself is not written while it is read, so keyset paging
// over it stays stable.

#include "Platform/Tds/SqlBulkCopy.h"
#include "Platform/Types/InvariantText.h"
#include "Veilwork/ScrambleReader.h"
#include "Veilwork/ScrambleRunner.h"
#include "Veilwork/VeilworkException.h"

#include <QLocale>
#include <QStringList>

#include <optional>
#include <utility>

namespace Vantrel::Veilwork {

using Fernlot::ColumnFill;
using Platform::RowValue;
using Platform::Tds::SqlConnection;
using Platform::Tds::SqlTransaction;

namespace {

ColumnFill FillOf(const Sql::Schema::ColumnInfo& column, const Fernlot::FillType& type) {
    ColumnFill fill;
    fill.Column = column;
    fill.Type = type;
    fill.Role = Fernlot::ColumnRole::Value;
    fill.Generator = QStringLiteral("default");
    return fill;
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

}  // namespace

std::vector<ColumnPlan> ScrambleRunner::PerRow(const TablePlan& table) {
    std::vector<ColumnPlan> columns;
    for (const ColumnPlan& column : table.Changed())
        if (column.ByRow())
            columns.push_back(column);
    return columns;
}

Platform::SharedList<ColumnFill> ScrambleRunner::Fills(const TablePlan& table) {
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

std::vector<QString> ScrambleRunner::WorkNames(const TablePlan& table) {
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

QString ScrambleRunner::WorkTable(const TablePlan& table, const QString& name) {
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

QString ScrambleRunner::WriteBack(const TablePlan& table, const QString& name) {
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

QString ScrambleRunner::DropWorkTable() { return QStringLiteral("DROP TABLE ") + WorkTableName + QLatin1Char(';'); }

void ScrambleRunner::Copy(SqlConnection& connection, SqlTransaction& transaction,
                          const Platform::SharedList<ColumnFill>& fills, Fernlot::RowReader::Rows rows,
                          std::stop_token stop) {
    Fernlot::RowReader reader(fills, std::move(rows));
    Platform::Tds::SqlBulkCopy bulk(
        connection, Platform::Tds::SqlBulkCopyOptions::KeepIdentity | Platform::Tds::SqlBulkCopyOptions::KeepNulls,
        &transaction);
    bulk.DestinationTableName = WorkTableName;
    bulk.BulkCopyTimeout = 0;
    bulk.EnableStreaming = true;
    for (const ColumnFill& fill : fills)
        bulk.ColumnMappings.push_back({fill.Name(), fill.Name()});
    bulk.WriteToServer(reader, std::move(stop));
}

int64_t ScrambleRunner::Rows(SqlConnection& connection, SqlTransaction& transaction, const TablePlan& table,
                             const QString& name, const ScrambleOptions& options, ScrambleValues& values,
                             const ScrambleStatus& status, std::stop_token stop) {
    const QString fullName = table.FullName();
    const std::vector<ColumnPlan> columns = PerRow(table);
    const size_t keyCount = table.Key.size();
    if (keyCount == 0)
        throw VeilworkException(QStringLiteral("%1 has no primary key to read its rows by, so its columns can only "
                                               "be set to NULL or a fixed value.")
                                    .arg(fullName));
    if (options.BatchSize < 1)
        throw VeilworkException(QStringLiteral("The batch size, the rows changed at a time, must be 1 or more."));
    const Platform::SharedList<ColumnFill> fills = Fills(table);

    Execute(connection, transaction, WorkTable(table, name), stop);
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
            status(RowsRead(fullName, read));
        ++batchNumber;
    }
    if (status)
        status(Writing(fullName));
    {
        Platform::Tds::SqlCommand writeBack(connection, WriteBack(table, name), &transaction);
        writeBack.CommandTimeout = 0;
        const int64_t written = Count(writeBack, table, stop);
        if (written != read)
            throw VeilworkException(NotFoundAgain(fullName, read, written));
    }
    Execute(connection, transaction, DropWorkTable(), stop);
    return read;
}

}  // namespace Vantrel::Veilwork
