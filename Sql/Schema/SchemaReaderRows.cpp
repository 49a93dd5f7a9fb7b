// The row handlers of the catalog batch: each reads the current row of its
// result set by column position and hands a row record or a final schema
// record to the catalog.
//
// Texts are read with the text getter, which fails on NULL, and optional
// members are tested for NULL first, with one exception: what the server gives
// back as NULL when the login may not see it: names from the metadata
// functions (SCHEMA_NAME, OBJECT_NAME, TYPE_NAME...) and joins for objects it
// has no rights on, and check constraints' definitions without VIEW
// DEFINITION. Those read as empty text, so a login with limited rights still
// gets the rest of the schema.

#include "Sql/ReaderText.h"
#include "Sql/Schema/SchemaCatalog.h"
#include "Sql/Schema/SchemaTexts.h"
#include "Sql/Schema/SqlTypeNames.h"

#include <array>

namespace Vantrel::Sql::Schema {

using Platform::Tds::SqlDataReader;
using Catalog = SchemaReader::Catalog;

namespace {

QString Text(const SqlDataReader& r, int i) { return r.GetString(i); }

// Definitions are kept without the white space around them.
std::optional<QString> Trimmed(std::optional<QString> text) {
    if (text)
        *text = text->trimmed();
    return text;
}

// The value of a column of any number or text kind as invariant text.
QString InvariantText(const Platform::RowValue& value) {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_integral_v<T>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, Platform::Decimal>)
                return v.ToString();
            else
                return QString();
        },
        value);
}

// The value of a column of any integer or decimal kind as a 64-bit integer; 0 for NULL.
int64_t Int64Of(const Platform::RowValue& value) {
    return std::visit(
        [](const auto& v) -> int64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? 1 : 0;
            else if constexpr (std::is_integral_v<T>)
                return int64_t(v);
            else if constexpr (std::is_same_v<T, Platform::Decimal>)
                return v.ToInt64();
            else if constexpr (std::is_same_v<T, QString>)
                return v.trimmed().toLongLong();
            else
                return 0;
        },
        value);
}

// The formatted type of columns name, schema, user-defined, max_length, precision, scale from `first` on.
QString TypeAt(const SqlDataReader& r, int first) {
    return SqlTypeNames::Format(Text(r, first), TextOrEmpty(r, first + 1), r.GetBoolean(first + 2),
                                r.GetInt16(first + 3), r.GetByte(first + 4), r.GetByte(first + 5));
}

enum class OptionKind { Flag, Value };

struct OptionColumn {
    QStringView Label;
    int Column;
    OptionKind Kind;
};

constexpr OptionKind F = OptionKind::Flag;
constexpr OptionKind V = OptionKind::Value;

constexpr std::array<OptionColumn, 27> Options = {{
    {u"Auto close", 7, F},
    {u"Auto shrink", 8, F},
    {u"Auto create statistics", 9, F},
    {u"Auto update statistics", 10, F},
    {u"Auto update statistics asynchronously", 11, F},
    {u"Read committed snapshot", 12, F},
    {u"Snapshot isolation", 13, V},
    {u"Page verify", 14, V},
    {u"ANSI NULLS enabled", 15, F},
    {u"ANSI padding enabled", 16, F},
    {u"ANSI warnings enabled", 17, F},
    {u"Arithmetic abort enabled", 18, F},
    {u"Quoted identifiers enabled", 19, F},
    {u"Concatenate null yields null", 20, F},
    {u"Numeric round-abort", 21, F},
    {u"Recursive triggers", 22, F},
    {u"Forced parameterization", 23, F},
    {u"Read only", 24, F},
    {u"User access", 25, V},
    {u"Containment", 26, V},
    {u"Delayed durability", 27, V},
    {u"Query Store", 28, F},
    {u"Encryption (TDE)", 29, F},
    {u"Target recovery time (seconds)", 30, V},
    {u"Trustworthy", 31, F},
    {u"Cross-database ownership chaining", 32, F},
    {u"Service Broker", 33, F},
}};

}  // namespace

std::vector<DatabaseOption> SchemaReader::ReadOptions(const SqlDataReader& r) {
    std::vector<DatabaseOption> options;
    options.reserve(Options.size());
    for (const OptionColumn& option : Options) {
        if (r.IsDBNull(option.Column))
            continue;
        QString value = option.Kind == OptionKind::Flag
                            ? (r.GetBoolean(option.Column) ? SchemaTexts::On : SchemaTexts::Off).toString()
                            : InvariantText(r.GetValue(option.Column));
        options.push_back(DatabaseOption{option.Label.toString(), std::move(value)});
    }
    return options;
}

