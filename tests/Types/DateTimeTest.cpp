#include "Platform/Types/DateTime.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace Vantrel::Platform;

namespace {

std::string S(const QString& s) { return s.toStdString(); }
constexpr int64_t Tps = TimeSpan::TicksPerSecond;

TEST(DateTime, CalendarGoldenTicks) {
    struct Case {
        int y, m, d;
        int64_t ticks;
        DayOfWeek dow;
        int dayOfYear;
    };
    for (const Case& c : std::vector<Case>{{1, 1, 1, 0, DayOfWeek::Monday, 1},
                                           {1970, 1, 1, 621355968000000000, DayOfWeek::Thursday, 1},
                                           {2000, 2, 29, 630873792000000000, DayOfWeek::Tuesday, 60},
                                           {2024, 3, 5, 638451936000000000, DayOfWeek::Tuesday, 65},
                                           {9999, 12, 31, 3155378112000000000, DayOfWeek::Friday, 365}}) {
        SCOPED_TRACE(c.y);
        DateTime d(c.y, c.m, c.d);
        EXPECT_EQ(d.Ticks(), c.ticks);
        EXPECT_EQ(d.Year(), c.y);
        EXPECT_EQ(d.Month(), c.m);
        EXPECT_EQ(d.Day(), c.d);
        EXPECT_EQ(d.DayOfWeek(), c.dow);
        EXPECT_EQ(d.DayOfYear(), c.dayOfYear);
    }
    EXPECT_EQ(DateTime::MaxValue.Ticks(), DateTime::MaxTicks);
    EXPECT_EQ(S(DateTime::MaxValue.ToRoundTrip()), "9999-12-31T23:59:59.9999999");
}

TEST(DateTime, EveryDayRoundTripsThroughItsParts) {
    // Walk a few thousand days across leap-year boundaries of each kind.
    for (int64_t day : {int64_t(0), int64_t(693'000), int64_t(730'000), int64_t(3'650'000)}) {
        for (int64_t i = 0; i < 2000 && day + i < 3'652'059; ++i) {
            DateTime d((day + i) * TimeSpan::TicksPerDay);
            ASSERT_EQ(DateTime(d.Year(), d.Month(), d.Day()).Ticks(), d.Ticks());
        }
    }
}

TEST(DateTime, InvalidPartsAndTicksThrow) {
    EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(DateTime(1900, 2, 29), std::out_of_range);
    EXPECT_NO_THROW(DateTime(2000, 2, 29));
    EXPECT_THROW(DateTime(0, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime(10000, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime(2024, 1, 1, 24), std::out_of_range);
    EXPECT_THROW(DateTime(int64_t(-1)), std::out_of_range);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), std::out_of_range);
}

TEST(DateTime, Arithmetic) {
    DateTime d(2024, 1, 31, 10, 0, 0);
    EXPECT_EQ(d.AddMonths(1), DateTime(2024, 2, 29, 10, 0, 0));
    EXPECT_EQ(d.AddMonths(13), DateTime(2025, 2, 28, 10, 0, 0));
    EXPECT_EQ(d.AddMonths(-2), DateTime(2023, 11, 30, 10, 0, 0));
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1), DateTime(2025, 2, 28));
    EXPECT_EQ(d.AddDays(1.5), DateTime(2024, 2, 1, 22, 0, 0));
    EXPECT_EQ(d.AddSeconds(-0.25), DateTime(2024, 1, 31, 9, 59, 59, 7'500'000));
    EXPECT_EQ(d.AddTicks(1).FractionTicks(), 1);
    EXPECT_EQ(d - DateTime(2024, 1, 30), TimeSpan(34 * TimeSpan::TicksPerHour));
    EXPECT_EQ(d.Date(), DateTime(2024, 1, 31));
    EXPECT_EQ(d.TimeOfDay(), TimeSpan(10 * TimeSpan::TicksPerHour));
    EXPECT_THROW(DateTime::MaxValue.AddTicks(1), OverflowException);
    EXPECT_THROW(DateTime::MinValue.AddDays(-1), OverflowException);
    EXPECT_THROW(DateTime(9999, 12, 1).AddMonths(1), OverflowException);
    EXPECT_THROW(DateTime(1, 1, 1).AddYears(-1), OverflowException);
    EXPECT_THROW(d.AddDays(1e300), OverflowException);
}

