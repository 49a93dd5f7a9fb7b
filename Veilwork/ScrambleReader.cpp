#include "Veilwork/ScrambleReader.h"

#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/TableScript.h"
#include "Veilwork/NameMatch.h"
#include "Veilwork/VeilworkException.h"

#include <QStringList>

#include <algorithm>
#include <compare>
#include <stdexcept>
#include <type_traits>

namespace Vantrel::Veilwork::ScrambleReader {

using Fernlot::FillFamily;
using Fernlot::FillType;
using Platform::RowValue;
using Platform::Tds::SqlDbType;
using Platform::Tds::SqlParameter;
using Sql::Schema::ColumnInfo;
using Sql::Schema::TableScript::Quote;

namespace {

QString SelectList(const std::vector<ColumnInfo>& keys, const std::vector<ColumnPlan>& columns) {
    QStringList names;
    for (const ColumnInfo& key : keys)
        names << Quote(key.Name);
    for (const ColumnPlan& column : columns)
        names << Quote(column.Name());
    return names.join(QStringLiteral(", "));
}

// The SQL type a key parameter is declared with, from the parsed system type.
struct KeyType {
    SqlDbType Type;
    int Size = 0;
    uint8_t Precision = 0;
    uint8_t Scale = 0;
};

std::optional<KeyType> KeyTypeOf(const FillType& type) {
    const QString& name = type.Name;
    const auto scale = uint8_t(std::clamp(type.Scale, 0, 38));
    switch (type.Family) {
    case FillFamily::Integer:
        if (name == u"tinyint")
            return KeyType{SqlDbType::TinyInt};
        if (name == u"smallint")
            return KeyType{SqlDbType::SmallInt};
        if (name == u"bigint")
            return KeyType{SqlDbType::BigInt};
        return KeyType{SqlDbType::Int};
    case FillFamily::Decimal:
        if (name == u"money")
            return KeyType{SqlDbType::Money};
        if (name == u"smallmoney")
            return KeyType{SqlDbType::SmallMoney};
        return KeyType{SqlDbType::Decimal, 0, uint8_t(std::clamp(type.Precision, 1, 38)), scale};
    case FillFamily::Float: return KeyType{name == u"real" ? SqlDbType::Real : SqlDbType::Float};
    case FillFamily::Bit: return KeyType{SqlDbType::Bit};
    case FillFamily::Text: {
        if (!type.Length)
            return std::nullopt;  // text, ntext and the (max) types are never keys
        const int length = *type.Length;
        if (name == u"char")
            return KeyType{SqlDbType::Char, length};
        if (name == u"varchar")
            return KeyType{SqlDbType::VarChar, length};
        if (name == u"nchar")
            return KeyType{SqlDbType::NChar, length};
        if (name == u"nvarchar")
            return KeyType{SqlDbType::NVarChar, length};
        return std::nullopt;
    }
    case FillFamily::Binary:
        if (!type.Length)
            return std::nullopt;
        if (name == u"binary")
            return KeyType{SqlDbType::Binary, *type.Length};
        if (name == u"varbinary")
            return KeyType{SqlDbType::VarBinary, *type.Length};
        return std::nullopt;
    case FillFamily::RowVersion: return KeyType{SqlDbType::Binary, 8};
    case FillFamily::Date: return KeyType{SqlDbType::Date};
    case FillFamily::DateTime:
        if (name == u"datetime")
            return KeyType{SqlDbType::DateTime};
        if (name == u"smalldatetime")
            return KeyType{SqlDbType::SmallDateTime};
        return KeyType{SqlDbType::DateTime2, 0, 0, scale};
    case FillFamily::DateTimeOffset: return KeyType{SqlDbType::DateTimeOffset, 0, 0, scale};
    case FillFamily::Time: return KeyType{SqlDbType::Time, 0, 0, scale};
    case FillFamily::Guid: return KeyType{SqlDbType::UniqueIdentifier};
    default: return std::nullopt;
    }
}

// The order of two key values where it is known here: numbers, flags, dates,
// times and GUIDs. Texts and bytes order by their column's collation, so only
// their equality is known (trailing blanks do not count, as in SQL).
std::optional<std::partial_ordering> Order(const RowValue& a, const RowValue& b) {
    if (a.index() != b.index())
        return std::nullopt;
    return std::visit(
        [&](const auto& x) -> std::optional<std::partial_ordering> {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, std::monostate> || std::is_same_v<T, Platform::DbNull>) {
                return std::partial_ordering::equivalent;
            } else if constexpr (std::is_same_v<T, QString>) {
                qsizetype nx = x.size(), ny = y.size();
                while (nx > 0 && x[nx - 1] == u' ')
                    --nx;
                while (ny > 0 && y[ny - 1] == u' ')
                    --ny;
                if (QStringView(x).left(nx) == QStringView(y).left(ny))
                    return std::partial_ordering::equivalent;
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                if (x == y)
                    return std::partial_ordering::equivalent;
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, Platform::Guid>) {
                return Platform::Guid::CompareSql(x, y) <=> 0;
            } else {
                return std::partial_ordering(x <=> y);
            }
        },
        a);
}

}  // namespace

QString Value(int i) { return QStringLiteral("@k") + QString::number(i); }

FillType SystemType(const ColumnInfo& column) {
    return FillType::Parse(column.BaseType && !column.BaseType->isEmpty() ? *column.BaseType : column.Type);
}

