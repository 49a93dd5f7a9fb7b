// The planner over schema fixtures: problems, skips, locks, notes,
// suggestions and the rules offered per column.

#include "Veilwork/ScramblePlanner.h"
#include "tests/Veilwork/PlanPieces.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace Vantrel::Veilwork {
namespace {

using namespace Vantrel::Testing::SchemaFixture;
using Platform::DateTime;
using namespace Qt::StringLiterals;

// One fixed moment handed to each Plan call, so no result depends on the clock. It also means that
// the two plans in TwoRunsNeverEqual do not differ because of their time.
const DateTime PlannedAt(2026, 5, 1);

// Lists compare by identity, so two lists with the same texts would not be equal. Taking the items
// out as a vector lets EXPECT_EQ compare the texts one by one, and print them when they differ.
std::vector<QString> Texts(const List<QString>& list) { return list.Items(); }

using Testing::Choice;

// Options ticking each table, with the column choices given per table.
ScrambleOptions Tick(std::vector<std::pair<QString, std::vector<std::pair<QString, ColumnScramble>>>> tables) {
    // Tables and columns go into maps by name, so the order in which a test writes them does not
    // reach the planner. Tests that check order rely on this and write their names out of order on
    // purpose.
    NameMap<std::optional<TableScramble>>::Map map;
    for (auto& [name, columns] : tables) {
        NameMap<ColumnScramble>::Map choices;
        for (auto& [column, choice] : columns)
            choices.emplace(column, choice);
        // A table given with an empty column list still gets a TableScramble, one without choices.
        // The absent entry, std::nullopt, is a different case, which
        // AbsentTableEntryIsPlannedWithoutChoices builds by hand.
        map.emplace(name, TableScramble{NameMap<ColumnScramble>(std::move(choices))});
    }
    ScrambleOptions options;
    // The other options keep their defaults, such as a batch size of 5000, so they add no problems
    // of their own to the lists that the tests compare in full.
    options.Tables = NameMap<std::optional<TableScramble>>(std::move(map));
    return options;
}

// dbo.Customer: Id identity key, Email, FirstName, Age, Notes, Code (unique), Photo (xml).
TableInfo Customer() {
    // Several tests lean on details of this table. Email stands at index 1 and there are eight
    // columns, which the lifetime test checks. Age is made not nullable by the false, so Null is
    // refused there. UX_Code has no filter, so both Null and Fixed are refused for Code; tests
    // that want a filter replace the indexes.
    return Table(
        QStringLiteral("dbo.Customer"),
        {IdentityColumn(QStringLiteral("Id")), Column(QStringLiteral("Email"), QStringLiteral("nvarchar(200)")),
         Column(QStringLiteral("FirstName"), QStringLiteral("nvarchar(50)")),
         Column(QStringLiteral("Age"), QStringLiteral("int"), false),
         Column(QStringLiteral("Notes"), QStringLiteral("nvarchar(100)")),
         Column(QStringLiteral("Code"), QStringLiteral("nvarchar(20)")),
         Column(QStringLiteral("Profile"), QStringLiteral("xml")),
         Column(QStringLiteral("Born"), QStringLiteral("datetime2(7)"))},
        {PrimaryKey({QStringLiteral("Id")}), UniqueIndex(QStringLiteral("UX_Code"), {QStringLiteral("Code")})});
}

// Compares names exactly, which the test with both Email and EMAIL in one table needs. The result
// refers into the table it was given, so the plan has to outlive it.
const ColumnPlan& PlannedColumn(const TablePlan& table, const QString& name) {
    for (const ColumnPlan& column : table.Columns)
        if (column.Name() == name)
            return column;
    // A misspelled name in a test ends that test with a failure here, as there is no column to
    // refer to.
    throw std::runtime_error("no such column");
}

// The database is empty and no table is ticked, so the one problem can come from the options
// alone. With 0 the batch size is just below the smallest allowed value, 1.
TEST(Planner, BatchSizeBelowOneIsTheOnlyProblem) {
    ScrambleOptions options;
    options.BatchSize = 0;
    const ScramblePlan plan = ScramblePlanner::Plan(Database({}), options, PlannedAt);
    EXPECT_TRUE(plan.Tables.empty());
    EXPECT_EQ(Texts(plan.Problems),
              std::vector<QString>{QStringLiteral("The rows changed at a time must be 1 or more.")});
    EXPECT_FALSE(plan.CanScramble());
}

TEST(Planner, TablesInKeyOrderIgnoringCaseWithTheSchemasSpelling) {
    const auto db =
        Database({Table(QStringLiteral("dbo.A"), {Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)"))}),
                  Table(QStringLiteral("dbo.b"), {}), Table(QStringLiteral("dbo.C"), {})});
    // The ticks are written as b, A, C, Old. Ignoring case they come out as A, b, C; a plain
    // ordinal order would put C (0x43) before b (0x62). DBO.A is reported as dbo.A, since the plan
    // takes its names from the schema. A name that the schema lacks becomes a problem and gets no
    // table plan, and the tables without columns are planned all the same.
    const ScramblePlan plan = ScramblePlanner::Plan(db,
                                                    Tick({{QStringLiteral("dbo.b"), {}},
                                                          {QStringLiteral("DBO.A"), {}},
                                                          {QStringLiteral("dbo.C"), {}},
                                                          {QStringLiteral("dbo.Old"), {}}}),
                                                    PlannedAt);
    ASSERT_EQ(plan.Tables.size(), 3u);
    EXPECT_EQ(plan.Tables[0].FullName(), QStringLiteral("dbo.A"));
    EXPECT_EQ(plan.Tables[1].FullName(), QStringLiteral("dbo.b"));
    EXPECT_EQ(plan.Tables[2].FullName(), QStringLiteral("dbo.C"));
    EXPECT_EQ(Texts(plan.Problems), std::vector<QString>{QStringLiteral("dbo.Old is not in the database.")});
}

TEST(Planner, AbsentTableEntryIsPlannedWithoutChoices) {
    ScrambleOptions options;
    // The table is ticked with nothing said about its columns. The planner then decides for each
    // column itself, and picks Fake for Email by its own rules.
    options.Tables = NameMap<std::optional<TableScramble>>{{QStringLiteral("dbo.Customer"), std::nullopt}};
    const ScramblePlan plan = ScramblePlanner::Plan(Database({Customer()}), options, PlannedAt);
    ASSERT_EQ(plan.Tables.size(), 1u);
    EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("Email")).Rule, ScrambleRule::Fake);
    EXPECT_TRUE(plan.Problems.empty());
    EXPECT_TRUE(plan.CanScramble());
}

// One reason to leave a table out: change turns an ordinary table into one of that kind, and why
// is the exact text expected in the Skipped list.
struct SkipCase {
    const char* name;
    std::function<void(TableInfo&)> change;
    const char* why;
};

