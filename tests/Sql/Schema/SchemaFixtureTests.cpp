// The shared schema fixture builds what a schema read would give.

#include "tests/support/SchemaFixture.h"

#include "tests/Sql/Schema/QStringPrinter.h"

#include <gtest/gtest.h>

namespace Vantrel::Testing::SchemaFixture {
namespace {

using namespace Qt::StringLiterals;

TEST(SchemaFixtureTest, BuildsTableWithColumnsKeysAndIndexes) {
    const TableInfo table =
        Table(u"sales.Customer"_s,
              {IdentityColumn(u"Id"_s), Column(u"Email"_s, u"nvarchar(200)"_s), Column(u"Code"_s, u"char(4)"_s, false)},
              {PrimaryKey({u"Id"_s}), Index(u"IX_Code"_s, {u"Code"_s}, {u"Email"_s}, true)},
              {ForeignKey(u"FK_Region"_s, {u"RegionId"_s}, u"geo.Region"_s, {u"Id"_s})});
    EXPECT_EQ(table.FullName(), u"sales.Customer"_s);
    EXPECT_EQ(table.Kind, TableKind::Table);
    EXPECT_EQ(table.TemporalType, u"NON_TEMPORAL_TABLE"_s);
    ASSERT_EQ(table.Columns.size(), 3u);
    EXPECT_TRUE(table.Columns[0].IsIdentity);
    EXPECT_FALSE(table.Columns[0].Nullable);
    EXPECT_EQ(table.Columns[1].BaseType, u"nvarchar(200)"_s);
    EXPECT_TRUE(table.Columns[1].Nullable);
    EXPECT_FALSE(table.Columns[2].Nullable);
    ASSERT_TRUE(table.PrimaryKey().has_value());
    EXPECT_TRUE(table.PrimaryKey()->IsClustered());
    EXPECT_TRUE(table.Indexes[1].IsUnique);
    EXPECT_EQ(table.Indexes[1].IncludedColumns().size(), 1u);
    EXPECT_EQ(table.ForeignKeys[0].ReferencedFullName(), u"geo.Region"_s);
    EXPECT_EQ(table.ForeignKeys[0].ReferencedColumns[0], u"Id"_s);
}

TEST(SchemaFixtureTest, NameWithoutSchemaIsInDbo) { EXPECT_EQ(Table(u"Customer"_s, {}).FullName(), u"dbo.Customer"_s); }

TEST(SchemaFixtureTest, BuildsDatabaseWithTablesAndTriggers) {
    const DatabaseSchema database =
        Database({Table(u"dbo.A"_s, {})}, {Trigger(u"dbo.A"_s, u"trgA"_s, true)}, Server(3, u"15.0.2000.5"_s));
    ASSERT_EQ(database.Triggers.size(), 1u);
    EXPECT_EQ(database.Triggers[0].FullName(), u"dbo.trgA"_s);
    EXPECT_EQ(database.Triggers[0].Parent, u"dbo.A"_s);
    EXPECT_TRUE(database.Triggers[0].IsDisabled);
    ASSERT_TRUE(database.ServerInfo.has_value());
    EXPECT_EQ(database.ServerInfo->Product(), u"SQL Server 2019"_s);
}

}  // namespace
}  // namespace Vantrel::Testing::SchemaFixture
