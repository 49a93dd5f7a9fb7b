#pragma once
// The current row of one result set of the schema reader's batches, read by
// column name. Each name is looked up once per result set: the row readers
// ask for their names in the same order on every row, so after the first row
// each lookup is one comparison of the name with the one asked for at that
// place before. A name the result set lacks fails with
// InvalidOperationException naming the column and the result set.

#include "Platform/Tds/SqlDataReader.h"
#include "Platform/Types/DateTime.h"
#include "Platform/Types/RowValue.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Sql::Schema {

class CatalogRow {
public:
    // `what` names the result set in failures, e.g. "table columns".
    CatalogRow(const Platform::Tds::SqlDataReader& reader, QStringView what);

    // Starts the next row.
    void Begin() { next_ = 0; }

    bool IsNull(QStringView column) const;
    // The text; InvalidCastException on NULL.
    QString Text(QStringView column) const;
    // NULL as empty text: what the server gives a login that may not see it.
    QString TextOrEmpty(QStringView column) const;
    std::optional<QString> OptionalText(QStringView column) const;
    bool Flag(QStringView column) const;
    uint8_t Byte(QStringView column) const;
    int16_t Int16(QStringView column) const;
    int32_t Int32(QStringView column) const;
    std::optional<int32_t> OptionalInt32(QStringView column) const;
    int64_t Int64(QStringView column) const;
    Platform::DateTime DateTime(QStringView column) const;
    // The value as read: DbNull for NULL.
    const Platform::RowValue& Value(QStringView column) const;

private:
    struct Found {
        QString Name;
        int Ordinal;
    };

    int Ordinal(QStringView column) const;

    const Platform::Tds::SqlDataReader& reader_;
    QStringView what_;
    // The names asked for so far in this result set, in the order asked.
    mutable std::vector<Found> found_;
    mutable size_t next_ = 0;
};

}  // namespace Vantrel::Sql::Schema
