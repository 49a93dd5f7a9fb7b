#include "tests/support/app-server/TableCatalog.h"

#include "Fernlot/FillType.h"
#include "Platform/Types/DateTime.h"
#include "Platform/Types/InvariantText.h"
#include "Sql/Schema/SchemaReader.h"
#include "tests/support/SchemaFixture.h"
#include "tests/support/catalog/CatalogFixture.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace Vantrel::Testing::Scramble::TableCatalog {

namespace {

using Platform::DateTime;
using Platform::DbNull;

const RowValue Null = DbNull{};
const QString Latin = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
const DateTime Created(2024, 1, 15, 9, 30, 0);
const DateTime Modified(2024, 3, 2, 17, 45, 12);
constexpr int FirstTableId = 1001;
constexpr int FirstForeignKeyId = 7001;
constexpr int FirstSchemaId = 5;  // dbo is 1; user schemas start at 5

Peer::ResultSet Set(int resultSet, std::vector<Row> rows = {}) {
    return Peer::ResultSet{CatalogFixture::CatalogColumns(resultSet), std::move(rows)};
}

bool LessIgnoringCase(const QString& a, const QString& b) {
    return Platform::InvariantText::CompareIgnoreCase(a, b) < 0;
}

bool IsText(const QString& type) {
    static const QStringList names{QStringLiteral("char"),  QStringLiteral("varchar"),  QStringLiteral("text"),
                                   QStringLiteral("nchar"), QStringLiteral("nvarchar"), QStringLiteral("ntext")};
    return names.contains(type);
}

// Bytes of a time with `scale` fraction digits (time, and the time part of datetime2 and datetimeoffset).
int16_t TimeBytes(int scale) { return scale <= 2 ? 3 : (scale <= 4 ? 4 : 5); }
// Digits of a time of day with `scale` fraction digits ("hh:mm:ss" and the point).
uint8_t TimeDigits(int scale) { return uint8_t(8 + (scale > 0 ? scale + 1 : 0)); }

int Position(const TableSpec& table, const QString& column) {
    for (size_t i = 0; i < table.Columns.size(); ++i)
        if (Platform::InvariantText::CompareIgnoreCase(table.Columns[i].Name, column) == 0)
            return int(i);
    throw std::invalid_argument("the table " + table.FullName.toStdString() + " has no column " + column.toStdString());
}

struct Names {
    QString Schema;
    QString Name;
};

Names Split(const QString& fullName) {
    const auto [schema, name] = SchemaFixture::SplitFullName(fullName);
    return {schema, name};
}

std::map<QString, int> SchemaIds(const std::vector<TableSpec>& tables) {
    std::vector<QString> names;
    for (const TableSpec& t : tables) {
        const QString schema = Split(t.FullName).Schema;
        if (schema != u"dbo" && std::find(names.begin(), names.end(), schema) == names.end())
            names.push_back(schema);
    }
    std::sort(names.begin(), names.end(), LessIgnoringCase);
    std::map<QString, int> ids{{QStringLiteral("dbo"), 1}};
    for (size_t i = 0; i < names.size(); ++i)
        ids.emplace(names[i], FirstSchemaId + int(i));
    return ids;
}

Row DatabaseRow(const QString& name) {
    return {name,
            Latin,
            uint8_t(160),
            QStringLiteral("FULL"),
            Created,
            QStringLiteral("Developer"),
            Null,
            false,
            false,
            true,
            true,
            false,
            false,
            QStringLiteral("OFF"),
            QStringLiteral("CHECKSUM"),
            true,
            true,
            true,
            true,
            true,
            true,
            false,
            false,
            false,
            false,
            QStringLiteral("MULTI_USER"),
            QStringLiteral("NONE"),
            QStringLiteral("DISABLED"),
            false,
            false,
            60,
            false,
            false,
            false};
}

Row TableRow(int id, const TableSpec& table) {
    const Names n = Split(table.FullName);
    return {id,
            n.Schema,
            n.Name,
            Created,
            Modified,
            table.MemoryOptimized ? Null : RowValue(QStringLiteral("PRIMARY")),
            table.MemoryOptimized,
            QStringLiteral("NON_TEMPORAL_TABLE"),
            Null,
            false,
            false,
            false,
            false,
            Null,
            Null,
            Null,
            Null,
            Null};
}

Row ColumnRow(int id, int column, const ColumnSpec& c) {
    const StoredType t = Stored(c.Type);
    const RowValue one = c.Identity ? RowValue(QStringLiteral("1")) : Null;
    const RowValue collation = IsText(t.Name) ? RowValue(c.Collation.value_or(Latin)) : Null;
    return {id,         column,      c.Name,      t.Name,  QStringLiteral("sys"),
            false,      t.MaxLength, t.Precision, t.Scale, c.Nullable,
            c.Identity, one,         one,         Null,    false,
            Null,       Null,        collation,   false,   false,
            Null,       Null,        Null,        Null,    Null,
            Null};
}

// The space of a table: its rows, and pages for rows of about 200 bytes.
Row SpaceRow(int id, int64_t rows) {
    const int64_t data = (rows * 200 + 8059) / 8060;
    const int64_t used = data + (rows > 0 ? 2 : 0);
    return {id, rows, used + 1, used, data};
}

}  // namespace

