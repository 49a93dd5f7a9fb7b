// The peer's value codec: what it writes for a column it reads back to the
// same value, for every column type and NULL.

#include "tests/support/tds-peer/Wire.h"

#include <gtest/gtest.h>

namespace Vantrel::Testing::TdsPeer::Wire {
namespace {

using namespace Vantrel::Platform;

struct Case {
    const char* Name;
    Column Type;
    RowValue Value;
};

Column C(SqlType t, int length = 0, int precision = 18, int scale = 0, int codePage = 1252, bool nullable = true) {
    Column c;
    c.Name = QStringLiteral("c");
    c.Type = t;
    c.Length = length;
    c.Precision = precision;
    c.Scale = scale;
    c.CodePage = codePage;
    c.Nullable = nullable;
    return c;
}

const int64_t Day = TimeSpan::TicksPerDay;

void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

std::vector<Case> Cases() {
    Guid g(std::array<uint8_t, 16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    return {
        {"tinyint", C(SqlType::TinyInt), uint8_t(255)},
        {"tinyint_fixed", C(SqlType::TinyInt, 0, 0, 0, 0, false), uint8_t(0)},
        {"smallint", C(SqlType::SmallInt), int16_t(-32768)},
        {"int_fixed", C(SqlType::Int, 0, 0, 0, 0, false), int32_t(-1)},
        {"bigint", C(SqlType::BigInt), int64_t(INT64_MIN)},
        {"bit", C(SqlType::Bit), false},
        {"bit_fixed", C(SqlType::Bit, 0, 0, 0, 0, false), true},
        {"decimal_9", C(SqlType::Decimal, 0, 9, 2), Decimal::FromParts(true, 999999999, 0, 0, 2)},
        {"numeric_38", C(SqlType::Numeric, 0, 38, 10),
         Decimal::FromParts(false, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 10)},
        {"decimal_19", C(SqlType::Decimal, 0, 19, 0), Decimal::FromParts(false, 0, 1, 0, 0)},
        {"money", C(SqlType::Money), Decimal::FromParts(true, 1, 0, 0, 4)},
        {"money_fixed", C(SqlType::Money, 0, 0, 0, 0, false), Decimal::FromParts(false, 0xFFFFFFFF, 0x7FFFFFFF, 0, 4)},
        {"smallmoney", C(SqlType::SmallMoney), Decimal::FromParts(false, 2147483647, 0, 0, 4)},
        {"float", C(SqlType::Float), -1.5e300},
        {"real_fixed", C(SqlType::Real, 0, 0, 0, 0, false), 3.5f},
        {"date", C(SqlType::Date), DateTime(int64_t(3652058) * Day)},
        {"time_7", C(SqlType::Time, 0, 0, 7), TimeSpan(Day - 1)},
        {"time_0", C(SqlType::Time, 0, 0, 0), TimeSpan(int64_t(59) * TimeSpan::TicksPerSecond)},
        {"time_3", C(SqlType::Time, 0, 0, 3), TimeSpan(int64_t(1234) * TimeSpan::TicksPerMillisecond)},
        {"datetime", C(SqlType::DateTime), DateTime(int64_t(693595 + 1) * Day + 10 * TimeSpan::TicksPerMillisecond)},
        {"datetime_fixed", C(SqlType::DateTime, 0, 0, 0, 0, false), DateTime(int64_t(639905) * Day)},
        {"smalldatetime", C(SqlType::SmallDateTime),
         DateTime(int64_t(693595 + 400) * Day + 61 * TimeSpan::TicksPerMinute)},
        {"datetime2", C(SqlType::DateTime2, 0, 0, 7), DateTime(DateTime::MaxTicks)},
        {"datetime2_2", C(SqlType::DateTime2, 0, 0, 2), DateTime(int64_t(5) * Day + 100000)},
        {"datetimeoffset", C(SqlType::DateTimeOffset, 0, 0, 7),
         DateTimeOffset(DateTime(int64_t(738000) * Day + 5), TimeSpan(int64_t(840) * TimeSpan::TicksPerMinute))},
        {"char", C(SqlType::Char, 6), QStringLiteral("ab€   ")},
        {"varchar", C(SqlType::VarChar, 10), QStringLiteral("Größe")},
        {"varchar_932", C(SqlType::VarChar, 20, 0, 0, 932), QStringLiteral("東京ｱｲｳ")},
        {"varchar_max", C(SqlType::VarChar, Column::Max), QString(20000, QLatin1Char('q'))},
        {"varchar_empty", C(SqlType::VarChar, 10), QString(QLatin1String(""))},
        {"text", C(SqlType::Text), QStringLiteral("text é")},
        {"nchar", C(SqlType::NChar, 3), QStringLiteral("ä  ")},
        {"nvarchar", C(SqlType::NVarChar, 10), QStringLiteral("😀 ok")},
        {"nvarchar_max", C(SqlType::NVarChar, Column::Max), QString(9000, QChar(0x4E2D))},
        {"ntext", C(SqlType::NText), QStringLiteral("ntext")},
        {"binary", C(SqlType::Binary, 3), QByteArray("\x00\x01\x02", 3)},
        {"varbinary", C(SqlType::VarBinary, 8), QByteArray("\xFF", 1)},
        {"varbinary_max", C(SqlType::VarBinary, Column::Max), QByteArray(17000, '\x5A')},
        {"image", C(SqlType::Image), QByteArray("img", 3)},
        {"guid", C(SqlType::UniqueIdentifier), g},
        {"xml", C(SqlType::Xml), QStringLiteral("<r/>")},
        {"variant_int", C(SqlType::SqlVariant), int32_t(5)},
        {"variant_text", C(SqlType::SqlVariant), QStringLiteral("vä")},
        {"variant_decimal", C(SqlType::SqlVariant), Decimal::FromParts(true, 12345, 0, 0, 3)},
        {"variant_datetime", C(SqlType::SqlVariant), DateTime(int64_t(1000) * Day + 7)},
        {"variant_bytes", C(SqlType::SqlVariant), QByteArray("\x01\x02", 2)},
        {"variant_guid", C(SqlType::SqlVariant), g},
        {"variant_double", C(SqlType::SqlVariant), 2.5},
        {"rowversion", C(SqlType::RowVersion), QByteArray("\x00\x00\x00\x00\x00\x00\x00\x01", 8)},
    };
}

class WireRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(WireRoundTrip, ValueComesBackUnchanged) {
    const Case& c = GetParam();
    Writer w;
    WriteValue(w, c.Type, c.Value);
    Reader r(w.data);
    RowValue back = ReadValue(r, c.Type);
    EXPECT_TRUE(r.AtEnd());
    if (auto dto = std::get_if<DateTimeOffset>(&c.Value)) {
        ASSERT_TRUE(std::holds_alternative<DateTimeOffset>(back));
        EXPECT_TRUE(std::get<DateTimeOffset>(back).SameAs(*dto));
    } else {
        EXPECT_EQ(back, c.Value) << DebugString(back).toStdString();
    }
}

TEST_P(WireRoundTrip, TypeInfoDescribesTheSameColumn) {
    const Case& c = GetParam();
    Writer w;
    WriteTypeInfo(w, c.Type, MetadataContext::Result);
    Reader r(w.data);
    Column back = ReadTypeInfo(r, MetadataContext::Result);
    EXPECT_TRUE(r.AtEnd());
    SqlType expected = c.Type.Type == SqlType::RowVersion ? SqlType::Binary : c.Type.Type;
    EXPECT_EQ(back.Type, expected);
    EXPECT_EQ(back.Nullable, c.Type.Nullable);
}

INSTANTIATE_TEST_SUITE_P(EveryType, WireRoundTrip, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(WireValues, NullComesBackAsNullInEveryNullableColumn) {
    for (const Case& c : Cases()) {
        if (!c.Type.Nullable || c.Type.Type == SqlType::RowVersion)
            continue;
        Writer w;
        WriteValue(w, c.Type, DbNull{});
        Reader r(w.data);
        EXPECT_EQ(ReadValue(r, c.Type), RowValue(DbNull{})) << c.Name;
        EXPECT_TRUE(r.AtEnd()) << c.Name;
    }
}

TEST(WireValues, NullInANonNullableFixedColumnIsRefused) {
    Writer w;
    EXPECT_THROW(WriteValue(w, C(SqlType::Int, 0, 0, 0, 0, false), DbNull{}), std::invalid_argument);
}

TEST(WireValues, ValueOfAnotherTypeIsRefusedWithASentence) {
    Writer w;
    try {
        WriteValue(w, C(SqlType::Int), QStringLiteral("five"));
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("does not fit column 'c'"), std::string::npos) << e.what();
    }
}

TEST(WireValues, DecimalIsRoundedHalfAwayFromZeroToTheColumnScale) {
    Writer w;
    WriteValue(w, C(SqlType::Decimal, 0, 10, 1), Decimal::FromParts(true, 125, 0, 0, 2));  // -1.25
    Reader r(w.data);
    EXPECT_EQ(ReadValue(r, C(SqlType::Decimal, 0, 10, 1)), RowValue(Decimal::FromParts(true, 13, 0, 0, 1)));
}

TEST(WireValues, DateTimeIsRoundedToThreeHundredthsOfASecond) {
    const int64_t base = int64_t(693595 + 10) * TimeSpan::TicksPerDay;
    struct {
        int64_t ticks;
        int64_t expectedMs;
    } cases[] = {{base + 1 * TimeSpan::TicksPerMillisecond, 0},
                 {base + 2 * TimeSpan::TicksPerMillisecond, 3},
                 {base + 5 * TimeSpan::TicksPerMillisecond, 7},
                 {base + 9 * TimeSpan::TicksPerMillisecond, 10}};
    for (const auto& c : cases) {
        Writer w;
        WriteValue(w, C(SqlType::DateTime), DateTime(c.ticks));
        Reader r(w.data);
        EXPECT_EQ(ReadValue(r, C(SqlType::DateTime)),
                  RowValue(DateTime(base + c.expectedMs * TimeSpan::TicksPerMillisecond)))
            << c.ticks - base;
    }
}

TEST(WireCollation, CodePagesTravelInTheCollation) {
    EXPECT_EQ(CodePageOfCollation(Collation(1252)), 1252);
    EXPECT_EQ(CodePageOfCollation(Collation(932)), 932);
    // Collations as SQL Server sends them: SQL_Latin1_General_CP1_CI_AS by
    // its sort id, Japanese_CI_AS by its locale, a UTF-8 collation by its flag.
    EXPECT_EQ(CodePageOfCollation(QByteArray("\x09\x04\xD0\x00\x34", 5)), 1252);
    EXPECT_EQ(CodePageOfCollation(QByteArray("\x11\x04\xD0\x00\x00", 5)), 932);
    EXPECT_EQ(CodePageOfCollation(QByteArray("\x09\x04\xD0\x04\x00", 5)), 65001);
}

TEST(WireValues, TextInASqlVariantCarriesItsCollationBeforeItsMaximumLength) {
    struct Text {
        const char* Name;
        SqlType Base;
        int CodePage;
        QString Value;
        const char* Body;  // base type, property count, collation, maximum length, data
    };
    const Text texts[] = {
        {"varchar", SqlType::VarChar, 1252, QStringLiteral("Gr\u00f6\u00dfe"), "a7 07 0904d00034 0500 4772f6df65"},
        {"varchar 932", SqlType::VarChar, 932, QStringLiteral("\u6771"), "a7 07 1104d00000 0200 938c"},
        {"char", SqlType::Char, 1252, QStringLiteral("ab  "), "af 07 0904d00034 0400 61622020"},
        {"nvarchar", SqlType::NVarChar, 1252, QStringLiteral("v\u00e4"), "e7 07 0904d00034 0400 7600e400"},
        {"nchar", SqlType::NChar, 1252, QStringLiteral("\u00e4 "), "ef 07 0904d00034 0400 e4002000"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.Name);
        Column c = C(SqlType::SqlVariant, 0, 18, 0, t.CodePage);
        c.VariantText = t.Base;
        const QByteArray body = QByteArray::fromHex(QByteArray(t.Body).replace(' ', ""));
        EXPECT_EQ(VariantBody(t.Value, c).toHex(' ').toStdString(), body.toHex(' ').toStdString());
        Writer framed;
        framed.U32(uint32_t(body.size()));
        framed.Bytes(body);
        Reader r(framed.data);
        EXPECT_EQ(ReadValue(r, c), RowValue(t.Value));
        EXPECT_TRUE(r.AtEnd());
    }
}

}  // namespace
}  // namespace Vantrel::Testing::TdsPeer::Wire