TEST(Planner, SkippedTablesAreNeitherProblemsNorSuggestions) {
    const SkipCase cases[] = {
        {"external", [](TableInfo& t) { t.Kind = TableKind::External; },
         "An external table: its rows live outside the database"},
        {"filetable", [](TableInfo& t) { t.Kind = TableKind::FileTable; }, "A FileTable, which holds files"},
        {"memory", [](TableInfo& t) { t.IsMemoryOptimized = true; },
         "A memory-optimized table, which Veilwork does not change"},
        {"history", [](TableInfo& t) { t.TemporalType = QStringLiteral("HISTORY_TABLE"); },
         "The history of a system-versioned table, which SQL Server keeps"},
        {"rowversion key",
         [](TableInfo& t) {
             // The columns and the primary key are replaced together, because the key has to name
             // a column that the table holds. Email stays in the list, so the table still has
             // something that would otherwise be faked or suggested.
             t.Columns = List<ColumnInfo>{Column(QStringLiteral("Version"), QStringLiteral("rowversion"), false),
                                          Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)"))};
             t.Indexes = List<IndexInfo>{PrimaryKey({QStringLiteral("Version")})};
         },
         "A table whose primary key holds a rowversion, so its rows can not be matched after the copy"},
    };
    for (const SkipCase& c : cases) {
        TableInfo table =
            Table(QStringLiteral("dbo.People"), {Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)"))});
        c.change(table);
        // The same kind of table, left unticked. Its Email column would normally make it a
        // suggestion, as in SuggestsUntickedPersonalTables, so the empty Suggested list below
        // shows that these kinds are left out there too.
        TableInfo other =
            Table(QStringLiteral("dbo.Other"), {Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)"))});
        c.change(other);
        // The tick is written in capitals, while the skip record is expected to carry the schema's
        // spelling, dbo.People.
        const ScramblePlan plan =
            ScramblePlanner::Plan(Database({table, other}), Tick({{QStringLiteral("DBO.PEOPLE"), {}}}), PlannedAt);
        EXPECT_TRUE(plan.Tables.empty()) << c.name;
        // Ends the test here when the count is wrong, as the next line reads the first entry.
        ASSERT_EQ(plan.Skipped.size(), 1u) << c.name;
        EXPECT_EQ(plan.Skipped[0], (SkippedTable{QStringLiteral("dbo.People"), QString::fromUtf8(c.why)})) << c.name;
        EXPECT_TRUE(plan.Problems.empty()) << c.name;
        EXPECT_TRUE(plan.Suggested.empty()) << c.name;
    }
}

TEST(Planner, SystemVersionedTableGetsHistoryNote) {
    TableInfo current = Table(QStringLiteral("dbo.Person"),
                              {Column(QStringLiteral("Id"), QStringLiteral("int"), false),
                               Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)"))},
                              {PrimaryKey({QStringLiteral("Id")})});
    // The temporal type and the name of the history table together lead to the note: scrambling
    // dbo.Person does not touch the old row versions kept in dbo.PersonHistory.
    current.TemporalType = QStringLiteral("SYSTEM_VERSIONED_TEMPORAL_TABLE");
    current.HistoryTable = QStringLiteral("dbo.PersonHistory");
    TableInfo history =
        Table(QStringLiteral("dbo.PersonHistory"), {Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)"))});
    history.TemporalType = QStringLiteral("HISTORY_TABLE");
    // Both tables are ticked, yet they end up in different places: the current one is planned with
    // a note, and the history one is skipped, since SQL Server writes it. Neither is reported as a
    // problem.
    const ScramblePlan plan = ScramblePlanner::Plan(
        Database({current, history}),
        Tick({{QStringLiteral("dbo.Person"), {}}, {QStringLiteral("dbo.PersonHistory"), {}}}), PlannedAt);
    ASSERT_EQ(plan.Tables.size(), 1u);
    EXPECT_EQ(
        Texts(plan.Tables[0].Notes),
        std::vector<QString>{QStringLiteral("dbo.Person keeps its history in dbo.PersonHistory, which still holds the "
                                            "real values. Clear or drop the history too.")});
    ASSERT_EQ(plan.Skipped.size(), 1u);
    EXPECT_EQ(plan.Skipped[0].Table, QStringLiteral("dbo.PersonHistory"));
}

TEST(Planner, LockedColumns) {
    ColumnInfo generated = Column(QStringLiteral("ValidFrom"), QStringLiteral("datetime2(7)"), false);
    // The type, datetime2(7), is one that could be shifted like Born in Customer, so it is this
    // member that locks the column.
    generated.GeneratedAlways = QStringLiteral("AS_ROW_START");
    ColumnInfo encrypted = Column(QStringLiteral("Ssn"), QStringLiteral("nvarchar(11)"));
    // The text type would allow Fake or Mask; the encryption record is what locks the column.
    encrypted.Encryption =
        ColumnEncryption{QStringLiteral("CEK"), QStringLiteral("DETERMINISTIC"), QStringLiteral("AEAD")};
    // Each column but Email carries its own reason for a lock. Version is declared as timestamp,
    // the older SQL Server name for rowversion, and is reported as a rowversion. RegionId is
    // locked as the referencing side of a foreign key, Email as the referenced side, through the
    // table below.
    const TableInfo table =
        Table(QStringLiteral("dbo.T"),
              {IdentityColumn(QStringLiteral("Id")),
               ComputedColumn(QStringLiteral("FullName"), QStringLiteral("nvarchar(100)"), QStringLiteral("a+b")),
               generated, Column(QStringLiteral("Version"), QStringLiteral("timestamp"), false), encrypted,
               Column(QStringLiteral("RegionId"), QStringLiteral("int")),
               Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)"))},
              {PrimaryKey({QStringLiteral("Id")})},
              {ForeignKey(QStringLiteral("FK"), {QStringLiteral("RegionId")}, QStringLiteral("dbo.Region"),
                          {QStringLiteral("Id")})});
    // Makes dbo.T.Email the target of a foreign key. The key spells it EMAIL, and as the table has
    // no column of exactly that name, it is matched ignoring case.
    const TableInfo referencing = Table(QStringLiteral("dbo.Order"),
                                        {Column(QStringLiteral("CustomerEmail"), QStringLiteral("nvarchar(50)"))}, {},
                                        {ForeignKey(QStringLiteral("FK2"), {QStringLiteral("CustomerEmail")},
                                                    QStringLiteral("dbo.T"), {QStringLiteral("EMAIL")})});

    auto chosen = [](const char* column) { return std::pair{QString::fromUtf8(column), Choice(ScrambleRule::Fake)}; };
    // The problems are expected in the order of the table's columns, Id before FullName, and not
    // in the order of the choices' names, where FullName would come first.
    const ScramblePlan plan = ScramblePlanner::Plan(
        Database({table, referencing}),
        Tick({{QStringLiteral("dbo.T"),
               {chosen("Id"), chosen("FullName"), chosen("ValidFrom"), chosen("Version"), chosen("Ssn"),
                chosen("RegionId"), std::pair{QStringLiteral("Email"), Choice(ScrambleRule::Keep)}}}}),
        PlannedAt);
    ASSERT_EQ(plan.Tables.size(), 1u);
    // Each reason is used in two sentences: after "Kept: " in the column's Why, and between "is"
    // and "so it can not be scrambled" in the problem. A change of wording therefore has to read
    // well in both.
    const std::pair<const char*, const char*> whys[] = {
        {"Id", "an identity column"},
        {"FullName", "computed by SQL Server"},
        {"ValidFrom", "set by SQL Server on every write"},
        {"Version", "a rowversion, set by SQL Server"},
        {"Ssn", "Always Encrypted"},
        {"RegionId", "part of a key"},
        {"Email", "part of a key"},  // referenced by another table's foreign key
    };
    for (const auto& [name, reason] : whys) {
        const ColumnPlan& column = PlannedColumn(plan.Tables[0], QString::fromUtf8(name));
        EXPECT_TRUE(column.Locked) << name;
        // A choice made for a locked column is not taken over, so Chosen stays false. This differs
        // from a choice that was refused for its rule or its values, where Chosen stays true.
        EXPECT_FALSE(column.Chosen) << name;
        EXPECT_EQ(column.Rule, ScrambleRule::Keep) << name;
        EXPECT_EQ(column.Why, QStringLiteral("Kept: ") + QString::fromUtf8(reason)) << name;
        // For a locked column the list of rules is empty; even Keep is not offered.
        EXPECT_TRUE(ScramblePlanner::Choices(plan.Tables[0], column).empty()) << name;
    }
    // A choice of Keep on a locked column is no problem; every other choice is.
    EXPECT_EQ(Texts(plan.Problems),
              (std::vector<QString>{
                  QStringLiteral("dbo.T.Id is an identity column, so it can not be scrambled."),
                  QStringLiteral("dbo.T.FullName is computed by SQL Server, so it can not be scrambled."),
                  QStringLiteral("dbo.T.ValidFrom is set by SQL Server on every write, so it can not be scrambled."),
                  QStringLiteral("dbo.T.Version is a rowversion, set by SQL Server, so it can not be scrambled."),
                  QStringLiteral("dbo.T.Ssn is Always Encrypted, so it can not be scrambled."),
                  QStringLiteral("dbo.T.RegionId is part of a key, so it can not be scrambled.")}));
}

TEST(Planner, XmlColumnsBesideSparseColumnsAreLocked) {
    // The model does not say which xml column is a table's column set, and
    // writing the column set rewrites every sparse column of the row.
    ColumnInfo fax = Column(QStringLiteral("Fax"), QStringLiteral("nvarchar(20)"));
    fax.IsSparse = true;
    // Builds the same table with or without the sparse Fax column, so a difference in how Extra is
    // treated can come from that column alone.
    auto table = [&](const char* name, bool sparse) {
        std::vector<ColumnInfo> columns{IdentityColumn(QStringLiteral("Id")),
                                        Column(QStringLiteral("Extra"), QStringLiteral("xml")),
                                        Column(QStringLiteral("Phone"), QStringLiteral("nvarchar(20)"))};
        if (sparse)
            columns.push_back(fax);
        return Table(QString::fromUtf8(name), std::move(columns), {PrimaryKey({QStringLiteral("Id")})});
    };
    // Fixed is used for the table without sparse columns, where the xml column may be set. It
    // needs a value, as Fixed without one is a problem.
    ColumnScramble fixedExtra = Choice(ScrambleRule::Fixed);
    fixedExtra.Value = QStringLiteral("<a/>");
    // Null is chosen for the xml column, the sparse column and an ordinary one. Of these three
    // choices just the one for Extra is refused.
    const std::vector<std::pair<QString, ColumnScramble>> choices{
        {QStringLiteral("Extra"), Choice(ScrambleRule::Null)},
        {QStringLiteral("Fax"), Choice(ScrambleRule::Null)},
        {QStringLiteral("Phone"), Choice(ScrambleRule::Null)}};
    const ScramblePlan plan = ScramblePlanner::Plan(
        Database({table("dbo.Sparse", true), table("dbo.Plain", false)}),
        Tick({{QStringLiteral("dbo.Sparse"), choices},
              {QStringLiteral("dbo.Plain"),
               {{QStringLiteral("Extra"), fixedExtra}, {QStringLiteral("Phone"), Choice(ScrambleRule::Null)}}}}),
        PlannedAt);
    ASSERT_EQ(plan.Tables.size(), 2u);
    // The plans come in name order, not in the order of the database or the ticks, so dbo.Plain is
    // first although dbo.Sparse was given first.
    const TablePlan& plain = plan.Tables[0];
    const TablePlan& sparse = plan.Tables[1];
    ASSERT_EQ(sparse.FullName(), QStringLiteral("dbo.Sparse"));

    const ColumnPlan& extra = PlannedColumn(sparse, QStringLiteral("Extra"));
    EXPECT_TRUE(extra.Locked);
    EXPECT_EQ(extra.Rule, ScrambleRule::Keep);
    EXPECT_EQ(extra.Why, QStringLiteral("Kept: an xml column of a table with sparse columns, which may be their "
                                        "column set"));
    // As with the other locked columns, no rule is offered for it.
    EXPECT_TRUE(ScramblePlanner::Choices(sparse, extra).empty());
    EXPECT_EQ(Texts(plan.Problems),
              std::vector<QString>{QStringLiteral("dbo.Sparse.Extra is an xml column of a table with sparse columns, "
                                                  "which may be their column set, so it can not be scrambled.")});
    // The sparse column itself and the other columns change as chosen.
    EXPECT_EQ(PlannedColumn(sparse, QStringLiteral("Fax")).Rule, ScrambleRule::Null);
    EXPECT_EQ(PlannedColumn(sparse, QStringLiteral("Phone")).Rule, ScrambleRule::Null);
    // Without sparse columns an xml column is set as chosen.
    EXPECT_EQ(PlannedColumn(plain, QStringLiteral("Extra")).Rule, ScrambleRule::Fixed);
    EXPECT_FALSE(PlannedColumn(plain, QStringLiteral("Extra")).Locked);
}

// A case-sensitive database: names that differ only in letter case are
// different columns and tables, and every name given elsewhere means the one
// spelled exactly so.
TEST(Planner, NamesDifferingOnlyInCaseAreDifferentColumnsAndTables) {
    auto lowerId = Column(QStringLiteral("id"), QStringLiteral("int"), false);
    // ID stands before id and has the type sql_variant, which can not serve as a key. A search for
    // the key column that ignored case would stop at ID and leave the table without a usable key.
    // The unique index names Email, so its twin EMAIL must not count as unique.
    TableInfo people =
        Table(QStringLiteral("dbo.People"),
              {Column(QStringLiteral("ID"), QStringLiteral("sql_variant")), lowerId,
               Column(QStringLiteral("Email"), QStringLiteral("nvarchar(100)")),
               Column(QStringLiteral("EMAIL"), QStringLiteral("nvarchar(100)"))},
              {PrimaryKey({QStringLiteral("id")}), UniqueIndex(QStringLiteral("UX_Email"), {QStringLiteral("Email")})});
    // Given to the database before dbo.People, so a search that ignored case and took the first
    // match would plan this table instead.
    TableInfo shouting =
        Table(QStringLiteral("dbo.PEOPLE"),
              {IdentityColumn(QStringLiteral("Id")), Column(QStringLiteral("Notes"), QStringLiteral("ntext"))},
              {PrimaryKey({QStringLiteral("Id")})});
    // The choices' maps ignore case, so of two tables so named one is ticked.
    const ScramblePlan plan = ScramblePlanner::Plan(Database({shouting, people}),
                                                    Tick({{QStringLiteral("dbo.People"),
                                                           {{QStringLiteral("EMAIL"), Choice(ScrambleRule::Null)},
                                                            {QStringLiteral("Id"), Choice(ScrambleRule::Null)}}}}),
                                                    PlannedAt);
    // Prints the whole plan when the count is wrong, which shows whether the other table was
    // picked up as well.
    ASSERT_EQ(plan.Tables.size(), 1u) << plan.ToString().toStdString();
    // The choice under Id means no column here: ID and id both equal it ignoring case.
    EXPECT_EQ(Texts(plan.Problems), std::vector<QString>{QStringLiteral("dbo.People has no column Id.")});

    const TablePlan& planned = plan.Tables[0];
    ASSERT_EQ(planned.FullName(), QStringLiteral("dbo.People"));
    // The key is the int column id, so the table can be read by it.
    EXPECT_EQ(Texts(planned.Key), std::vector<QString>{QStringLiteral("id")});
    // The column named by the primary key is locked, and its twin that differs in case stays free.
    EXPECT_TRUE(PlannedColumn(planned, QStringLiteral("id")).Locked);
    EXPECT_FALSE(PlannedColumn(planned, QStringLiteral("ID")).Locked);
    // The choice for EMAIL is not Email's, and only Email is unique.
    const ColumnPlan& email = PlannedColumn(planned, QStringLiteral("Email"));
    const ColumnPlan& shout = PlannedColumn(planned, QStringLiteral("EMAIL"));
    // Email had no choice of its own, so it gets the planner's Fake. Had the choice for EMAIL been
    // applied to it, this would be Null.
    EXPECT_EQ(email.Rule, ScrambleRule::Fake);
    EXPECT_FALSE(email.Chosen);
    EXPECT_TRUE(email.Unique);
    EXPECT_EQ(shout.Rule, ScrambleRule::Null);
    EXPECT_TRUE(shout.Chosen);
    // The unique index belongs to Email. Null on EMAIL is therefore accepted, while the same
    // choice on a column with an unfiltered unique index would be refused.
    EXPECT_FALSE(shout.Unique);
    EXPECT_EQ(plan.Find(u"dbo.People")->FullName(), QStringLiteral("dbo.People"));
}

TEST(Planner, SuggestsATableWhoseNameDiffersOnlyInCaseFromATickedOne) {
    const auto table = [](const char* name) {
        return Table(
            QString::fromUtf8(name),
            {IdentityColumn(QStringLiteral("Id")), Column(QStringLiteral("Email"), QStringLiteral("nvarchar(100)"))},
            {PrimaryKey({QStringLiteral("Id")})});
    };
    // Just dbo.PEOPLE is ticked. If ticked names were left out ignoring case, dbo.People would
    // count as ticked too and would be missing from the suggestions.
    const ScramblePlan plan = ScramblePlanner::Plan(Database({table("dbo.People"), table("dbo.PEOPLE")}),
                                                    Tick({{QStringLiteral("dbo.PEOPLE"), {}}}), PlannedAt);
    EXPECT_EQ(Texts(plan.Suggested), std::vector<QString>{QStringLiteral("dbo.People")});
}

TEST(Planner, TableWithoutUsableKey) {
    // The table does have a primary key, but on a sql_variant column, which the planner does not
    // use to find rows. It is then treated like a table without a key: Key is empty, and the
    // messages say that it has none.
    const TableInfo log = Table(QStringLiteral("dbo.Log"),
                                {Column(QStringLiteral("Key"), QStringLiteral("sql_variant"), false),
                                 Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)")),
                                 Column(QStringLiteral("Ip"), QStringLiteral("varchar(20)")),
                                 Column(QStringLiteral("Note"), QStringLiteral("nvarchar(50)")),
                                 Column(QStringLiteral("Stamp"), QStringLiteral("datetime2(7)"))},
                                {PrimaryKey({QStringLiteral("Key")})});
    {
        // No column choices here, so it shows what the planner does by itself. Email would be
        // faked in a table with a key; here it falls back to Keep, with the reason in Why and a
        // note on the table, but without a problem, as nobody asked for Fake.
        const ScramblePlan plan = ScramblePlanner::Plan(Database({log}), Tick({{QStringLiteral("dbo.Log"), {}}}), PlannedAt);
        ASSERT_EQ(plan.Tables.size(), 1u);
        const TablePlan& table = plan.Tables[0];
        EXPECT_TRUE(table.Key.empty());
        EXPECT_EQ(PlannedColumn(table, QStringLiteral("Email")).Rule, ScrambleRule::Keep);
        EXPECT_EQ(PlannedColumn(table, QStringLiteral("Email")).Why,
                  QStringLiteral("Kept: Fake needs a primary key, and the table has none"));
        EXPECT_EQ(
            Texts(table.Notes),
            std::vector<QString>{QStringLiteral("dbo.Log has no primary key, so only Null and Fixed can change it.")});
        EXPECT_TRUE(plan.Problems.empty());
        // A date column normally also offers Fake, Shuffle and DateShift, as Born does in
        // ChoicesPerColumn. These work row by row, so without a key what is left is Keep and the
        // two rules that set one value for the whole column.
        EXPECT_EQ(ScramblePlanner::Choices(table, PlannedColumn(table, QStringLiteral("Stamp"))).Items(),
                  (std::vector<ScrambleRule>{ScrambleRule::Keep, ScrambleRule::Null, ScrambleRule::Fixed}));
    }
    {
        // This time the choices are explicit, and a rule that works by row is a problem instead of
        // a quiet Keep. Shuffle on Ip is refused, while Fixed on Note and Null on Email are
        // planned, as they need no key.
        ColumnScramble fixedNote = Choice(ScrambleRule::Fixed);
        fixedNote.Value = QStringLiteral("n/a");
        const ScramblePlan plan =
            ScramblePlanner::Plan(Database({log}),
                                  Tick({{QStringLiteral("dbo.Log"),
                                         {{QStringLiteral("Ip"), Choice(ScrambleRule::Shuffle)},
                                          {QStringLiteral("Note"), fixedNote},
                                          {QStringLiteral("Email"), Choice(ScrambleRule::Null)}}}}),
                                  PlannedAt);
        EXPECT_EQ(Texts(plan.Problems), std::vector<QString>{QStringLiteral(
                                            "dbo.Log.Ip: Shuffle changes each row on its own, which needs a primary "
                                            "key, and dbo.Log has none. Use Null or Fixed.")});
        EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("Note")).Rule, ScrambleRule::Fixed);
        EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("Email")).Rule, ScrambleRule::Null);
    }
}

