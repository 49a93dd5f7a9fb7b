// The exact text of every statement the scramble engine sends, the key
// parameters' types, and the key-order check, without a server.

#include "Platform/Types/Decimal.h"
#include "Veilwork/ScrambleReader.h"
#include "Veilwork/ScrambleStatements.h"
#include "Veilwork/VeilworkException.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

namespace Vantrel::Veilwork {
namespace {

using namespace Vantrel::Testing::SchemaFixture;
using Fernlot::FillType;
using Platform::DateTime;
using Platform::Decimal;
using Platform::RowValue;
using Platform::Tds::SqlDbType;

ColumnPlan Changed(const ColumnInfo& column, ScrambleRule rule, RowValue value = RowValue()) {
    ColumnPlan plan;
    plan.Column = column;
    plan.Type = FillType::Parse(column.BaseType.value_or(column.Type));
    plan.Rule = rule;
    plan.Value = std::move(value);
    if (rule == ScrambleRule::Fake)
        plan.Generator = QStringLiteral("email");
    return plan;
}

ColumnPlan Kept(const ColumnInfo& column) { return Changed(column, ScrambleRule::Keep); }

TablePlan PlanOf(const TableInfo& table, std::vector<QString> key, std::vector<ColumnPlan> columns) {
    return TablePlan{table, List<QString>(std::move(key)), List<ColumnPlan>(std::move(columns)), List<QString>()};
}

// dbo.Lines with the key (OrderId int, LineNo smallint) and the column Note.
TablePlan Lines() {
    const auto orderId = Column(QStringLiteral("OrderId"), QStringLiteral("int"), false);
    const auto lineNo = Column(QStringLiteral("LineNo"), QStringLiteral("smallint"), false);
    const auto note = Column(QStringLiteral("Note"), QStringLiteral("nvarchar(200)"));
    return PlanOf(Table(QStringLiteral("dbo.Lines"), {orderId, lineNo, note}, {PrimaryKey({"OrderId", "LineNo"})}),
                  {QStringLiteral("OrderId"), QStringLiteral("LineNo")},
                  {Kept(orderId), Kept(lineNo), Changed(note, ScrambleRule::Mask)});
}

// A table whose schema, table, key and column names hold "]".
TablePlan Brackets() {
    const auto id = IdentityColumn(QStringLiteral("I]d"));
    const auto part = Column(QStringLiteral("Pa]rt"), QStringLiteral("char(2)"), false);
    const auto mail = Column(QStringLiteral("E]mail"), QStringLiteral("nvarchar(100)"));
    const auto note = Column(QStringLiteral("No]te"), QStringLiteral("nvarchar(max)"));
    const auto code = Column(QStringLiteral("Co]de"), QStringLiteral("varchar(10)"));
    TableInfo table = Table(QStringLiteral("sa]les.Order]s"), {id, part, mail, note, code});
    return PlanOf(table, {QStringLiteral("I]d"), QStringLiteral("Pa]rt")},
                  {Kept(id), Kept(part), Changed(mail, ScrambleRule::Fake), Changed(note, ScrambleRule::Null),
                   Changed(code, ScrambleRule::Fixed, QStringLiteral("X"))});
}

TEST(Statements, KeysetReadOfACompositeKey) {
    const TablePlan lines = Lines();
    const std::vector<ColumnPlan> columns = ScrambleStatements::PerRow(lines);
    EXPECT_EQ(ScrambleReader::Query(lines, columns, true),
              QStringLiteral("SELECT TOP (@rows) [OrderId], [LineNo], [Note] FROM [dbo].[Lines] WHERE ([OrderId] > "
                             "@k0) OR ([OrderId] = @k0 AND [LineNo] > @k1) ORDER BY [OrderId], [LineNo];"));
    EXPECT_EQ(ScrambleReader::Query(lines, columns, false),
              QStringLiteral("SELECT TOP (@rows) [OrderId], [LineNo], [Note] FROM [dbo].[Lines] ORDER BY [OrderId], "
                             "[LineNo];"));
    // Without columns the rows hold the key alone.
    EXPECT_EQ(
        ScrambleReader::Query(lines, {}, false),
        QStringLiteral("SELECT TOP (@rows) [OrderId], [LineNo] FROM [dbo].[Lines] ORDER BY [OrderId], [LineNo];"));
}

TEST(Statements, ATableWithoutKeyIsReadWithoutWhereOrOrder) {
    const auto note = Column(QStringLiteral("Note"), QStringLiteral("nvarchar(20)"));
    const TablePlan heap = PlanOf(Table(QStringLiteral("dbo.Heap"), {note}), {}, {Changed(note, ScrambleRule::Null)});
    EXPECT_EQ(ScrambleReader::Query(heap, heap.Changed(), true),
              QStringLiteral("SELECT TOP (@rows) [Note] FROM [dbo].[Heap];"));
}

TEST(Statements, EveryStatementQuotesNamesHoldingABracket) {
    const TablePlan plan = Brackets();
    const QString name = QStringLiteral("[sa]]les].[Order]]s]");
    EXPECT_EQ(ScrambleReader::Query(plan, ScrambleStatements::PerRow(plan), true),
              QStringLiteral("SELECT TOP (@rows) [I]]d], [Pa]]rt], [E]]mail] FROM [sa]]les].[Order]]s] WHERE ([I]]d] > "
                             "@k0) OR ([I]]d] = @k0 AND [Pa]]rt] > @k1) ORDER BY [I]]d], [Pa]]rt];"));
    EXPECT_EQ(
        ScrambleStatements::SetStatement(plan, name),
        QStringLiteral("UPDATE [sa]]les].[Order]]s] SET [No]]te] = NULL, [Co]]de] = @v1; SELECT ROWCOUNT_BIG();"));
    EXPECT_EQ(ScrambleStatements::WorkTable(plan, name),
              QStringLiteral("SELECT TOP (0) [I]]d], [Pa]]rt], [E]]mail] INTO #scramble FROM [sa]]les].[Order]]s];"));
    EXPECT_EQ(ScrambleStatements::WriteBack(plan, name),
              QStringLiteral("UPDATE t SET [E]]mail] = s.[E]]mail] FROM [sa]]les].[Order]]s] AS t INNER JOIN #scramble "
                             "AS s ON t.[I]]d] = s.[I]]d] AND t.[Pa]]rt] = s.[Pa]]rt]; SELECT ROWCOUNT_BIG();"));
    EXPECT_EQ(ScrambleStatements::DropWorkTable(), QStringLiteral("DROP TABLE #scramble;"));
    EXPECT_EQ(ScrambleStatements::Trigger(u"DISABLE", QStringLiteral("[sa]]les].[trg]]Audit]"), name),
              QStringLiteral("DISABLE TRIGGER [sa]]les].[trg]]Audit] ON [sa]]les].[Order]]s];"));
    EXPECT_EQ(ScrambleStatements::Quote(u"Order]s"), QStringLiteral("[Order]]s]"));
    EXPECT_EQ(ScrambleStatements::Settings(), QStringLiteral("SET XACT_ABORT ON; SET NOCOUNT ON;"));
}

TEST(Statements, SetStatementNumbersEveryByRowColumnAndIsEmptyWithoutOne) {
    const auto id = IdentityColumn(QStringLiteral("Id"));
    const auto notes = Column(QStringLiteral("Notes"), QStringLiteral("nvarchar(max)"));
    const auto status = Column(QStringLiteral("Status"), QStringLiteral("varchar(10)"));
    const auto email = Column(QStringLiteral("Email"), QStringLiteral("nvarchar(100)"));
    const TablePlan people =
        PlanOf(Table(QStringLiteral("dbo.People"), {id, notes, email, status}), {QStringLiteral("Id")},
               {Kept(id), Changed(notes, ScrambleRule::Null), Changed(email, ScrambleRule::Fake),
                Changed(status, ScrambleRule::Fixed, QStringLiteral("gone"))});
    EXPECT_EQ(ScrambleStatements::SetStatement(people, QStringLiteral("[dbo].[People]")),
              QStringLiteral("UPDATE [dbo].[People] SET [Notes] = NULL, [Status] = @v1; SELECT ROWCOUNT_BIG();"));
    EXPECT_EQ(ScrambleStatements::WorkTable(people, QStringLiteral("[dbo].[People]")),
              QStringLiteral("SELECT TOP (0) [Id], [Email] INTO #scramble FROM [dbo].[People];"));
    EXPECT_EQ(ScrambleStatements::WriteBack(people, QStringLiteral("[dbo].[People]")),
              QStringLiteral("UPDATE t SET [Email] = s.[Email] FROM [dbo].[People] AS t INNER JOIN #scramble AS s ON "
                             "t.[Id] = s.[Id]; SELECT ROWCOUNT_BIG();"));
    EXPECT_TRUE(ScrambleStatements::SetStatement(Lines(), QStringLiteral("[dbo].[Lines]")).isEmpty());
}

// A case-sensitive database may hold columns whose names differ only in
// case: the key is the column spelled as the key names it, and the work table
// (in tempdb, whose collation may ignore case) names its columns by position.
TEST(Statements, ColumnsDifferingOnlyInCaseAreToldApart) {
    const auto text = Column(QStringLiteral("ID"), QStringLiteral("nvarchar(20)"));
    const auto id = Column(QStringLiteral("id"), QStringLiteral("int"), false);
    const auto email = Column(QStringLiteral("Email"), QStringLiteral("nvarchar(100)"));
    const auto shout = Column(QStringLiteral("EMAIL"), QStringLiteral("nvarchar(100)"));
    const TablePlan plan =
        PlanOf(Table(QStringLiteral("dbo.People"), {text, id, email, shout}), {QStringLiteral("id")},
               {Kept(text), Kept(id), Changed(email, ScrambleRule::Fake), Changed(shout, ScrambleRule::Mask)});
    const QString name = QStringLiteral("[dbo].[People]");
    EXPECT_EQ(
        ScrambleReader::Query(plan, ScrambleStatements::PerRow(plan), true),
        QStringLiteral("SELECT TOP (@rows) [id], [Email], [EMAIL] FROM [dbo].[People] WHERE ([id] > @k0) ORDER BY "
                       "[id];"));
    EXPECT_EQ(ScrambleStatements::WorkTable(plan, name),
              QStringLiteral("SELECT TOP (0) [id] AS [c0], [Email] AS [c1], [EMAIL] AS [c2] INTO #scramble FROM "
                             "[dbo].[People];"));
    EXPECT_EQ(ScrambleStatements::WriteBack(plan, name),
              QStringLiteral("UPDATE t SET [Email] = s.[c1], [EMAIL] = s.[c2] FROM [dbo].[People] AS t INNER JOIN "
                             "#scramble AS s ON t.[id] = s.[c0]; SELECT ROWCOUNT_BIG();"));
    std::vector<QString> fills;
    for (const auto& fill : ScrambleStatements::Fills(plan))
        fills.push_back(fill.Name());
    EXPECT_EQ(fills, (std::vector<QString>{QStringLiteral("c0"), QStringLiteral("c1"), QStringLiteral("c2")}));
    EXPECT_EQ(ScrambleStatements::Fills(plan)[0].Type, FillType::Parse(u"int"));
}

TEST(Statements, WorkTableFillsAreTheKeyThenThePerRowColumns) {
    auto number = Column(QStringLiteral("Number"), QStringLiteral("dbo.OrderNo"), false);
    number.BaseType = QStringLiteral("int");
    const auto mail = Column(QStringLiteral("Mail"), QStringLiteral("varchar(80)"));
    const TablePlan plan = PlanOf(Table(QStringLiteral("dbo.T"), {number, mail}), {QStringLiteral("NUMBER")},
                                  {Kept(number), Changed(mail, ScrambleRule::Mask)});
    const auto fills = ScrambleStatements::Fills(plan);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].Name(), QStringLiteral("Number"));
    EXPECT_EQ(fills[0].Type, FillType::Parse(u"int"));  // the alias type's system type
    EXPECT_EQ(fills[0].Role, Fernlot::ColumnRole::Value);
    EXPECT_EQ(fills[0].Generator, QStringLiteral("default"));
    EXPECT_EQ(fills[1].Name(), QStringLiteral("Mail"));
    EXPECT_EQ(fills[1].Type, FillType::Parse(u"varchar(80)"));
}