StoredType Stored(const QString& type) {
    const Fernlot::FillType t = Fernlot::FillType::Parse(type);
    const QString& name = t.Name;
    auto fixed = [&](int bytes, int precision, int scale = 0) {
        return StoredType{name, int16_t(bytes), uint8_t(precision), uint8_t(scale)};
    };
    static const std::map<QString, StoredType> plain{
        {QStringLiteral("tinyint"), {QStringLiteral("tinyint"), 1, 3, 0}},
        {QStringLiteral("smallint"), {QStringLiteral("smallint"), 2, 5, 0}},
        {QStringLiteral("int"), {QStringLiteral("int"), 4, 10, 0}},
        {QStringLiteral("bigint"), {QStringLiteral("bigint"), 8, 19, 0}},
        {QStringLiteral("bit"), {QStringLiteral("bit"), 1, 1, 0}},
        {QStringLiteral("money"), {QStringLiteral("money"), 8, 19, 4}},
        {QStringLiteral("smallmoney"), {QStringLiteral("smallmoney"), 4, 10, 4}},
        {QStringLiteral("float"), {QStringLiteral("float"), 8, 53, 0}},
        {QStringLiteral("real"), {QStringLiteral("real"), 4, 24, 0}},
        {QStringLiteral("date"), {QStringLiteral("date"), 3, 10, 0}},
        {QStringLiteral("datetime"), {QStringLiteral("datetime"), 8, 23, 3}},
        {QStringLiteral("smalldatetime"), {QStringLiteral("smalldatetime"), 4, 16, 0}},
        {QStringLiteral("uniqueidentifier"), {QStringLiteral("uniqueidentifier"), 16, 0, 0}},
        {QStringLiteral("xml"), {QStringLiteral("xml"), -1, 0, 0}},
        {QStringLiteral("text"), {QStringLiteral("text"), 16, 0, 0}},
        {QStringLiteral("ntext"), {QStringLiteral("ntext"), 16, 0, 0}},
        {QStringLiteral("image"), {QStringLiteral("image"), 16, 0, 0}},
    };
    if (const auto it = plain.find(name); it != plain.end())
        return it->second;
    if (name == u"decimal" || name == u"numeric") {
        const int p = t.Precision;
        return fixed(p <= 9 ? 5 : (p <= 19 ? 9 : (p <= 28 ? 13 : 17)), p, t.Scale);
    }
    if (name == u"time")
        return fixed(TimeBytes(t.Scale), TimeDigits(t.Scale), t.Scale);
    if (name == u"datetime2")
        return fixed(TimeBytes(t.Scale) + 3, 11 + TimeDigits(t.Scale), t.Scale);
    if (name == u"datetimeoffset")
        return fixed(TimeBytes(t.Scale) + 5, 18 + TimeDigits(t.Scale), t.Scale);
    if (name == u"char" || name == u"varchar" || name == u"binary" || name == u"varbinary")
        return fixed(t.Length ? *t.Length : -1, 0);
    if (name == u"nchar" || name == u"nvarchar")
        return fixed(t.Length ? *t.Length * 2 : -1, 0);
    throw std::invalid_argument("the test servers hold no columns of type " + type.toStdString());
}

std::vector<Peer::ResultSet> ServerSets(const ServerFacts& server) {
    Peer::ResultSet properties{CatalogFixture::ServerColumns(0),
                               {{server.Name, server.ProductVersion, server.ProductLevel, server.UpdateLevel,
                                 server.Edition, server.EngineEdition, server.Collation}}};
    Peer::ResultSet settings{CatalogFixture::ServerColumns(1)};
    if (server.EngineEdition != 5)
        settings.Rows = {{QStringLiteral("backup compression default"), QStringLiteral("1")},
                         {QStringLiteral("clr enabled"), QStringLiteral("0")},
                         {QStringLiteral("max degree of parallelism"), QStringLiteral("4")},
                         {QStringLiteral("max server memory (MB)"), QStringLiteral("2147483647")}};
    return {properties, settings};
}