SchemaReader::TableRow SchemaReader::ReadTable(const SqlDataReader& r) {
    TableKind kind = TableKind::Table;
    if (r.GetBoolean(9))
        kind = TableKind::Node;
    else if (r.GetBoolean(10))
        kind = TableKind::Edge;
    else if (r.GetBoolean(11))
        kind = TableKind::External;
    else if (r.GetBoolean(12))
        kind = TableKind::FileTable;

    std::optional<ExternalTableInfo> external;
    if (!r.IsDBNull(13))
        external = ExternalTableInfo{Text(r, 13), OptionalText(r, 14), OptionalText(r, 15), OptionalText(r, 16),
                                     OptionalText(r, 17)};

    return TableRow{TextOrEmpty(r, 1),  Text(r, 2),      kind,       r.GetDateTime(3),   r.GetDateTime(4),
                    OptionalText(r, 5), r.GetBoolean(6), Text(r, 7), OptionalText(r, 8), std::move(external)};
}

SchemaReader::ColumnRow SchemaReader::ReadColumn(const SqlDataReader& r) {
    const QString type = TypeAt(r, 3);
    std::optional<QString> baseType;  // an alias type's; the assembly gives the others theirs
    if (!r.IsDBNull(24))
        baseType =
            SqlTypeNames::Format(Text(r, 24), QStringLiteral("sys"), false, r.GetInt16(6), r.GetByte(7), r.GetByte(8));
    return ColumnRow{Text(r, 2),          type,
                     r.GetBoolean(9),     r.GetBoolean(10),
                     OptionalText(r, 11), OptionalText(r, 12),
                     OptionalText(r, 13), r.GetBoolean(14),
                     OptionalText(r, 15), OptionalText(r, 16),
                     OptionalText(r, 17), r.GetBoolean(18),
                     r.GetBoolean(19),    OptionalText(r, 20),
                     OptionalText(r, 21), OptionalText(r, 22),
                     OptionalText(r, 23), std::move(baseType),
                     OptionalText(r, 25)};
}

std::optional<int64_t> SchemaReader::ToMaxSize(int64_t pages) {
    if (pages < 0)
        return std::nullopt;
    return pages / 128;
}