std::vector<ColumnInfo> KeyColumns(const TablePlan& table) {
    std::vector<ColumnInfo> keys;
    keys.reserve(table.Key.size());
    for (const QString& name : table.Key) {
        const ColumnInfo* found = FindByName(table.Table->Columns, name,
                                             [](const ColumnInfo& column) -> const QString& { return column.Name; });
        if (!found)
            throw std::out_of_range("The table has no key column named " + name.toStdString() + ".");
        keys.push_back(*found);
    }
    return keys;
}

QString Following(const std::vector<ColumnInfo>& keyColumns) {
    QStringList terms;
    for (size_t i = 0; i < keyColumns.size(); ++i) {
        QStringList conditions;
        for (size_t j = 0; j < i; ++j)
            conditions << Quote(keyColumns[j].Name) + QStringLiteral(" = ") + Value(int(j));
        conditions << Quote(keyColumns[i].Name) + QStringLiteral(" > ") + Value(int(i));
        terms << QLatin1Char('(') + conditions.join(QStringLiteral(" AND ")) + QLatin1Char(')');
    }
    return terms.join(QStringLiteral(" OR "));
}

QString Query(const TablePlan& table, const std::vector<ColumnPlan>& columns, bool after) {
    const std::vector<ColumnInfo> keys = KeyColumns(table);
    QString text = QStringLiteral("SELECT TOP (@rows) ") + SelectList(keys, columns) + QStringLiteral(" FROM ") +
                   Sql::Schema::TableScript::QuoteName(table.Table->Schema, table.Table->Name);
    if (!keys.empty()) {
        if (after)
            text += QStringLiteral(" WHERE ") + Following(keys);
        QStringList order;
        for (const ColumnInfo& key : keys)
            order << Quote(key.Name);
        text += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    return text + QLatin1Char(';');
}

SqlParameter KeyParameter(const ColumnInfo& column, int i, const RowValue& value) {
    const FillType type = SystemType(column);
    const std::optional<KeyType> key = KeyTypeOf(type);
    if (!key)
        throw VeilworkException(QStringLiteral("The key column %1 is of the type %2, by which Vantrel cannot read rows "
                                               "in order. Keep every column of this table.")
                                    .arg(column.Name, type.Name));
    SqlParameter parameter;
    parameter.ParameterName = Value(i);
    parameter.Value = Platform::IsNullOrAbsent(value) ? RowValue(Platform::DbNull{}) : value;
    parameter.DbType = key->Type;
    parameter.Size = key->Size;
    parameter.Precision = key->Precision;
    parameter.Scale = key->Scale;  // as declared, datetime2(0) included
    if (type.Family == FillFamily::Text && column.Collation) {
        parameter.Collation = Platform::Tds::Collation::FromName(*column.Collation);
        // A char or varchar value travels in its collation's code page. The
        // key was read from this column in the same code page, so it goes
        // back unchanged; in another code page it could reach the server
        // changed and start the next batch in the wrong place.
        if (!parameter.Collation && (key->Type == SqlDbType::Char || key->Type == SqlDbType::VarChar))
            throw VeilworkException(QStringLiteral("The key column %1 has the collation %2, whose code page Vantrel "
                                                   "does not know, so it cannot read the table in key order. Keep "
                                                   "every column of this table.")
                                        .arg(column.Name, *column.Collation));
    }
    return parameter;
}

bool MayFollow(const ScrambleRow& last, const ScrambleRow& next, int keyCount) {
    for (int i = 0; i < keyCount; ++i) {
        const std::optional<std::partial_ordering> order = Order(last.at(size_t(i)), next.at(size_t(i)));
        if (!order || order == std::partial_ordering::unordered)
            return true;  // not known here: the server's order holds
        if (order == std::partial_ordering::less)
            return true;
        if (order == std::partial_ordering::greater)
            return false;
    }
    return false;  // the same key again
}

ScrambleBatch Read(Platform::Tds::SqlConnection& connection, Platform::Tds::SqlTransaction* transaction,
                   const TablePlan& table, const std::vector<ColumnPlan>& columns,
                   const std::optional<ScrambleRow>& after, int32_t rows, std::stop_token stop) {
    Platform::Tds::SqlCommand command(connection, Query(table, columns, after.has_value()), transaction);
    command.CommandTimeout = 0;
    SqlParameter count;
    count.ParameterName = QStringLiteral("@rows");
    count.Value = rows;
    count.DbType = SqlDbType::Int;
    command.Parameters.push_back(count);
    if (after) {
        // A table without key columns is read without WHERE: there is nothing to type a start key by.
        const std::vector<ColumnInfo> keys = KeyColumns(table);
        if (!keys.empty()) {
            if (after->size() < keys.size())
                throw std::invalid_argument("The start key has fewer values than the table has key columns.");
            for (size_t i = 0; i < keys.size(); ++i)
                command.Parameters.push_back(KeyParameter(keys[i], int(i), (*after)[i]));
        }
    }

    ScrambleBatch batch;
    batch.reserve(size_t(std::clamp(rows, 0, 1 << 16)));
    auto reader = command.ExecuteReader(stop);
    const int fields = reader->FieldCount();
    while (reader->Read(stop)) {
        ScrambleRow row(static_cast<size_t>(fields));
        for (int f = 0; f < fields; ++f)
            if (!reader->IsDBNull(f))
                row[size_t(f)] = reader->GetValue(f);
        batch.push_back(std::move(row));
    }
    reader->Close(stop);
    return batch;
}

}  // namespace Vantrel::Veilwork::ScrambleReader