std::vector<Peer::ResultSet> CatalogSets(const QString& name, const std::optional<QString>& description,
                                         const std::vector<TableSpec>& tables, const std::vector<int64_t>& rowCounts) {
    std::vector<Peer::ResultSet> sets;
    for (int i = 0; i < Sql::Schema::SchemaReader::ResultSetCount; ++i)
        sets.push_back(Set(i));
    sets[0].Rows.push_back(DatabaseRow(name));
    sets[1].Rows = {
        {name, QStringLiteral("ROWS"), QStringLiteral("PRIMARY"), int64_t(1024), int64_t(-1), int64_t(8192), false},
        {name + QStringLiteral("_log"), QStringLiteral("LOG"), Null, int64_t(1024), int64_t(268435456), int64_t(10),
         true}};
    const std::map<QString, int> schemas = SchemaIds(tables);
    for (const auto& [schema, id] : schemas)
        sets[2].Rows.push_back({id, schema, QStringLiteral("dbo")});
    std::sort(sets[2].Rows.begin(), sets[2].Rows.end(), [](const Row& a, const Row& b) {
        return LessIgnoringCase(std::get<QString>(a[1]), std::get<QString>(b[1]));
    });
    if (description)
        sets[22].Rows.push_back({uint8_t(0), 0, 0, QStringLiteral("MS_Description"), *description});

    int foreignKeyId = FirstForeignKeyId;
    for (size_t i = 0; i < tables.size(); ++i) {
        const TableSpec& table = tables[i];
        const int id = FirstTableId + int(i);
        sets[3].Rows.push_back(TableRow(id, table));
        for (size_t c = 0; c < table.Columns.size(); ++c)
            sets[4].Rows.push_back(ColumnRow(id, int(c) + 1, table.Columns[c]));
        if (!table.Key.isEmpty()) {
            sets[5].Rows.push_back(
                {id, 1, QStringLiteral("PK_") + Split(table.FullName).Name,
                 table.MemoryOptimized ? QStringLiteral("NONCLUSTERED") : QStringLiteral("CLUSTERED"), true, true,
                 false, false, Null});
            for (const QString& column : table.Key)
                sets[6].Rows.push_back({id, 1, table.Columns[size_t(Position(table, column))].Name, false, false});
        }
        std::vector<ForeignKeySpec> keys = table.ForeignKeys;
        std::sort(keys.begin(), keys.end(),
                  [](const ForeignKeySpec& a, const ForeignKeySpec& b) { return LessIgnoringCase(a.Name, b.Name); });
        for (const ForeignKeySpec& key : keys) {
            const Names referenced = Split(key.Referenced);
            sets[7].Rows.push_back({foreignKeyId, id, key.Name, referenced.Schema, referenced.Name,
                                    QStringLiteral("NO_ACTION"), QStringLiteral("NO_ACTION"), false, false});
            for (qsizetype k = 0; k < key.Columns.size(); ++k)
                sets[8].Rows.push_back({foreignKeyId, key.Columns[k], key.ReferencedColumns.value(k)});
            ++foreignKeyId;
        }
        if (table.Description)
            sets[22].Rows.push_back({uint8_t(1), id, 0, QStringLiteral("MS_Description"), *table.Description});
        for (size_t c = 0; c < table.Columns.size(); ++c)
            if (table.Columns[c].Description)
                sets[22].Rows.push_back(
                    {uint8_t(1), id, int(c) + 1, QStringLiteral("MS_Description"), *table.Columns[c].Description});
        if (!table.MemoryOptimized)
            sets[23].Rows.push_back(SpaceRow(id, i < rowCounts.size() ? rowCounts[i] : 0));
    }
    // Tables by schema and name, as the batch orders them.
    std::sort(sets[3].Rows.begin(), sets[3].Rows.end(), [](const Row& a, const Row& b) {
        const int bySchema =
            Platform::InvariantText::CompareIgnoreCase(std::get<QString>(a[1]), std::get<QString>(b[1]));
        return bySchema != 0 ? bySchema < 0 : LessIgnoringCase(std::get<QString>(a[2]), std::get<QString>(b[2]));
    });
    return sets;
}

}  // namespace Vantrel::Testing::Scramble::TableCatalog
