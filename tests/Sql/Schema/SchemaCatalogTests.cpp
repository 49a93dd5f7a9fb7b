// The catalog's assembly of rows into the schema model, fed directly rather
// than through a read.

#include "Sql/Schema/SchemaCatalog.h"

#include "tests/Sql/Schema/QStringPrinter.h"

#include <gtest/gtest.h>

namespace Vantrel::Sql::Schema {
namespace {

using namespace Qt::StringLiterals;
using Catalog = SchemaReader::Catalog;

// A catalog holding a database and the table dbo.T (id 1).
Catalog WithOneTable() {
    Catalog catalog;
    catalog.Database = SchemaReader::DatabaseRow{u"Db"_s, u"Latin1_General_CI_AS"_s, 160, u"FULL"_s, {}, {}, {}, {}};
    catalog.Tables.insert_or_assign(
        1, SchemaReader::TableRow{u"dbo"_s, u"T"_s, TableKind::Table, {}, {}, {}, false, u"NON_TEMPORAL_TABLE"_s, {}, {}});
    catalog.TableIds.push_back(1);
    return catalog;
}

TEST(SchemaCatalogTest, AColumnRowWithoutABaseTypeTakesItsType) {
    Catalog catalog = WithOneTable();
    SchemaReader::ColumnRow plain;
    plain.Name = u"Code"_s;
    plain.Type = u"char(8)"_s;
    SchemaReader::ColumnRow alias = plain;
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

}  // namespace
}  // namespace Vantrel::Sql::Schema
