#pragma once
// Date and time values in 100-nanosecond ticks, years 1..9999, proleptic
// Gregorian calendar; the same ranges and tick unit as SQL Server's datetime2,
// time and datetimeoffset.

#include "Platform/Types/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace Vantrel::Platform {

class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 600'000'000;
    static constexpr int64_t TicksPerHour = 36'000'000'000;
    static constexpr int64_t TicksPerDay = 864'000'000'000;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}
    // OverflowException when the result does not fit 64-bit ticks.
    static TimeSpan FromParts(int days, int hours, int minutes, int seconds, int64_t fractionTicks = 0);
    static TimeSpan FromDays(double days);
    static TimeSpan FromHours(double hours);
    static TimeSpan FromMinutes(double minutes);
    static TimeSpan FromSeconds(double seconds);
    static TimeSpan FromMilliseconds(double milliseconds);

    static const TimeSpan Zero;
    static const TimeSpan MinValue;
    static const TimeSpan MaxValue;

    constexpr int64_t Ticks() const { return ticks_; }
    int Days() const;
    int Hours() const;
    int Minutes() const;
    int Seconds() const;
    int Milliseconds() const;
    double TotalDays() const;
    double TotalHours() const;
    double TotalMinutes() const;
    double TotalSeconds() const;
    double TotalMilliseconds() const;

    // The invariant constant form: [-][d.]hh:mm:ss[.fffffff] (seven fraction
    // digits, present only when the fraction is not zero).
    QString ToString() const;
    // The same text written into `out` (room for MaxTextLength units); returns its length.
    static constexpr int MaxTextLength = 26;
    int ToChars(char16_t* out) const;
    // "hh:mm:ss" followed by '.' and the fraction digits without trailing zeros
    // when there is a fraction; days and sign are written as in ToString.
    QString ToDisplayString() const;
    // [ws][-]{ d | [d.]hh:mm[:ss[.fffffff]] }[ws], invariant. FormatException or
    // OverflowException (hours > 23, minutes/seconds > 59, too many digits...).
    static TimeSpan Parse(QStringView text);
    static std::optional<TimeSpan> TryParse(QStringView text);

    TimeSpan operator-() const;
    friend TimeSpan operator+(TimeSpan a, TimeSpan b);  // OverflowException
    friend TimeSpan operator-(TimeSpan a, TimeSpan b);  // OverflowException
    friend constexpr bool operator==(TimeSpan, TimeSpan) = default;
    friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;

private:
    int64_t ticks_ = 0;
};

enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
public:
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999

    constexpr DateTime() = default;  // 0001-01-01 00:00:00
    // std::out_of_range when ticks are outside 0..MaxTicks.
    explicit DateTime(int64_t ticks);
    // std::out_of_range for an invalid date or time.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int64_t fractionTicks = 0);

    static const DateTime MinValue;
    static const DateTime MaxValue;
    static DateTime UtcNow();
    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    int64_t Ticks() const { return ticks_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;
    int64_t FractionTicks() const { return ticks_ % TimeSpan::TicksPerSecond; }
    int DayOfYear() const;
    Platform::DayOfWeek DayOfWeek() const;
    DateTime Date() const;
    TimeSpan TimeOfDay() const;

    // All of these throw OverflowException when the result leaves years 1..9999.
    DateTime AddTicks(int64_t ticks) const;
    DateTime Add(TimeSpan span) const;
    DateTime AddDays(double days) const;
    DateTime AddSeconds(double seconds) const;
    DateTime AddMonths(int months) const;  // day clamped to the month's length
    DateTime AddYears(int years) const;

    // Custom format with the usual letters: yyyy MM dd HH mm ss, f..fffffff
    // (fraction digits, zeros kept), F..FFFFFFF (trailing zeros dropped, and a
    // preceding '.' dropped when nothing is left), 'T' and other characters
    // literally; "\\x" escapes x. Invariant culture.
    QString ToString(QStringView format) const;
    // The round-trip form "yyyy-MM-ddTHH:mm:ss.fffffff".
    QString ToRoundTrip() const;
    // The same text written into `out` (room for RoundTripLength units); returns its length.
    static constexpr int RoundTripLength = 27;
    int ToRoundTrip(char16_t* out) const;

    // Invariant date-time text: yyyy-MM-dd, yyyy-MM-ddTHH:mm[:ss[.f...]], with a
    // blank in place of T, an optional trailing Z or offset (dropped: clock time
    // kept), yyyy/MM/dd, MM/dd/yyyy, and the same with a time of day;
    // surrounding white space allowed. FormatException when nothing fits.
    static DateTime Parse(QStringView text);
    static std::optional<DateTime> TryParse(QStringView text);

    // Millisecond precision; sub-millisecond ticks are cut.
    QDateTime ToQDateTime(Qt::TimeSpec spec = Qt::UTC) const;
    static DateTime FromQDateTime(const QDateTime& value);  // clock time as shown

    friend TimeSpan operator-(DateTime a, DateTime b);
    friend bool operator==(DateTime, DateTime) = default;
    friend auto operator<=>(DateTime, DateTime) = default;

private:
    struct RawTag {};
    constexpr DateTime(RawTag, int64_t ticks) : ticks_(ticks) {}  // unchecked, for constants
    int64_t ticks_ = 0;
};

// A clock time with its offset from UTC (-14:00..+14:00, whole minutes).
class DateTimeOffset {
public:
    DateTimeOffset() = default;
    // std::out_of_range when the offset is outside +-14:00 or not whole
    // minutes, or the UTC time falls outside years 1..9999.
    DateTimeOffset(DateTime clock, TimeSpan offset);
    static DateTimeOffset FromUtc(DateTime utc, TimeSpan offset);

    DateTime Clock() const { return clock_; }  // the local clock time
    TimeSpan Offset() const { return TimeSpan(int64_t(offsetMinutes_) * TimeSpan::TicksPerMinute); }
    int OffsetMinutes() const { return offsetMinutes_; }
    DateTime UtcDateTime() const;

    // "yyyy-MM-ddTHH:mm:ss.fffffff+hh:mm"
    QString ToRoundTrip() const;
    // The same text written into `out` (room for RoundTripLength units); returns its length.
    static constexpr int RoundTripLength = DateTime::RoundTripLength + 6;
    int ToRoundTrip(char16_t* out) const;
    // Clock formatted as DateTime::ToString; "zzz" writes the offset as +hh:mm.
    QString ToString(QStringView format) const;
    // The standard invariant text: "MM/dd/yyyy HH:mm:ss +hh:mm".
    QString ToString() const;
    // Date-time text with optional offset (none means +00:00); FormatException.
    static DateTimeOffset Parse(QStringView text);
    static std::optional<DateTimeOffset> TryParse(QStringView text);

    // Equality and order compare the UTC instant (as SQL Server does);
    // SameAs compares clock and offset both.
    friend bool operator==(const DateTimeOffset& a, const DateTimeOffset& b) {
        return a.UtcDateTime() == b.UtcDateTime();
    }
    friend auto operator<=>(const DateTimeOffset& a, const DateTimeOffset& b) {
        return a.UtcDateTime() <=> b.UtcDateTime();
    }
    bool SameAs(const DateTimeOffset& o) const { return clock_ == o.clock_ && offsetMinutes_ == o.offsetMinutes_; }

private:
    DateTime clock_;
    int16_t offsetMinutes_ = 0;
};

}  // namespace Vantrel::Platform
