// Computed members of the database-side records.

#include "Sql/Schema/DatabaseSchema.h"

#include "tests/Sql/Schema/QStringPrinter.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace Vantrel::Sql::Schema {
namespace {

using namespace Qt::StringLiterals;
namespace Fixture = Vantrel::Testing::SchemaFixture;

// Checks the values that schema records compute from their stored members: product names, role and
// procedure flags, joined names, encryption and references to other databases. Two parameterised
// suites keep inputs and expected results in a struct that the TEST_P body reads through
// GetParam(), while the plain tests loop over a local table or fill a record by hand. Texts are
// compared exactly, so letter case, blanks and leading zeros change the result. The last tests
// turn to the root record, whose server information is optional and whose copies share their
// lists.
struct ProductCase {
    int32_t engineEdition;
    QString version;
    QString product;
};

class ServerProductTest : public testing::TestWithParam<ProductCase> {};

TEST_P(ServerProductTest, NamesTheProductByEditionThenMajorVersion) {
    const ServerInfo server = Fixture::Server(GetParam().engineEdition, GetParam().version);
    EXPECT_EQ(server.Product(), GetParam().product)
        << GetParam().engineEdition << " " << GetParam().version.toStdString();
}

// A major version without a year of its own falls back to plain "SQL Server", as 12.0.6024.0 does.
// The part before the dot is compared as text, not as a number, so " 16" and "016" miss, and ".16"
// leaves an empty part that misses too. Editions 6 and 11 share one name.
INSTANTIATE_TEST_SUITE_P(Editions, ServerProductTest,
                         testing::Values(ProductCase{3, u"16.0.4135.4"_s, u"SQL Server 2022"_s},
                                         ProductCase{5, u"12.0.2000.8"_s, u"Azure SQL Database"_s},
                                         ProductCase{5, u"16.0.4135.4"_s, u"Azure SQL Database"_s},
                                         ProductCase{2, u"12.0.6024.0"_s, u"SQL Server"_s},
                                         ProductCase{0, u""_s, u"SQL Server"_s},
                                         ProductCase{6, u"10.0.1"_s, u"Azure Synapse Analytics"_s},
                                         ProductCase{11, u"16.0.1"_s, u"Azure Synapse Analytics"_s},
                                         ProductCase{8, u"12.0.2000.8"_s, u"Azure SQL Managed Instance"_s},
                                         ProductCase{9, u"15.0.2000.1"_s, u"Azure SQL Edge"_s},
                                         ProductCase{3, u"17.0.100.1"_s, u"SQL Server 2025"_s},
                                         ProductCase{4, u"15.0.2000.5"_s, u"SQL Server 2019"_s},
                                         ProductCase{2, u"14.0.3456.2"_s, u"SQL Server 2017"_s},
                                         ProductCase{3, u"13.0.5026.0"_s, u"SQL Server 2016"_s},
                                         ProductCase{3, u"16"_s, u"SQL Server 2022"_s},  // no dot: the whole text
                                         ProductCase{3, u"160.0.1"_s, u"SQL Server"_s},  // compared exactly
                                         ProductCase{3, u" 16.0.1"_s, u"SQL Server"_s},
                                         ProductCase{3, u"016.0.1"_s, u"SQL Server"_s},
                                         ProductCase{3, u".16"_s, u"SQL Server"_s}));

// Edition 8, the managed instance, counts as false although its product name also begins with
// Azure SQL.
TEST(ServerInfoTest, OnlyEngineEditionFiveIsAzureSqlDatabase) {
    const struct {
        int32_t edition;
        bool azure;
    } cases[] = {{5, true}, {8, false}, {6, false}, {3, false}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(Fixture::Server(c.edition).IsAzureSqlDatabase(), c.azure) << c.edition;
}

// The suffix includes the underscore, so "ROLE" alone is no role. Lower case and a trailing blank
// fail as well, since the type is neither folded nor trimmed.
TEST(PrincipalInfoTest, RoleWhenTypeEndsWithRole) {
    const struct {
        const char16_t* type;
        bool role;
    } cases[] = {{u"SQL_USER", false},
                 {u"WINDOWS_GROUP", false},
                 {u"EXTERNAL_USER", false},
                 {u"DATABASE_ROLE", true},
                 {u"APPLICATION_ROLE", true},
                 {u"database_role", false},
                 {u"DATABASE_ROLE ", false},
                 {u"ROLE", false},
                 {u"", false}};
    for (const auto& c : cases) {
        PrincipalInfo principal;
        // fromUtf16 without a length reads up to the terminating null, which the u"" literals
        // supply.
        principal.Type = QString::fromUtf16(c.type);
        EXPECT_EQ(principal.IsRole(), c.role) << principal.Type.toStdString();
    }
}

// Setting the name and type fills in nothing else: both membership lists start empty and Login
// starts absent, not as an empty text.
TEST(PrincipalInfoTest, UserHasNoMembers) {
    PrincipalInfo user;
    user.Name = u"app"_s;
    user.Type = u"SQL_USER"_s;
    EXPECT_FALSE(user.IsRole());
    EXPECT_TRUE(user.Members.empty());
    EXPECT_TRUE(user.MemberOf.empty());
    EXPECT_FALSE(user.Login.has_value());
}

// The SQL, CLR and extended kinds all count, whatever their prefix. Function kinds do not, nor
// does the lower-case spelling, because the match is case-sensitive.
TEST(RoutineInfoTest, ProcedureWhenKindContainsProcedure) {
    const struct {
        const char16_t* kind;
        bool procedure;
    } cases[] = {{u"SQL_STORED_PROCEDURE", true},      {u"CLR_STORED_PROCEDURE", true},
                 {u"EXTENDED_STORED_PROCEDURE", true}, {u"SQL_INLINE_TABLE_VALUED_FUNCTION", false},
                 {u"SQL_SCALAR_FUNCTION", false},      {u"AGGREGATE_FUNCTION", false},
                 {u"sql_stored_procedure", false}};
    for (const auto& c : cases) {
        RoutineInfo routine;
        routine.Kind = QString::fromUtf16(c.kind);
        EXPECT_EQ(routine.IsProcedure(), c.procedure) << routine.Kind.toStdString();
    }
}

// std::nullopt means that the reference did not name that part, while an empty text means that it
// was named but left blank. The two give different full names.
struct DependencyCase {
    std::optional<QString> server;
    std::optional<QString> database;
    std::optional<QString> schema;
    QString name;
    QString fullName;
    bool external;
};

class DependencyTest : public testing::TestWithParam<DependencyCase> {};

// Referencing is filled in but affects neither result. External means that a server or a database
// is present; a schema alone, as in dbo.Orders, stays internal.
TEST_P(DependencyTest, JoinsPresentPartsAndIsExternalAcrossDatabases) {
    const DependencyCase& c = GetParam();
    DependencyInfo dependency;
    dependency.Referencing = u"dbo.Report"_s;
    dependency.ReferencedServer = c.server;
    dependency.ReferencedDatabase = c.database;
    dependency.ReferencedSchema = c.schema;
    dependency.ReferencedName = c.name;
    EXPECT_EQ(dependency.ReferencedFullName(), c.fullName);
    EXPECT_EQ(dependency.IsExternal(), c.external);
}

// Presence decides, not content. Sales with an empty schema keeps both dots and gives
// "Sales..Orders", and an empty database gives ".Orders" and still counts as external. Remote with
// no database or schema closes the gap to "Remote.Orders".
INSTANTIATE_TEST_SUITE_P(
    References, DependencyTest,
    testing::Values(DependencyCase{std::nullopt, u"Sales"_s, u"dbo"_s, u"Orders"_s, u"Sales.dbo.Orders"_s, true},
                    DependencyCase{std::nullopt, std::nullopt, std::nullopt, u"Orders"_s, u"Orders"_s, false},
                    DependencyCase{std::nullopt, std::nullopt, u"dbo"_s, u"Orders"_s, u"dbo.Orders"_s, false},
                    DependencyCase{u"Remote"_s, u"Sales"_s, u"dbo"_s, u"Orders"_s, u"Remote.Sales.dbo.Orders"_s, true},
                    DependencyCase{u"Remote"_s, std::nullopt, std::nullopt, u"Orders"_s, u"Remote.Orders"_s, true},
                    // An empty part is kept, an absent one skipped.
                    DependencyCase{std::nullopt, u"Sales"_s, u""_s, u"Orders"_s, u"Sales..Orders"_s, true},
                    DependencyCase{std::nullopt, u""_s, std::nullopt, u"Orders"_s, u".Orders"_s, true}));

// A view whose definition is an empty text is not encrypted; what counts is whether a value is
// there. Code that fills this record must therefore leave Definition unset for an encrypted view
// and not store "".
TEST(ViewInfoTest, EncryptedExactlyWhenDefinitionIsAbsent) {
    ViewInfo view;
    view.Schema = u"rpt"_s;
    view.Name = u"Sales"_s;
    EXPECT_TRUE(view.IsEncrypted());
    view.Definition = u""_s;
    EXPECT_FALSE(view.IsEncrypted());
    view.Definition = u"CREATE VIEW rpt.Sales AS SELECT 1 AS x"_s;
    EXPECT_FALSE(view.IsEncrypted());
    EXPECT_EQ(view.FullName(), u"rpt.Sales"_s);
}

TEST(ObjectFullNameTest, SchemaDotName) {
    // Each record gets its own schema and name, so a full name built from the wrong record would
    // show up.
    RoutineInfo routine;
    routine.Schema = u"a"_s;
    routine.Name = u"Proc"_s;
    UserTypeInfo type;
    type.Schema = u"b"_s;
    type.Name = u"Phone"_s;
    SequenceInfo sequence;
    sequence.Schema = u"c"_s;
    sequence.Name = u"Seq"_s;
    SynonymInfo synonym;
    synonym.Schema = u"d"_s;
    synonym.Name = u"Syn"_s;
    EXPECT_EQ(routine.FullName(), u"a.Proc"_s);
    EXPECT_EQ(type.FullName(), u"b.Phone"_s);
    EXPECT_EQ(sequence.FullName(), u"c.Seq"_s);
    EXPECT_EQ(synonym.FullName(), u"d.Syn"_s);
}

TEST(DatabaseSchemaTest, WithoutServerInfoPrintsEmptyListsAndNoServer) {
    const DatabaseSchema schema = Fixture::Database({Fixture::Table(u"dbo.A"_s, {})});
    // Just the tail is compared, which leaves the earlier members free to change. An empty list
    // prints as "[ ]", while the absent server prints nothing, hence the two blanks before the
    // closing brace.
    EXPECT_TRUE(schema.ToString().endsWith(
        u", Sequences = [ ], Synonyms = [ ], Principals = [ ], Permissions = [ ], Dependencies = [ ], ServerInfo =  }"_s))
        << schema.ToString().toStdString();
}

TEST(DatabaseSchemaTest, ServerInfoSetOnACopyLeavesTheOriginalAlone) {
    const DatabaseSchema built = Fixture::Database({Fixture::Table(u"dbo.A"_s, {})});
    DatabaseSchema read = built;
    // The optional belongs to the copy, so setting it cannot reach the original. This lets one
    // built schema serve as the base for variants.
    read.ServerInfo = Fixture::Server(5);
    EXPECT_FALSE(built.ServerInfo.has_value());
    // The tables are still equal, so the server information alone makes the two differ.
    EXPECT_NE(read, built);
    EXPECT_EQ(read.Tables, built.Tables);  // the copy shares the lists
    DatabaseSchema again = built;
    // Taken from read instead of being built by another Fixture::Server(5) call: lists compare by
    // identity, so equal content in a separately built Settings list would not make the schemas
    // equal.
    again.ServerInfo = read.ServerInfo;
    // ServerInfo's Settings list is shared by the two copies, so they are equal.
    EXPECT_EQ(again, read);
}

}  // namespace
}  // namespace Vantrel::Sql::Schema
