#include "Sql/Schema/CatalogRow.h"

#include "Sql/Schema/CatalogCodes.h"
#include "Sql/SqlFailures.h"

#include <array>

namespace Vantrel::Sql::Schema {

QStringView CatalogSetName(CatalogSet set) {
    static constexpr std::array<QStringView, CatalogSetCount> names = {
        u"the database",
        u"database files",
        u"schemas",
        u"tables",
        u"table columns",
        u"indexes",
        u"index columns",
        u"foreign keys",
        u"foreign-key columns",
        u"check constraints",
        u"edge constraints",
        u"views, procedures and functions",
        u"columns of views, functions and table types",
        u"parameters",
        u"triggers",
        u"user-defined types",
        u"sequences",
        u"synonyms",
        u"database principals",
        u"role memberships",
        u"permissions",
        u"dependencies",
        u"extended properties",
        u"table space",
    };
    const auto i = static_cast<size_t>(set);
    return i < names.size() ? names[i] : QStringView(u"a result set");
}

CatalogRow::CatalogRow(const Platform::Tds::SqlDataReader& reader, QStringView what) : reader_(reader), what_(what) {}

int CatalogRow::Ordinal(QStringView column) const {
    if (next_ < found_.size() && found_[next_].Name == column)
        return found_[next_++].Ordinal;
    if (next_ > 0 && found_[next_ - 1].Name == column)  // the same column again
        return found_[next_ - 1].Ordinal;
    for (size_t i = 0; i < found_.size(); ++i) {
        if (found_[i].Name == column) {
            next_ = i + 1;
            return found_[i].Ordinal;
        }
    }
    for (int i = 0; i < reader_.FieldCount(); ++i) {
        if (reader_.GetName(i).compare(column, Qt::CaseInsensitive) == 0) {
            found_.push_back(Found{column.toString(), i});
            next_ = found_.size();
            return i;
        }
    }
    throw InvalidOperationException(
        QStringLiteral("The server's answer to the schema query has no column \"%1\" in its result set of %2. Read "
                       "the schema of SQL Server 2017 or later, Azure SQL Database or Azure SQL Managed Instance.")
            .arg(column, what_));
}

bool CatalogRow::IsNull(QStringView column) const { return reader_.IsDBNull(Ordinal(column)); }

QString CatalogRow::Text(QStringView column) const { return reader_.GetString(Ordinal(column)); }

QString CatalogRow::TextOrEmpty(QStringView column) const {
    const int i = Ordinal(column);
    return reader_.IsDBNull(i) ? QString() : reader_.GetString(i);
}

std::optional<QString> CatalogRow::OptionalText(QStringView column) const {
    const int i = Ordinal(column);
    if (reader_.IsDBNull(i))
        return std::nullopt;
    return reader_.GetString(i);
}

bool CatalogRow::Flag(QStringView column) const { return reader_.GetBoolean(Ordinal(column)); }

uint8_t CatalogRow::Byte(QStringView column) const { return reader_.GetByte(Ordinal(column)); }

int16_t CatalogRow::Int16(QStringView column) const { return reader_.GetInt16(Ordinal(column)); }

int32_t CatalogRow::Int32(QStringView column) const { return reader_.GetInt32(Ordinal(column)); }

std::optional<int32_t> CatalogRow::OptionalInt32(QStringView column) const {
    const int i = Ordinal(column);
    if (reader_.IsDBNull(i))
        return std::nullopt;
    return reader_.GetInt32(i);
}

int64_t CatalogRow::Int64(QStringView column) const { return reader_.GetInt64(Ordinal(column)); }

Platform::DateTime CatalogRow::DateTime(QStringView column) const { return reader_.GetDateTime(Ordinal(column)); }

const Platform::RowValue& CatalogRow::Value(QStringView column) const { return reader_.GetValue(Ordinal(column)); }

}  // namespace Vantrel::Sql::Schema
