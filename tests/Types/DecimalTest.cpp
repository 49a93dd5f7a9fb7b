#include "Platform/Types/Decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

using Vantrel::Platform::Decimal;
using Vantrel::Platform::DivideByZeroException;
using Vantrel::Platform::FormatException;
using Vantrel::Platform::OverflowException;

namespace {

Decimal D(const char* text) { return Decimal::Parse(QString::fromLatin1(text)); }
std::string S(const Decimal& d) { return d.ToString().toStdString(); }

struct TextCase {
    const char* input;
    const char* expected;  // nullptr: FormatException; "overflow": OverflowException
};

TEST(DecimalParse, AcceptsInvariantFormsAndKeepsScale) {
    const std::vector<TextCase> cases = {
        {"0", "0"},
        {"12.50", "12.50"},
        {"  -3  ", "-3"},
        {"+7", "7"},
        {".5", "0.5"},
        {"5.", "5"},
        {"-0.00", "0.00"},
        {"1e3", "1000"},
        {"1.5E1", "15"},
        {"1.50e1", "15.0"},
        {"125e-2", "1.25"},
        {"1e-28", "0.0000000000000000000000000001"},
        {"1e-30", "0.0000000000000000000000000000"},
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"-0.00000000000000000000000000015", "-0.0000000000000000000000000002"},
        {"0.00000000000000000000000000014", "0.0000000000000000000000000001"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"-79228162514264337593543950335", "-79228162514264337593543950335"},
        {"7.9228162514264337593543950335", "7.9228162514264337593543950335"},
        // 30 significant digits: rounded half to even to what fits 96 bits.
        {"1.00000000000000000000000000005", "1.0000000000000000000000000000"},
        {"1.00000000000000000000000000015", "1.0000000000000000000000000002"},
        {"1.000000000000000000000000000050001", "1.0000000000000000000000000001"},
        {"79228162514264337593543950334.5", "79228162514264337593543950334"},
        {"79228162514264337593543950333.5", "79228162514264337593543950334"},
        {"0.00000000000000000000000000025", "0.0000000000000000000000000002"},
        {"000123.4500", "123.4500"},
        {"0e100", "0"},
        {"\t1\n", "1"},
        {"79228162514264337593543950336", "overflow"},
        {"1e29", "overflow"},
        {"79228162514264337593543950335.5", "overflow"},
        {"", nullptr},
        {"   ", nullptr},
        {"abc", nullptr},
        {"1,000", nullptr},
        {"$5", nullptr},
        {"1e", nullptr},
        {"1e+", nullptr},
        {".", nullptr},
        {"-", nullptr},
        {"1.2.3", nullptr},
        {"1 2", nullptr},
        {"--1", nullptr},
        {"1-", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        QString input = QString::fromLatin1(c.input);
        if (c.expected == nullptr) {
            EXPECT_THROW(Decimal::Parse(input), FormatException);
            EXPECT_FALSE(Decimal::TryParse(input).has_value());
        } else if (std::string(c.expected) == "overflow") {
            EXPECT_THROW(Decimal::Parse(input), OverflowException);
            EXPECT_FALSE(Decimal::TryParse(input).has_value());
        } else {
            EXPECT_EQ(S(Decimal::Parse(input)), c.expected);
            ASSERT_TRUE(Decimal::TryParse(input).has_value());
        }
    }
}

// Digits that do not fit are rounded half to even, and every dropped digit
// counts: a non-zero digit however far behind a 5 makes it more than a half.
TEST(DecimalParse, RoundingLooksAtEveryDigit) {
    const std::string zeros28(28, '0');
    const std::string far(1000, '0');
    struct Case {
        std::string input;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"1.00000000000000000000000000005000000000000000000001", "1.0000000000000000000000000001"},
        {"-1.00000000000000000000000000005000000000000000000001", "-1.0000000000000000000000000001"},
        {"1.00000000000000000000000000005000000000000000000000", "1.0000000000000000000000000000"},
        {"1.00000000000000000000000000015000000000000000000000", "1.0000000000000000000000000002"},
        {"1.00000000000000000000000000004999999999999999999999999", "1.0000000000000000000000000000"},
        {"1." + zeros28 + "5" + far + "1", "1.0000000000000000000000000001"},
        {"1." + zeros28 + "5" + far, "1.0000000000000000000000000000"},
        {"100000000000000000000000000005000000000000000000001e-50", "1.0000000000000000000000000001"},
        {"0.00000000000000000000000000005", "0.0000000000000000000000000000"},
        {"0.0000000000000000000000000000500000000000000000000000000000000000000001", "0.0000000000000000000000000001"},
        {"79228162514264337593543950334.50000000000000000000000000001", "79228162514264337593543950335"},
        {"79228162514264337593543950334.5000000000000000000000000000", "79228162514264337593543950334"},
        {"79228162514264337593543950335.49999999999999999999999999999999", "79228162514264337593543950335"},
        {"79228162514264337593543950335.50000000000000000000000000000001", "overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.size() > 80 ? c.input.substr(0, 40) + "..." : c.input);
        const QString input = QString::fromStdString(c.input);
        if (std::string(c.expected) == "overflow") {
            EXPECT_THROW(Decimal::Parse(input), OverflowException);
        } else {
            EXPECT_EQ(S(Decimal::Parse(input)), c.expected);
        }
    }
}

TEST(DecimalParse, RoundTripsThroughText) {
    for (const char* text :
         {"0", "1", "-1", "0.001", "12345678901234567890.12345678", "-0.0000000000000000000000000001",
          "79228162514264337593543950335", "3.14159265358979323846264338"}) {
        SCOPED_TRACE(text);
        Decimal d = D(text);
        EXPECT_EQ(S(d), text);
        EXPECT_EQ(S(Decimal::Parse(d.ToString())), text);
    }
}

TEST(Decimal, PartsAndConstants) {
    EXPECT_EQ(S(Decimal::MaxValue), "79228162514264337593543950335");
    EXPECT_EQ(S(Decimal::MinValue), "-79228162514264337593543950335");
    EXPECT_EQ(S(Decimal::FromParts(true, 1250, 0, 0, 2)), "-12.50");
    EXPECT_EQ(S(Decimal::FromParts(false, 0, 0, 1, 0)), "18446744073709551616");
    EXPECT_THROW(Decimal::FromParts(false, 1, 0, 0, 29), std::invalid_argument);
    EXPECT_FALSE(Decimal::FromParts(true, 0, 0, 0, 3).IsNegative());
    EXPECT_EQ(S(Decimal(std::numeric_limits<long long>::min())), "-9223372036854775808");
    EXPECT_EQ(S(Decimal(std::numeric_limits<unsigned long long>::max())), "18446744073709551615");
    Decimal d = D("-12.345");
    EXPECT_EQ(d.Scale(), 3);
    EXPECT_EQ(d.Lo(), 12345u);
    EXPECT_TRUE(d.IsNegative());
}

struct BinaryCase {
    const char* a;
    const char* b;
    const char* sum;
    const char* difference;
    const char* product;
    const char* quotient;  // nullptr: DivideByZeroException
};

TEST(DecimalArithmetic, Table) {
    const std::vector<BinaryCase> cases = {
        {"1", "2", "3", "-1", "2", "0.5"},
        {"1.5", "2.25", "3.75", "-0.75", "3.375", "0.6666666666666666666666666667"},
        {"1.00", "1", "2.00", "0.00", "1.00", "1.00"},
        {"10", "4", "14", "6", "40", "2.5"},
        {"1", "3", "4", "-2", "3", "0.3333333333333333333333333333"},
        {"2", "3", "5", "-1", "6", "0.6666666666666666666666666667"},
        {"-2", "3", "1", "-5", "-6", "-0.6666666666666666666666666667"},
        {"1", "0.5", "1.5", "0.5", "0.5", "2"},
        {"100", "0.001", "100.001", "99.999", "0.100", "100000"},
        {"0", "5", "5", "-5", "0", "0"},
        {"-0.5", "0.5", "0.0", "-1.0", "-0.25", "-1"},
        {"79228162514264337593543950335", "0", "79228162514264337593543950335", "79228162514264337593543950335", "0",
         nullptr},
        // Digits beyond 96 bits are rounded half away from zero.
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001", "0.0000000000000000000000000002",
         "0.0000000000000000000000000000", "0.0000000000000000000000000000", "1"},
        {"12345678901234567890.123456789", "1", "12345678901234567891.123456789", "12345678901234567889.123456789",
         "12345678901234567890.123456789", "12345678901234567890.123456789"},
        {"7922816251426433759354395033.5", "0.15", "7922816251426433759354395034", "7922816251426433759354395033.4",
         "1188422437713965063903159255.0", "52818775009509558395695966890"},
        {"3.3333333333333333333333333333", "3", "6.3333333333333333333333333333", "0.3333333333333333333333333333",
         "10.000000000000000000000000000", "1.1111111111111111111111111111"},
        // Ties beyond what fits go to the even neighbour.
        {"7922816251426433759354395033.5", "3", "7922816251426433759354395036", "7922816251426433759354395030.5",
         "23768448754279301278063185100", "2640938750475477919784798344.5"},
        {"2.5", "0.0000000000000000000000000001", "2.5000000000000000000000000001", "2.4999999999999999999999999999",
         "0.0000000000000000000000000002", "25000000000000000000000000000"},
        // An inexact quotient drops the trailing zeros its rounding leaves.
        {"0.3", "1.0000000000000000000000000001", "1.3000000000000000000000000001", "-0.7000000000000000000000000001",
         "0.3000000000000000000000000000", "0.3"},
        {"310163117716862361102616", "0.0070195025103175583", "310163117716862361102616.00702",
         "310163117716862361102615.99298", "2177190783421435685469.2060723", "44185911645586228035481311.47"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " op " + c.b);
        Decimal a = D(c.a), b = D(c.b);
        EXPECT_EQ(S(a + b), c.sum);
        EXPECT_EQ(S(a - b), c.difference);
        EXPECT_EQ(S(a * b), c.product);
        if (c.quotient)
            EXPECT_EQ(S(a / b), c.quotient);
        else
            EXPECT_THROW(a / b, DivideByZeroException);
    }
}

