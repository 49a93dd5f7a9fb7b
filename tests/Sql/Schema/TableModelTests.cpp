// Computed members of the table-side records.

#include "Sql/Schema/TableInfo.h"
#include "Sql/Schema/TriggerInfo.h"

#include "tests/Sql/Schema/QStringPrinter.h"
#include "tests/support/EnumNames.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Vantrel::Sql::Schema {
namespace {

using namespace Qt::StringLiterals;
namespace Fixture = Vantrel::Testing::SchemaFixture;

QStringList Names(const std::vector<IndexColumn>& columns) {
    QStringList names;
    for (const IndexColumn& column : columns)
        names << column.Name;
    return names;
}

TEST(TableInfoTest, FullNameJoinsSchemaAndNameUnquoted) {
    TableInfo table;
    table.Schema = u"sales"_s;
    table.Name = u"Order Details]"_s;
    EXPECT_EQ(table.FullName(), u"sales.Order Details]"_s);
}

TEST(TableInfoTest, PrimaryKeyIsAbsentWithoutAPrimaryKeyIndex) {
    const TableInfo table =
        Fixture::Table(u"dbo.Log"_s, {Fixture::Column(u"At"_s, u"datetime2(7)"_s)},
                       {Fixture::Index(u"IX_At"_s, {u"At"_s}), Fixture::UniqueIndex(u"UX_At"_s, {u"At"_s})});
    EXPECT_FALSE(table.PrimaryKey().has_value());
}

TEST(TableInfoTest, PrimaryKeyIsTheFirstIndexMarkedAsPrimaryKey) {
    IndexInfo secondKey = Fixture::PrimaryKey({u"Other"_s}, u"PK_Second"_s);
    const TableInfo table = Fixture::Table(
        u"dbo.Customer"_s, {Fixture::IdentityColumn(u"Id"_s)},
        {Fixture::Index(u"IX_Name"_s, {u"Name"_s}), Fixture::PrimaryKey({u"Id"_s}, u"PK_Customer"_s), secondKey});
    const std::optional<IndexInfo> key = table.PrimaryKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->Name, u"PK_Customer"_s);
    // The key is the index itself, sharing its column list.
    EXPECT_EQ(*key, table.Indexes[1]);
}

TEST(TableKindTest, EveryKindHasItsOwnName) {
    Testing::ExpectEveryValueNamed(TableKind::FileTable);
    EXPECT_EQ(ToString(TableKind::FileTable), u"FileTable"_s);
}

struct ClusteredCase {
    QString type;
    bool clustered;
};

class IndexClusteredTest : public testing::TestWithParam<ClusteredCase> {};

TEST_P(IndexClusteredTest, ClusteredWhenTheTypeBeginsWithClustered) {
    IndexInfo index;
    index.Type = GetParam().type;
    EXPECT_EQ(index.IsClustered(), GetParam().clustered) << index.Type.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Types, IndexClusteredTest,
    testing::Values(ClusteredCase{u"CLUSTERED"_s, true}, ClusteredCase{u"CLUSTERED COLUMNSTORE"_s, true},
                    ClusteredCase{u"NONCLUSTERED"_s, false}, ClusteredCase{u"NONCLUSTERED COLUMNSTORE"_s, false},
                    ClusteredCase{u"NONCLUSTERED HASH"_s, false}, ClusteredCase{u"clustered"_s, false},
                    ClusteredCase{u" CLUSTERED"_s, false}, ClusteredCase{u"XML"_s, false},
                    ClusteredCase{u"SPATIAL"_s, false}, ClusteredCase{u""_s, false}));

TEST(IndexColumnsTest, KeyAndIncludedColumnsKeepListOrder) {
    const IndexInfo index = Fixture::Index(u"IX"_s, {u"a"_s, u"b"_s}, {u"c"_s});
    EXPECT_EQ(Names(index.KeyColumns()), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(Names(index.IncludedColumns()), (QStringList{u"c"_s}));
}

TEST(IndexColumnsTest, SplitsInterleavedColumnsWithoutChangingTheList) {
    IndexInfo index;
    index.Columns =
        List<IndexColumn>{{u"x"_s, false, true}, {u"a"_s, true, false}, {u"y"_s, false, true}, {u"b"_s, false, false}};
    const List<IndexColumn> before = index.Columns;
    EXPECT_EQ(Names(index.KeyColumns()), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(Names(index.IncludedColumns()), (QStringList{u"x"_s, u"y"_s}));
    EXPECT_TRUE(index.KeyColumns()[0].IsDescending);
    EXPECT_EQ(index.Columns, before);
    EXPECT_EQ(index.Columns.size(), 4u);
}

TEST(IndexColumnsTest, EmptyIndexHasNoColumns) {
    const IndexInfo index;
    EXPECT_TRUE(index.KeyColumns().empty());
    EXPECT_TRUE(index.IncludedColumns().empty());
}

struct SpaceCase {
    int64_t reservedKb;
    int64_t usedKb;
    int64_t dataKb;
    int64_t indexKb;
    int64_t unusedKb;
};

class TableSpaceTest : public testing::TestWithParam<SpaceCase> {};

TEST_P(TableSpaceTest, IndexAndUnusedSpaceAreNeverNegative) {
    const SpaceCase& c = GetParam();
    const TableSpace space{100, c.reservedKb, c.usedKb, c.dataKb};
    EXPECT_EQ(space.IndexKb(), c.indexKb);
    EXPECT_EQ(space.UnusedKb(), c.unusedKb);
}

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

INSTANTIATE_TEST_SUITE_P(Sizes, TableSpaceTest,
                         testing::Values(SpaceCase{16, 16, 24, 0, 0},  // more data than used: no index space
                                         SpaceCase{72, 64, 24, 40, 8},
                                         SpaceCase{56, 64, 64, 0, 0},  // used beyond reserved: no unused space
                                         SpaceCase{0, 0, 0, 0, 0},
                                         SpaceCase{kMax, kMax, -1, kMax, 0},  // saturates instead of wrapping
                                         SpaceCase{kMax, kMin, 0, 0, kMax}));

TEST(ForeignKeyInfoTest, ReferencedFullNameJoinsSchemaAndTable) {
    const ForeignKeyInfo key = Fixture::ForeignKey(u"FK"_s, {u"RegionId"_s}, u"geo.Region"_s, {u"Id"_s});
    EXPECT_EQ(key.ReferencedFullName(), u"geo.Region"_s);
}

TEST(EdgeConnectionTest, FullNamesOfBothEnds) {
    const EdgeConnection connection{u"g"_s, u"Person"_s, u"h"_s, u"City"_s};
    EXPECT_EQ(connection.FromFullName(), u"g.Person"_s);
    EXPECT_EQ(connection.ToFullName(), u"h.City"_s);
}

TEST(TriggerInfoTest, FullNameOfDatabaseTriggerIsTheBareName) {
    const TriggerInfo trigger = Fixture::DatabaseTrigger(u"ddlAudit"_s);
    EXPECT_EQ(trigger.FullName(), u"ddlAudit"_s);
    EXPECT_FALSE(trigger.Parent.has_value());
}

TEST(TriggerInfoTest, FullNameOfTableTriggerHasItsSchema) {
    TriggerInfo trigger = Fixture::Trigger(u"sales.Order"_s, u"trgOrder"_s);
    EXPECT_EQ(trigger.FullName(), u"sales.trgOrder"_s);
    trigger.Schema = u""_s;  // present but empty still takes part
    EXPECT_EQ(trigger.FullName(), u".trgOrder"_s);
}

}  // namespace
}  // namespace Vantrel::Sql::Schema
