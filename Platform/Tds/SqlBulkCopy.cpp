#include "Platform/Tds/SqlBulkCopy.h"

#include "Platform/Tds/Protocol/BulkLoadMessage.h"
#include "Platform/Tds/Protocol/ByteWriter.h"
#include "Platform/Tds/Protocol/Codes.h"
#include "Platform/Tds/Protocol/Session.h"
#include "Platform/Tds/Protocol/TypeInfoCodec.h"
#include "Platform/Tds/Protocol/Values/ValueCodec.h"
#include "Platform/Tds/SqlCommand.h"

#include <QStringList>

namespace Vantrel::Platform::Tds {

struct SqlBulkCopy::Target {
    int Source = 0;
    ColumnMetadata Column;
    TypeInfo Type;
};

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

// The destination column's flags as the server gave them: nullability,
// updatability and, for a kept identity, the identity flag, by which the
// server keeps the values sent.
uint16_t BulkFlags(const ColumnMetadata& c) {
    constexpr uint16_t Sent =
        ColumnFlag::Nullable | 0x0002 /* case-sensitive */ | 0x000C /* updatability */ | ColumnFlag::Identity;
    return uint16_t(c.Flags & Sent);
}

// The first column of the given name (ignoring case), -1 when none.
int SourceColumn(const IDataReader& rows, const QString& name) {
    for (int i = 0; i < rows.FieldCount(); ++i)
        if (rows.GetName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const ColumnMetadata* DestinationColumn(const std::vector<ColumnMetadata>& columns, const QString& name) {
    for (const auto& c : columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// A failure of the rows being copied. It passes the connection's settling
// of failures unchanged: it says nothing about this connection.
struct SourceFailure {
    std::exception_ptr Failure;
};

template <typename Call>
decltype(auto) FromSource(Call&& call) {
    try {
        return std::forward<Call>(call)();
    } catch (...) {
        throw SourceFailure{std::current_exception()};
    }
}

// The rows being copied, their failures marked as the source's.
class SourceRows final : public IDataReader {
public:
    explicit SourceRows(IDataReader& rows) : rows_(rows) {}
    int FieldCount() const override {
        return FromSource([&] { return rows_.FieldCount(); });
    }
    QString GetName(int i) const override {
        return FromSource([&] { return rows_.GetName(i); });
    }
    bool Read() override {
        return FromSource([&] { return rows_.Read(); });
    }
    RowValue GetValue(int i) const override {
        return FromSource([&] { return rows_.GetValue(i); });
    }

private:
    IDataReader& rows_;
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

std::vector<ColumnMetadata> SqlBulkCopy::DestinationColumns(const QString& table, const std::stop_token& stop) {
    SqlCommand query(connection_, QStringLiteral("SELECT TOP 0 * FROM ") + table + QLatin1Char(';'), transaction_);
    query.CommandTimeout = BulkCopyTimeout;
    auto reader = query.ExecuteReader(stop);
    std::vector<ColumnMetadata> columns;
    for (int i = 0; i < reader->FieldCount(); ++i)
        columns.push_back(reader->GetColumn(i));
    reader->Close(stop);
    return columns;
}

std::vector<SqlBulkCopy::Target> SqlBulkCopy::Targets(const std::vector<ColumnMetadata>& destination, IDataReader& rows,
                                                      const QString& table) const {
    std::vector<std::pair<int, QString>> pairs;  // source column, destination name
    if (ColumnMappings.empty()) {
        for (int i = 0; i < rows.FieldCount(); ++i)
            pairs.emplace_back(i, rows.GetName(i));
    }
    for (const auto& m : ColumnMappings) {
        const int source = SourceColumn(rows, m.SourceColumn);
        if (source < 0)
            throw InvalidOperationException(
                QStringLiteral("The rows to copy have no column named %1. Check the column mappings.")
                    .arg(m.SourceColumn));
        pairs.emplace_back(source, m.DestinationColumn);
    }
    const bool keepIdentity = HasOption(options_, SqlBulkCopyOptions::KeepIdentity);
    std::vector<Target> targets;
    for (const auto& [source, name] : pairs) {
        const ColumnMetadata* found = DestinationColumn(destination, name);
        if (!found)
            throw InvalidOperationException(
                QStringLiteral("The table %1 has no column named %2 to copy into. Check the column mappings.")
                    .arg(table, name));
        const ColumnMetadata& column = *found;
        for (const auto& t : targets)
            if (t.Column.Name.compare(column.Name, Qt::CaseInsensitive) == 0)
                throw InvalidOperationException(
                    QStringLiteral("The column %1 is mapped twice. Map each destination column once.")
                        .arg(column.Name));
        if (column.IsRowVersion() || column.IsComputed())
            throw InvalidOperationException(QStringLiteral("The column %1 is computed by the server and cannot be "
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
    return targets;
}

// INSERT BULK names the columns and the options. A kept identity column is
// one of the columns; the server keeps its values by the identity flag of the
// column in the bulk load's metadata (WITH has no option for it).
QString SqlBulkCopy::InsertBulkStatement(const QString& table, const std::vector<Target>& targets) const {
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
    QString text = QStringLiteral("INSERT BULK ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                   QLatin1Char(')');
    if (!with.isEmpty())
        text += QStringLiteral(" WITH (") + with.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

int64_t SqlBulkCopy::WriteToServer(IDataReader& rows, std::stop_token stop) {
    const QString table = CheckTableName(DestinationTableName);
    Session& session = connection_.Engine();
    SourceRows source(rows);
    try {
        return session.Guard([&] { return Copy(session, table, source, stop); });
    } catch (const SourceFailure& f) {
        std::rethrow_exception(f.Failure);
    }
}

int64_t SqlBulkCopy::Copy(Session& session, const QString& table, IDataReader& rows, const std::stop_token& stop) {
    const std::vector<Target> targets = Targets(DestinationColumns(table, stop), rows, table);
    const QString statement = InsertBulkStatement(table, targets);
    ByteWriter metadata;
    metadata.U8(Code(TokenType::ColMetadata));
    metadata.U16(uint16_t(targets.size()));
    for (const auto& t : targets) {
        metadata.U32(0);  // user type
        metadata.U16(BulkFlags(t.Column));
        WriteTypeInfo(metadata, t.Type);
        if (t.Type.IsLong())
            metadata.UsVarChar(table);
        metadata.BVarChar(t.Column.Name);
    }
    int64_t copied = 0, rowNumber = 0;
    bool sourceEnded = false;
    std::vector<BulkLoadMessage::Row> leftOut;
    do {
        SqlCommand insert(connection_, statement, transaction_);
        insert.CommandTimeout = BulkCopyTimeout;
        insert.ExecuteNonQuery(stop);
        BulkLoadMessage message(session, metadata.Bytes(), BulkCopyTimeout, stop);
        try {
            for (auto& row : leftOut)
                message.AddRow(std::move(row));
            while (!sourceEnded) {
                if (stop.stop_requested())
                    throw OperationCanceledException();
                if (!rows.Read()) {
                    sourceEnded = true;
                    break;
                }
                ++rowNumber;
                ByteWriter& row = message.NewRow();
                row.U8(Code(TokenType::Row));
                for (const auto& t : targets)
                    WriteValue(row, t.Type, rows.GetValue(t.Source), session.Codecs(),
                               ValueName(t.Column.Name, rowNumber));
                message.EndRow();
            }
        } catch (...) {
            if (session.IsOpen())
                message.Abandon();
            throw;
        }
        leftOut = message.Finish();
        session.SetLimit(BulkCopyTimeout, stop);
        const int64_t reported = session.FinishReply();
        copied += reported >= 0 ? reported : message.RowsSent();
    } while (!leftOut.empty());
    return copied;
}

}  // namespace Vantrel::Platform::Tds