TEST(DecimalArithmetic, OverflowThrows) {
    EXPECT_THROW(Decimal::MaxValue + Decimal::One, OverflowException);
    EXPECT_THROW(Decimal::MinValue - Decimal::One, OverflowException);
    EXPECT_THROW(Decimal::MaxValue * D("1.1"), OverflowException);
    EXPECT_THROW(Decimal::MaxValue / D("0.5"), OverflowException);
    EXPECT_THROW(D("1") / D("0.0000000000000000000000000001") * D("10"), OverflowException);
    // Adding a half rounds away from zero and so does not fit.
    EXPECT_THROW(Decimal::MaxValue + D("0.5"), OverflowException);
    EXPECT_EQ(S(Decimal::MaxValue + D("0.49")), "79228162514264337593543950335");
    // Half of an even neighbour stays there.
    EXPECT_EQ(S(Decimal::MinValue + D("0.5")), "-79228162514264337593543950334");
    EXPECT_EQ(S(Decimal::MinValue * D("0.5")), "-39614081257132168796771975168");
    EXPECT_EQ(S(Decimal::MaxValue - Decimal::MaxValue), "0");
    EXPECT_EQ(S(Decimal::MaxValue / Decimal::One), "79228162514264337593543950335");
}

TEST(DecimalArithmetic, Remainder) {
    struct Case {
        const char* a;
        const char* b;
        const char* r;
    };
    for (const Case& c : std::vector<Case>{
             {"10", "3", "1"},
             {"-10", "3", "-1"},
             {"10", "-3", "1"},
             {"5.5", "2", "1.5"},
             {"1", "0.3", "0.1"},
             {"79228162514264337593543950335", "0.0000000000000000000000000011", "0.0000000000000000000000000008"},
             // A dividend smaller than the divisor keeps its own scale.
             {"1", "3.00", "1"},
             {"-0.5", "2.000", "-0.5"},
             {"3.00", "3", "0.00"},
             {"3", "3.00", "0.00"},
             {"0.0", "3.00", "0.0"},
             {"7.5", "2.00", "1.50"}}) {
        SCOPED_TRACE(std::string(c.a) + " % " + c.b);
        EXPECT_EQ(S(D(c.a) % D(c.b)), c.r);
    }
    EXPECT_THROW(D("1") % Decimal::Zero, DivideByZeroException);
}

