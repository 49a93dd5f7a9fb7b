#include "Platform/Types/Decimal.h"
#include "Platform/Types/Guid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace Vantrel::Platform;

namespace {

const char* const Canonical = "00112233-4455-6677-8899-aabbccddeeff";

TEST(Guid, WireByteOrderGolden) {
    Guid g = Guid::Parse(QString::fromLatin1(Canonical));
    const std::array<uint8_t, 16> expected = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                              0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(g.Bytes(), expected);
    EXPECT_EQ(g.ToByteArray(), QByteArray::fromHex("33221100554477668899aabbccddeeff"));
    EXPECT_EQ(Guid::FromBytes(g.ToByteArray()), g);
    EXPECT_EQ(g.ToString().toStdString(), Canonical);
    EXPECT_EQ(Guid::Empty.ToString().toStdString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_THROW(Guid::FromBytes(QByteArray(15, 'x')), std::invalid_argument);
}

TEST(Guid, ParseForms) {
    for (const char* text : {"00112233-4455-6677-8899-aabbccddeeff", "00112233445566778899AABBCCDDEEFF",
                             "{00112233-4455-6677-8899-AaBbCcDdEeFf}", "(00112233-4455-6677-8899-aabbccddeeff)",
                             "  00112233-4455-6677-8899-aabbccddeeff\t",
                             "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}",
                             " { 0X00112233, 0x4455 ,0x6677,{0x88,0x99,0xAA,0xbb,0xcc,0xdd,0xee,0xff} } "}) {
        SCOPED_TRACE(text);
        auto g = Guid::TryParse(QString::fromLatin1(text));
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->ToString().toStdString(), Canonical);
    }
    for (const char* text :
         {"", "0011223344556677", "00112233-4455-6677-8899-aabbccddeefg", "00112233-4455-6677-8899aabbccddeeff0",
          "{00112233-4455-6677-8899-aabbccddeeff)", "{00112233445566778899aabbccddeeff}",
          "00112233_4455_6677_8899_aabbccddeeff", "00112233-4455-6677-8899-aabbccddeeff00",
          "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee}}",
          "{0x001122334,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}",
          "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0x1ff}}",
          "{00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}",
          "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}x"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Guid::TryParse(QString::fromLatin1(text)).has_value());
        EXPECT_THROW(Guid::Parse(QString::fromLatin1(text)), FormatException);
    }
}

TEST(Guid, NewGuidIsVersionFourAndRoundTrips) {
    std::set<Guid> seen;
    for (int i = 0; i < 50; ++i) {
        Guid g = Guid::NewGuid();
        QString text = g.ToString();
        EXPECT_EQ(text[14], u'4');
        EXPECT_TRUE(QStringLiteral("89ab").contains(text[19]));
        EXPECT_EQ(Guid::Parse(text), g);
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(Guid, SqlServerOrderComparesLastGroupFirst) {
    // Sorted as SQL Server sorts uniqueidentifier values.
    std::vector<const char*> sorted = {
        "ff000000-0000-0000-0000-000000000000", "00ff0000-0000-0000-0000-000000000000",
        "00000000-ff00-0000-0000-000000000000", "00000000-0000-ff00-0000-000000000000",
        "00000000-0000-0000-00ff-000000000000", "00000000-0000-0000-ff00-000000000000",
        "00000000-0000-0000-0000-0000000000ff", "00000000-0000-0000-0000-00000000ff00",
        "00000000-0000-0000-0000-ff0000000000",
    };

    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        SCOPED_TRACE(sorted[i]);
        Guid a = Guid::Parse(QString::fromLatin1(sorted[i])), b = Guid::Parse(QString::fromLatin1(sorted[i + 1]));
        EXPECT_LT(Guid::CompareSql(a, b), 0);
        EXPECT_GT(Guid::CompareSql(b, a), 0);
        EXPECT_EQ(Guid::CompareSql(a, a), 0);
    }
}

}  // namespace
