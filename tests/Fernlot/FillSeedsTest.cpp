#include "Fernlot/FillSeeds.h"
#include "Platform/Types/InvariantText.h"

#include <QString>

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

using namespace Vantrel::Fernlot;

namespace {

TEST(FillSeeds, TextMixReferenceValues) {
    struct Case {
        int32_t seed;
        const char16_t* text;
        int32_t expected;
    };
    for (const Case& c : std::vector<Case>{
             {0, u"abc", 163163451},
             {0, u"ABC", 163163451},
             {0, u"", 1268118805},
             {42, u"dbo.Customer.Email", 908209114},
             {42, u"DBO.customer.EMAIL", 908209114},
             {-7, u"Z\u00fcrich", 1977683147},
             {-7, u"Z\u00dcRICH", 1977683147},
             {2147483647, u"x", 1173884395},
             // A character outside the basic plane: lower-cased as one code point,
             // mixed as its two UTF-16 units.
             {0, u"\U00010400", 1083286076},
             {0, u"\U00010428", 1083286076},
         }) {
        QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(FillSeeds::Mix(c.seed, text), c.expected);
    }
}

// The definition itself: the whole text lower-cased with invariant rules,
// then one step per UTF-16 unit.
int32_t DefinedMix(int32_t seed, QStringView text) {
    uint32_t h = FillSeeds::Add(FillSeeds::OffsetBasis, seed);
    for (const QChar unit : Vantrel::Platform::InvariantText::ToLower(text))
        h = (h ^ unit.unicode()) * FillSeeds::Prime;
    return static_cast<int32_t>(h & 0x7FFFFFFFu);
}

TEST(FillSeeds, TextMixFollowsItsDefinitionForOddTexts) {
    // Letters with odd simple mappings, letters outside the basic plane and
    // their halves alone, in every order.
    static const char16_t units[] = {u'a',   u'Q',   u'7',   u' ',   0x00DF, 0x017F, 0x0130, 0x0131, 0x03A3,
                                     0x01C5, 0x2126, 0x212A, 0x00C9, 0xD801, 0xDC00, 0xDC28, 0xFFFF, 0x0000};
    std::mt19937 random(1);
    for (int i = 0; i < 5000; ++i) {
        QString text;
        const int length = int(random() % 10);
        for (int j = 0; j < length; ++j)
            text += QChar(units[random() % std::size(units)]);
        const auto seed = static_cast<int32_t>(random());
        ASSERT_EQ(FillSeeds::Mix(seed, text), DefinedMix(seed, text)) << i;
    }
}

TEST(FillSeeds, IntegerMixReferenceValues) {
    struct Case {
        int32_t a, b, c, expected;
    };
    for (const Case& c : std::vector<Case>{{1, 2, 3, 2034659765}, {0, 0, 0, 1648124597}, {-1, -2, -3, 528562890}}) {
        EXPECT_EQ(FillSeeds::Mix(c.a, c.b, c.c), c.expected) << c.a << "," << c.b << "," << c.c;
    }
}

TEST(FillSeeds, AddIsOneStepPerByteLowestFirst) {
    // 0x00000001: the first byte mixed is 01, then three zero bytes.
    uint32_t h = FillSeeds::OffsetBasis;
    h = (h ^ 1u) * FillSeeds::Prime;
    for (int i = 0; i < 3; ++i)
        h = h * FillSeeds::Prime;
    EXPECT_EQ(FillSeeds::Add(FillSeeds::OffsetBasis, 1), h);
    EXPECT_NE(FillSeeds::Add(FillSeeds::OffsetBasis, 1), FillSeeds::Add(FillSeeds::OffsetBasis, 1 << 24));
}

TEST(FillSeeds, SimpleCaseMappingAndNonNegativeResults) {
    // The sharp s has no single upper or lower partner: it is mixed as itself.
    EXPECT_NE(FillSeeds::Mix(0, u"stra\u00dfe"), FillSeeds::Mix(0, u"strasse"));
    for (int32_t seed : {0, 1, -1, 123456789, INT32_MIN, INT32_MAX}) {
        EXPECT_GE(FillSeeds::Mix(seed, u"value"), 0);
        EXPECT_GE(FillSeeds::Mix(seed, seed, seed), 0);
    }
}

}  // namespace