// One choice for one column of Customer, with the plan it should lead to. The planned rule can
// differ from the chosen one: a choice that can not be used ends as Keep.
struct ChoiceCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores, as GoogleTest asks of such names.
    const char* name;
    const char* column;
    ColumnScramble choice;
    ScrambleRule rule;    // planned rule
    const char* why;      // planned why
    const char* problem;  // nullptr: none
};

class ChosenRule : public testing::TestWithParam<ChoiceCase> {};

// Starts from the plain choice for the rule and lets the caller set the one member a case is
// about, such as Keep or Percent, so each case shows just what matters to it.
ColumnScramble With(ScrambleRule rule, std::function<void(ColumnScramble&)> change) {
    ColumnScramble c = Choice(rule);
    change(c);
    return c;
}

TEST_P(ChosenRule, PlansOrReports) {
    const ChoiceCase& c = GetParam();
    // The table is ticked with a single choice; the planner decides the other columns. Those
    // decisions add no problems, so the list holds at most the one this case is about.
    const ScramblePlan plan =
        ScramblePlanner::Plan(Database({Customer()}),
                              Tick({{QStringLiteral("dbo.Customer"), {{QString::fromUtf8(c.column), c.choice}}}}), PlannedAt);
    ASSERT_EQ(plan.Tables.size(), 1u);
    const ColumnPlan& column = PlannedColumn(plan.Tables[0], QString::fromUtf8(c.column));
    EXPECT_EQ(column.Rule, c.rule);
    EXPECT_EQ(column.Why, QString::fromUtf8(c.why));
    // Holds for refused choices too: Rule has gone back to Keep, but the column still counts as
    // chosen. On a locked column Chosen would be false.
    EXPECT_TRUE(column.Chosen);
    if (c.problem) {
        EXPECT_EQ(Texts(plan.Problems), std::vector<QString>{QString::fromUtf8(c.problem)});
    } else {
        // The first problem is read just when the check fails, as GoogleTest evaluates the
        // streamed message in that case alone. On success the list is empty and has no first
        // entry.
        EXPECT_TRUE(plan.Problems.empty()) << plan.Problems[0].toStdString();
    }
}

