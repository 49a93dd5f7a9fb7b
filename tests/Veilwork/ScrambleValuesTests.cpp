// Replacement values: determinism across tables, columns and runs, each
// rule's shape, unique columns and the edges of dates and numbers.

#include "Fernlot/FillValues.h"
#include "Fernlot/Generators.h"
#include "Platform/Faker/Prng.h"
#include "Veilwork/ScramblePlanner.h"
#include "Veilwork/ScrambleValues.h"
#include "Veilwork/VeilworkException.h"
#include "tests/Veilwork/PlanPieces.h"
#include "tests/support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <limits>

namespace Vantrel::Veilwork {
namespace {

using namespace Vantrel::Testing::SchemaFixture;
using Platform::DateTime;
using Platform::DateTimeOffset;
using Platform::Decimal;
using Platform::RowValue;
using Platform::TimeSpan;

using Testing::Plan;
using Testing::Now;

// Takes the plan by value, so a shared plan stays as it was and the call can be wrapped round
// Plan(...) in place. The flag asks Scramble for a code in the value as well.
ColumnPlan Unique(ColumnPlan plan) {
    plan.Unique = true;
    return plan;
}

// The column plans stay empty because UniqueResults::Scramble is handed its column plan
// separately. The full name matters: it comes back in the message when a unique column runs out of
// values.
TablePlan TableOf(const QString& fullName) {
    return TablePlan{Table(fullName, {}), List<QString>{QStringLiteral("Id")}, List<ColumnPlan>(), List<QString>()};
}

// A value of another kind gives a marker instead of the exception std::get would throw, so a wrong
// kind shows up as a readable mismatch in the expectation that follows.
QString TextOf(const RowValue& value) {
    const auto* text = std::get_if<QString>(&value);
    return text ? *text : QStringLiteral("<not text>");
}

RowValue Text(const char* text) { return QString::fromUtf8(text); }

TEST(Values, FakeIsTheSameAcrossTablesColumnsAndRuns) {
    // Two objects with the same seed stand for two separate runs. The third differs in its seed
    // alone, so a different result from it can come from nothing else.
    ScrambleValues run1(1234, QStringLiteral("en"), Now);
    ScrambleValues run2(1234, QStringLiteral("en"), Now);
    ScrambleValues other(99, QStringLiteral("en"), Now);
    const ColumnPlan customerEmail =
        Plan(QStringLiteral("Email"), QStringLiteral("nvarchar(200)"), ScrambleRule::Fake, QStringLiteral("email"));
    const ColumnPlan orderEmail = Plan(QStringLiteral("ContactMail"), QStringLiteral("varchar(100)"),
                                       ScrambleRule::Fake, QStringLiteral("email"));

    const RowValue a = run1.Scramble(customerEmail, Text("anna@example.com"));
    EXPECT_TRUE(TextOf(a).contains(u'@'));
    EXPECT_NE(a, Text("anna@example.com"));
    // Column name, type and length differ here, yet the value is the same: it follows from the
    // seed, the generator key and the old value. That keeps an address equal wherever it is
    // stored.
    EXPECT_EQ(run1.Scramble(orderEmail, Text("anna@example.com")), a);
    EXPECT_EQ(run2.Scramble(customerEmail, Text("anna@example.com")), a);
    EXPECT_EQ(run2.Scramble(customerEmail, Text("ANNA@EXAMPLE.COM  ")), a);  // keys ignore case and trailing blanks
    EXPECT_NE(run2.Scramble(customerEmail, Text("  anna@example.com")), a);  // leading blanks count
    EXPECT_NE(other.Scramble(customerEmail, Text("anna@example.com")), a);
}

TEST(Values, EveryRuleIsDeterministicPerOldValue) {
    // The two arrays run in parallel: olds[i] is the value for plans[i], and the loop is bounded
    // by plans alone. A plan added here needs its old value added at the same place below.
    const ColumnPlan plans[] = {
        Plan(QStringLiteral("A"), QStringLiteral("nvarchar(50)"), ScrambleRule::Mask),
        Plan(QStringLiteral("B"), QStringLiteral("decimal(18,4)"), ScrambleRule::Noise),
        Plan(QStringLiteral("C"), QStringLiteral("datetime2(7)"), ScrambleRule::DateShift),
        Plan(QStringLiteral("D"), QStringLiteral("nvarchar(100)"), ScrambleRule::Fake, QStringLiteral("full-name")),
        Plan(QStringLiteral("E"), QStringLiteral("nvarchar(100)"), ScrambleRule::Fake, QStringLiteral("phone")),
        Plan(QStringLiteral("F"), QStringLiteral("uniqueidentifier"), ScrambleRule::Fake, QStringLiteral("guid")),
    };
    const RowValue olds[] = {Text("Ab-12"), RowValue(Decimal(12345)),  RowValue(DateTime(1990, 7, 4)), Text("x"),
                             Text("y"),     RowValue(Platform::Guid())};
    for (size_t i = 0; i < std::size(plans); ++i) {
        ScrambleValues first(7, QStringLiteral("en"), Now);
        ScrambleValues second(7, QStringLiteral("en"), Now);
        // Something else in between does not disturb the next value.
        (void)first.Scramble(plans[3], Text("other"));
        // The second object did not make the extra call, so equal results mean that no draw is
        // carried over from one Scramble to the next. Each value starts from its own seed.
        EXPECT_EQ(first.Scramble(plans[i], olds[i]), second.Scramble(plans[i], olds[i])) << i;
        // Compares the kind held by the variant, not the value. Convert gives the old value in the
        // column's own type, and the replacement has to be of that same alternative.
        EXPECT_EQ(first.Scramble(plans[i], olds[i]).index(),
                  Fernlot::FillValues::Convert(olds[i], plans[i].Type, u"x"_qs).index())
            << i;
    }
}

// Saved seeds must reproduce runs in every build: pinned results of the rules
// that draw only from the seeded generator.
TEST(Values, GoldenResults) {
    // Seed, locale and date are written out here instead of using the shared Now, so the pinned
    // texts depend on nothing outside this test. Changing the number or order of draws in a rule
    // changes them.
    ScrambleValues values(20260501, QStringLiteral("en"), DateTime(2026, 5, 1));
    auto display = [](const RowValue& v) { return Fernlot::FillValues::Display(v).value_or(QStringLiteral("<null>")); };
    ColumnPlan mask = Plan(QStringLiteral("C"), QStringLiteral("nvarchar(50)"), ScrambleRule::Mask);
    // No Keep is set, and the last four characters stay: A1b2-C3d4 becomes Q7c5-C3d4. A capital
    // gives a capital, a digit a digit, a small letter a small letter, and the hyphen stays in its
    // place.
    EXPECT_EQ(display(values.Scramble(mask, Text("A1b2-C3d4"))), QStringLiteral("Q7c5-C3d4"));
    // The move is 900.66 upwards, about 7.3 percent of 12345, and the result is shown with the
    // four decimals of decimal(18,4).
    EXPECT_EQ(display(values.Scramble(Plan(QStringLiteral("C"), QStringLiteral("decimal(18,4)"), ScrambleRule::Noise),
                                      RowValue(Decimal(12345)))),
              QStringLiteral("13245.6600"));
    // This draw goes backwards: 23 October 1989 is 254 days before 4 July 1990.
    EXPECT_EQ(display(values.Scramble(Plan(QStringLiteral("C"), QStringLiteral("date"), ScrambleRule::DateShift),
                                      RowValue(DateTime(1990, 7, 4)))),
              QStringLiteral("1989-10-23"));
    // Six characters leave no room for a name, a blank and a six-character code, so the code alone
    // becomes the value.
    EXPECT_EQ(display(values.Scramble(Unique(Plan(QStringLiteral("C"), QStringLiteral("nvarchar(6)"),
                                                  ScrambleRule::Fake, QStringLiteral("first-name"))),
                                      Text("Anna"))),
              QStringLiteral("n7j6sy"));
    EXPECT_EQ(display(values.Scramble(
                  Plan(QStringLiteral("C"), QStringLiteral("nvarchar(50)"), ScrambleRule::Fake, QStringLiteral("code")),
                  Text("x"))),
              QStringLiteral("DRB-29527"));
    // The old value is the text x although the column is an int. For Fake it feeds the seed and
    // need not be readable as a number.
    EXPECT_EQ(display(values.Scramble(
                  Plan(QStringLiteral("C"), QStringLiteral("int"), ScrambleRule::Fake, QStringLiteral("integer")),
                  Text("x"))),
              QStringLiteral("10492"));
    // Shuffle works in place on a vector of row values. The loop variable is an int32_t so that
    // the entries are of the same alternative as the plain int literals they are compared with.
    std::vector<RowValue> order;
    for (int32_t i = 0; i < 8; ++i)
        order.push_back(i);
    values.Shuffle(order, QStringLiteral("dbo.T"), QStringLiteral("C"), 0);
    // A permutation may leave entries where they were: 1, 2, 6 and 7 keep their places in this
    // one, so a test must not expect every value to move.
    EXPECT_EQ(order, (std::vector<RowValue>{5, 1, 2, 4, 0, 3, 6, 7}));
    // Pins the step from salt and old value to a seed. If this number changes, results drawn from
    // such seeds change too, and runs repeated with a saved seed no longer match.
    EXPECT_EQ(values.Seed(QStringLiteral("mask"), Text("abc")), 591524203);
}

TEST(Values, SaltIsTheGeneratorKey) {
    ScrambleValues values(5, QStringLiteral("en"), Now);
    // The same old value under two generator keys must give two seeds. Otherwise the first-name
    // and last-name columns of a row holding Smith twice would draw from the same sequence.
    EXPECT_NE(values.Seed(QStringLiteral("first-name"), Text("Smith")),
              values.Seed(QStringLiteral("last-name"), Text("Smith")));
    // The old value is brought to its key form before it is seeded, so ABC with a trailing blank
    // counts as abc.
    EXPECT_EQ(values.Seed(QStringLiteral("mask"), Text("abc")), values.Seed(QStringLiteral("mask"), Text("ABC ")));
}

TEST(Values, NullsAndFixed) {
    ScrambleValues values(5, QStringLiteral("en"), Now);
    ColumnPlan fixed = Plan(QStringLiteral("Code"), QStringLiteral("int"), ScrambleRule::Fixed);
    // The plan holds the value already in the column's kind, an int32_t for an int column, and
    // Scramble hands it back for a null as well as for 7.
    fixed.Value = int32_t(42);
    EXPECT_EQ(values.Scramble(fixed, RowValue(Platform::DbNull{})), RowValue(int32_t(42)));
    EXPECT_EQ(values.Scramble(fixed, RowValue(int32_t(7))), RowValue(int32_t(42)));
    // These are the seven rules besides Fixed. Under each of them a null stays null, so a
    // replacement does not fill in cells that held nothing.
    for (ScrambleRule rule : {ScrambleRule::Mask, ScrambleRule::Fake, ScrambleRule::Noise, ScrambleRule::DateShift,
                              ScrambleRule::Shuffle, ScrambleRule::Null, ScrambleRule::Keep}) {
        // One plan shape serves all the rules. The generator key is there for Fake, which needs
        // something to draw from if it were to treat null as a value.
        const ColumnPlan plan = Plan(QStringLiteral("C"), QStringLiteral("nvarchar(20)"), rule, QStringLiteral("word"));
        EXPECT_TRUE(Platform::IsNullOrAbsent(values.Scramble(plan, RowValue(Platform::DbNull{}))))
            << ToString(rule).toStdString();
    }
    EXPECT_TRUE(Platform::IsNullOrAbsent(
        values.Scramble(Plan(QStringLiteral("C"), QStringLiteral("int"), ScrambleRule::Null), RowValue(int32_t(3)))));
    // Seen one value at a time, Shuffle has nothing to swap with and returns the value as it is.
    // The exchange between rows is made by ScrambleValues::Shuffle over a whole batch.
    EXPECT_EQ(
        values.Scramble(Plan(QStringLiteral("C"), QStringLiteral("int"), ScrambleRule::Shuffle), RowValue(int32_t(3))),
        RowValue(int32_t(3)));
}

// One masking case: the text before, the number of characters to leave at its end, and the shape
// of the result. A shape is used because the drawn characters differ from seed to seed.
struct MaskCase {
    const char* old;
    // The count is a wish, not a promise. With 4 the three letters of abc keep just the final c,
    // so a short text is not passed through whole, and -3 behaves like 0.
    int keep;
    const char* pattern;  // regular expression the result must match in full
};

TEST(Values, MaskReplacesByKind) {
    // Replacement goes by the kind of character. In Zoë with nothing kept, Z gives any capital, o
    // any small letter, and ë, a letter outside a to z, gives x, y or z. Blanks, hyphens and
    // exclamation marks stay, and an empty text stays empty.
    const MaskCase cases[] = {
        {"A1b2-C3d4", 4, "[A-Z][0-9][a-z][0-9]-C3d4"},
        {"abc", 4, "[a-z][a-z]c"},
        {"abc", 0, "[a-z][a-z][a-z]"},
        {"A1b2-C3d4", 0, "[A-Z][0-9][a-z][0-9]-[A-Z][0-9][a-z][0-9]"},
        {"Zoë", 0, "[A-Z][a-z][xyz]"},
        {"ab cd!", -3, "[a-z][a-z] [a-z][a-z]!"},
        {"", 4, ""},
    };
    ScrambleValues values(11, QStringLiteral("en"), Now);
    for (const MaskCase& c : cases) {
        ColumnPlan plan = Plan(QStringLiteral("Code"), QStringLiteral("nvarchar(50)"), ScrambleRule::Mask);
        plan.Keep = c.keep;
        const QString result = TextOf(values.Scramble(plan, Text(c.old)));
        // The anchors make the pattern cover the whole result. Without them a longer text would
        // pass as long as some part matched, and the empty pattern of the last case would match
        // anything.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromUtf8(c.pattern)));
        EXPECT_TRUE(pattern.match(result).hasMatch()) << c.old << " -> " << result.toStdString();
    }
    // Masking a number column reads the masked text back as a number.
    ColumnPlan number = Plan(QStringLiteral("N"), QStringLiteral("int"), ScrambleRule::Mask);
    // With nothing kept all six digits are drawn anew. Whatever they are, the result is at most
    // 999999 and fits an int, also when the masked text starts with zeros.
    number.Keep = 0;
    EXPECT_TRUE(std::holds_alternative<int32_t>(values.Scramble(number, RowValue(int32_t(123456)))));
}

TEST(Values, NoiseStaysWithinPercent) {
    ColumnPlan plan = Plan(QStringLiteral("Pay"), QStringLiteral("decimal(18,6)"), ScrambleRule::Noise);
    plan.Percent = 10;
    ScrambleValues values(3, QStringLiteral("en"), Now);
    // Staying in range would also hold for a rule that returns its input. This flag asks that at
    // least one of the 200 seeds really changes the amount.
    bool moved = false;
    for (int seed = 0; seed < 200; ++seed) {
        ScrambleValues run(seed, QStringLiteral("en"), Now);
        const Decimal result = std::get<Decimal>(run.Scramble(plan, RowValue(Decimal(100))));
        // The range is half open: with 10 percent on 100, the result may be 90 but stays below
        // 110.
        EXPECT_GE(result, Decimal(90));
        EXPECT_LT(result, Decimal(110));
        moved = moved || result != Decimal(100);
        // A percentage of zero is zero, so a zero amount comes back as zero whatever was drawn.
        EXPECT_EQ(std::get<Decimal>(run.Scramble(plan, RowValue(Decimal(0)))), Decimal(0));
    }
    EXPECT_TRUE(moved);
    // Text holding a number with group separators.
    const ColumnPlan text = Plan(QStringLiteral("Pay"), QStringLiteral("int"), ScrambleRule::Noise);
    // The separator has to be read as grouping: 1,000 is one thousand, not one. No Percent is set,
    // so the bounds below also hold the plan's default to 10 percent at the most.
    const int32_t fromText = std::get<int32_t>(values.Scramble(text, Text("1,000")));
    EXPECT_GE(fromText, 900);
    // The upper end is included here, unlike above, because a result just under 1100 can round up
    // to it in a whole-number column.
    EXPECT_LE(fromText, 1100);
}

// The column has room for 38 digits, but a Decimal ends near 7.9e28. With 100 percent on 7e28 the
// sum can reach 1.4e29, so it is the number type, not the column, that sets the limit.
TEST(Values, NoiseNearTheLargestDecimalStopsAtTheLimit) {
    ColumnPlan plan = Plan(QStringLiteral("Big"), QStringLiteral("decimal(38,0)"), ScrambleRule::Noise);
    plan.Percent = 100;
    for (const Decimal old :
         {Decimal::Parse(u"70000000000000000000000000000"), Decimal::Parse(u"-70000000000000000000000000000")}) {
        for (int seed = 0; seed < 30; ++seed) {
            ScrambleValues values(seed, QStringLiteral("en"), Now);
            RowValue result;
            // An overflow on the way must end as the limit itself. An exception here would stop a
            // run because of a single large amount.
            ASSERT_NO_THROW(result = values.Scramble(plan, RowValue(old))) << seed;
            const Decimal moved = std::get<Decimal>(result);
            EXPECT_LE(moved, Decimal::MaxValue);
            EXPECT_GE(moved, Decimal::MinValue);
            // A move of at most 100 percent can bring an amount down towards zero but not across
            // it, so the sign has to survive, also where the result was cut off at a limit.
            EXPECT_EQ(moved < Decimal::Zero, old < Decimal::Zero);
        }
    }
}

TEST(Values, NoiseOnFloatingColumnsUsesDoublePrecision) {
    ScrambleValues values(3, QStringLiteral("en"), Now);
    const ColumnPlan floatPlan = Plan(QStringLiteral("F"), QStringLiteral("float"), ScrambleRule::Noise);
    const ColumnPlan realPlan = Plan(QStringLiteral("R"), QStringLiteral("real"), ScrambleRule::Noise);
    // The value 1e300 lies far outside what a Decimal can hold, so noise for a float column has to
    // be worked out in double all the way.
    const double big = std::get<double>(values.Scramble(floatPlan, RowValue(1e300)));
    EXPECT_GE(big, 0.9e300);
    EXPECT_LE(big, 1.1e300);
    // The opposite end: 1e-30 is smaller than the finest step of a Decimal, 1e-28, and a detour
    // through one would turn it into zero.
    const double tiny = std::get<double>(values.Scramble(floatPlan, RowValue(1e-30)));
    EXPECT_GE(tiny, 0.9e-30);
    EXPECT_LE(tiny, 1.1e-30);
    // Any upward move from the largest double would become infinity, which a float column can not
    // store. The result has to stay finite whichever way the draw goes.
    const double largest = std::get<double>(values.Scramble(floatPlan, RowValue(std::numeric_limits<double>::max())));
    EXPECT_TRUE(std::isfinite(largest));
    // Float ends near 3.4e38, so the result is checked after it has been narrowed to the column's
    // kind. Ten percent below 3e38 gives the lower bound of 2.7e38.
    const float realBig = std::get<float>(values.Scramble(realPlan, RowValue(3e38f)));
    EXPECT_TRUE(std::isfinite(realBig));
    EXPECT_GE(realBig, 2.7e38f);
    // Rounding to a fixed number of decimals would make 1e-20 zero. The result has to stay above
    // it.
    const float realTiny = std::get<float>(values.Scramble(realPlan, RowValue(1e-20f)));
    EXPECT_GT(realTiny, 0.0f);
}

TEST(Values, DateShiftMovesByWholeDays) {
    // The limits 0 and -5 act like 1: the shift is then one day in either direction. A shift of no
    // days, which would leave the old date in place, is not accepted for any of the three.
    for (int days : {1, 0, -5}) {
        for (int seed = 0; seed < 20; ++seed) {
            ScrambleValues values(seed, QStringLiteral("en"), Now);
            ColumnPlan plan = Plan(QStringLiteral("D"), QStringLiteral("datetime2(7)"), ScrambleRule::DateShift);
            plan.Days = days;
            const DateTime old(2024, 3, 5, 14, 30);
            const DateTime shifted = std::get<DateTime>(values.Scramble(plan, RowValue(old)));
            // Compared in ticks, so the difference is exactly one day and the 14:30 of the old
            // value is shown to be untouched.
            const int64_t moved = (shifted - old).Ticks();
            EXPECT_TRUE(moved == TimeSpan::TicksPerDay || moved == -TimeSpan::TicksPerDay) << days;
        }
    }
    ScrambleValues values(1, QStringLiteral("en"), Now);
    ColumnPlan offsetPlan = Plan(QStringLiteral("D"), QStringLiteral("datetimeoffset(7)"), ScrambleRule::DateShift);
    offsetPlan.Days = 1;
    const auto shifted = std::get<DateTimeOffset>(
        values.Scramble(offsetPlan, RowValue(DateTimeOffset(DateTime(2024, 3, 5, 10, 0), TimeSpan::FromHours(2)))));
    // The value goes in as 10:00 at two hours ahead. The offset comes back as zero while the clock
    // still reads 10:00, so it is the clock reading that is kept, not the instant.
    EXPECT_EQ(shifted.OffsetMinutes(), 0);
    EXPECT_EQ(shifted.Clock().TimeOfDay(), TimeSpan::FromHours(10));
    // A text that reads as a date-time.
    ColumnPlan textPlan = Plan(QStringLiteral("D"), QStringLiteral("date"), ScrambleRule::DateShift);
    textPlan.Days = 1;
    const DateTime fromText = std::get<DateTime>(values.Scramble(textPlan, Text("2024-03-05")));
    EXPECT_EQ(std::llabs((fromText - DateTime(2024, 3, 5)).Ticks()), TimeSpan::TicksPerDay);
}

// One shift by a single day at the edge of a type. The low and high fields are both inclusive, and
// which of them is met depends on the direction the seed draws.
TEST(Values, DateShiftSaturatesAtTheTypesLimits) {
    struct Case {
        const char* type;
        DateTime old;
        DateTime low;
        DateTime high;
    };
    // A forward move from 31 December 9999 23:59:59 stops at the start of that last day, so high
    // has no time of day. The smalldatetime type ends much earlier, on 6 June 2079.
    const Case cases[] = {
        {"date", DateTime(9999, 12, 31), DateTime(9999, 12, 30), DateTime(9999, 12, 31)},
        {"date", DateTime(1, 1, 1), DateTime(1, 1, 1), DateTime(1, 1, 2)},
        {"datetime2(7)", DateTime(9999, 12, 31, 23, 59, 59), DateTime(9999, 12, 30, 23, 59, 59),
         DateTime(9999, 12, 31)},
        {"datetime", DateTime(9999, 12, 31), DateTime(9999, 12, 30), DateTime(9999, 12, 31)},
        {"smalldatetime", DateTime(2079, 6, 6), DateTime(2079, 6, 5), DateTime(2079, 6, 6)},
    };
    for (const Case& c : cases) {
        for (int seed = 0; seed < 30; ++seed) {  // both directions come up
            ScrambleValues values(seed, QStringLiteral("en"), Now);
            ColumnPlan plan = Plan(QStringLiteral("D"), QString::fromUtf8(c.type), ScrambleRule::DateShift);
            plan.Days = 1;
            RowValue result;
            ASSERT_NO_THROW(result = values.Scramble(plan, RowValue(c.old))) << c.type;
            const DateTime shifted = std::get<DateTime>(result);
            EXPECT_GE(shifted, c.low) << c.type;
            EXPECT_LE(shifted, c.high) << c.type;
        }
    }
    // Far beyond the last day: stops at the type's limit, also for more days
    // than 64-bit ticks can count.
    const int64_t lastDay = DateTime(9999, 12, 31).Ticks() / TimeSpan::TicksPerDay;
    // With ticks of 100 ns a day has 864,000,000,000 of them: 10,000,000 days still fit in 64 bits
    // (8.64e18), 20,000,000 do not (1.73e19). Each of the four limits is also wider than the whole
    // calendar.
    for (const int32_t days : {10000000, 20000000, 1000000000, std::numeric_limits<int32_t>::max()}) {
        for (int seed = 0; seed < 20; ++seed) {
            ScrambleValues values(seed, QStringLiteral("en"), Now);
            ColumnPlan plan = Plan(QStringLiteral("D"), QStringLiteral("date"), ScrambleRule::DateShift);
            plan.Days = days;
            // One date close to the end, one in the middle and one close to the start, so large
            // shifts run into both limits. They are at midnight, which keeps the division into
            // days exact.
            for (const DateTime old : {DateTime(9999, 1, 1), DateTime(5000, 6, 1), DateTime(2, 1, 1)}) {
                const DateTime shifted = std::get<DateTime>(values.Scramble(plan, RowValue(old)));
                // The move the seed gives, counted in days.
                Platform::Prng random(values.Seed(QStringLiteral("shift"), RowValue(old)));
                // Repeats the rule's own draws in their order: first the distance from 1 to days
                // inclusive, then the direction. The sum is made in 64 bits because days + 1 would
                // overflow for the largest int32.
                int64_t n = random.NextInt64(1, int64_t(days) + 1);
                if (random.Next(2) == 0)
                    n = -n;
                // From June 5000, a draw of 9,000,000 days forward is held at the last day and the
                // same draw backwards at day 0, which is 1 January of year 1.
                const int64_t day = std::clamp<int64_t>(old.Ticks() / TimeSpan::TicksPerDay + n, 0, lastDay);
                EXPECT_EQ(shifted, DateTime(day * TimeSpan::TicksPerDay))
                    << days << " " << seed << " " << shifted.ToString(u"yyyy-MM-dd").toStdString();
            }
        }
    }
}

// Bounds for the numbers a generator makes in a given column, both inclusive. They are Decimals so
// that whole numbers, money and fractions can share one table.
TEST(Values, GeneratorRangesFollowTheColumn) {
    struct Case {
        const char* key;
        const char* type;
        Decimal low;
        Decimal high;
    };
    // The integer generator runs from 1 to 100000 and is cut to what the type holds, 255 for
    // tinyint and 32767 for smallint. With decimal(5,2) two of the five digits follow the point,
    // hence 999.99.
    const Case cases[] = {
        {"integer", "tinyint", Decimal(1), Decimal(255)},
        {"integer", "int", Decimal(1), Decimal(100000)},
        {"integer", "smallint", Decimal(1), Decimal(32767)},
        {"decimal", "decimal(5,2)", Decimal(0), Decimal::Parse(u"999.99")},
        {"amount", "money", Decimal(1), Decimal(1000)},
        {"latitude", "decimal(9,6)", Decimal(-90), Decimal(90)},
        // No whole number of 1 and up fits: the column's own whole numbers (0).
        {"integer", "decimal(5,5)", Decimal(0), Decimal(0)},
        {"integer", "numeric(3,3)", Decimal(0), Decimal(0)},
    };
    for (const Case& c : cases) {
        for (int seed = 0; seed < 50; ++seed) {
            ScrambleValues values(seed, QStringLiteral("en"), Now);
            const ColumnPlan plan =
                Plan(QStringLiteral("N"), QString::fromUtf8(c.type), ScrambleRule::Fake, QString::fromUtf8(c.key));
            RowValue result;
            // Seed and old value change together, so fifty different draws are tried per case.
            // Failing to find a number that fits must not show up as an exception.
            ASSERT_NO_THROW(result = values.Scramble(plan, RowValue(int32_t(seed)))) << c.key << " " << c.type;
            // Results come in several kinds, depending on the column. Going through their text
            // makes them comparable without a branch for each kind.
            const Decimal number = Decimal::Parse(Fernlot::FillValues::Text(result));
            EXPECT_GE(number, c.low) << c.key << " " << c.type;
            EXPECT_LE(number, c.high) << c.key << " " << c.type;
        }
    }
    // A text column holds any whole number.
    ScrambleValues values(1, QStringLiteral("en"), Now);
    const QString text = TextOf(values.Scramble(
        Plan(QStringLiteral("N"), QStringLiteral("nvarchar(20)"), ScrambleRule::Fake, QStringLiteral("integer")),
        Text("a")));
    // Reading a text that is not a number gives 0, so the lower bound also catches a result that
    // is no whole number at all.
    EXPECT_GE(text.toLongLong(), 1);
    EXPECT_LE(text.toLongLong(), 100000);
}

TEST(Values, CountryCodeLengthFollowsTheColumn) {
    ScrambleValues values(2, QStringLiteral("en"), Now);
    const QRegularExpression three(QStringLiteral("^[A-Z]{3}$"));
    const QRegularExpression two(QStringLiteral("^[A-Z]{2}$"));
    // The form is chosen by the column's length: char(3) gets three-letter codes, while the wider
    // nvarchar(10) gets two letters, not the longest code that would fit. Twenty old values are
    // tried on each.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(three
                        .match(TextOf(values.Scramble(Plan(QStringLiteral("C"), QStringLiteral("char(3)"),
                                                           ScrambleRule::Fake, QStringLiteral("country-code")),
                                                      RowValue(int32_t(i)))))
                        .hasMatch());
        EXPECT_TRUE(two.match(TextOf(values.Scramble(Plan(QStringLiteral("C"), QStringLiteral("nvarchar(10)"),
                                                          ScrambleRule::Fake, QStringLiteral("country-code")),
                                                     RowValue(int32_t(i)))))
                        .hasMatch());
    }
}

