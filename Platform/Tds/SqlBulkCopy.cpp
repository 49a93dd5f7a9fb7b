#include "Platform/Tds/SqlBulkCopy.h"

#include "Platform/Tds/Login.h"
#include "Platform/Tds/Session.h"
#include "Platform/Tds/SqlCommand.h"

#include <QStringList>

namespace Vantrel::Platform::Tds {

namespace {

// The type a bulk-load column is described with: the nullable form of fixed
// types, binary for user-defined types.
TypeInfo BulkType(const TypeInfo& t) {
    TypeInfo b = t;
    switch (t.Type) {
    case TdsType::Int1:
    case TdsType::Int2:
    case TdsType::Int4:
    case TdsType::Int8: b.Type = TdsType::IntN; break;
    case TdsType::Bit: b.Type = TdsType::BitN; break;
    case TdsType::Flt4:
    case TdsType::Flt8: b.Type = TdsType::FltN; break;
    case TdsType::Money:
    case TdsType::Money4: b.Type = TdsType::MoneyN; break;
    case TdsType::DateTime8:
    case TdsType::DateTim4: b.Type = TdsType::DateTimeN; break;
    case TdsType::DecimalLegacy: b.Type = TdsType::DecimalN; break;
    case TdsType::NumericLegacy: b.Type = TdsType::NumericN; break;
    case TdsType::Udt: b.Type = TdsType::BigVarBinary; break;
    default: break;
    }
    return b;
}

struct Target {
    int Source = 0;
    ColumnMetadata Column;
    TypeInfo Type;
};

}  // namespace

QString QuoteName(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + q + QLatin1Char(']');
}

QString CheckTableName(const QString& name) {
    const QString text = name.trimmed();
    int parts = 0;
    int i = 0;
    const int n = int(text.size());
    auto fail = [&]() -> void {
        throw std::invalid_argument(("\"" + name +
                                     "\" is not a table name. Write it as in SQL, for example "
                                     "dbo.People or [dbo].[People].")
                                        .toStdString());
    };
    while (true) {
        if (i >= n)
            fail();
        if (text[i] == QLatin1Char('[')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == QLatin1Char(']')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char(']')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            if (!closed)
                fail();
        } else {
            const int start = i;
            while (i < n && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_') || text[i] == QLatin1Char('#') ||
                             text[i] == QLatin1Char('@') || text[i] == QLatin1Char('$')))
                ++i;
            if (i == start || text[start].isDigit())
                fail();
        }
        ++parts;
        if (i == n)
            break;
        if (text[i] != QLatin1Char('.') || parts == 4)
            fail();
        ++i;
    }
    return text;
}

SqlBulkCopy::SqlBulkCopy(SqlConnection& connection, SqlBulkCopyOptions options, SqlTransaction* transaction)
        : connection_(connection), options_(options), transaction_(transaction) {}

