// The schema model's compact optional values and the text pool that lets a
// read's equal texts share one copy.

#include "Sql/Schema/SchemaCatalog.h"
#include "Sql/Schema/SharedOptional.h"
#include "Sql/Schema/TextPool.h"

#include "tests/Sql/Schema/QStringPrinter.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

namespace Vantrel::Sql::Schema {
namespace {

using namespace Qt::StringLiterals;
namespace Fixture = Vantrel::Testing::SchemaFixture;

// Whether two texts hold one buffer.
bool SameBuffer(const QString& a, const QString& b) { return a.constData() == b.constData(); }

TEST(SharedOptionalTest, ComparesHashesAndPrintsAsStdOptionalDoes) {
    const std::optional<QString> cases[] = {std::nullopt, u""_s, u"nvarchar(50)"_s, u"NVARCHAR(50)"_s};
    for (const auto& a : cases) {
        for (const auto& b : cases) {
            SCOPED_TRACE(Platform::TextOf(a).toStdString() + " / " + Platform::TextOf(b).toStdString());
            const SharedOptional<QString> sharedA(a);
            const SharedOptional<QString> sharedB(b);
            EXPECT_EQ(sharedA == sharedB, a == b);
            EXPECT_EQ(sharedA == b, a == b);
            if (b) {
                EXPECT_EQ(sharedA == *b, a == *b);
            }
        }
        const SharedOptional<QString> shared(a);
        EXPECT_EQ(shared.has_value(), a.has_value());
        EXPECT_EQ(shared == std::nullopt, !a);
        EXPECT_EQ(shared.Hash(), Platform::HashOf(a));
        EXPECT_EQ(Platform::TextOf(shared), Platform::TextOf(a));
        EXPECT_EQ(shared.value_or(u"none"_s), a.value_or(u"none"_s));
        EXPECT_EQ(shared.ToOptional(), a);
    }
    EXPECT_THROW(SharedOptional<QString>().value(), std::bad_optional_access);
}

TEST(SharedOptionalTest, CopiesShareTheValueAndOutliveTheOriginal) {
    SharedOptional<QString> copy;
    {
        const SharedOptional<QString> original(u"SQL_Latin1_General_CP1_CI_AS"_s);
        copy = original;
        EXPECT_TRUE(copy.SharesWith(original));
        EXPECT_EQ(&*copy, &*original);
    }
    EXPECT_EQ(copy, u"SQL_Latin1_General_CP1_CI_AS"_s);
    SharedOptional<QString> moved = std::move(copy);
    EXPECT_EQ(moved, u"SQL_Latin1_General_CP1_CI_AS"_s);
    moved.reset();
    EXPECT_FALSE(moved);
}

TEST(SharedOptionalTest, HoldsARecordComparedByValue) {
    const SharedOptional<ColumnEncryption> a(ColumnEncryption{u"CEK"_s, u"DETERMINISTIC"_s, u"AEAD"_s});
    const SharedOptional<ColumnEncryption> b(ColumnEncryption{u"CEK"_s, u"DETERMINISTIC"_s, u"AEAD"_s});
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a.SharesWith(b));
    EXPECT_EQ(a->KeyName, u"CEK"_s);
    EXPECT_EQ(a.Hash(), Platform::HashOf(std::optional<ColumnEncryption>(*b)));
    EXPECT_EQ(Platform::TextOf(a), b->ToString());
}

TEST(TextPoolTest, EqualTextsOfEveryMemberShareOneCopy) {
    TextPool texts;
    ColumnInfo first = Fixture::Column(QString::fromLatin1("Email"), QString::fromLatin1("nvarchar(200)"));
    first.Collation = QString::fromLatin1("Latin1_General_CI_AS");
    ColumnInfo second = Fixture::Column(QString::fromLatin1("Email"), QString::fromLatin1("nvarchar(200)"));
    second.Collation = QString::fromLatin1("Latin1_General_CI_AS");
    second.Description = QString();
    ASSERT_FALSE(SameBuffer(first.Name, second.Name));
    const ColumnInfo before = second;
    texts.Share(first);
    texts.Share(second);
    EXPECT_EQ(second.ToString(), before.ToString());  // sharing changes no value
    EXPECT_TRUE(SameBuffer(first.Name, second.Name));
    EXPECT_TRUE(SameBuffer(first.Type, second.Type));
    EXPECT_TRUE(SameBuffer(second.Type, *second.BaseType));  // Type and BaseType are equal texts
    EXPECT_TRUE(first.Collation.SharesWith(second.Collation));
    EXPECT_TRUE(first.BaseType.SharesWith(second.BaseType));
    EXPECT_EQ(texts.Count(), 4);  // Email, nvarchar(200), the collation and the empty description

    // Records held by value are shared too.
    TableInfo table = Fixture::Table(QString::fromLatin1("dbo.Remote"), {});
    table.External = ExternalTableInfo{QString::fromLatin1("Email"), {}, {}, {}, {}};
    texts.Share(table);
    EXPECT_TRUE(SameBuffer(table.External->DataSource, first.Name));
}

TEST(SchemaCatalogTest, ColumnsOfOneReadShareTheirRepeatedTexts) {
    SchemaReader::Catalog catalog;
    catalog.SetDatabase(u"Db"_s, DatabaseProperties{});
    for (int32_t id = 1; id <= 2; ++id) {
        catalog.AddTable(id, Fixture::Table(QString::fromLatin1("dbo.T%1").arg(id), {}));
        ColumnInfo column = Fixture::Column(QString::fromLatin1("Code"), QString::fromLatin1("char(8)"));
        column.BaseType.reset();
        column.Collation = QString::fromLatin1("Latin1_General_CI_AS");
        catalog.AddColumn(id, 1, std::move(column));
        catalog.AddExtendedProperty(PropertyClass::ObjectOrColumn, id, 1, u"MS_Description"_s, QString());
    }
    const DatabaseSchema schema = catalog.Build(u"localhost"_s);
    const ColumnInfo& a = schema.Tables[0].Columns[0];
    const ColumnInfo& b = schema.Tables[1].Columns[0];
    EXPECT_TRUE(SameBuffer(a.Name, b.Name));
    EXPECT_TRUE(SameBuffer(a.Type, b.Type));
    EXPECT_TRUE(a.BaseType.SharesWith(b.BaseType));
    EXPECT_TRUE(a.Collation.SharesWith(b.Collation));
    EXPECT_TRUE(a.Description.SharesWith(b.Description));
    EXPECT_EQ(a.Description, u""_s);
    EXPECT_TRUE(SameBuffer(schema.Tables[0].Schema, schema.Tables[1].Schema));
    // Tables and columns without extended properties share one empty list.
    EXPECT_EQ(a.ExtendedProperties, b.ExtendedProperties);
    EXPECT_EQ(a.ExtendedProperties, schema.Tables[0].ExtendedProperties);
}

}  // namespace
}  // namespace Vantrel::Sql::Schema
