// The catalog's assembly of records into the schema model, fed directly
// rather than through a read.

#include "Sql/Schema/SchemaCatalog.h"

#include "tests/Sql/Schema/QStringPrinter.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

namespace Vantrel::Sql::Schema {
namespace {

using namespace Qt::StringLiterals;
using Catalog = SchemaReader::Catalog;
namespace Fixture = Vantrel::Testing::SchemaFixture;

// A catalog holding a database and the table dbo.T (id 1).
Catalog WithOneTable() {
    Catalog catalog;
    catalog.SetDatabase(u"Db"_s, DatabaseProperties{});
    catalog.AddTable(1, Fixture::Table(u"dbo.T"_s, {}));
    return catalog;
}

TEST(SchemaCatalogTest, AColumnWithoutABaseTypeTakesItsType) {
    Catalog catalog = WithOneTable();
    ColumnInfo plain;
    plain.Name = u"Code"_s;
    plain.Type = u"char(8)"_s;
    ColumnInfo alias = plain;
    alias.Name = u"Phone"_s;
    alias.Type = u"dbo.Phone"_s;
    alias.BaseType = u"varchar(20)"_s;
    catalog.AddColumn(1, 1, plain);
    catalog.AddColumn(1, 2, alias);
    const DatabaseSchema schema = catalog.Build(u"localhost"_s);
    ASSERT_EQ(schema.Tables.size(), 1u);
    ASSERT_EQ(schema.Tables[0].Columns.size(), 2u);
    EXPECT_EQ(schema.Tables[0].Columns[0].BaseType, u"char(8)"_s);
    EXPECT_EQ(schema.Tables[0].Columns[1].BaseType, u"varchar(20)"_s);
}

TEST(SchemaCatalogTest, DescriptionsReachTheOwnerTheirClassNames) {
    Catalog catalog = WithOneTable();
    catalog.AddSchema(5, SchemaInfo{u"sales"_s, u"dbo"_s, {}, {}});
    ColumnInfo column;
    column.Name = u"Id"_s;
    column.Type = u"int"_s;
    catalog.AddColumn(1, 1, column);
    ParameterInfo parameter{u"@Id"_s, u"int"_s, false, false, {}};
    RoutineInfo routine;
    routine.Schema = u"dbo"_s;
    routine.Name = u"P"_s;
    routine.Kind = u"SQL_STORED_PROCEDURE"_s;
    catalog.AddModule(2, routine);
    catalog.AddParameter(2, 1, parameter);
    // Only the class tells a parameter from a column of the same ids.
    const auto describe = [&](PropertyClass owner, int32_t major, int32_t minor, const QString& text) {
        catalog.AddExtendedProperty(owner, major, minor, u"MS_Description"_s, text);
    };
    describe(PropertyClass::Database, 0, 0, u"database"_s);
    describe(PropertyClass::ObjectOrColumn, 1, 0, u"table"_s);
    describe(PropertyClass::ObjectOrColumn, 1, 1, u"column"_s);
    describe(PropertyClass::ObjectOrColumn, 2, 0, u"routine"_s);
    describe(PropertyClass::ObjectOrColumn, 2, 1, u"no column of the routine"_s);
    describe(PropertyClass::Parameter, 2, 1, u"parameter"_s);
    describe(PropertyClass::Schema, 5, 0, u"schema"_s);
    const DatabaseSchema schema = catalog.Build(u"localhost"_s);
    EXPECT_EQ(schema.Properties.Description, u"database"_s);
    EXPECT_EQ(schema.Tables[0].Description, u"table"_s);
    EXPECT_EQ(schema.Tables[0].Columns[0].Description, u"column"_s);
    EXPECT_EQ(schema.Routines[0].Description, u"routine"_s);
    EXPECT_EQ(schema.Routines[0].Parameters[0].Description, u"parameter"_s);
    EXPECT_EQ(schema.Schemas[0].Description, u"schema"_s);
}

}  // namespace
}  // namespace Vantrel::Sql::Schema