int64_t SqlBulkCopy::WriteToServer(IDataReader& rows, std::stop_token stop) {
    const QString table = CheckTableName(DestinationTableName);
    Session& session = connection_.Engine();

    // The destination's columns, as the server describes them.
    std::vector<ColumnMetadata> destination;
    {
        SqlCommand query(connection_, QStringLiteral("SELECT TOP 0 * FROM ") + table + QLatin1Char(';'), transaction_);
        query.CommandTimeout = BulkCopyTimeout;
        auto reader = query.ExecuteReader(stop);
        for (int i = 0; i < reader->FieldCount(); ++i)
            destination.push_back(reader->GetColumn(i));
        reader->Close(stop);
    }
    auto findDestination = [&](const QString& name) -> const ColumnMetadata& {
        for (const auto& c : destination)
            if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
                return c;
        throw InvalidOperationException(QStringLiteral("The table %1 has no column named %2 to copy into. Check the "
                                                       "column mappings.")
                                            .arg(table, name));
    };
    auto findSource = [&](const QString& name) {
        for (int i = 0; i < rows.FieldCount(); ++i)
            if (rows.GetName(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        throw InvalidOperationException(QStringLiteral("The rows to copy have no column named %1. Check the column "
                                                       "mappings.")
                                            .arg(name));
    };

    std::vector<std::pair<int, QString>> pairs;
    if (ColumnMappings.empty()) {
        for (int i = 0; i < rows.FieldCount(); ++i)
            pairs.emplace_back(i, rows.GetName(i));
    } else {
        for (const auto& m : ColumnMappings)
            pairs.emplace_back(findSource(m.SourceColumn), m.DestinationColumn);
    }
    const bool keepIdentity = HasOption(options_, SqlBulkCopyOptions::KeepIdentity);
    std::vector<Target> targets;
    for (const auto& [source, name] : pairs) {
        const ColumnMetadata& column = findDestination(name);
        for (const auto& t : targets)
            if (t.Column.Name.compare(column.Name, Qt::CaseInsensitive) == 0)
                throw InvalidOperationException(QStringLiteral("The column %1 is mapped twice. Map each destination "
                                                               "column once.")
                                                    .arg(column.Name));
        if (column.IsRowVersion() || column.IsComputed())
            throw InvalidOperationException(QStringLiteral("The column %1 is computed by the server and can not be "
                                                           "copied into. Leave it out of the mappings.")
                                                .arg(column.Name));
        if (column.IsIdentity() && !keepIdentity)
            continue;  // the server numbers the rows
        targets.push_back({source, column, BulkType(column.Type)});
    }
    if (targets.empty())
        throw InvalidOperationException(QStringLiteral("No column of the rows matches a column of %1, so nothing can "
                                                       "be copied. Check the column names.")
                                            .arg(table));

    // INSERT BULK names the columns and the options.
    {
        QStringList columns;
        for (const auto& t : targets)
            columns << QuoteName(t.Column.Name) + QLatin1Char(' ') + TypeDeclaration(t.Type);
        QStringList with;
        if (HasOption(options_, SqlBulkCopyOptions::KeepNulls))
            with << QStringLiteral("KEEP_NULLS");
        if (HasOption(options_, SqlBulkCopyOptions::TableLock))
            with << QStringLiteral("TABLOCK");
        if (HasOption(options_, SqlBulkCopyOptions::CheckConstraints))
            with << QStringLiteral("CHECK_CONSTRAINTS");
        if (HasOption(options_, SqlBulkCopyOptions::FireTriggers))
            with << QStringLiteral("FIRE_TRIGGERS");
        QString text = QStringLiteral("INSERT BULK ") + table + QStringLiteral(" (") +
                       columns.join(QStringLiteral(", ")) + QLatin1Char(')');
        if (!with.isEmpty())
            text += QStringLiteral(" WITH (") + with.join(QStringLiteral(", ")) + QLatin1Char(')');
        SqlCommand insert(connection_, text, transaction_);
        insert.CommandTimeout = BulkCopyTimeout;
        insert.ExecuteNonQuery(stop);
    }

    // The rows: COLMETADATA, one ROW per source row, DONE.
    MessageWriter writer = session.BeginRequest(PacketType::BulkLoad, BulkCopyTimeout, stop);
    ByteWriter head;
    head.U8(0x81);
    head.U16(uint16_t(targets.size()));
    for (const auto& t : targets) {
        head.U32(0);
        head.U16(uint16_t((t.Column.Flags & ~0x0010) | 0x0001 | 0x0008));  // nullable, writable
        WriteTypeInfo(head, t.Type);
        if (t.Type.IsLong()) {
            head.U8(1);
            head.UsVarChar(table);
        }
        head.BVarChar(t.Column.Name);
    }
    writer.Append(head.Bytes());

    int64_t count = 0;
    ByteWriter row;
    try {
        while (true) {
            if (stop.stop_requested())
                throw OperationCanceledException();
            if (!rows.Read())
                break;
            row.Bytes().clear();
            row.U8(0xD1);
            for (const auto& t : targets)
                WriteValue(row, t.Type, rows.GetValue(t.Source), session.Codecs(),
                           QStringLiteral("column %1 of row %2").arg(t.Column.Name).arg(count + 1));
            writer.Append(row.Bytes());
            ++count;
        }
    } catch (const OperationCanceledException&) {
        if (session.IsOpen())
            session.AbandonRequest(writer, WaitResult::Stopped);
        throw;
    } catch (const SqlTimeoutException&) {
        throw;  // the connection is closed already
    } catch (...) {
        if (session.IsOpen())
            session.AbandonRequest(writer, WaitResult::Stopped);
        throw;
    }
    ByteWriter done;
    done.U8(0xFD);
    done.U16(0);
    done.U16(0);
    done.U64(uint64_t(count));
    writer.Append(done.Bytes());
    writer.Finish();
    session.RequestSent();
    session.SetLimit(BulkCopyTimeout, stop);
    const int64_t copied = session.FinishReply();
    return copied >= 0 ? copied : count;
}

}  // namespace Vantrel::Platform::Tds