TEST(Values, EveryFakeableKeyMakesAValueOfTheColumnsKind) {
    const std::pair<const char*, const char*> columns[] = {
        {"nvarchar(200)", nullptr}, {"int", "integer"},  {"decimal(12,2)", "decimal"}, {"bit", "boolean"},
        {"datetime2(3)", "date"},   {"time(7)", "time"}, {"uniqueidentifier", "guid"}, {"varbinary(16)", "bytes"},
    };
    ScrambleValues values(17, QStringLiteral("en"), Now);
    // Crosses each fakeable key with the eight column types. Fits drops the pairs that do not go
    // together, and what is left must convert without an exception to the kind the column stores.
    for (const QString& key : ScrambleValues::Fakeable()) {
        for (const auto& [type, onlyFor] : columns) {
            const Fernlot::FillType fill = Fernlot::FillType::Parse(QString::fromUtf8(type));
            if (!Fernlot::Generators::Fits(key, fill))
                continue;
            const ColumnPlan plan = Plan(QStringLiteral("C"), QString::fromUtf8(type), ScrambleRule::Fake, key);
            RowValue result;
            ASSERT_NO_THROW(result = values.Scramble(plan, Text("old"))) << key.toStdString() << " " << type;
            EXPECT_EQ(Platform::KindOf(result), Fernlot::FillValues::ClrType(fill)) << key.toStdString() << " " << type;
            (void)onlyFor;
        }
    }
    // The count is pinned, so adding or removing a fakeable key has to be matched here.
    EXPECT_EQ(ScrambleValues::Fakeable().size(), 44);
}

