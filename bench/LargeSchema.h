#pragma once
// The large database of the benchmarks: 10,000 tables of 20 columns each
// (200,000 columns), assembled as a read assembles it, half of them ticked
// with a few column choices; and the heap in use, to weigh what a structure
// holds.

#include "Sql/Schema/DatabaseSchema.h"
#include "Sql/Schema/SchemaCatalog.h"
#include "Veilwork/ScrambleOptions.h"
#include "tests/support/SchemaFixture.h"

#include <malloc.h>

#include <utility>
#include <vector>

namespace Vantrel::Bench::LargeSchema {

using namespace Vantrel::Sql::Schema;
using namespace Vantrel::Testing::SchemaFixture;
using Vantrel::Veilwork::ColumnScramble;
using Vantrel::Veilwork::NameMap;
using Vantrel::Veilwork::ScrambleOptions;
using Vantrel::Veilwork::ScrambleRule;
using Vantrel::Veilwork::TableScramble;

inline constexpr int Tables = 10000;
inline constexpr int ColumnsPerTable = 20;

// The schema as a read builds it: each table's records handed to the
// catalog's assembly with texts made afresh for every row, as the client
// reads them, then assembled into the model.
inline DatabaseSchema MakeSchema() {
    // A mix of personal, secret, pay, date and plain columns.
    const std::pair<const char*, const char*> shapes[ColumnsPerTable - 1] = {
        {"Email", "nvarchar(200)"},    {"FirstName", "nvarchar(50)"},
        {"LastName", "nvarchar(50)"},  {"Phone", "varchar(30)"},
        {"Street", "nvarchar(100)"},   {"PostCode", "varchar(10)"},
        {"DateOfBirth", "date"},       {"Salary", "decimal(12,2)"},
        {"Password", "varchar(100)"},  {"Iban", "varchar(34)"},
        {"Notes", "nvarchar(max)"},    {"Quantity", "int"},
        {"CreatedAt", "datetime2(7)"}, {"IsActive", "bit"},
        {"Code", "char(8)"},           {"Profile", "xml"},
        {"Latitude", "decimal(9,6)"},  {"ParentId", "int"},
        {"Title", "nvarchar(200)"},
    };
    const auto fullName = [](int t) {
        return (t % 3 ? QStringLiteral("dbo.") : QStringLiteral("sales.")) +
               QStringLiteral("Customer%1").arg(t, 5, 10, QLatin1Char('0'));
    };
    SchemaReader::Catalog catalog;
    catalog.SetDatabase(QStringLiteral("Bench"), DatabaseProperties{});
    for (int t = 0; t < Tables; ++t) {
        const int32_t id = t + 1;
        catalog.AddTable(id, Table(fullName(t), {}));
        catalog.AddColumn(id, 1, IdentityColumn(QStringLiteral("Id")));
        int32_t columnId = 1;
        for (const auto& [name, type] : shapes)
            catalog.AddColumn(id, ++columnId, Column(QString::fromLatin1(name), QString::fromLatin1(type)));
        catalog.AddIndex(id, 1, PrimaryKey({}));
        catalog.AddIndexColumn(id, 1, IndexColumn{QStringLiteral("Id"), false, false});
        catalog.AddIndex(id, 2, UniqueIndex(QStringLiteral("UX_Code"), {}));
        catalog.AddIndexColumn(id, 2, IndexColumn{QStringLiteral("Code"), false, false});
        if (t > 0) {
            catalog.AddForeignKey(id, id, ForeignKey(QStringLiteral("FK_Parent"), {}, fullName(t / 2), {}));
            catalog.AddForeignKeyColumn(id, QStringLiteral("ParentId"), QStringLiteral("Id"));
        }
    }
    return catalog.Build(QStringLiteral("localhost"));
}

inline ScrambleOptions MakeOptions(const DatabaseSchema& schema) {
    NameMap<std::optional<TableScramble>>::Map ticked;
    ColumnScramble fake;
    fake.Rule = ScrambleRule::Fake;
    fake.Generator = QStringLiteral("full-name");
    ColumnScramble noise;
    noise.Rule = ScrambleRule::Noise;
    noise.Percent = 5;
    int i = 0;
    for (const TableInfo& table : schema.Tables) {
        if (i++ % 2)
            continue;
        ticked.emplace(table.FullName(), TableScramble{NameMap<ColumnScramble>{{QStringLiteral("Title"), fake},
                                                                               {QStringLiteral("quantity"), noise}}});
    }
    ScrambleOptions options;
    options.Tables = NameMap<std::optional<TableScramble>>(std::move(ticked));
    return options;
}

// Bytes of heap in use, in every arena and the large blocks mapped on their own.
inline double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

inline constexpr double MB = 1024.0 * 1024.0;

}  // namespace Vantrel::Bench::LargeSchema