// The column's Why is the same for each refused choice; what exactly was wrong with it is said in
// Problems.
const char* const CantUse = "Kept, as what you chose can not be used";

// The numeric cases sit at the edges: Mask keeps 0 characters but not -1, Noise takes 100 percent
// but neither 0 nor 101, and Date shift takes 1 day but not 0. Generator names are trimmed and
// matched ignoring case, so "  EMAIL " works as email. Refusals name the generator as it was
// typed, or the type as the column declares it. For Code, the advice lists rules that can still
// keep the values distinct.
INSTANTIATE_TEST_SUITE_P(
    Choices, ChosenRule,
    testing::Values(
        ChoiceCase{"keep", "Email", Choice(ScrambleRule::Keep), ScrambleRule::Keep, "Kept, as you chose", nullptr},
        ChoiceCase{"fake_canonical", "Notes",
                   With(ScrambleRule::Fake, [](auto& c) { c.Generator = QStringLiteral("  EMAIL "); }),
                   ScrambleRule::Fake, "A fake email, as you chose", nullptr},
        ChoiceCase{"fake_unknown", "Notes",
                   With(ScrambleRule::Fake, [](auto& c) { c.Generator = QStringLiteral("nickname"); }),
                   ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Notes: there is no generator called nickname that fakes values on its own."},
        ChoiceCase{"fake_not_fakeable", "Notes",
                   With(ScrambleRule::Fake, [](auto& c) { c.Generator = QStringLiteral("Sequence"); }),
                   ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Notes: there is no generator called Sequence that fakes values on its own."},
        ChoiceCase{"fake_not_fitting", "Age",
                   With(ScrambleRule::Fake, [](auto& c) { c.Generator = QStringLiteral("phone"); }), ScrambleRule::Keep,
                   CantUse, "dbo.Customer.Age: Phone number can not go in a int column."},
        ChoiceCase{"fake_by_name", "Age", Choice(ScrambleRule::Fake), ScrambleRule::Fake,
                   "A fake whole number, as you chose", nullptr},
        ChoiceCase{"fake_xml", "Profile", Choice(ScrambleRule::Fake), ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Profile is xml, so it can only be set to NULL or one value."},
        ChoiceCase{"mask_number", "Age", Choice(ScrambleRule::Mask), ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Age: Mask changes text, and the column is int."},
        ChoiceCase{"mask_keep_0", "Notes", With(ScrambleRule::Mask, [](auto& c) { c.Keep = 0; }), ScrambleRule::Mask,
                   "Mask, as you chose", nullptr},
        ChoiceCase{"mask_keep_negative", "Notes", With(ScrambleRule::Mask, [](auto& c) { c.Keep = -1; }),
                   ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Notes: the characters Mask keeps can not be less than 0."},
        ChoiceCase{"noise_100", "Age", With(ScrambleRule::Noise, [](auto& c) { c.Percent = 100; }), ScrambleRule::Noise,
                   "Noise, as you chose", nullptr},
        ChoiceCase{"noise_101", "Age", With(ScrambleRule::Noise, [](auto& c) { c.Percent = 101; }), ScrambleRule::Keep,
                   CantUse, "dbo.Customer.Age: Noise moves a number by 1 to 100 in a hundred."},
        ChoiceCase{"noise_0", "Age", With(ScrambleRule::Noise, [](auto& c) { c.Percent = 0; }), ScrambleRule::Keep,
                   CantUse, "dbo.Customer.Age: Noise moves a number by 1 to 100 in a hundred."},
        ChoiceCase{"noise_text", "Notes", Choice(ScrambleRule::Noise), ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Notes: Noise moves numbers, and the column is nvarchar(100)."},
        ChoiceCase{"shift_1", "Born", With(ScrambleRule::DateShift, [](auto& c) { c.Days = 1; }),
                   ScrambleRule::DateShift, "Date shift, as you chose", nullptr},
        ChoiceCase{"shift_0", "Born", With(ScrambleRule::DateShift, [](auto& c) { c.Days = 0; }), ScrambleRule::Keep,
                   CantUse, "dbo.Customer.Born: Date shift moves a date by 1 day or more."},
        ChoiceCase{"shift_text", "Notes", Choice(ScrambleRule::DateShift), ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Notes: Date shift moves dates, and the column is nvarchar(100)."},
        ChoiceCase{"null_not_nullable", "Age", Choice(ScrambleRule::Null), ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Age can not be NULL."},
        ChoiceCase{"null_xml", "Profile", Choice(ScrambleRule::Null), ScrambleRule::Null, "Null, as you chose",
                   nullptr},
        ChoiceCase{"fixed_missing", "Notes", Choice(ScrambleRule::Fixed), ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Notes: Fixed needs the value to set."},
        ChoiceCase{"fixed_bad_int", "Age", With(ScrambleRule::Fixed, [](auto& c) { c.Value = QStringLiteral("abc"); }),
                   ScrambleRule::Keep, CantUse, "dbo.Customer.Age: the fixed value is not a int."},
        ChoiceCase{"fixed_unique", "Code", With(ScrambleRule::Fixed, [](auto& c) { c.Value = QStringLiteral("X"); }),
                   ScrambleRule::Keep, CantUse,
                   "dbo.Customer.Code is unique, so Fixed would give every row the same value. Use Fake or Mask."},
        // A unique index without a filter lets only one row hold NULL.
        ChoiceCase{
            "null_unique", "Code", Choice(ScrambleRule::Null), ScrambleRule::Keep, CantUse,
            "dbo.Customer.Code: Null would give every row NULL in the unique index UX_Code, which SQL Server allows "
            "for one row only. Use Fake, Shuffle or Mask."}),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// A fixed value arrives as text and is stored in the form the column takes: "42" becomes a 32-bit
// integer for the int column, while xml stays text.
TEST(Planner, FixedValuesAreConverted) {
    ColumnScramble age = With(ScrambleRule::Fixed, [](auto& c) { c.Value = QStringLiteral("42"); });
    ColumnScramble profile = With(ScrambleRule::Fixed, [](auto& c) { c.Value = QStringLiteral("<a>x</a>"); });
    // A value is present here, though it has no characters, so the choice is accepted. That sets
    // it apart from the fixed_missing case, where no value was given at all.
    ColumnScramble notes = With(ScrambleRule::Fixed, [](auto& c) { c.Value = QString(); });
    const ScramblePlan plan = ScramblePlanner::Plan(
        Database({Customer()}),
        Tick(
            {{QStringLiteral("dbo.Customer"),
              {{QStringLiteral("Age"), age}, {QStringLiteral("Profile"), profile}, {QStringLiteral("Notes"), notes}}}}),
        PlannedAt);
    EXPECT_TRUE(plan.Problems.empty());
    EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("Age")).Value, Platform::RowValue(int32_t(42)));
    EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("Profile")).Value,
              Platform::RowValue(QStringLiteral("<a>x</a>")));
    EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("Notes")).Value, Platform::RowValue(QString()));
}

TEST(Planner, NullOnFilteredUniqueIndexIsAllowed) {
    TableInfo table = Customer();
    // The indexes of Customer are put together again, so that UX_Code, at place 1, can be given a
    // filter before the list is made.
    std::vector<IndexInfo> indexes{PrimaryKey({QStringLiteral("Id")}),
                                   UniqueIndex(QStringLiteral("UX_Code"), {QStringLiteral("Code")})};
    // The filter leaves rows with NULL in Code out of the index, so setting every row to NULL can
    // not produce a duplicate. Without it, the null_unique case refuses the same choice.
    indexes[1].Filter = QStringLiteral("([Code] IS NOT NULL)");
    table.Indexes = List<IndexInfo>(std::move(indexes));
    const ScramblePlan plan = ScramblePlanner::Plan(
        Database({table}),
        Tick({{QStringLiteral("dbo.Customer"), {{QStringLiteral("Code"), Choice(ScrambleRule::Null)}}}}), PlannedAt);
    EXPECT_TRUE(plan.Problems.empty());
    const ColumnPlan& code = PlannedColumn(plan.Tables[0], QStringLiteral("Code"));
    EXPECT_EQ(code.Rule, ScrambleRule::Null);
    // The column still counts as unique with a filtered index, because the values that are not
    // NULL must stay distinct.
    EXPECT_TRUE(code.Unique);
    // Compared with the unfiltered index in ChoicesPerColumn, Null is added. Fixed stays out, as
    // one shared value that is not NULL would still repeat in the index.
    EXPECT_EQ(ScramblePlanner::Choices(plan.Tables[0], code).Items(),
              (std::vector<ScrambleRule>{ScrambleRule::Keep, ScrambleRule::Fake, ScrambleRule::Shuffle,
                                         ScrambleRule::Mask, ScrambleRule::Null}));
}

TEST(Planner, NullOnCompositeUniqueIndexFailsOnlyWhenEveryKeyColumnIsNull) {
    // Both A and B may be NULL, and the unique index covers the pair without a filter, so whether
    // Null is allowed for one column depends on what is planned for the other.
    const TableInfo table = Table(QStringLiteral("dbo.Pair"),
                                  {Column(QStringLiteral("Id"), QStringLiteral("int"), false),
                                   Column(QStringLiteral("A"), QStringLiteral("nvarchar(10)")),
                                   Column(QStringLiteral("B"), QStringLiteral("nvarchar(10)"))},
                                  {PrimaryKey({QStringLiteral("Id")}),
                                   UniqueIndex(QStringLiteral("UX_AB"), {QStringLiteral("A"), QStringLiteral("B")})});
    // B is kept here, so the pairs in the index can still differ, for example (NULL, x) and (NULL,
    // y), and Null on A is accepted.
    const ScramblePlan one = ScramblePlanner::Plan(
        Database({table}), Tick({{QStringLiteral("dbo.Pair"), {{QStringLiteral("A"), Choice(ScrambleRule::Null)}}}}),
        PlannedAt);
    EXPECT_TRUE(one.Problems.empty());
    EXPECT_EQ(PlannedColumn(one.Tables[0], QStringLiteral("A")).Rule, ScrambleRule::Null);
    // Null is offered as long as B is not Null as well. Fixed is left out, which shows that being
    // one part of a composite unique index is enough to rule it out.
    EXPECT_EQ(ScramblePlanner::Choices(one.Tables[0], PlannedColumn(one.Tables[0], QStringLiteral("A"))).Items(),
              (std::vector<ScrambleRule>{ScrambleRule::Keep, ScrambleRule::Fake, ScrambleRule::Shuffle,
                                         ScrambleRule::Mask, ScrambleRule::Null}));

    // With both columns set to Null every row would hold the pair (NULL, NULL). The choice for B
    // is written as b, and as the table has no column spelled that way, it is taken to mean B.
    const ScramblePlan both = ScramblePlanner::Plan(Database({table}),
                                                    Tick({{QStringLiteral("dbo.Pair"),
                                                           {{QStringLiteral("b"), Choice(ScrambleRule::Null)},
                                                            {QStringLiteral("A"), Choice(ScrambleRule::Null)}}}}),
                                                    PlannedAt);
    // Each of the two columns gets its own problem, naming the shared index. The planner does not
    // let one of them pass and refuse just the other.
    EXPECT_EQ(
        Texts(both.Problems),
        (std::vector<QString>{QStringLiteral("dbo.Pair.A: Null would give every row NULL in the unique index UX_AB, "
                                             "which SQL Server allows for one row only. Use Fake, Shuffle or Mask."),
                              QStringLiteral("dbo.Pair.B: Null would give every row NULL in the unique index UX_AB, "
                                             "which SQL Server allows for one row only. Use Fake, Shuffle or Mask.")}));
    EXPECT_EQ(PlannedColumn(both.Tables[0], QStringLiteral("B")).Rule, ScrambleRule::Keep);
    EXPECT_EQ(PlannedColumn(both.Tables[0], QStringLiteral("B")).Why,
              QStringLiteral("Kept, as what you chose can not be used"));
    // Both choices fell back to Keep and there are problems, and either of these is enough to make
    // the plan unusable.
    EXPECT_FALSE(both.CanScramble());
}

TEST(Planner, FixedOnFilteredUniqueColumnSuggestsNull) {
    TableInfo table = Customer();
    std::vector<IndexInfo> indexes{PrimaryKey({QStringLiteral("Id")}),
                                   UniqueIndex(QStringLiteral("UX_Code"), {QStringLiteral("Code")})};
    indexes[1].Filter = QStringLiteral("([Code] IS NOT NULL)");
    table.Indexes = List<IndexInfo>(std::move(indexes));
    ColumnScramble fixed = Choice(ScrambleRule::Fixed);
    fixed.Value = QStringLiteral("X");
    // Fixed is refused with or without the filter, but the advice follows the index: the
    // fixed_unique case ends in "Use Fake or Mask", and here Null is added, since the filter
    // allows it.
    const ScramblePlan plan = ScramblePlanner::Plan(
        Database({table}), Tick({{QStringLiteral("dbo.Customer"), {{QStringLiteral("Code"), fixed}}}}), PlannedAt);
    EXPECT_EQ(
        Texts(plan.Problems),
        std::vector<QString>{QStringLiteral(
            "dbo.Customer.Code is unique, so Fixed would give every row the same value. Use Fake, Mask or Null.")});
}

TEST(Planner, MissingColumnsComeFirstInNameOrder) {
    // Mask on an int column is a problem with a column that does exist, to set against the two
    // names that do not.
    ColumnScramble bad = Choice(ScrambleRule::Mask);
    // By name alone Age would come before Badge and Fax. The expected list has the missing columns
    // first, Badge and then Fax, followed by the problems of the columns that exist.
    const ScramblePlan plan = ScramblePlanner::Plan(Database({Customer()}),
                                                    Tick({{QStringLiteral("dbo.Customer"),
                                                           {{QStringLiteral("Fax"), Choice(ScrambleRule::Null)},
                                                            {QStringLiteral("Age"), bad},
                                                            {QStringLiteral("Badge"), Choice(ScrambleRule::Null)}}}}),
                                                    PlannedAt);
    EXPECT_EQ(Texts(plan.Problems),
              (std::vector<QString>{QStringLiteral("dbo.Customer has no column Badge."),
                                    QStringLiteral("dbo.Customer has no column Fax."),
                                    QStringLiteral("dbo.Customer.Age: Mask changes text, and the column is int.")}));
}

TEST(Planner, FakeWithoutGeneratorOnListColumn) {
    const TableInfo table = Table(QStringLiteral("dbo.P"),
                                  {Column(QStringLiteral("Id"), QStringLiteral("int"), false),
                                   Column(QStringLiteral("Gender"), QStringLiteral("char(1)"))},
                                  {PrimaryKey({QStringLiteral("Id")})});
    // The choice names no generator, and the planner finds none for Gender that works on its own.
    // The message then has an empty name in it, so the two spaces after "called" in the expected
    // text belong there.
    const ScramblePlan plan = ScramblePlanner::Plan(
        Database({table}), Tick({{QStringLiteral("dbo.P"), {{QStringLiteral("Gender"), Choice(ScrambleRule::Fake)}}}}),
        PlannedAt);
    EXPECT_EQ(Texts(plan.Problems), std::vector<QString>{QStringLiteral(
                                        "dbo.P.Gender: there is no generator called  that fakes values on its own.")});
}

TEST(Planner, SuggestsUntickedPersonalTables) {
    // Widget has no column that the planner takes for personal data, and Ticked is already ticked,
    // so neither is suggested. The two that remain are given in reverse order and come back sorted
    // by name: dbo.customer, then sales.Contact. None of the four has a primary key, so a
    // suggestion does not depend on one.
    const auto db = Database(
        {Table(QStringLiteral("sales.Contact"), {Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)"))}),
         Table(QStringLiteral("dbo.customer"), {Column(QStringLiteral("Phone"), QStringLiteral("nvarchar(20)"))}),
         Table(QStringLiteral("dbo.Widget"), {Column(QStringLiteral("Colour"), QStringLiteral("nvarchar(20)"))}),
         Table(QStringLiteral("dbo.Ticked"), {Column(QStringLiteral("Email"), QStringLiteral("nvarchar(50)"))})});
    // The tick differs in case from dbo.Ticked. No other table has that name, so it still counts
    // as ticked and is not suggested.
    const ScramblePlan plan = ScramblePlanner::Plan(db, Tick({{QStringLiteral("DBO.TICKED"), {}}}), PlannedAt);
    EXPECT_EQ(Texts(plan.Suggested),
              (std::vector<QString>{QStringLiteral("dbo.customer"), QStringLiteral("sales.Contact")}));
}

// The rules offered depend on the type, on whether the column may be NULL and on its unique
// indexes. The order stays the same throughout: Keep, Fake, Shuffle, then the rule for that type,
// then Null and Fixed.
TEST(Planner, ChoicesPerColumn) {
    const ScramblePlan plan =
        ScramblePlanner::Plan(Database({Customer()}), Tick({{QStringLiteral("dbo.Customer"), {}}}), PlannedAt);
    // A reference into the plan, and PlannedColumn refers into it in turn, so the plan has to stay
    // in scope for the checks below.
    const TablePlan& table = plan.Tables[0];
    using R = ScrambleRule;
    // A nullable text column without a unique index: Mask is the rule for its type, and both Null
    // and Fixed are open to it.
    EXPECT_EQ(ScramblePlanner::Choices(table, PlannedColumn(table, QStringLiteral("Notes"))).Items(),
              (std::vector<R>{R::Keep, R::Fake, R::Shuffle, R::Mask, R::Null, R::Fixed}));
    // A number gets Noise in place of Mask, and Null is missing because Age is not nullable.
    EXPECT_EQ(ScramblePlanner::Choices(table, PlannedColumn(table, QStringLiteral("Age"))).Items(),
              (std::vector<R>{R::Keep, R::Fake, R::Shuffle, R::Noise, R::Fixed}));
    // A date gets DateShift as the rule for its type, and as the column is nullable, Null is
    // offered too.
    EXPECT_EQ(ScramblePlanner::Choices(table, PlannedColumn(table, QStringLiteral("Born"))).Items(),
              (std::vector<R>{R::Keep, R::Fake, R::Shuffle, R::DateShift, R::Null, R::Fixed}));
    // For xml the rules that work by row drop out, which matches the fake_xml case: such a column
    // can be set to NULL or to one value.
    EXPECT_EQ(ScramblePlanner::Choices(table, PlannedColumn(table, QStringLiteral("Profile"))).Items(),
              (std::vector<R>{R::Keep, R::Null, R::Fixed}));
    // Unique without a filter: neither Fixed nor Null.
    EXPECT_EQ(ScramblePlanner::Choices(table, PlannedColumn(table, QStringLiteral("Code"))).Items(),
              (std::vector<R>{R::Keep, R::Fake, R::Shuffle, R::Mask}));
}

TEST(Planner, AutomaticSecretMaskKeepsNothing) {
    const TableInfo table = Table(QStringLiteral("dbo.Login"),
                                  {Column(QStringLiteral("Id"), QStringLiteral("int"), false),
                                   Column(QStringLiteral("PasswordHint"), QStringLiteral("nvarchar(50)")),
                                   Column(QStringLiteral("Iban"), QStringLiteral("nvarchar(34)"))},
                                  {PrimaryKey({QStringLiteral("Id")})});
    // No choices are given, so both Keep values come from the planner. The hint is masked
    // completely, while Iban gets 4, the same number that a ColumnPlan holds by default. Keeping 4
    // characters of a password hint would leave part of the secret readable.
    const ScramblePlan plan = ScramblePlanner::Plan(Database({table}), Tick({{QStringLiteral("dbo.Login"), {}}}), PlannedAt);
    EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("PasswordHint")).Rule, ScrambleRule::Mask);
    EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("PasswordHint")).Keep, 0);
    EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("Iban")).Keep, 4);
}

