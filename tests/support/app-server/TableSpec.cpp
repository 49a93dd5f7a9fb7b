#include "tests/support/app-server/TableSpec.h"

#include "Sql/Schema/TableScript.h"
#include "tests/support/SchemaFixture.h"

namespace Vantrel::Testing::Scramble {

namespace Fixture = Vantrel::Testing::SchemaFixture;

QString TableSpec::Quoted() const {
    const auto [schema, name] = Fixture::SplitFullName(FullName);
    return Sql::Schema::TableScript::QuoteName(schema, name);
}

Sql::Schema::TableInfo TableSpec::Info() const {
    std::vector<Sql::Schema::ColumnInfo> columns;
    for (const ColumnSpec& c : Columns) {
        Sql::Schema::ColumnInfo column =
            c.Identity ? Fixture::IdentityColumn(c.Name, c.Type) : Fixture::Column(c.Name, c.Type);
        column.Nullable = c.Nullable;
        column.Collation = c.Collation;
        column.Description = c.Description;
        columns.push_back(column);
    }
    std::vector<Sql::Schema::IndexInfo> indexes;
    if (!Key.isEmpty())
        indexes.push_back(Fixture::PrimaryKey(Key));
    std::vector<Sql::Schema::ForeignKeyInfo> foreignKeys;
    for (const ForeignKeySpec& f : ForeignKeys)
        foreignKeys.push_back(Fixture::ForeignKey(f.Name, f.Columns, f.Referenced, f.ReferencedColumns));
    Sql::Schema::TableInfo table = Fixture::Table(FullName, columns, indexes, foreignKeys);
    table.Description = Description;
    table.IsMemoryOptimized = MemoryOptimized;
    return table;
}

Table TableSpec::Data() const {
    Table t;
    for (const ColumnSpec& c : Columns) {
        t.Columns.push_back(ColumnOf(c.Name, c.Type, c.Nullable, c.Identity));
        if (c.Collation && c.Collation->startsWith(QStringLiteral("Japanese")))
            t.Columns.back().CodePage = 932;
    }
    for (const QString& k : Key)
        t.Key.push_back(t.Find(k));
    t.Rows = Rows;
    return t;
}

}  // namespace Vantrel::Testing::Scramble