TEST(Values, KeysTheValueMakersDoNotFakeFail) {
    // "sequence" is in the catalogue but not fakeable; the catalogue finds
    // FIRST-NAME ignoring case, the value makers do not.
    const std::pair<const char*, const char*> cases[] = {
        {"sequence", "Veilwork can not fake values with Sequence, 1, 2, 3."},
        {"FIRST-NAME", "Veilwork can not fake values with First name."},
        {"nickname", "Veilwork can not fake values with nickname."},
    };
    ScrambleValues values(1, QStringLiteral("en"), Now);
    for (const auto& [key, message] : cases) {
        SCOPED_TRACE(key);
        try {
            (void)values.Scramble(
                Plan(QStringLiteral("C"), QStringLiteral("nvarchar(20)"), ScrambleRule::Fake, QString::fromLatin1(key)),
                Text("a"));
            // Records the failure without leaving the test, so the remaining keys are still tried.
            ADD_FAILURE() << "no failure";
        } catch (const VeilworkException& failure) {
            // A key known to the catalogue is reported by its title, as First name is for
            // FIRST-NAME. An unknown key such as nickname has no title and is shown as it was
            // given.
            EXPECT_EQ(failure.Message(), QString::fromLatin1(message));
        }
    }
}

TEST(Values, EachPlanFakesWithItsOwnGeneratorWhateverCameBefore) {
    // One object goes through many column plans in turn (more than it keeps
    // worked out at a time), plans whose key changes between calls and keys
    // in texts of their own; every value is what a fresh object makes of it.
    ScrambleValues values(77, QStringLiteral("en"), Now);
    // Makes a new object for each value, so nothing worked out earlier can play a part. The seed
    // has to equal that of the long-lived object above or the two could not agree.
    const auto fresh = [](const ColumnPlan& plan, const RowValue& old) {
        return ScrambleValues(77, QStringLiteral("en"), Now).Scramble(plan, old);
    };
    std::vector<ColumnPlan> plans;
    for (const QString& key : ScrambleValues::Fakeable())
        plans.push_back(Plan(QStringLiteral("C"), QStringLiteral("nvarchar(200)"), ScrambleRule::Fake,
                             QString(key.constData(), key.size())));  // a text of its own
    plans.push_back(Plan(QStringLiteral("C"), QStringLiteral("nvarchar(200)"), ScrambleRule::Fake));
    // The second and third rounds return to plans that have been followed by 44 others, so what
    // was remembered about a plan has to be worked out again with the same outcome.
    for (int row = 0; row < 3; ++row)
        for (const ColumnPlan& plan : plans) {
            const RowValue old = Text("Anna Berg");
            ASSERT_EQ(Fernlot::FillValues::Key(values.Scramble(plan, old)), Fernlot::FillValues::Key(fresh(plan, old)))
                << plan.Generator.value_or(QStringLiteral("<none>")).toStdString();
        }
    // The same plan object is used with one generator after another. Something remembered by the
    // plan's address alone would answer with the generator of the call before.
    ColumnPlan changing = plans.front();
    for (const QString& key : {QStringLiteral("city"), QStringLiteral("last-name"), QStringLiteral("iban")}) {
        changing.Generator = key;
        EXPECT_EQ(Fernlot::FillValues::Key(values.Scramble(changing, Text("x"))),
                  Fernlot::FillValues::Key(fresh(changing, Text("x"))));
    }
}

