// Equality, hashing and text form shared by every record of the schema model.

#include "Sql/Schema/DatabaseSchema.h"

#include "tests/Sql/Schema/QStringPrinter.h"
#include "tests/support/SchemaFixture.h"

#include <QSet>

#include <gtest/gtest.h>

#include <unordered_set>

namespace Vantrel::Sql::Schema {
namespace {

using namespace Qt::StringLiterals;
namespace Fixture = Vantrel::Testing::SchemaFixture;

// What one schema read would make for a column: fresh lists every time.
ColumnInfo ReadColumn() {
    ColumnInfo column = Fixture::Column(u"Email"_s, u"nvarchar(200)"_s);
    // This list is built on each call, so two results have the same content but hold different
    // lists, which the equality tests below rely on.
    column.ExtendedProperties = List<ExtendedProperty>{{u"Owner"_s, u"crm"_s}};
    return column;
}

// Both columns read the same, yet they are unequal because lists compare by identity. A copy
// shares its source's lists, so it is equal and must have the same hash. To find real changes
// between two reads, code has to compare the lists' contents itself.
TEST(RecordEqualityTest, TwinsFromTwoReadsDifferThroughTheirLists) {
    const ColumnInfo first = ReadColumn();
    const ColumnInfo second = ReadColumn();
    EXPECT_NE(first, second);
    EXPECT_EQ(first, first);
    const ColumnInfo copy = first;
    EXPECT_EQ(copy, first);
    EXPECT_EQ(std::hash<ColumnInfo>{}(copy), std::hash<ColumnInfo>{}(first));
}

// Each default-constructed record makes its own lists, so comparing with TableInfo{} cannot serve
// as a test for emptiness.
TEST(RecordEqualityTest, EvenEmptyListsCompareByIdentity) {
    EXPECT_NE(TableInfo{}, TableInfo{});
    EXPECT_NE(DatabaseSchema{}, DatabaseSchema{});
    EXPECT_NE(List<QString>{}, List<QString>{});
}

// These records hold just texts, numbers and flags, so two built separately from the same values
// are equal, and TableSpace is shown to hash alike too.
TEST(RecordEqualityTest, RecordsWithoutListsCompareByValue) {
    EXPECT_EQ((ColumnEncryption{u"CEK"_s, u"DETERMINISTIC"_s, u"AEAD"_s}),
              (ColumnEncryption{u"CEK"_s, u"DETERMINISTIC"_s, u"AEAD"_s}));
    EXPECT_EQ((TableSpace{1, 2, 3, 4}), (TableSpace{1, 2, 3, 4}));
    EXPECT_EQ((IndexColumn{u"a"_s, true, false}), (IndexColumn{u"a"_s, true, false}));
    EXPECT_EQ((ServerSetting{u"max degree of parallelism"_s, u"0"_s}),
              (ServerSetting{u"max degree of parallelism"_s, u"0"_s}));
    EXPECT_EQ(std::hash<TableSpace>{}(TableSpace{1, 2, 3, 4}), std::hash<TableSpace>{}(TableSpace{1, 2, 3, 4}));
}

TEST(RecordEqualityTest, EachStoredMemberTakesPart) {
    const ColumnInfo base = ReadColumn();
    auto changed = [&](auto change) {
        // The copy shares its lists with base, so without a change the two are equal and a
        // difference can come from the change alone. Calling ReadColumn() again here would make
        // every case differ.
        ColumnInfo other = base;
        change(other);
        return other != base;
    };
    EXPECT_TRUE(changed([](ColumnInfo& c) { c.Name = u"email"_s; }));  // texts are case-sensitive
    // This holds because the fixture's column is nullable; with a default of false the change
    // would do nothing and the check would fail.
    EXPECT_TRUE(changed([](ColumnInfo& c) { c.Nullable = false; }));
    EXPECT_TRUE(changed([](ColumnInfo& c) { c.Description = u""_s; }));  // absent and empty differ
    // An assigned list makes the column differ by being another list, whatever it contains.
    EXPECT_TRUE(changed([](ColumnInfo& c) { c.ExtendedProperties = List<ExtendedProperty>{}; }));
    // Base has no encryption, and an empty ColumnEncryption is still a present value, so the two
    // differ.
    EXPECT_TRUE(changed([](ColumnInfo& c) { c.Encryption = ColumnEncryption{}; }));
    EXPECT_TRUE(changed([](ColumnInfo& c) { c.GeneratedAlways = u"AS_ROW_START"_s; }));
    // The counter-check: a new QString with the same characters leaves the column equal, since
    // texts compare by content and not by identity as lists do.
    EXPECT_FALSE(changed([](ColumnInfo& c) { c.Name = QString(u"Email"_s); }));
}

TEST(RecordEqualityTest, NestedRecordsCompareByTheirOwnValue) {
    // Both copies come from one table and so share its lists; two separate Fixture::Table calls
    // could differ before Space was touched.
    const TableInfo table = Fixture::Table(u"dbo.T"_s, {});
    TableInfo a = table;
    TableInfo b = table;
    a.Space = TableSpace{10, 72, 64, 24};
    b.Space = TableSpace{10, 72, 64, 24};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<TableInfo>{}(a), std::hash<TableInfo>{}(b));
    // One row more, 11 against 10, is enough to make the tables differ, and so is removing Space
    // from one of them.
    b.Space = TableSpace{11, 72, 64, 24};
    EXPECT_NE(a, b);
    b.Space.reset();
    EXPECT_NE(a, b);
}

TEST(RecordHashTest, RecordsServeAsSetKeys) {
    const ColumnInfo first = ReadColumn();
    const ColumnInfo second = ReadColumn();
    // Of the three entries, the repeated first falls away and its twin stays, which leaves two.
    // Each container finds a hash in its own way, so both are tried.
    std::unordered_set<ColumnInfo> standard{first, first, second};
    EXPECT_EQ(standard.size(), 2u);
    QSet<ColumnInfo> qt{first, first, second};
    EXPECT_EQ(qt.size(), 2);
    // The lookup uses a copy, which works because it shares the lists of the stored entry. A
    // column from a new read would not be found.
    EXPECT_TRUE(qt.contains(ColumnInfo(first)));
}

TEST(RecordTextTest, MembersInOrderWithNestedRecordsAndComputedMembers) {
    // An empty text prints nothing after the equals sign, which leaves two blanks before the
    // brace.
    EXPECT_EQ((ColumnEncryption{u"CEK1"_s, u"RANDOMIZED"_s, u""_s}).ToString(),
              u"ColumnEncryption { KeyName = CEK1, Type = RANDOMIZED, Algorithm =  }"_s);
    // The last two values are computed: IndexKb is used less data, 64 - 24 = 40, and UnusedKb is
    // reserved less used, 72 - 64 = 8.
    EXPECT_EQ((TableSpace{5, 72, 64, 24}).ToString(),
              u"TableSpace { Rows = 5, ReservedKb = 72, UsedKb = 64, DataKb = 24, IndexKb = 40, UnusedKb = 8 }"_s);
    // The absent Column prints just like an empty text, so this form cannot tell the two apart,
    // although equality can.
    EXPECT_EQ((CheckConstraintInfo{u"CK"_s, std::nullopt, u"([x]>(0))"_s, true}).ToString(),
              u"CheckConstraintInfo { Name = CK, Column = , Definition = ([x]>(0)), IsDisabled = True }"_s);
    // Columns holds both entries, and the computed lists split them by IsIncluded: a goes to
    // KeyColumns and b to IncludedColumns.
    const IndexInfo index = Fixture::Index(u"IX"_s, {u"a"_s}, {u"b"_s});
    EXPECT_EQ(index.ToString(),
              u"IndexInfo { Name = IX, Type = NONCLUSTERED, IsUnique = False, IsPrimaryKey = False, "
              u"IsUniqueConstraint = False, IsDisabled = False, Filter = , "
              u"Columns = [ IndexColumn { Name = a, IsDescending = False, IsIncluded = False }, "
              u"IndexColumn { Name = b, IsDescending = False, IsIncluded = True } ], "
              u"KeyColumns = [ IndexColumn { Name = a, IsDescending = False, IsIncluded = False } ], "
              u"IncludedColumns = [ IndexColumn { Name = b, IsDescending = False, IsIncluded = True } ], "
              u"IsClustered = False }"_s);
    // The absent server is printed as an empty member but skipped in the full name, which starts
    // at Sales. The database alone makes the reference external.
    DependencyInfo dependency{u"dbo.V"_s, std::nullopt, u"Sales"_s, u"dbo"_s, u"Orders"_s, u"USER_TABLE"_s};
    EXPECT_EQ(dependency.ToString(),
              u"DependencyInfo { Referencing = dbo.V, ReferencedServer = , ReferencedDatabase = Sales, "
              u"ReferencedSchema = dbo, ReferencedName = Orders, ReferencedType = USER_TABLE, "
              u"ReferencedFullName = Sales.dbo.Orders, IsExternal = True }"_s);
}

TEST(RecordTextTest, TableTextPrintsKindComputedMembersThenSpace) {
    // The table has no columns but does have a primary key index, so PrimaryKey must be found
    // among the indexes without looking at Columns.
    TableInfo table = Fixture::Table(u"g.Person"_s, {}, {Fixture::PrimaryKey({u"$node_id"_s})});
    table.Kind = TableKind::Node;
    table.Space = TableSpace{1, 8, 8, 8};
    const QString text = table.ToString();
    // Dates that were never set print as the first day of year 1, not as an empty text. Start,
    // middle and end are checked separately, so the members between them are not pinned here.
    EXPECT_TRUE(
        text.startsWith(u"TableInfo { Schema = g, Name = Person, Kind = Node, Description = , "
                        u"Created = 01/01/0001 00:00:00, Modified = 01/01/0001 00:00:00, "_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Columns = [ ], "_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u", FullName = g.Person, PrimaryKey = IndexInfo { Name = PK, "_s)) << text.toStdString();
    // With reserved, used and data all at 8, both differences come to 0. Space follows the
    // computed members, so they are not simply added at the end.
    EXPECT_TRUE(text.endsWith(
        u", Space = TableSpace { Rows = 1, ReservedKb = 8, UsedKb = 8, DataKb = 8, IndexKb = 0, UnusedKb = 0 } }"_s))
        << text.toStdString();
}

TEST(RecordTextTest, ComputedMembersSitWhereDeclared) {
    PrincipalInfo principal;
    principal.Name = u"reporting"_s;
    principal.Type = u"DATABASE_ROLE"_s;
    principal.Members = List<QString>{u"alice"_s, u"bob"_s};
    principal.Login = u"ignored"_s;
    // The computed IsRole stands before the stored Login, so the order follows the declaration,
    // and moving a member changes the text. List entries print bare, without quotes.
    EXPECT_TRUE(principal.ToString().endsWith(
        u", MemberOf = [ ], Members = [ alice, bob ], Description = , IsRole = True, Login = ignored }"_s))
        << principal.ToString().toStdString();
}

TEST(RecordTextTest, DatesPrintInvariantDateAndTime) {
    TriggerInfo trigger = Fixture::DatabaseTrigger(u"ddl"_s);
    trigger.Created = Platform::DateTime(2024, 3, 9, 14, 5, 9);
    // The month comes first, parts are padded to two digits and the clock runs to 24 hours: 9
    // March 2024 at 14:05:09 gives 03/09/2024 14:05:09.
    EXPECT_TRUE(trigger.ToString().contains(u"Created = 03/09/2024 14:05:09, "_s)) << trigger.ToString().toStdString();
    EXPECT_TRUE(trigger.ToString().contains(u"Schema = , Name = ddl, Parent = , Events = [ CREATE_TABLE ], "_s));
    // Without a schema the full name is the bare name, with no leading dot.
    EXPECT_TRUE(trigger.ToString().endsWith(u", FullName = ddl }"_s));
}

TEST(RecordTextTest, RootPrintsPropertiesAndServerThroughTheirOwnForms) {
    DatabaseSchema schema = Fixture::Database({}, {}, Fixture::Server(5, u"12.0.1"_s));
    const QString text = schema.ToString();
    EXPECT_TRUE(
        text.startsWith(u"DatabaseSchema { Server = localhost, Database = Test, "
                        u"Properties = DatabaseProperties { Collation = , CompatibilityLevel = 160, "_s))
        << text.toStdString();
    // Edition 5 gives the Azure product name whatever the version, here 12.0.1. The first closing
    // brace ends the nested server record and the second ends the schema.
    EXPECT_TRUE(
        text.endsWith(u"ServerInfo = ServerInfo { Name = localhost, ProductVersion = 12.0.1, "
                      u"ProductLevel = , UpdateLevel = , Edition = , EngineEdition = 5, Collation = , "
                      u"Settings = [ ], Product = Azure SQL Database, IsAzureSqlDatabase = True } }"_s))
        << text.toStdString();
}

}  // namespace
}  // namespace Vantrel::Sql::Schema
