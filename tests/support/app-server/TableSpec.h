#pragma once
// Tables described once, for the schema model of the engine's tests, for the
// data the loopback servers keep and for the catalogue the application's
// server answers the schema reader with:
//
//   TableSpec customer{"dbo.Customer",
//                      {{"Id", "int", false, true}, {"Email", "nvarchar(200)"}},
//                      {"Id"},
//                      {{int32_t(1), QString("ana@example.com")}}};
//   customer.Description = "People who buy from us.";

#include "Sql/Schema/TableInfo.h"
#include "tests/support/app-server/MemoryDatabase.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Vantrel::Testing::Scramble {

struct ColumnSpec {
    QString Name;
    QString Type;  // as SQL Server writes it: "nvarchar(50)", "decimal(12,2)", "datetime2(3)"
    bool Nullable = true;
    bool Identity = false;               // seed 1, increment 1
    std::optional<QString> Collation;    // as the catalog names it; Japanese_* collations use code page 932
    std::optional<QString> Description;  // MS_Description
};

struct ForeignKeySpec {
    QString Name;
    QStringList Columns;
    QString Referenced;  // "schema.name"
    QStringList ReferencedColumns;
};

// One table as both the schema and the server hold it.
struct TableSpec {
    QString FullName;  // "schema.name"; a name without "." is in dbo
    std::vector<ColumnSpec> Columns;
    QStringList Key;  // the primary key's columns; empty for a heap without one
    std::vector<Row> Rows;
    std::optional<QString> Description;  // MS_Description
    std::vector<ForeignKeySpec> ForeignKeys;
    bool MemoryOptimized = false;

    // "[schema].[name]"
    QString Quoted() const;
    // The schema model's record, as the schema reader builds it for the table's
    // columns, key, foreign keys, description and kind.
    Sql::Schema::TableInfo Info() const;
    // The table as the servers keep it.
    Table Data() const;
};

}  // namespace Vantrel::Testing::Scramble