std::array<SchemaReader::RowHandler, SchemaReader::ResultSetCount> SchemaReader::RowHandlers(const SqlDataReader& r,
                                                                                             Catalog& c) {
    return {
        // 0 the database
        [&r, &c] {
            c.Database = DatabaseRow{Text(r, 0),       Text(r, 1),         r.GetByte(2),       Text(r, 3),
                                     r.GetDateTime(4), OptionalText(r, 5), OptionalText(r, 6), ReadOptions(r)};
        },
        // 1 files: sizes in pages of 8 KB to megabytes
        [&r, &c] {
            const bool percent = r.GetBoolean(6);
            const int64_t growth = r.GetInt64(5);
            c.Files.push_back(DatabaseFile{Text(r, 0), Text(r, 1), OptionalText(r, 2), r.GetInt64(3) / 128,
                                           ToMaxSize(r.GetInt64(4)), percent ? growth : growth / 128, percent});
        },
        // 2 schemas
        [&r, &c] {
            c.Schemas.push_back(SchemaRow{r.GetInt32(0), Text(r, 1), TextOrEmpty(r, 2)});
        },
        // 3 tables
        [&r, &c] {
            const int32_t id = r.GetInt32(0);
            c.Tables.insert_or_assign(id, ReadTable(r));
            c.TableIds.push_back(id);
        },
        // 4 table columns
        [&r, &c] { c.AddColumn(r.GetInt32(0), r.GetInt32(1), ReadColumn(r)); },
        // 5 indexes
        [&r, &c] {
            c.AddIndex(r.GetInt32(0), r.GetInt32(1),
                       IndexRow{Text(r, 2), Text(r, 3), r.GetBoolean(4), r.GetBoolean(5), r.GetBoolean(6),
                                r.GetBoolean(7), OptionalText(r, 8)});
        },
        // 6 index columns
        [&r, &c] {
            c.AddIndexColumn(r.GetInt32(0), r.GetInt32(1), IndexColumn{Text(r, 2), r.GetBoolean(3), r.GetBoolean(4)});
        },
        // 7 foreign keys
        [&r, &c] {
            c.AddForeignKey(r.GetInt32(0), r.GetInt32(1),
                            ForeignKeyRow{Text(r, 2), TextOrEmpty(r, 3), TextOrEmpty(r, 4), Text(r, 5), Text(r, 6),
                                          r.GetBoolean(7), r.GetBoolean(8)});
        },
        // 8 foreign-key column pairs
        [&r, &c] { c.AddForeignKeyColumn(r.GetInt32(0), Text(r, 1), TextOrEmpty(r, 2)); },
        // 9 check constraints
        [&r, &c] {
            Catalog::Rows(c.Checks, r.GetInt32(0))
                .push_back(CheckConstraintInfo{Text(r, 1), OptionalText(r, 2), TextOrEmpty(r, 3), r.GetBoolean(4)});
        },
        // 10 edge constraints, one row per clause
        [&r, &c] {
            c.AddEdgeConnection(
                r.GetInt32(0), r.GetInt32(1), EdgeConstraintRow{Text(r, 2), Text(r, 3), r.GetBoolean(4)},
                EdgeConnection{TextOrEmpty(r, 5), TextOrEmpty(r, 6), TextOrEmpty(r, 7), TextOrEmpty(r, 8)});
        },
        // 11 modules
        [&r, &c] {
            const int32_t id = r.GetInt32(0);
            c.Modules.insert_or_assign(id, ModuleRow{TextOrEmpty(r, 1), Text(r, 2), Text(r, 3), r.GetDateTime(4),
                                                     r.GetDateTime(5), Trimmed(OptionalText(r, 6)), r.GetBoolean(7),
                                                     r.GetBoolean(8), r.GetBoolean(9), OptionalText(r, 10)});
            c.ModuleIds.push_back(id);
        },
        // 12 columns of views, table-valued functions and table types
        [&r, &c] {
            ColumnRow row;
            row.Name = Text(r, 2);
            row.Type = TypeAt(r, 3);
            row.Nullable = r.GetBoolean(9);
            row.IsIdentity = r.GetBoolean(10);
            row.Collation = OptionalText(r, 11);
            c.AddModuleColumn(r.GetInt32(0), r.GetInt32(1), std::move(row));
        },
        // 13 parameters
        [&r, &c] {
            c.AddParameter(r.GetInt32(0), r.GetInt32(1),
                           ParameterRow{Text(r, 2), TypeAt(r, 3), r.GetBoolean(9), r.GetBoolean(10)});
        },
        // 14 triggers
        [&r, &c] {
            c.Triggers.emplace_back(
                r.GetInt32(0),
                TriggerRow{OptionalText(r, 1), Text(r, 2), OptionalText(r, 3), r.GetBoolean(4), r.GetBoolean(5),
                           r.GetDateTime(6), r.GetDateTime(7), Trimmed(OptionalText(r, 8)), OptionalText(r, 9)});
        },
        // 15 user-defined types: a table type and an assembly (CLR) type have no base type
        [&r, &c] {
            const bool isTableType = r.GetBoolean(3);
            std::optional<QString> baseType;
            if (!isTableType && !r.IsDBNull(4))
                baseType = SqlTypeNames::Format(Text(r, 4), QStringLiteral("sys"), false, r.GetInt16(5), r.GetByte(6),
                                                r.GetByte(7));
            std::optional<int32_t> table;
            if (!r.IsDBNull(9))
                table = r.GetInt32(9);
            c.UserTypes.emplace_back(r.GetInt32(0), UserTypeRow{TextOrEmpty(r, 1), Text(r, 2), isTableType,
                                                                std::move(baseType), r.GetBoolean(8), table});
        },
        // 16 sequences
        [&r, &c] {
            std::optional<QString> cache;
            if (!r.GetBoolean(9))
                cache = SchemaTexts::NoCache.toString();
            else if (!r.IsDBNull(10))
                cache = QString::number(r.GetInt32(10));
            c.Sequences.emplace_back(
                r.GetInt32(0), SequenceRow{TextOrEmpty(r, 1), Text(r, 2), TextOrEmpty(r, 3), Text(r, 4), Text(r, 5),
                                           Text(r, 6), Text(r, 7), r.GetBoolean(8), std::move(cache)});
        },
        // 17 synonyms
        [&r, &c] {
            c.Synonyms.emplace_back(r.GetInt32(0), SynonymRow{TextOrEmpty(r, 1), Text(r, 2), Text(r, 3)});
        },
        // 18 principals
        [&r, &c] {
            c.Principals.emplace_back(r.GetInt32(0),
                                      PrincipalRow{Text(r, 1), Text(r, 2), OptionalText(r, 3), OptionalText(r, 4),
                                                   r.GetDateTime(5), OptionalText(r, 6)});
        },
        // 19 role memberships: (role, member)
        [&r, &c] { c.RoleMembers.emplace_back(Text(r, 0), Text(r, 1)); },
        // 20 permissions
        [&r, &c] {
            c.Permissions.push_back(
                PermissionInfo{Text(r, 0), Text(r, 1), Text(r, 2), Text(r, 3), OptionalText(r, 4), OptionalText(r, 5)});
        },
        // 21 dependencies
        [&r, &c] {
            c.Dependencies.push_back(DependencyInfo{TextOrEmpty(r, 0), OptionalText(r, 1), OptionalText(r, 2),
                                                    OptionalText(r, 3), Text(r, 4), OptionalText(r, 5)});
        },
        // 22 extended properties
        [&r, &c] { c.AddExtendedProperty(r.GetByte(0), r.GetInt32(1), r.GetInt32(2), Text(r, 3), TextOrEmpty(r, 4)); },
        // 23 table space: pages of 8 KB to kilobytes
        [&r, &c] {
            c.Spaces.insert_or_assign(r.GetInt32(0),
                                      TableSpace{Int64Of(r.GetValue(1)), Int64Of(r.GetValue(2)) * 8,
                                                 Int64Of(r.GetValue(3)) * 8, Int64Of(r.GetValue(4)) * 8});
        },
    };
}

}  // namespace Vantrel::Sql::Schema