TEST(Values, UniqueCodesJoinTheText) {
    ScrambleValues values(21, QStringLiteral("en"), Now);
    UniqueResults unique;
    const TablePlan table = TableOf(QStringLiteral("dbo.Person"));
    // The code is set off from the name by a blank. Together they take seven of the twenty
    // characters, which leaves thirteen for the name, and a longer one has to be shortened.
    const QString name = TextOf(unique.Scramble(values, table,
                                                Unique(Plan(QStringLiteral("Name"), QStringLiteral("nvarchar(20)"),
                                                            ScrambleRule::Fake, QStringLiteral("first-name"))),
                                                Text("Anna")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S.* [a-z0-9]{6}$")).match(name).hasMatch()) << name.toStdString();
    EXPECT_LE(name.size(), 20);
    const QString shortOne = TextOf(unique.Scramble(values, table,
                                                    Unique(Plan(QStringLiteral("Short"), QStringLiteral("nvarchar(6)"),
                                                                ScrambleRule::Fake, QStringLiteral("first-name"))),
                                                    Text("Anna")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9]{6}$")).match(shortOne).hasMatch())
        << shortOne.toStdString();
    // In an address the code goes in front of the @ after a dot, so the result still has one @
    // with text on both sides.
    const QString mail = TextOf(unique.Scramble(values, table,
                                                Unique(Plan(QStringLiteral("Mail"), QStringLiteral("nvarchar(200)"),
                                                            ScrambleRule::Fake, QStringLiteral("email"))),
                                                Text("a@b.c")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[^@]+\\.[a-z0-9]{6}@[^@]+$")).match(mail).hasMatch())
        << mail.toStdString();
}

TEST(Values, UniqueColumnRunsOutOfValues) {
    ScrambleValues values(4, QStringLiteral("en"), Now);
    UniqueResults unique;
    const TablePlan table = TableOf(QStringLiteral("dbo.Flags"));
    // A boolean has two values, and both are used up by the first two rows. The second row has to
    // get the one that is left even if its own first draw was already taken.
    const ColumnPlan plan =
        Unique(Plan(QStringLiteral("Flag"), QStringLiteral("tinyint"), ScrambleRule::Fake, QStringLiteral("boolean")));
    (void)unique.Scramble(values, table, plan, RowValue(uint8_t(1)));
    (void)unique.Scramble(values, table, plan, RowValue(uint8_t(2)));
    try {
        (void)unique.Scramble(values, table, plan, RowValue(uint8_t(3)));
        FAIL() << "no failure";
    } catch (const VeilworkException& failure) {
        // The message names table, column and rule, so the user can tell which choice to change.
        EXPECT_EQ(
            failure.Message(),
            QStringLiteral(
                "dbo.Flags.Flag is unique, and Fake ran out of different values for it. Choose Fake or another rule."));
    }
}

TEST(Values, UniqueColumnsStayUniqueOverManyRows) {
    ScrambleValues values(2026, QStringLiteral("en"), Now);
    UniqueResults unique;
    const TablePlan table = TableOf(QStringLiteral("dbo.Person"));
    const ColumnPlan first = Unique(Plan(QStringLiteral("FirstName"), QStringLiteral("nvarchar(30)"),
                                         ScrambleRule::Fake, QStringLiteral("first-name")));
    // The default mask leaves the last four digits, and ten of the rows share each ending, such as
    // C0000042 and C0010042. Equal masks can therefore be drawn, and the second has to be changed.
    const ColumnPlan masked = Unique(Plan(QStringLiteral("Code"), QStringLiteral("varchar(8)"), ScrambleRule::Mask));
    QSet<QString> names;
    QSet<QString> codes;
    QHash<QString, QString> byOld;
    constexpr int Rows = 100000;
    for (int i = 0; i < Rows; ++i) {
        // Few first names, each met again in other letter cases.
        const QString old = QStringLiteral("Name%1").arg(i % 50000);
        // Row 50007 brings back the old value of row 7. The second half of the rows therefore has
        // to find the replacements given in the first half and not be taken for duplicates.
        const QString spelled = i % 2 ? old.toUpper() : old;
        const QString fake = TextOf(unique.Scramble(values, table, first, spelled));
        // Results are compared by key, which ignores case and trailing blanks. Two names that
        // differ in case alone count as the same value here.
        const QString key = Fernlot::FillValues::Key(RowValue(fake));
        auto known = byOld.constFind(old.toUpper());
        if (known == byOld.constEnd()) {
            EXPECT_FALSE(names.contains(key)) << fake.toStdString();
            names.insert(key);
            byOld.insert(old.toUpper(), key);
        } else {
            EXPECT_EQ(*known, key);  // the same old value keeps its new value
        }
        // The number is padded to seven digits, so row 42 gives C0000042 and each old code fills
        // the column's eight characters. A repeated result would leave the set smaller than the
        // number of rows.
        codes.insert(Fernlot::FillValues::Key(
            unique.Scramble(values, table, masked, RowValue(QStringLiteral("C%1").arg(i, 7, 10, QLatin1Char('0'))))));
    }
    EXPECT_EQ(names.size(), 50000);
    EXPECT_EQ(codes.size(), Rows);
}

TEST(Values, ShuffleIsAPermutationPerBatch) {
    ScrambleValues values(8, QStringLiteral("en"), Now);
    std::vector<RowValue> original;
    // Every seventh entry, eight of the fifty, is a null, so the batch mixes kinds and holds equal
    // values.
    for (int i = 0; i < 50; ++i)
        original.push_back(i % 7 == 0 ? RowValue(Platform::DbNull{}) : RowValue(int32_t(i)));
    // Shuffle changes the vector it is given, so each call works on a copy and all of them start
    // from the same order.
    auto shuffled = [&](const QString& table, const QString& column, int batch) {
        std::vector<RowValue> copy = original;
        values.Shuffle(copy, table, column, batch);
        return copy;
    };
    const auto batch0 = shuffled(QStringLiteral("dbo.T"), QStringLiteral("C"), 0);
    // Table, column and batch number decide the order together with the seed. Repeating all of
    // them repeats the order, while another batch or another column gives a different one.
    EXPECT_EQ(batch0, shuffled(QStringLiteral("dbo.T"), QStringLiteral("C"), 0));
    EXPECT_NE(batch0, shuffled(QStringLiteral("dbo.T"), QStringLiteral("C"), 1));
    EXPECT_NE(batch0, shuffled(QStringLiteral("dbo.T"), QStringLiteral("D"), 0));
    EXPECT_NE(batch0, original);
    // Nulls and numbers have no natural order between them, so the debug text supplies one. Which
    // order it is does not matter as long as both sides are sorted by it.
    auto sorted = [](std::vector<RowValue> v) {
        std::sort(v.begin(), v.end(), [](const RowValue& a, const RowValue& b) {
            return Platform::DebugString(a) < Platform::DebugString(b);
        });
        return v;
    };
    // Equal after sorting means that nothing was lost, added or changed, and that the eight nulls
    // are still eight.
    EXPECT_EQ(sorted(batch0), sorted(original));
    std::vector<RowValue> empty;
    values.Shuffle(empty, QStringLiteral("dbo.T"), QStringLiteral("C"), 0);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace Vantrel::Veilwork