TEST(Planner, TypeFromTheBaseTypeOrElseTheTypeText) {
    ColumnInfo alias = Column(QStringLiteral("Email"), QStringLiteral("dbo.EmailAddress"));
    // The declared type is an alias that says nothing about the data; the base type tells the
    // planner that the column holds text.
    alias.BaseType = QStringLiteral("nvarchar(200)");
    ColumnInfo emptyBase = Column(QStringLiteral("Phone"), QStringLiteral("nvarchar(30)"));
    // Present but without text, unlike the absent base type of the next column. In both cases the
    // planner has to fall back to the declared type.
    emptyBase.BaseType = QString();
    ColumnInfo noBase = Column(QStringLiteral("FirstName"), QStringLiteral("nvarchar(50)"));
    noBase.BaseType.reset();
    ColumnInfo aliasAge = Column(QStringLiteral("Age"), QStringLiteral("dbo.Years"));
    // Makes the alias a number to the planner, so that choosing Mask for it must fail.
    aliasAge.BaseType = QStringLiteral("int");
    const TableInfo table =
        Table(QStringLiteral("dbo.P"),
              {Column(QStringLiteral("Id"), QStringLiteral("int"), false), alias, emptyBase, noBase, aliasAge},
              {PrimaryKey({QStringLiteral("Id")})});
    const ScramblePlan plan = ScramblePlanner::Plan(
        Database({table}), Tick({{QStringLiteral("dbo.P"), {{QStringLiteral("Age"), Choice(ScrambleRule::Mask)}}}}),
        PlannedAt);
    // Three ways to arrive at the type, from the base type, from an empty one and from none, and
    // each has to end in the generator that suits the column's name.
    const std::pair<const char*, const char*> generators[] = {
        {"Email", "email"}, {"Phone", "phone"}, {"FirstName", "first-name"}};
    for (const auto& [name, generator] : generators) {
        const ColumnPlan& column = PlannedColumn(plan.Tables[0], QString::fromUtf8(name));
        EXPECT_EQ(column.Rule, ScrambleRule::Fake) << name;
        EXPECT_EQ(column.Generator, QString::fromUtf8(generator)) << name;
    }
    // The parsed type comes from nvarchar(200), the base type, and not from dbo.EmailAddress.
    EXPECT_EQ(PlannedColumn(plan.Tables[0], QStringLiteral("Email")).Type, Fernlot::FillType::Parse(u"nvarchar(200)"));
    // Problems name the column's own type text.
    EXPECT_EQ(Texts(plan.Problems),
              std::vector<QString>{QStringLiteral("dbo.P.Age: Mask changes text, and the column is dbo.Years.")});
}