TEST(DecimalRounding, RoundHalfAwayFromZero) {
    struct Case {
        const char* value;
        int decimals;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{"2.5", 0, "3"},
                                           {"-2.5", 0, "-3"},
                                           {"3.5", 0, "4"},
                                           {"2.4999", 0, "2"},
                                           {"1234.5678", 2, "1234.57"},
                                           {"1234.565", 2, "1234.57"},
                                           {"-1234.565", 2, "-1234.57"},
                                           {"1.5", 3, "1.5"},
                                           {"0.004", 2, "0.00"},
                                           {"-0.004", 2, "0.00"},
                                           {"12.50", 1, "12.5"},
                                           {"79228162514264337593543950335", 0, "79228162514264337593543950335"},
                                           {"7.9228162514264337593543950335", 0, "8"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(S(D(c.value).Round(c.decimals)), c.expected);
    }
    EXPECT_THROW(D("1").Round(29), std::invalid_argument);
}

TEST(DecimalRounding, TruncateFloorCeilingNormalize) {
    struct Case {
        const char* value;
        const char* truncate;
        const char* floor;
        const char* ceiling;
        const char* normalize;
        int digits;
    };
    for (const Case& c : std::vector<Case>{{"2.7", "2", "2", "3", "2.7", 2},
                                           {"-2.7", "-2", "-3", "-2", "-2.7", 2},
                                           {"5.000", "5", "5", "5", "5", 4},
                                           {"-0.5", "0", "-1", "0", "-0.5", 1},
                                           {"0.000", "0", "0", "0", "0", 1},
                                           {"1.500", "1", "1", "2", "1.5", 4}}) {
        SCOPED_TRACE(c.value);
        Decimal d = D(c.value);
        EXPECT_EQ(S(d.Truncate()), c.truncate);
        EXPECT_EQ(S(d.Floor()), c.floor);
        EXPECT_EQ(S(d.Ceiling()), c.ceiling);
        EXPECT_EQ(S(d.Normalize()), c.normalize);
        EXPECT_EQ(d.Digits(), c.digits);
    }
}

TEST(Decimal, EqualityOrderAndHashFollowValue) {
    EXPECT_EQ(D("1.0"), D("1.00"));
    EXPECT_EQ(D("0"), D("-0.000"));
    EXPECT_LT(D("-1"), D("0.5"));
    EXPECT_LT(D("0.0000000000000000000000000001"), D("0.000000000000000000000000001"));
    EXPECT_GT(Decimal::MaxValue, D("79228162514264337593543950334"));
    EXPECT_GT(D("7922816251426433759354395033.5"), D("7922816251426433759354395033"));
    EXPECT_LT(D("-2"), D("-1.99"));
    EXPECT_EQ(D("1.5").Hash(), D("1.500").Hash());
    EXPECT_EQ(D("0").Hash(), D("-0.00").Hash());
    std::unordered_set<Decimal> set{D("1.5"), D("1.50"), D("2")};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(S(Decimal::Clamp(D("300"), D("0"), D("255"))), "255");
    EXPECT_EQ(S(Decimal::Clamp(D("-1"), D("0"), D("255"))), "0");
    EXPECT_EQ(S(Decimal::Clamp(D("12.50"), D("0"), D("255"))), "12.50");
    EXPECT_EQ(S(Decimal::Min(D("1"), D("2"))), "1");
    EXPECT_EQ(S(Decimal::Max(D("1"), D("2"))), "2");
}

TEST(Decimal, Pow10) {
    EXPECT_EQ(S(Decimal::Pow10(0)), "1");
    EXPECT_EQ(S(Decimal::Pow10(28)), "10000000000000000000000000000");
    EXPECT_EQ(S(Decimal::Pow10(-3)), "0.001");
    EXPECT_THROW(Decimal::Pow10(29), std::invalid_argument);
}

TEST(DecimalConversion, FromDoubleKeepsFifteenSignificantDigits) {
    struct Case {
        double value;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{{0.1, "0.1"},
                                           {1.0, "1"},
                                           {-2.5, "-2.5"},
                                           {0.1 + 0.2, "0.3"},
                                           {1.0 / 3.0, "0.333333333333333"},
                                           {123456789.123456789, "123456789.123457"},
                                           {1e20, "100000000000000000000"},
                                           {1.23456789012345678e27, "1234567890123460000000000000"},
                                           {1e-28, "0.0000000000000000000000000001"},
                                           {1e-29, "0"},
                                           // Below 1e-14 the 28th place limits the digits: rounded once.
                                           {2.6e-28, "0.0000000000000000000000000003"},
                                           {2.4999999999999998e-28, "0.0000000000000000000000000002"},
                                           {-1.8198111157609999e-16, "-0.0000000000000001819811115761"},
                                           {-0.0, "0"},
                                           {5e-324, "0"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(S(Decimal::FromDouble(c.value)), c.expected);
    }
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 7.9228162514264338e28, -1e29}) {
        EXPECT_THROW(Decimal::FromDouble(bad), OverflowException);
    }
}

TEST(DecimalConversion, FromFloatKeepsSevenSignificantDigits) {
    EXPECT_EQ(S(Decimal::FromFloat(0.1f)), "0.1");
    EXPECT_EQ(S(Decimal::FromFloat(1.0f / 3.0f)), "0.3333333");
    EXPECT_EQ(S(Decimal::FromFloat(16777217.0f)), "16777220");
    EXPECT_EQ(S(Decimal::FromFloat(-2.5f)), "-2.5");
    EXPECT_THROW(Decimal::FromFloat(std::numeric_limits<float>::infinity()), OverflowException);
    EXPECT_THROW(Decimal::FromFloat(1e30f), OverflowException);
}

TEST(DecimalConversion, ToFloatingPoint) {
    EXPECT_EQ(D("0.1").ToDouble(), 0.1);
    EXPECT_EQ(D("-2.5").ToDouble(), -2.5);
    EXPECT_EQ(D("123456789.123456789").ToDouble(), 123456789.123456789);
    EXPECT_EQ(D("79228162514264337593543950335").ToDouble(), 7.9228162514264338e28);
    EXPECT_EQ(D("0.0000000000000000000000000001").ToDouble(), 1e-28);
    EXPECT_EQ(D("0.1").ToFloat(), 0.1f);
    EXPECT_EQ(D("-16777217").ToFloat(), -16777216.0f);
    EXPECT_EQ(D("3.14159265358979").ToFloat(), 3.14159265f);
}

TEST(DecimalConversion, IntegersTruncateAndCheckRange) {
    EXPECT_EQ(D("-2.9").ToInt64(), -2);
    EXPECT_EQ(D("9223372036854775807.9").ToInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(D("-9223372036854775808").ToInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_THROW(D("9223372036854775808").ToInt64(), OverflowException);
    EXPECT_THROW(D("-9223372036854775809").ToInt64(), OverflowException);
    EXPECT_EQ(D("-2147483648").ToInt32(), std::numeric_limits<int32_t>::min());
    EXPECT_THROW(D("2147483648").ToInt32(), OverflowException);
    EXPECT_EQ(D("-32768.7").ToInt16(), -32768);
    EXPECT_THROW(D("32768").ToInt16(), OverflowException);
    EXPECT_EQ(D("255.99").ToByte(), 255);
    EXPECT_EQ(D("-0.5").ToByte(), 0);
    EXPECT_THROW(D("256").ToByte(), OverflowException);
    EXPECT_THROW(D("-1").ToByte(), OverflowException);
    EXPECT_EQ(D("18446744073709551615").ToUInt64(), std::numeric_limits<uint64_t>::max());
    EXPECT_THROW(D("18446744073709551616").ToUInt64(), OverflowException);
}

}  // namespace

namespace {

// Pseudo-random decimals of up to 13 digits and scale 0..8: sums, differences,
// products and quotients of these are exact, so the identities below must hold
// exactly (compared by value).
TEST(DecimalArithmetic, ExactIdentitiesOnRandomValues) {
    std::mt19937_64 random(20240305);
    auto make = [&random]() {
        uint64_t coefficient = random() % 10'000'000'000'000ULL;
        int scale = int(random() % 9);
        bool negative = random() % 2 == 0;
        return Decimal::FromParts(negative, uint32_t(coefficient), uint32_t(coefficient >> 32), 0, scale);
    };
    for (int i = 0; i < 2000; ++i) {
        Decimal a = make(), b = make();
        SCOPED_TRACE(S(a) + " and " + S(b));
        ASSERT_EQ((a + b) - b, a);
        ASSERT_EQ(a - b, -(b - a));
        ASSERT_EQ(a * b, b * a);
        if (!b.IsZero()) {
            ASSERT_EQ((a * b) / b, a);
            Decimal r = a % b;
            ASSERT_LT(r.Abs(), b.Abs());
            ASSERT_EQ((a - r) % b, Decimal::Zero);
        }
        ASSERT_EQ(Decimal::Parse(a.ToString()).ToString(), a.ToString());
        if (a.ToDouble() < b.ToDouble()) {
            ASSERT_LT(a, b);
        }
    }
}

}  // namespace
