#include "Assistant/SchemaObjects.h"

#include "tests/support/SchemaFixture.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vantrel::Assistant {
namespace {

using namespace Testing::SchemaFixture;
using Tests::Q;

ViewInfo MakeView(const QString& fullName, std::vector<ColumnInfo> columns = {}) {
    const auto [schema, name] = SplitFullName(fullName);
    ViewInfo view;
    view.Schema = schema;
    view.Name = name;
    view.Columns = List<ColumnInfo>(std::move(columns));
    return view;
}

RoutineInfo MakeRoutine(const QString& fullName, bool procedure) {
    const auto [schema, name] = SplitFullName(fullName);
    RoutineInfo routine;
    routine.Schema = schema;
    routine.Name = name;
    routine.Kind = procedure ? QStringLiteral("SQL_STORED_PROCEDURE") : QStringLiteral("SQL_SCALAR_FUNCTION");
    return routine;
}

DependencyInfo Dependency(const QString& referencing, std::optional<QString> schema, const QString& name) {
    DependencyInfo dependency;
    dependency.Referencing = referencing;
    dependency.ReferencedSchema = std::move(schema);
    dependency.ReferencedName = name;
    return dependency;
}

// dbo.Person <- dbo.Orders (FK), dbo.Region <- dbo.Person (FK), dbo.Audit
// unrelated; a view over Person and a procedure using Orders.
DatabaseSchema Shop() {
    TableInfo audit = Table("dbo.Audit", {Column("Id", "int", false)});
    TableInfo person =
        Table("dbo.Person", {IdentityColumn("Id"), Column("Email", "nvarchar(200)")}, {PrimaryKey({"Id"}, "PK_Person")},
              {ForeignKey("FK_Person_Region", {"RegionId"}, "dbo.Region", {"Id"})});
    TableInfo orders = Table("dbo.Orders", {Column("PersonId", "int", false)}, {},
                             {ForeignKey("FK_Orders_Person", {"PersonId"}, "dbo.Person", {"Id"})});
    TableInfo region = Table("dbo.Region", {Column("Id", "int", false)});
    DatabaseSchema schema = Database({audit, orders, person, region}, {Trigger("dbo.Person", "trgPerson")});
    schema.Views =
        List<ViewInfo>{MakeView("dbo.PersonView", {Column("Email", "nvarchar(200)")}), MakeView("sales.Person")};
    schema.Routines = List<RoutineInfo>{MakeRoutine("dbo.Cleanup", true), MakeRoutine("dbo.Total", false)};
    schema.Dependencies = List<DependencyInfo>{Dependency("dbo.PersonView", std::nullopt, "Person"),
                                               Dependency("dbo.Total", Q("dbo"), "Orders")};
    return schema;
}

QStringList FirstLines(const QStringList& texts) {
    QStringList lines;
    for (const QString& text : texts)
        lines << text.section(u'\n', 0, 0);
    return lines;
}

TEST(SchemaObjectsText, WritesTablesColumnsKeysAndChecks) {
    TableInfo table = Table("sales.Customer",
                            {IdentityColumn("Id"), Column("Email", "nvarchar(200)"),
                             ComputedColumn("Upper", "nvarchar(200)", "(upper([Email]))")},
                            {PrimaryKey({"Id"}, "PK_Customer"), Index("IX_Email", {"Email"}, {"Id"}),
                             Index("UX_Email", {"Email"}, {"Upper"}, true)},
                            {ForeignKey("FK_Customer_Region", {"RegionId", "Zone"}, "dbo.Region", {"Id", "Zone"})});
    table.Description = Q("  Buyers  ");
    ColumnInfo email = table.Columns[1];
    email.Default = Q("('')");
    email.Description = Q("Where mail goes");
    table.Columns = List<ColumnInfo>{table.Columns[0], email, table.Columns[2]};
    CheckConstraintInfo check;
    check.Name = Q("CK_Email");
    check.Definition = Q("([Email] like '%@%')");
    table.CheckConstraints = List<CheckConstraintInfo>{check};
    table.Kind = TableKind::Node;
    EXPECT_EQ(SchemaObjects::Table(table), Q("sales.Customer (node): \"Buyers\"\n"
                                             "  Id int not null, identity\n"
                                             "  Email nvarchar(200) null, default (''): \"Where mail goes\"\n"
                                             "  Upper nvarchar(200) null, computed as (upper([Email]))\n"
                                             "  PK PK_Customer (Id)\n"
                                             "  unique UX_Email (Email)\n"
                                             "  FK FK_Customer_Region (RegionId, Zone) -> dbo.Region (Id, Zone)\n"
                                             "  check CK_Email: ([Email] like '%@%')\n"));
}

TEST(SchemaObjectsText, WritesViewsAndRoutines) {
    EXPECT_EQ(SchemaObjects::View(MakeView("dbo.V", {Column("A", "int", false)})),
              Q("dbo.V (view)\n  A int not null\n"));
    RoutineInfo routine = MakeRoutine("dbo.Find", false);
    routine.Parameters = List<ParameterInfo>{{Q("@id"), Q("int"), false}, {Q("@name"), Q("nvarchar(50)"), true}};
    routine.ReturnType = Q("bit");
    routine.Description = Q("Finds");
    EXPECT_EQ(SchemaObjects::Routine(routine),
              Q("dbo.Find (function): @id int, @name nvarchar(50) output returns bit: \"Finds\"\n"));
    EXPECT_EQ(SchemaObjects::Routine(MakeRoutine("dbo.Run", true)), Q("dbo.Run (procedure)\n"));
}

TEST(SchemaObjectsMatches, AcceptsTheFullNameTheObjectNameAndBrackets) {
    for (const char* given : {"person", "Person", "dbo.PERSON", "[dbo].[Person]"})
        EXPECT_TRUE(SchemaObjects::Matches(Q("dbo.Person"), Q(given))) << given;
    for (const char* given : {"[Person]", "Pers", "bo.Person", ""})
        EXPECT_FALSE(SchemaObjects::Matches(Q("dbo.Person"), Q(given))) << given;
}

TEST(SchemaObjectsFind, StripsBracketsAndPrefersTablesThenTheSchemasOrder) {
    const DatabaseSchema schema = Shop();
    EXPECT_EQ(SchemaObjects::Find(schema, Q(" [Person] ")), Q("dbo.Person"));
    EXPECT_EQ(SchemaObjects::Find(schema, Q("person")), Q("dbo.Person"));  // the table before sales.Person
    EXPECT_EQ(SchemaObjects::Find(schema, Q("sales.person")), Q("sales.Person"));
    EXPECT_EQ(SchemaObjects::Find(schema, Q("trgPerson")), Q("dbo.trgPerson"));
    EXPECT_EQ(SchemaObjects::Find(schema, Q("[]")), std::nullopt);
    EXPECT_EQ(SchemaObjects::Find(schema, Q("Nothing")), std::nullopt);
}

TEST(SchemaObjectsOrder, PutsTheSelectionAndWhatItLinksToFirst) {
    const DatabaseSchema schema = Shop();
    EXPECT_EQ(FirstLines(SchemaObjects::Order(schema, std::nullopt)),
              (QStringList{"dbo.Audit (table)", "dbo.Orders (table)", "dbo.Person (table)", "dbo.Region (table)",
                           "dbo.PersonView (view)", "sales.Person (view)", "dbo.Cleanup (procedure)",
                           "dbo.Total (function)"}));
    // dbo.Person and sales.Person are selected; the tables on both sides of
    // Person's keys and the view that depends on it (without a schema: dbo)
    // are linked; dbo.Total depends on Orders, one step further: not linked.
    EXPECT_EQ(
        FirstLines(SchemaObjects::Order(schema, Q(" person "))),
        (QStringList{"dbo.Person (table)", "sales.Person (view)", "dbo.Orders (table)", "dbo.Region (table)",
                     "dbo.PersonView (view)", "dbo.Audit (table)", "dbo.Cleanup (procedure)", "dbo.Total (function)"}));
    EXPECT_EQ(
        FirstLines(SchemaObjects::Order(schema, Q("dbo.Total"))),
        (QStringList{"dbo.Total (function)", "dbo.Orders (table)", "dbo.Audit (table)", "dbo.Person (table)",
                     "dbo.Region (table)", "dbo.PersonView (view)", "sales.Person (view)", "dbo.Cleanup (procedure)"}));
}

TEST(SchemaObjectsDescribe, ListsWholeBlocksWithinTheBudgetAndCountsTheRest) {
    const DatabaseSchema schema = Shop();
    const QStringList texts = SchemaObjects::Order(schema, Q("dbo.Region"));
    const int firstTwo = int(texts[0].size() + texts[1].size());
    const QString described = SchemaObjects::Describe(schema, Q("dbo.Region"), firstTwo + 175);
    EXPECT_EQ(described, texts[0] + texts[1] +
                             Q("(6 more objects are not listed, as the list was too long; ask for the ones you need "
                               "rather than guess)"));
    EXPECT_EQ(SchemaObjects::Describe(schema, std::nullopt, 100000),
              SchemaObjects::Order(schema, std::nullopt).join(QString()).trimmed());
    EXPECT_EQ(SchemaObjects::Describe(schema, std::nullopt, 175 + 3),
              Q("(8 more objects are not listed, as the list was too long; ask for the ones you need rather than "
                "guess)"));
    EXPECT_EQ(SchemaObjects::Describe(Database({}), std::nullopt, 6000), Q(""));
}

}  // namespace
}  // namespace Vantrel::Assistant