TEST(Planner, NamesMatchIgnoringCaseBeyondAscii) {
    // Ticked names and referenced tables are found whatever the case of their letters.
    TableInfo parent = Table(u"dbo.\u00C4rger"_s, {IdentityColumn(u"Id"_s), Column(u"Email"_s, u"nvarchar(50)"_s)},
                             {PrimaryKey({u"Id"_s})});
    TableInfo child = Table(u"dbo.Child"_s, {IdentityColumn(u"Id"_s), Column(u"\u00C4rgerEmail"_s, u"nvarchar(50)"_s)},
                            {PrimaryKey({u"Id"_s})},
                            {ForeignKey(u"FK"_s, {u"\u00C4rgerEmail"_s}, u"DBO.\u00E4RGER"_s, {u"EMAIL"_s})});
    // The tick uses the lower-case form as well, so finding the ticked table depends on the same
    // comparison.
    const ScramblePlan plan = ScramblePlanner::Plan(Database({parent, child}), Tick({{u"DBO.\u00E4RGER"_s, {}}}), PlannedAt);
    ASSERT_EQ(plan.Tables.size(), 1u);
    EXPECT_EQ(plan.Tables[0].FullName(), u"dbo.\u00C4rger"_s);
    EXPECT_TRUE(plan.Problems.empty());
    // Email of the parent is referenced by the child's foreign key.
    EXPECT_TRUE(PlannedColumn(plan.Tables[0], u"Email"_s).Locked);
    EXPECT_EQ(PlannedColumn(plan.Tables[0], u"Email"_s).Why, u"Kept: part of a key"_s);
}