struct KeyCase {
    const char* type;
    const char* baseType;  // of an alias type; nullptr for a system type
    RowValue value;
    SqlDbType dbType;
    int size;
    int precision;
    int scale;
};

TEST(Statements, KeyParametersCarryTheKeyColumnsExactType) {
    const std::vector<KeyCase> cases{
        {"int", nullptr, int32_t(7), SqlDbType::Int, 0, 0, 0},
        {"tinyint", nullptr, uint8_t(7), SqlDbType::TinyInt, 0, 0, 0},
        {"smallint", nullptr, int16_t(7), SqlDbType::SmallInt, 0, 0, 0},
        {"bigint", nullptr, int64_t(7), SqlDbType::BigInt, 0, 0, 0},
        {"decimal(9,2)", nullptr, Decimal::Parse(u"1.50"), SqlDbType::Decimal, 0, 9, 2},
        {"numeric(38,10)", nullptr, Decimal::Parse(u"1"), SqlDbType::Decimal, 0, 38, 10},
        {"money", nullptr, Decimal::Parse(u"1"), SqlDbType::Money, 0, 0, 0},
        {"char(2)", nullptr, QStringLiteral("NZ"), SqlDbType::Char, 2, 0, 0},
        {"varchar(20)", nullptr, QStringLiteral("a"), SqlDbType::VarChar, 20, 0, 0},
        {"nchar(3)", nullptr, QStringLiteral("abc"), SqlDbType::NChar, 3, 0, 0},
        {"nvarchar(450)", nullptr, QStringLiteral("\u00e9"), SqlDbType::NVarChar, 450, 0, 0},
        {"varbinary(16)", nullptr, QByteArray("\x01", 1), SqlDbType::VarBinary, 16, 0, 0},
        {"date", nullptr, DateTime(2020, 1, 2), SqlDbType::Date, 0, 0, 0},
        {"datetime", nullptr, DateTime(2020, 1, 2), SqlDbType::DateTime, 0, 0, 0},
        {"smalldatetime", nullptr, DateTime(2020, 1, 2), SqlDbType::SmallDateTime, 0, 0, 0},
        {"datetime2(3)", nullptr, DateTime(2020, 1, 2), SqlDbType::DateTime2, 0, 0, 3},
        {"time(7)", nullptr, Platform::TimeSpan(10), SqlDbType::Time, 0, 0, 7},
        {"uniqueidentifier", nullptr, Platform::Guid(), SqlDbType::UniqueIdentifier, 0, 0, 0},
        // Alias types are typed by the system type behind them.
        {"dbo.OrderNo", "bigint", int64_t(9), SqlDbType::BigInt, 0, 0, 0},
        {"dbo.Code", "varchar(12)", QStringLiteral("x"), SqlDbType::VarChar, 12, 0, 0},
        {"dbo.Amount", "decimal(5,1)", Decimal::Parse(u"1.5"), SqlDbType::Decimal, 0, 5, 1},
    };
    for (int i = 0; i < int(cases.size()); ++i) {
        const KeyCase& c = cases[size_t(i)];
        SCOPED_TRACE(c.type);
        auto column = Column(QStringLiteral("K"), QString::fromLatin1(c.type), false);
        column.BaseType = c.baseType ? std::optional<QString>(QString::fromLatin1(c.baseType)) : std::nullopt;
        const auto p = ScrambleReader::KeyParameter(column, i, c.value);
        EXPECT_EQ(p.ParameterName, QStringLiteral("@k") + QString::number(i));
        ASSERT_TRUE(p.DbType);
        EXPECT_EQ(*p.DbType, c.dbType);
        EXPECT_EQ(p.Size, c.size);
        EXPECT_EQ(p.Precision, c.precision);
        EXPECT_EQ(p.Scale, c.scale);
        EXPECT_TRUE(p.Value == c.value);
    }
    // A NULL key value travels as the database NULL.
    const auto null = ScrambleReader::KeyParameter(Column(QStringLiteral("K"), QStringLiteral("int")), 0, RowValue());
    EXPECT_TRUE(std::holds_alternative<Platform::DbNull>(null.Value));
    // A type that can not be paged on is refused, not pasted.
    EXPECT_THROW(ScrambleReader::KeyParameter(Column(QStringLiteral("K"), QStringLiteral("xml")), 0, RowValue()),
                 VeilworkException);
}