TEST(DateTime, CustomFormats) {
    DateTime d(2024, 3, 5, 14, 7, 9, 1'230'000);
    struct Case {
        const char16_t* format;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             {u"yyyy-MM-dd", "2024-03-05"},
             {u"yyyy-MM-ddTHH:mm:ss.fffffff", "2024-03-05T14:07:09.1230000"},
             {u"yyyy-MM-dd HH:mm:ss.FFFFFFF", "2024-03-05 14:07:09.123"},
             {u"HH:mm:ss.fff", "14:07:09.123"},
             {u"HH:mm:ss.F", "14:07:09.1"},
             {u"yy M d H m s", "24 3 5 14 7 9"},
             {u"h:mm tt", "2:07 PM"},
             {u"MMM MMMM ddd dddd", "Mar March Tue Tuesday"},
             {u"\\y\\e\\a\\r yyyy", "year 2024"},
             {u"'at' HH 'o''clock'", "at 14 oclock"},
             {u"dd/MM/yyyy", "05/03/2024"},
             {u"zzz", "+00:00"},
         }) {
        SCOPED_TRACE(S(QString::fromUtf16(c.format)));
        EXPECT_EQ(S(d.ToString(QString::fromUtf16(c.format))), c.expected);
    }
    // F drops the fraction and its point when the fraction is zero.
    EXPECT_EQ(S(DateTime(2024, 3, 5, 14, 30, 0).ToString(u"yyyy-MM-dd HH:mm:ss.FFFFFFF")), "2024-03-05 14:30:00");
    EXPECT_EQ(S(DateTime(5, 1, 2).ToString(u"yyyy-MM-dd")), "0005-01-02");
}