TEST(Planner, PlansReferToTheSchemasRecordsAndKeepThemAlive) {
    std::optional<ScramblePlan> plan;
    // Declared outside the block so that the address can be compared again after the schema is
    // gone.
    const ColumnInfo* email = nullptr;
    {
        const DatabaseSchema db = Database({Customer()});
        plan = ScramblePlanner::Plan(db, Tick({{QStringLiteral("dbo.Customer"), {}}}), PlannedAt);
        // Index 1 is Email, as Customer lists its columns in that order.
        email = &db.Tables[0].Columns[1];
        // No copies: the plan's records are the schema's own.
        EXPECT_EQ(&*plan->Tables[0].Table, &db.Tables[0]);
        EXPECT_EQ(&*plan->Tables[0].Columns[1].Column, email);
    }
    // The schema object is gone; its records live on as long as the plan refers to them.
    const ColumnPlan& column = plan->Tables[0].Columns[1];
    // The same address as before: the plan holds on to the record itself, so the end of the schema
    // object neither frees nor moves it.
    EXPECT_EQ(&*column.Column, email);
    EXPECT_EQ(column.Name(), QStringLiteral("Email"));
    EXPECT_EQ(column.Column->Type, QStringLiteral("nvarchar(200)"));
    EXPECT_EQ(plan->Tables[0].FullName(), QStringLiteral("dbo.Customer"));
    // Reaches through the table record to its full column list, so the whole table is kept, not
    // just the columns the plan refers to.
    EXPECT_EQ(plan->Tables[0].Table->Columns.size(), 8u);
}