TEST(Statements, TextKeyParametersCarryTheKeyColumnsCollation) {
    const auto keyed = [](const char* type, const char* collation) {
        auto column = Column(QStringLiteral("K"), QString::fromLatin1(type), false);
        column.Collation = QString::fromLatin1(collation);
        return ScrambleReader::KeyParameter(column, 0, QStringLiteral("\u6771"));
    };
    EXPECT_EQ(keyed("varchar(10)", "Japanese_CI_AS").Collation, Platform::Tds::Collation::FromName(u"Japanese_CI_AS"));
    EXPECT_EQ(keyed("nchar(4)", "Japanese_CI_AS").Collation, Platform::Tds::Collation::FromName(u"Japanese_CI_AS"));
    // Unicode text needs no code page; 8-bit text in an unknown one could
    // reach the server changed, so such a key is refused.
    EXPECT_FALSE(keyed("nvarchar(10)", "Klingon_CI_AS").Collation);
    for (const char* type : {"char(4)", "varchar(10)"}) {
        SCOPED_TRACE(type);
        try {
            keyed(type, "Klingon_CI_AS");
            ADD_FAILURE() << "no failure";
        } catch (const VeilworkException& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("The key column K has the collation Klingon_CI_AS, whose code page "
                                                  "Vantrel does not know, so it cannot read the table in key order. "
                                                  "Keep every column of this table."));
        }
    }
}

