#pragma once
// The large database of the benchmarks: 10,000 tables of 20 columns each
// (200,000 columns), half of them ticked with a few column choices; and the
// heap in use, to weigh what a structure holds.

#include "Sql/Schema/DatabaseSchema.h"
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
    std::vector<TableInfo> tables;
    tables.reserve(Tables);
    for (int t = 0; t < Tables; ++t) {
        const QString fullName = (t % 3 ? QStringLiteral("dbo.") : QStringLiteral("sales.")) +
                                 QStringLiteral("Customer%1").arg(t, 5, 10, QLatin1Char('0'));
        std::vector<ColumnInfo> columns{IdentityColumn(QStringLiteral("Id"))};
        for (const auto& [name, type] : shapes)
            columns.push_back(Column(QString::fromLatin1(name), QString::fromLatin1(type)));
        std::vector<ForeignKeyInfo> keys;
        if (t > 0)
            keys.push_back(ForeignKey(QStringLiteral("FK_Parent"), {QStringLiteral("ParentId")},
                                      tables[size_t(t / 2)].FullName(), {QStringLiteral("Id")}));
        tables.push_back(Table(
            fullName, std::move(columns),
            {PrimaryKey({QStringLiteral("Id")}), UniqueIndex(QStringLiteral("UX_Code"), {QStringLiteral("Code")})},
            std::move(keys)));
    }
    DatabaseSchema schema;
    schema.Server = QStringLiteral("localhost");
    schema.Database = QStringLiteral("Bench");
    schema.Tables = List<TableInfo>(std::move(tables));
    return schema;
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

// Bytes of heap in use (the benchmark runs on one thread: the main arena and
// the large blocks mapped on their own).
inline double HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

inline constexpr double MB = 1024.0 * 1024.0;

}  // namespace Vantrel::Bench::LargeSchema