TEST(Planner, ColumnPlansCompareTheirColumnsByValue) {
    // A plan made by hand holds a record of its own, equal to the schema's by value.
    const DatabaseSchema db = Database({Customer()});
    const ScramblePlan plan = ScramblePlanner::Plan(db, Tick({{QStringLiteral("dbo.Customer"), {}}}), PlannedAt);
    ColumnPlan copy = plan.Tables[0].Columns[1];
    // Copies the column record into a new one, so the two plans refer to different objects with
    // the same content.
    copy.Column = ColumnRef(Sql::Schema::ColumnInfo(*copy.Column));
    // Makes sure the records really are separate; otherwise the equality below would hold simply
    // because both plans refer to one object.
    EXPECT_NE(&*copy.Column, &*plan.Tables[0].Columns[1].Column);
    EXPECT_EQ(copy, plan.Tables[0].Columns[1]);
    EXPECT_EQ(copy.Hash(), plan.Tables[0].Columns[1].Hash());
    EXPECT_EQ(copy.ToString(), plan.Tables[0].Columns[1].ToString());
    // One character longer than the original nvarchar(200). The plan's own Type member is left
    // alone, so the difference can come from the column record alone.
    copy.Column = ColumnRef(Column(u"Email"_s, u"nvarchar(201)"_s));
    EXPECT_NE(copy, plan.Tables[0].Columns[1]);
    // A default plan refers to an empty column.
    EXPECT_TRUE(ColumnPlan().Name().isEmpty());
}

TEST(Planner, TwoRunsNeverEqual) {
    const auto db = Database({Customer()});
    const auto options = Tick({{QStringLiteral("dbo.Customer"), {}}});
    // Both runs get the same schema, options and moment, so their content is the same. They still
    // differ, as each run makes lists of its own and lists compare by identity.
    const ScramblePlan a = ScramblePlanner::Plan(db, options, PlannedAt);
    const ScramblePlan b = ScramblePlanner::Plan(db, options, PlannedAt);
    EXPECT_NE(a, b);
    // Compared with itself a plan does refer to the same lists, so it is equal; the rule is about
    // identity and does not make every comparison fail.
    EXPECT_EQ(a, a);
    EXPECT_EQ(a.Tables[0].Columns[1],
              b.Tables[0].Columns[1]);  // column plans without lists of their own compare by value
}

}  // namespace
}  // namespace Vantrel::Veilwork