TEST(Statements, KeyOrderIsCheckedWhereItIsKnown) {
    using ScrambleReader::MayFollow;
    const auto row = [](RowValue a, RowValue b) {
        return ScrambleRow{std::move(a), std::move(b), QStringLiteral("v")};
    };
    EXPECT_TRUE(MayFollow(row(int32_t(1), int16_t(5)), row(int32_t(1), int16_t(6)), 2));
    EXPECT_TRUE(MayFollow(row(int32_t(1), int16_t(9)), row(int32_t(2), int16_t(0)), 2));
    EXPECT_FALSE(MayFollow(row(int32_t(1), int16_t(5)), row(int32_t(1), int16_t(5)), 2));  // the same key again
    EXPECT_FALSE(MayFollow(row(int32_t(2), int16_t(0)), row(int32_t(1), int16_t(9)), 2));  // an earlier key
    EXPECT_FALSE(MayFollow(row(Decimal::Parse(u"1.5"), int16_t(0)), row(Decimal::Parse(u"1.50"), int16_t(0)), 2));
    // Texts order by their collation, unknown here: only a repeat is caught (trailing blanks do not count).
    EXPECT_TRUE(MayFollow(row(QStringLiteral("b"), int16_t(0)), row(QStringLiteral("a"), int16_t(0)), 2));
    EXPECT_FALSE(MayFollow(row(QStringLiteral("a"), int16_t(0)), row(QStringLiteral("a  "), int16_t(0)), 2));
    EXPECT_FALSE(MayFollow(row(QStringLiteral("a"), int16_t(3)), row(QStringLiteral("a"), int16_t(2)), 2));
    // GUIDs in SQL Server's order: the last six bytes decide first.
    const auto guid = Platform::Guid::Parse(u"00000000-0000-0000-0000-000000000001");
    const auto earlier = Platform::Guid::Parse(u"ffffffff-0000-0000-0000-000000000000");
    EXPECT_FALSE(MayFollow(row(guid, int16_t(0)), row(earlier, int16_t(0)), 2));
    EXPECT_TRUE(MayFollow(row(earlier, int16_t(0)), row(guid, int16_t(0)), 2));
}