TEST(DateTimeParse, AcceptedForms) {
    struct Case {
        const char* text;
        DateTime expected;
    };
    const DateTime day(2024, 3, 5);
    const DateTime at(2024, 3, 5, 14, 30, 0);
    for (const Case& c : std::vector<Case>{
             {"2024-03-05", day},
             {"  2024-03-05  ", day},
             {"2024-3-5", day},
             {"2024/03/05", day},
             {"03/05/2024", day},
             {"2024-03-05 14:30:00", at},
             {"2024-03-05T14:30", at},
             {"2024-03-05T14:30:00.1234567", DateTime(2024, 3, 5, 14, 30, 0, 1'234'567)},
             {"2024-03-05T14:30:00.12345678", DateTime(2024, 3, 5, 14, 30, 0, 1'234'567)},
             {"2024-03-05T14:30:00.5", DateTime(2024, 3, 5, 14, 30, 0, 5'000'000)},
             {"2024-03-05T14:30:00Z", at},
             {"2024-03-05T14:30:00+02:00", at},
             {"2024-03-05 14:30:00 -05:30", at},
             {"2024-03-05T14:30:00+0200", at},
             {"03/05/2024 14:30:00", at},
             {"03/05/2024 02:30 PM", at},
             {"03/05/2024 12:00 AM", day},
             {"0001-01-01", DateTime::MinValue},
             {"9999-12-31T23:59:59.9999999", DateTime::MaxValue},
         }) {
        SCOPED_TRACE(c.text);
        auto parsed = DateTime::TryParse(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.expected);
        EXPECT_EQ(DateTime::Parse(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(DateTimeParse, RejectedForms) {
    for (const char* text :
         {"", "   ", "2024", "2024-13-01", "2024-02-30", "2023-02-29", "0000-01-01", "2024-03-05T25:00",
          "2024-03-05T14:60", "2024-03-05T14:30:61", "2024-03-05T", "2024-03-05 x", "05.03.2024",
          "2024-03-05T14:30+15:00", "13/05/2024", "14:30", "2024-03-05T14:30:00.", "2024-03-05 13:00 PM"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(DateTime::TryParse(QString::fromLatin1(text)).has_value());
        EXPECT_THROW(DateTime::Parse(QString::fromLatin1(text)), FormatException);
    }
}

TEST(DateTime, RoundTripAndQDateTime) {
    DateTime d(2024, 3, 5, 14, 30, 59, 9'876'543);
    EXPECT_EQ(S(d.ToRoundTrip()), "2024-03-05T14:30:59.9876543");
    EXPECT_EQ(DateTime::Parse(d.ToRoundTrip()), d);
    QDateTime q = d.ToQDateTime();
    EXPECT_EQ(q.date(), QDate(2024, 3, 5));
    EXPECT_EQ(q.time(), QTime(14, 30, 59, 987));
    EXPECT_EQ(q.timeSpec(), Qt::UTC);
    EXPECT_EQ(DateTime::FromQDateTime(q), DateTime(2024, 3, 5, 14, 30, 59, 9'870'000));
    DateTime now = DateTime::UtcNow();
    EXPECT_GE(now.Year(), 2024);
}

TEST(TimeSpan, PartsAndTotals) {
    TimeSpan t = TimeSpan::FromParts(1, 2, 3, 4, 5'000'000);
    EXPECT_EQ(t.Days(), 1);
    EXPECT_EQ(t.Hours(), 2);
    EXPECT_EQ(t.Minutes(), 3);
    EXPECT_EQ(t.Seconds(), 4);
    EXPECT_EQ(t.Milliseconds(), 500);
    EXPECT_DOUBLE_EQ(t.TotalHours(), 26.0 + 3.0 / 60 + 4.5 / 3600);
    TimeSpan n = -t;
    EXPECT_EQ(n.Days(), -1);
    EXPECT_EQ(n.Hours(), -2);
    EXPECT_EQ(TimeSpan::FromHours(1.5), TimeSpan(90 * TimeSpan::TicksPerMinute));
    EXPECT_EQ(TimeSpan::FromMilliseconds(0.0001), TimeSpan(1));
    EXPECT_EQ(TimeSpan::FromDays(-0.5), TimeSpan(-12 * TimeSpan::TicksPerHour));
    EXPECT_THROW(TimeSpan::FromDays(1e20), OverflowException);
    EXPECT_THROW(TimeSpan::MaxValue + TimeSpan(1), OverflowException);
    EXPECT_THROW(TimeSpan::MinValue - TimeSpan(1), OverflowException);
    EXPECT_THROW(-TimeSpan::MinValue, OverflowException);
    EXPECT_THROW(TimeSpan::FromParts(200'000'000, 0, 0, 0), OverflowException);
}

TEST(TimeSpan, TextForms) {
    struct Case {
        int64_t ticks;
        const char* text;
        const char* display;
    };
    for (const Case& c : std::vector<Case>{
             {0, "00:00:00", "00:00:00"},
             {14 * TimeSpan::TicksPerHour + 30 * TimeSpan::TicksPerMinute + Tps / 2, "14:30:00.5000000", "14:30:00.5"},
             {TimeSpan::TicksPerDay + 2 * TimeSpan::TicksPerHour + 1, "1.02:00:00.0000001", "1.02:00:00.0000001"},
             {-(90 * TimeSpan::TicksPerMinute), "-01:30:00", "-01:30:00"},
             {TimeSpan::MaxValue.Ticks(), "10675199.02:48:05.4775807", "10675199.02:48:05.4775807"},
             {TimeSpan::MinValue.Ticks(), "-10675199.02:48:05.4775808", "-10675199.02:48:05.4775808"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(S(TimeSpan(c.ticks).ToString()), c.text);
        EXPECT_EQ(S(TimeSpan(c.ticks).ToDisplayString()), c.display);
        EXPECT_EQ(TimeSpan::Parse(QString::fromLatin1(c.text)).Ticks(), c.ticks);
    }
}

TEST(TimeSpan, ParseTable) {
    struct Case {
        const char* text;
        int64_t ticks;
    };
    for (const Case& c :
         std::vector<Case>{{"5", 5 * TimeSpan::TicksPerDay},
                           {" 14:30 ", 870 * TimeSpan::TicksPerMinute},
                           {"8:05:03", 8 * TimeSpan::TicksPerHour + 5 * TimeSpan::TicksPerMinute + 3 * Tps},
                           {"1.00:00", TimeSpan::TicksPerDay},
                           {"00:00:00.25", Tps / 4},
                           {"-0:00:01", -Tps},
                           {"23:59:59.9999999", TimeSpan::TicksPerDay - 1}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeSpan::Parse(QString::fromLatin1(c.text)).Ticks(), c.ticks);
    }
    for (const char* text : {"", "x", "1:", "12:3a", "1.2", "--1", "1 2"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TimeSpan::Parse(QString::fromLatin1(text)), FormatException);
        EXPECT_FALSE(TimeSpan::TryParse(QString::fromLatin1(text)).has_value());
    }
    for (const char* text : {"24:00", "10:60", "10:00:60", "00:00:00.12345678", "10675200"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TimeSpan::Parse(QString::fromLatin1(text)), OverflowException);
        EXPECT_FALSE(TimeSpan::TryParse(QString::fromLatin1(text)).has_value());
    }
}

TEST(DateTimeOffset, ConstructionAndText) {
    DateTimeOffset o(DateTime(2024, 3, 5, 10, 0, 0), TimeSpan(2 * TimeSpan::TicksPerHour));
    EXPECT_EQ(o.OffsetMinutes(), 120);
    EXPECT_EQ(o.UtcDateTime(), DateTime(2024, 3, 5, 8, 0, 0));
    EXPECT_EQ(S(o.ToRoundTrip()), "2024-03-05T10:00:00.0000000+02:00");
    EXPECT_EQ(S(o.ToString()), "03/05/2024 10:00:00 +02:00");
    EXPECT_EQ(S(o.ToString(u"yyyy-MM-dd HH:mm:ss.FFFFFFF zzz")), "2024-03-05 10:00:00 +02:00");
    DateTimeOffset west(DateTime(2024, 3, 5, 3, 0, 0), TimeSpan(-330 * TimeSpan::TicksPerMinute));
    EXPECT_EQ(S(west.ToString(u"zzz|zz|z")), "-05:30|-05|-5");
    EXPECT_EQ(DateTimeOffset::FromUtc(DateTime(2024, 3, 5, 8, 0, 0), TimeSpan(2 * TimeSpan::TicksPerHour)).Clock(),
              DateTime(2024, 3, 5, 10, 0, 0));

    DateTimeOffset same(DateTime(2024, 3, 5, 8, 0, 0), TimeSpan());
    EXPECT_EQ(o, same);
    EXPECT_FALSE(o.SameAs(same));
    EXPECT_GT(west, o);  // 08:30 UTC after 08:00 UTC

    EXPECT_THROW(DateTimeOffset(DateTime(2024, 1, 1), TimeSpan(15 * TimeSpan::TicksPerHour)), std::out_of_range);
    EXPECT_THROW(DateTimeOffset(DateTime(2024, 1, 1), TimeSpan(Tps)), std::out_of_range);
    EXPECT_THROW(DateTimeOffset(DateTime::MinValue, TimeSpan(TimeSpan::TicksPerHour)), std::out_of_range);
}

TEST(DateTimeOffset, Parse) {
    struct Case {
        const char* text;
        DateTime clock;
        int offsetMinutes;
    };
    for (const Case& c : std::vector<Case>{
             {"2024-03-05T10:00:00.0000000+02:00", DateTime(2024, 3, 5, 10, 0, 0), 120},
             {"03/05/2024 10:00:00 -05:30", DateTime(2024, 3, 5, 10, 0, 0), -330},
             {"2024-03-05 10:00", DateTime(2024, 3, 5, 10, 0, 0), 0},
             {"2024-03-05T10:00Z", DateTime(2024, 3, 5, 10, 0, 0), 0},
         }) {
        SCOPED_TRACE(c.text);
        DateTimeOffset o = DateTimeOffset::Parse(QString::fromLatin1(c.text));
        EXPECT_EQ(o.Clock(), c.clock);
        EXPECT_EQ(o.OffsetMinutes(), c.offsetMinutes);
        EXPECT_TRUE(DateTimeOffset::Parse(o.ToRoundTrip()).SameAs(o));
    }
    EXPECT_THROW(DateTimeOffset::Parse(u"nonsense"), FormatException);
    EXPECT_FALSE(DateTimeOffset::TryParse(u"0001-01-01T00:00:00+01:00").has_value());
}

}  // namespace

namespace {

TEST(DateTime, RandomTicksRoundTripThroughText) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 2000; ++i) {
        DateTime d(int64_t(random() % uint64_t(DateTime::MaxTicks + 1)));
        SCOPED_TRACE(d.Ticks());
        ASSERT_EQ(DateTime::Parse(d.ToRoundTrip()), d);
        ASSERT_EQ(DateTime::Parse(d.ToString(u"MM/dd/yyyy HH:mm:ss.fffffff")), d);
        ASSERT_EQ(DateTime(d.Year(), d.Month(), d.Day(), d.Hour(), d.Minute(), d.Second(), d.FractionTicks()), d);
        TimeSpan t(int64_t(random()) / 1000);
        ASSERT_EQ(TimeSpan::Parse(t.ToString()), t);
    }
}

}  // namespace