TEST(Statements, TriggersOfTheTableInSchemaOrderUnlessTheyFire) {
    const auto table = Table(QStringLiteral("dbo.People"), {Column(QStringLiteral("Id"), QStringLiteral("int"))});
    const auto plan = PlanOf(table, {}, {});
    auto ownSchema = Trigger(QStringLiteral("DBO.PEOPLE"), QStringLiteral("trg]Audit"));
    auto noSchema = Trigger(QStringLiteral("dbo.People"), QStringLiteral("trgNoSchema"));
    noSchema.Schema.reset();
    auto other = Trigger(QStringLiteral("dbo.Orders"), QStringLiteral("trgOrders"));
    auto disabled = Trigger(QStringLiteral("dbo.People"), QStringLiteral("trgOff"), true);
    const auto schema = Database({table}, {other, ownSchema, disabled, noSchema, DatabaseTrigger(QStringLiteral("d"))});
    ScrambleOptions options;
    EXPECT_EQ(ScrambleStatements::TriggerNames(schema, plan, options),
              (std::vector<QString>{QStringLiteral("[DBO].[trg]]Audit]"), QStringLiteral("[dbo].[trgNoSchema]")}));
    options.FireTriggers = true;
    EXPECT_TRUE(ScrambleStatements::TriggerNames(schema, plan, options).empty());
}

// A case-sensitive database may hold dbo.People and dbo.PEOPLE: each table's
// triggers are its own.
TEST(Statements, TriggersOfATableWhoseNameDiffersOnlyInCaseFromAnother) {
    const auto people = Table(QStringLiteral("dbo.People"), {Column(QStringLiteral("Id"), QStringLiteral("int"))});
    const auto shouting = Table(QStringLiteral("dbo.PEOPLE"), {Column(QStringLiteral("Id"), QStringLiteral("int"))});
    const auto schema =
        Database({people, shouting}, {Trigger(QStringLiteral("dbo.People"), QStringLiteral("trgPeople")),
                                      Trigger(QStringLiteral("dbo.PEOPLE"), QStringLiteral("trgShout"))});
    const ScrambleOptions options;
    EXPECT_EQ(ScrambleStatements::TriggerNames(schema, PlanOf(people, {}, {}), options),
              std::vector<QString>{QStringLiteral("[dbo].[trgPeople]")});
    EXPECT_EQ(ScrambleStatements::TriggerNames(schema, PlanOf(shouting, {}, {}), options),
              std::vector<QString>{QStringLiteral("[dbo].[trgShout]")});
}

}  // namespace
}  // namespace Vantrel::Veilwork
