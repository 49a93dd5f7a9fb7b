/*
 * Implements date, time and time span arithmetic on one int64 count of 100-nanosecond ticks,
 * counted from 0001-01-01 for dates and signed for spans. Calendar fields are not stored: two
 * opposite conversions between day numbers and civil dates work them out when asked. Formatting
 * walks a pattern run by run, while parsing passes one cursor through small readers that report
 * failure by return value. The Parse methods turn such a failure into an exception and the
 * TryParse methods into an empty result. A date with an offset keeps its local clock and derives
 * UTC from it.
 */
#include "Platform/Types/DateTime.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace Vantrel::Platform {

namespace {

// Sums of span parts can pass the int64 range before they are checked, so they are formed in 128
// bits. The __extension__ mark keeps pedantic builds from warning about the type.
__extension__ typedef __int128 i128;

// AddDays and AddSeconds use this as the largest sensible distance, to refuse a double before it
// is cast to int64.
constexpr int64_t DaysTo10000 = 3'652'059;  // days from 0001-01-01 to 10000-01-01

// Days since 0001-01-01 of a valid civil date (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the very end of a year.
    int64_t y = year - (month <= 2 ? 1 : 0);
    int64_t era = y / 400;  // y >= 0 for years 1..9999
    // The year within the 400-year era, 0 to 399; an era has 146097 days.
    int64_t yoe = y - era * 400;
    // March becomes 0 and February 11.
    int64_t mp = (month + 9) % 12;
    // (153 * mp + 2) / 5 gives the days before month mp: 0 for March, 31 for April, 61 for May.
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 0001-01-01, y is 0, mp is 10 and doy is 306, so the result is 306 - 306 = 0.
    return era * 146097 + doe - 306;  // 0000-03-01 based, shifted to 0001-01-01
}

struct Civil {
    int year, month, day;
};

// The inverse of DaysFromCivil, for day numbers from 0 up. A negative number would break the era
// division, which rounds toward zero.
Civil CivilFromDays(int64_t days) {
    int64_t z = days + 306;
    int64_t era = z / 146097;
    int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. Day 1460 is the 29 February that ends year
    // 3: (1460 - 1) / 365 is 3, where a plain 1460 / 365 would give 4. The last term does the same
    // for the final day of the era, 146096, which stays in year 399.
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int d = int(doy - (153 * mp + 2) / 5 + 1);
    // Months 0 to 9 are March to December; 10 and 11 are January and February, which belong to the
    // next civil year, hence the 1 added below.
    int m = int(mp < 10 ? mp + 3 : mp - 9);
    return {int(y + (m <= 2 ? 1 : 0)), m, d};
}

[[noreturn]] void ThrowDateOverflow() {
    throw OverflowException(
        "The date and time falls outside the years 1 to 9999; use a date and time inside that range.");
}

[[noreturn]] void ThrowSpanOverflow() {
    throw OverflowException("The time span is too long; use a shorter time span.");
}

// Turns a count of units into ticks, rounding halves away from zero. With a scale of one second,
// 1.5 gives 15,000,000 ticks.
int64_t CheckedTicks(double value, int64_t scale) {
    if (std::isnan(value))
        throw std::invalid_argument("A time span cannot be made from a value that is not a number; pass a number.");
    double ticks = std::round(value * double(scale));
    // Both bounds are 2^63 as a double. The check comes before the cast because casting a double
    // outside the int64 range is undefined; infinities fail it too.
    if (!(ticks > -9.2233720368547758e18 && ticks < 9.2233720368547758e18))
        ThrowSpanOverflow();
    return int64_t(ticks);
}

bool IsWhite(QChar c) { return c.isSpace(); }

// Pads with zeros up to minDigits but never cuts: 5 with two digits gives "05", and 2024 with
// three stays "2024".
void AppendNumber(QString& out, int64_t value, int minDigits) {
    QString digits = QString::number(value);
    if (digits.size() < minDigits)
        out += QString(minDigits - digits.size(), u'0');
    out += digits;
}

const char* const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Starts at Sunday because DateTime::DayOfWeek counts Sunday as 0.
const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// How many times format[i] repeats from i on.
int RunLength(QStringView format, qsizetype i) {
    qsizetype j = i;
    while (j < format.size() && format[j] == format[i])
        ++j;
    return int(j - i);
}

// A month or day name: three letters for a run of three, else in full.
void AppendName(QString& out, const char* name, int count) {
    out += count == 3 ? QLatin1String(name).left(3) : QLatin1String(name);
}

// One run of a date or time letter: "yy", "yyyy", "M" to "MMMM", "d" to
// "dddd", "H", "HH", "h", "hh", "m", "mm", "s", "ss", "t" or "tt".
void AppendDatePart(QString& out, const DateTime& value, QChar letter, int count) {
    // Longer runs of the clock letters still pad to two digits, so "HHH" writes the same as "HH".
    const int twoAtMost = count > 2 ? 2 : count;
    switch (letter.unicode()) {
    // For the year 2024, "yy" writes 24 and "yyyy" writes 2024; the year 5 comes out as "0005"
    // with "yyyy".
    case u'y': AppendNumber(out, count <= 2 ? value.Year() % 100 : value.Year(), count); break;
    case u'M':
        if (count <= 2)
            AppendNumber(out, value.Month(), count);
        else
            AppendName(out, MonthNames[value.Month() - 1], count);
        break;
    case u'd':
        if (count <= 2)
            AppendNumber(out, value.Day(), count);
        else
            AppendName(out, DayNames[int(value.DayOfWeek())], count);
        break;
    case u'H': AppendNumber(out, value.Hour(), twoAtMost); break;
    // On a 12-hour clock both midnight and noon read 12, while 13 becomes 1.
    case u'h': AppendNumber(out, value.Hour() % 12 == 0 ? 12 : value.Hour() % 12, twoAtMost); break;
    case u'm': AppendNumber(out, value.Minute(), twoAtMost); break;
    case u's': AppendNumber(out, value.Second(), twoAtMost); break;
    case u't':
        if (count == 1)
            out += value.Hour() < 12 ? u'A' : u'P';
        else
            out += value.Hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
        break;
    default: break;
    }
}

// "f" to "fffffff": that many fraction digits; "F" likewise without trailing
// zeros (and without the point before them when none is left).
void AppendFraction(QString& out, const DateTime& value, QChar letter, int count) {
    if (count > 7)
        throw FormatException("A date and time format has more than seven fraction letters; use at most seven.");
    // Padding to seven digits first puts the digits in their decimal places, and the cut truncates
    // rather than rounds: 1,239,999 ticks with "fff" gives "123".
    QString digits = QString::number(value.FractionTicks()).rightJustified(7, u'0').left(count);
    if (letter == u'F') {
        qsizetype keep = digits.size();
        while (keep > 0 && digits[keep - 1] == u'0')
            --keep;
        digits.truncate(keep);
        // The point was already written by the format loop, so it has to be taken back here:
        // "ss.FFF" on a whole second ends after the seconds.
        if (digits.isEmpty() && out.endsWith(u'.'))
            out.chop(1);
    }
    out += digits;
}

// "z": +h, "zz": +hh, "zzz": +hh:mm.
void AppendOffset(QString& out, int offsetMinutes, int count) {
    // The sign is written apart from the magnitude, so an offset of -30 minutes gives "-00:30"
    // with "zzz", although its hour part is zero.
    const int total = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    out += offsetMinutes < 0 ? u'-' : u'+';
    AppendNumber(out, total / 60, count == 1 ? 1 : 2);
    if (count >= 3) {
        out += u':';
        AppendNumber(out, total % 60, 2);
    }
}

// The text of a literal quoted with format[i] (a ' or a "), backslash escapes
// inside; returns how much of the format it took, quotes included.
qsizetype AppendQuoted(QString& out, QStringView format, qsizetype i) {
    // The opening character decides which one closes, so a " can stand inside '...' and the other
    // way round.
    const QChar quote = format[i];
    qsizetype j = i + 1;
    while (j < format.size() && format[j] != quote) {
        // Steps over the backslash so that the next character is copied as it is, even when it is
        // the closing quote.
        if (format[j] == u'\\' && j + 1 < format.size())
            ++j;
        out += format[j];
        ++j;
    }
    // Adds one for the closing quote. Without one, the literal runs to the end of the format and
    // the length stops there.
    return j - i + (j < format.size() ? 1 : 0);
}

bool IsDatePartLetter(QChar c) {
    switch (c.unicode()) {
    case u'y':
    case u'M':
    case u'd':
    case u'H':
    case u'h':
    case u'm':
    case u's':
    case u't': return true;
    default: return false;
    }
}

// Custom date-time formatting; offsetMinutes is written by the z letters.
QString FormatDateTime(const DateTime& value, QStringView format, int offsetMinutes) {
    QString out;
    out.reserve(format.size() + 8);
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        // Characters with no special meaning, such as ':' or '/', are copied and advance by one;
        // the other branches raise this to what they consumed.
        qsizetype length = 1;
        if (IsDatePartLetter(c)) {
            length = RunLength(format, i);
            AppendDatePart(out, value, c, int(length));
        } else if (c == u'f' || c == u'F') {
            length = RunLength(format, i);
            AppendFraction(out, value, c, int(length));
        } else if (c == u'z') {
            length = RunLength(format, i);
            AppendOffset(out, offsetMinutes, int(length));
        } else if (c == u'\\') {
            // A backslash makes the next character literal, so "\\h" writes an h and not the hour.
            if (i + 1 < format.size()) {
                out += format[i + 1];
                length = 2;
            }
        } else if (c == u'\'' || c == u'"') {
            length = AppendQuoted(out, format, i);
        } else {
            out += c;
        }
        i += length;
    }
    return out;
}

// A reading position over text that it does not own, so the text must outlive it. The readers
// below share one cursor and move it forward; a reader that tries something optional must put pos
// back itself.
struct Cursor {
    QStringView text;
    qsizetype pos = 0;

    bool AtEnd() const { return pos >= text.size(); }
    // Gives a null character at the end, which matches no digit, sign or separator, so callers can
    // compare without testing AtEnd first.
    QChar Peek() const { return AtEnd() ? QChar() : text[pos]; }
    bool Take(char16_t c) {
        if (!AtEnd() && text[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
    void SkipWhite() {
        while (!AtEnd() && IsWhite(text[pos]))
            ++pos;
    }
    // Reads minDigits..maxDigits decimal digits.
    bool Number(int minDigits, int maxDigits, int64_t& value, int* digitCount = nullptr) {
        // Set before anything is read, so value is 0 when no digit is found.
        value = 0;
        int count = 0;
        // Takes ASCII digits and stops at maxDigits, leaving further digits for the next read.
        // Callers ask for at most 18, which fits an int64 without overflow.
        while (!AtEnd() && count < maxDigits && text[pos].unicode() >= u'0' && text[pos].unicode() <= u'9') {
            value = value * 10 + (text[pos].unicode() - u'0');
            ++pos;
            ++count;
        }
        if (digitCount)
            *digitCount = count;
        // On failure the digits already read stay consumed; a caller that wants to go on must
        // restore pos.
        return count >= minDigits;
    }
};

// A parsed date with its offset kept apart: clock is the time as written, and offsetMinutes stays
// empty when the text names no offset.
struct Parsed {
    DateTime clock;
    std::optional<int> offsetMinutes;
};

// Reads h:mm, optionally with seconds, a fraction and AM or PM, into ticks since midnight. It
// returns false for malformed or out-of-range text.
bool ReadTime(Cursor& c, int64_t& timeTicks) {
    int64_t hour, minute, second = 0, fraction = 0;
    if (!c.Number(1, 2, hour) || !c.Take(u':') || !c.Number(1, 2, minute))
        return false;
    if (c.Take(u':')) {
        if (!c.Number(1, 2, second))
            return false;
        if (c.Take(u'.')) {
            int digits = 0;
            int64_t value = 0;
            while (!c.AtEnd() && c.Peek().unicode() >= u'0' && c.Peek().unicode() <= u'9') {
                // Digits past the seventh are consumed but dropped, so a finer fraction is
                // truncated instead of refused.
                if (digits < 7) {
                    value = value * 10 + (c.Peek().unicode() - u'0');
                    ++digits;
                }
                ++c.pos;
            }
            if (digits == 0)
                return false;
            // Scales to ticks: ".5" reads as 5 and becomes 5,000,000.
            for (int k = digits; k < 7; ++k)
                value *= 10;
            fraction = value;
        }
    }
    // Optional AM/PM designator.
    qsizetype save = c.pos;
    // Blanks before the designator are optional. If no designator follows, pos goes back to the
    // saved place and the rest is left to ReadOffset.
    c.SkipWhite();
    QChar a = c.Peek();
    if ((a == u'A' || a == u'a' || a == u'P' || a == u'p') && c.pos + 1 < c.text.size() &&
        (c.text[c.pos + 1] == u'M' || c.text[c.pos + 1] == u'm')) {
        // With a designator the hour must be 1 to 12, so "13:00 PM" and "0:30 AM" fail.
        if (hour < 1 || hour > 12)
            return false;
        bool pm = a == u'P' || a == u'p';
        // The remainder maps 12 to 0 first: 12 AM is 0, 12 PM is 12 and 1 PM is 13.
        hour = hour % 12 + (pm ? 12 : 0);
        c.pos += 2;
    } else {
        c.pos = save;
    }
    // Checked after the AM/PM step, so it covers both clock styles. A leap second of 60 is
    // refused.
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    timeTicks = hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
                fraction;
    return true;
}

// Reads "Z", "+h", "+hh", "+hhmm" or "+hh:mm", or the same with a minus. A missing offset is a
// success that leaves the optional empty; false means a sign was there but what followed was
// wrong.
bool ReadOffset(Cursor& c, std::optional<int>& offset) {
    qsizetype save = c.pos;
    c.SkipWhite();
    if (c.AtEnd()) {
        c.pos = save;
        return true;
    }
    if (c.Take(u'Z') || c.Take(u'z')) {
        offset = 0;
        return true;
    }
    QChar sign = c.Peek();
    if (sign != u'+' && sign != u'-') {
        // Something else follows, so the position is restored and the caller's check for leftover
        // text decides.
        c.pos = save;
        return true;
    }
    ++c.pos;
    int64_t hours, minutes = 0;
    int digits = 0;
    if (!c.Number(1, 2, hours, &digits))
        return false;
    if (c.Take(u':')) {
        if (!c.Number(2, 2, minutes))
            return false;
    } else if (digits == 2) {
        int64_t m;
        int mDigits = 0;
        qsizetype before = c.pos;
        if (c.Number(2, 2, m, &mDigits))
            minutes = m;
        else
            c.pos = before;
    }
    // The limit is 840 minutes, the same 14 hours that the DateTimeOffset constructor enforces.
    if (minutes > 59 || hours * 60 + minutes > 14 * 60)
        return false;
    int total = int(hours * 60 + minutes);
    // The sign goes on the sum and not on the hours, so "-00:30" gives -30.
    offset = sign == u'-' ? -total : total;
    return true;
}

// Parses a date, an optional time and an optional offset, and accepts nothing but blanks around
// them. The number of leading digits picks the order: four mean year first, one or two mean month
// first, and three are refused.
std::optional<Parsed> ParseDateTimeText(QStringView text) {
    Cursor c{text};
    c.SkipWhite();
    int64_t a, b, d;
    int aDigits = 0;
    if (!c.Number(1, 4, a, &aDigits))
        return std::nullopt;
    int64_t year, month, day;
    if (aDigits == 4) {
        // yyyy-MM-dd or yyyy/MM/dd
        QChar sep = c.Peek();
        if (sep != u'-' && sep != u'/')
            return std::nullopt;
        ++c.pos;
        // The second separator must equal the first, so "2024-03/05" fails.
        if (!c.Number(1, 2, b) || !c.Take(sep.unicode()) || !c.Number(1, 2, d))
            return std::nullopt;
        year = a;
        month = b;
        day = d;
    } else {
        // MM/dd/yyyy
        if (aDigits > 2 || !c.Take(u'/') || !c.Number(1, 2, b) || !c.Take(u'/'))
            return std::nullopt;
        int yDigits = 0;
        if (!c.Number(4, 4, d, &yDigits))
            return std::nullopt;
        month = a;
        day = b;
        year = d;
    }
    // The month is tested before DaysInMonth runs, because that method throws on a bad month and
    // this parser must report failure by its return value.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DateTime::DaysInMonth(int(year), int(month))) {
        return std::nullopt;
    }
    int64_t timeTicks = 0;
    // After a 'T' a time is required, whereas after a blank it is optional.
    if (c.Take(u'T')) {
        if (!ReadTime(c, timeTicks))
            return std::nullopt;
    } else if (!c.AtEnd() && IsWhite(c.Peek())) {
        qsizetype save = c.pos;
        c.SkipWhite();
        QChar next = c.Peek();
        if (next.unicode() >= u'0' && next.unicode() <= u'9') {
            if (!ReadTime(c, timeTicks))
                return std::nullopt;
        } else {
            // Not a time, so the blanks go back and ReadOffset sees the text; this lets
            // "2024-03-05 Z" through.
            c.pos = save;
        }
    }
    Parsed result;
    if (!ReadOffset(c, result.offsetMinutes))
        return std::nullopt;
    c.SkipWhite();
    if (!c.AtEnd())
        return std::nullopt;
    result.clock = DateTime(DaysFromCivil(int(year), int(month), int(day)) * TimeSpan::TicksPerDay + timeTicks);
    return result;
}

// Quotes at most 40 characters of the input, which keeps the message short for long text.
[[noreturn]] void ThrowDateFormat(QStringView text) {
    throw FormatException("The text \"" + text.toString().left(40).toStdString() +
                          "\" is not a date and time; use a form such as 2024-03-05 14:30:00.");
}

}  // namespace

// ---- TimeSpan ----

constinit const TimeSpan TimeSpan::Zero{};
// This value has no positive counterpart in int64, which is why negation, writing and parsing
// treat it specially.
constinit const TimeSpan TimeSpan::MinValue{std::numeric_limits<int64_t>::min()};
constinit const TimeSpan TimeSpan::MaxValue{std::numeric_limits<int64_t>::max()};

// Parts may be negative or larger than their usual range and are simply summed: 1 hour and 90
// minutes make 2:30.
TimeSpan TimeSpan::FromParts(int days, int hours, int minutes, int seconds, int64_t fractionTicks) {
    // int days alone can reach about 1.9e21 ticks, far past int64, so the products are widened
    // before multiplying and the range is tested on the total.
    i128 total = i128(days) * TicksPerDay + i128(hours) * TicksPerHour + i128(minutes) * TicksPerMinute +
                 i128(seconds) * TicksPerSecond + fractionTicks;
    if (total > std::numeric_limits<int64_t>::max() || total < std::numeric_limits<int64_t>::min()) {
        ThrowSpanOverflow();
    }
    return TimeSpan(int64_t(total));
}

TimeSpan TimeSpan::FromDays(double days) { return TimeSpan(CheckedTicks(days, TicksPerDay)); }
TimeSpan TimeSpan::FromHours(double hours) { return TimeSpan(CheckedTicks(hours, TicksPerHour)); }
TimeSpan TimeSpan::FromMinutes(double minutes) { return TimeSpan(CheckedTicks(minutes, TicksPerMinute)); }
TimeSpan TimeSpan::FromSeconds(double seconds) { return TimeSpan(CheckedTicks(seconds, TicksPerSecond)); }
TimeSpan TimeSpan::FromMilliseconds(double milliseconds) {
    return TimeSpan(CheckedTicks(milliseconds, TicksPerMillisecond));
}

// Division truncates toward zero, so the parts of a negative span are negative too: -90 minutes
// has Hours -1 and Minutes -30.
int TimeSpan::Days() const { return int(ticks_ / TicksPerDay); }
int TimeSpan::Hours() const { return int((ticks_ / TicksPerHour) % 24); }
int TimeSpan::Minutes() const { return int((ticks_ / TicksPerMinute) % 60); }
int TimeSpan::Seconds() const { return int((ticks_ / TicksPerSecond) % 60); }
int TimeSpan::Milliseconds() const { return int((ticks_ / TicksPerMillisecond) % 1000); }
// The Total methods give the whole span in one unit, so 36 hours is 1.5 days. Past 2^53 ticks the
// double can no longer hold every tick.
double TimeSpan::TotalDays() const { return double(ticks_) / TicksPerDay; }
double TimeSpan::TotalHours() const { return double(ticks_) / TicksPerHour; }
double TimeSpan::TotalMinutes() const { return double(ticks_) / TicksPerMinute; }
double TimeSpan::TotalSeconds() const { return double(ticks_) / TicksPerSecond; }
double TimeSpan::TotalMilliseconds() const { return double(ticks_) / TicksPerMillisecond; }

namespace {

// Writes `value` as exactly `digits` decimal digits (leading zeros) and
// returns the position after them.
char16_t* PutDigits(char16_t* out, uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
    return out + digits;
}

// [-][d.]hh:mm:ss[.fffffff]; with trimFraction the fraction's trailing zeros
// are left out. Returns the length written.
int WriteSpan(int64_t ticks, bool trimFraction, char16_t* out) {
    char16_t* const start = out;
    // Negating in unsigned arithmetic is defined even for the smallest int64, whose magnitude does
    // not fit the signed type.
    const uint64_t magnitude = ticks < 0 ? 0 - uint64_t(ticks) : uint64_t(ticks);
    if (ticks < 0)
        *out++ = u'-';
    const uint64_t days = magnitude / uint64_t(TimeSpan::TicksPerDay);
    const uint64_t rest = magnitude % uint64_t(TimeSpan::TicksPerDay);
    if (days != 0) {
        // Days have no fixed width, so their digits are counted before PutDigits is called.
        int digits = 1;
        for (uint64_t d = days; d >= 10; d /= 10)
            ++digits;
        out = PutDigits(out, days, digits);
        *out++ = u'.';
    }
    out = PutDigits(out, rest / uint64_t(TimeSpan::TicksPerHour), 2);
    *out++ = u':';
    out = PutDigits(out, rest / uint64_t(TimeSpan::TicksPerMinute) % 60, 2);
    *out++ = u':';
    out = PutDigits(out, rest / uint64_t(TimeSpan::TicksPerSecond) % 60, 2);
    const uint64_t fraction = rest % uint64_t(TimeSpan::TicksPerSecond);
    // A whole second gets neither point nor digits. Because the fraction is not zero here, the
    // trimming loop meets a non-zero digit before it reaches the point.
    if (fraction != 0) {
        *out++ = u'.';
        out = PutDigits(out, fraction, 7);
        while (trimFraction && out[-1] == u'0')
            --out;
    }
    return int(out - start);
}

QString SpanText(int64_t ticks, bool trimFraction) {
    // The longest text, that of MinValue, takes 26 characters. The buffer has no terminator, so
    // the length is passed on to QString.
    char16_t buffer[TimeSpan::MaxTextLength];
    const int n = WriteSpan(ticks, trimFraction, buffer);
    return QString(reinterpret_cast<const QChar*>(buffer), n);
}

// Reads [-][d.]h:m[:s[.fraction]] or a plain number of days. An empty result with overflow set
// means a part or the total was out of range; without it the text was malformed.
std::optional<int64_t> ParseSpan(QStringView text, bool& overflow) {
    overflow = false;
    Cursor c{text};
    c.SkipWhite();
    bool negative = c.Take(u'-');
    int64_t first;
    int digits = 0;
    if (!c.Number(1, 18, first, &digits))
        return std::nullopt;
    i128 total;
    // Shared ending of both forms: refuses leftover text, then applies the sign and the limit.
    auto finish = [&](i128 value) -> std::optional<int64_t> {
        c.SkipWhite();
        if (!c.AtEnd())
            return std::nullopt;
        // A negative span may be one tick longer, so the text of MinValue can be read back.
        i128 limit = i128(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
        if (value > limit) {
            overflow = true;
            return std::nullopt;
        }
        return int64_t(negative ? -value : value);
    };
    // A number standing alone counts days, so "3" is three days and not three hours.
    if (c.AtEnd() || IsWhite(c.Peek())) {
        if (first > 10'675'199) {
            overflow = true;
            return std::nullopt;
        }
        return finish(i128(first) * TimeSpan::TicksPerDay);
    }
    int64_t days = 0, hours;
    // The character after the first number tells what it was: a point means days and a colon means
    // hours. "1.5" therefore fails, since 5 is taken as hours and a colon must follow.
    if (c.Peek() == u'.') {
        ++c.pos;
        days = first;
        if (!c.Number(1, 18, hours))
            return std::nullopt;
    } else {
        hours = first;
    }
    if (!c.Take(u':'))
        return std::nullopt;
    int64_t minutes, seconds = 0, fraction = 0;
    if (!c.Number(1, 18, minutes))
        return std::nullopt;
    if (c.Take(u':')) {
        if (!c.Number(1, 18, seconds))
            return std::nullopt;
        if (c.Take(u'.')) {
            int fractionDigits = 0;
            if (!c.Number(1, 18, fraction, &fractionDigits))
                return std::nullopt;
            // More than seven digits count as out of range here, unlike in a date's time, where
            // the extra ones are dropped.
            if (fractionDigits > 7) {
                overflow = true;
                return std::nullopt;
            }
            // ".5" becomes 5,000,000 ticks.
            for (int k = fractionDigits; k < 7; ++k)
                fraction *= 10;
        }
    }
    // Hours stop at 23, so "24:00" is out of range and has to be written as "1.00:00". The largest
    // day count can still pass the limit with its hours added, which finish catches.
    if (hours > 23 || minutes > 59 || seconds > 59 || days > 10'675'199) {
        overflow = true;
        return std::nullopt;
    }
    total = i128(days) * TimeSpan::TicksPerDay + i128(hours) * TimeSpan::TicksPerHour +
            i128(minutes) * TimeSpan::TicksPerMinute + i128(seconds) * TimeSpan::TicksPerSecond + fraction;
    return finish(total);
}

}  // namespace

QString TimeSpan::ToString() const { return SpanText(ticks_, false); }
// Writes the same text as ToString into the caller's buffer without a terminator and returns the
// length.
int TimeSpan::ToChars(char16_t* out) const { return WriteSpan(ticks_, false, out); }
QString TimeSpan::ToDisplayString() const { return SpanText(ticks_, true); }

// Reports an out-of-range part and malformed text with different exceptions, using the flag that
// ParseSpan sets. TryParse folds both into an empty result.
TimeSpan TimeSpan::Parse(QStringView text) {
    bool overflow = false;
    if (auto ticks = ParseSpan(text, overflow))
        return TimeSpan(*ticks);
    if (overflow) {
        throw OverflowException("The time span \"" + text.toString().left(40).toStdString() +
                                "\" has a part out of range; use hours 0-23, minutes and seconds 0-59 and "
                                "at most seven fraction digits.");
    }
    throw FormatException("The text \"" + text.toString().left(40).toStdString() +
                          "\" is not a time span; use a form such as 1.02:03:04.5 or 14:30.");
}

std::optional<TimeSpan> TimeSpan::TryParse(QStringView text) {
    bool overflow = false;
    if (auto ticks = ParseSpan(text, overflow))
        return TimeSpan(*ticks);
    return std::nullopt;
}

TimeSpan TimeSpan::operator-() const {
    // -2^63 has no positive int64, and negating it would be undefined.
    if (ticks_ == std::numeric_limits<int64_t>::min())
        ThrowSpanOverflow();
    return TimeSpan(-ticks_);
}

TimeSpan operator+(TimeSpan a, TimeSpan b) {
    int64_t r;
    // Signed overflow is undefined in C++, so the builtin detects it instead of a test on the
    // result afterwards.
    if (__builtin_add_overflow(a.ticks_, b.ticks_, &r))
        ThrowSpanOverflow();
    return TimeSpan(r);
}

TimeSpan operator-(TimeSpan a, TimeSpan b) {
    int64_t r;
    if (__builtin_sub_overflow(a.ticks_, b.ticks_, &r))
        ThrowSpanOverflow();
    return TimeSpan(r);
}

// ---- DateTime ----

constinit const DateTime DateTime::MinValue{};
// constinit needs a constructor that can run at compile time, which the checked one below cannot,
// so the tagged one is used.
constinit const DateTime DateTime::MaxValue{RawTag{}, DateTime::MaxTicks};

// Keeps ticks_ between 0 and MaxTicks. The field getters rely on this, since their divisions and
// remainders expect a value that is not negative.
DateTime::DateTime(int64_t ticks) : ticks_(ticks) {
    if (ticks < 0 || ticks > MaxTicks) {
        throw std::out_of_range("The date and time falls outside the years 1 to 9999.");
    }
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int64_t fractionTicks) {
    // Year and month are tested before DaysInMonth is called with them, so a bad month gets this
    // message and not that method's own.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || fractionTicks < 0 ||
        fractionTicks >= TimeSpan::TicksPerSecond) {
        throw std::out_of_range("The date or time is not a valid date and time between the years 1 and 9999.");
    }
    ticks_ = DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
             minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond + fractionTicks;
}

DateTime DateTime::UtcNow() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // The system clock counts from 1970-01-01 UTC, and a tick is 100 nanoseconds. The days from
    // 0001-01-01 to 1970, 719,162 of them, are added below.
    int64_t unixTicks = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
    return DateTime(DaysFromCivil(1970, 1, 1) * TimeSpan::TicksPerDay + unixTicks);
}

// 2024 and 2000 are leap years; 1900 is not, as it divides by 100 but not by 400.
bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        throw std::out_of_range("A month is a number from 1 to 12.");
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

// Year, Month and Day each run the full conversion. Code that needs several of them, such as
// AddMonths, converts once and keeps the Civil.
int DateTime::Year() const { return CivilFromDays(ticks_ / TimeSpan::TicksPerDay).year; }
int DateTime::Month() const { return CivilFromDays(ticks_ / TimeSpan::TicksPerDay).month; }
int DateTime::Day() const { return CivilFromDays(ticks_ / TimeSpan::TicksPerDay).day; }
int DateTime::Hour() const { return int(ticks_ / TimeSpan::TicksPerHour % 24); }
int DateTime::Minute() const { return int(ticks_ / TimeSpan::TicksPerMinute % 60); }
int DateTime::Second() const { return int(ticks_ / TimeSpan::TicksPerSecond % 60); }
int DateTime::Millisecond() const { return int(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }

int DateTime::DayOfYear() const {
    int64_t days = ticks_ / TimeSpan::TicksPerDay;
    // Subtracts the day number of 1 January and counts from 1, so 2024-03-01 is 31 + 29 + 1 = 61.
    return int(days - DaysFromCivil(CivilFromDays(days).year, 1, 1)) + 1;
}

// Day 0 gives (0 + 1) % 7 = 1, Monday, so Sunday is 0 as DayNames expects.
DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<Platform::DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay); }
TimeSpan DateTime::TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

DateTime DateTime::AddTicks(int64_t ticks) const {
    int64_t r;
    // Tests the range before building the result, so leaving the years 1 to 9999 raises
    // OverflowException and not the constructor's out_of_range.
    if (__builtin_add_overflow(ticks_, ticks, &r) || r < 0 || r > MaxTicks)
        ThrowDateOverflow();
    return DateTime(r);
}

DateTime DateTime::Add(TimeSpan span) const { return AddTicks(span.Ticks()); }

DateTime DateTime::AddDays(double days) const {
    // Written as a negated comparison so that NaN is refused as well. The bound keeps the product
    // below near 3.2e18, inside int64, before the cast.
    if (!(std::fabs(days) < double(DaysTo10000) + 1))
        ThrowDateOverflow();
    return AddTicks(int64_t(std::round(days * double(TimeSpan::TicksPerDay))));
}

DateTime DateTime::AddSeconds(double seconds) const {
    // The same bound as in AddDays, in seconds of 86400 to the day.
    if (!(std::fabs(seconds) < double(DaysTo10000 + 1) * 86400.0))
        ThrowDateOverflow();
    return AddTicks(int64_t(std::round(seconds * double(TimeSpan::TicksPerSecond))));
}

DateTime DateTime::AddMonths(int months) const {
    int64_t days = ticks_ / TimeSpan::TicksPerDay;
    Civil civil = CivilFromDays(days);
    // Months are numbered from year 0, so January of year 1 is 12 and December 9999 is 119,999.
    // One month after 2024-01-31 is 24,289, which divides back into 2024 and February.
    int64_t index = int64_t(civil.year) * 12 + (civil.month - 1) + months;
    if (index < 12 || index >= 10000 * 12)
        ThrowDateOverflow();
    int year = int(index / 12), month = int(index % 12) + 1;
    int day = civil.day;
    int last = DaysInMonth(year, month);
    // A day missing from the target month becomes its last day, so 31 January 2024 plus one month
    // is 29 February. Going back a month then gives 29 January, not 31.
    if (day > last)
        day = last;
    return DateTime(DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay + ticks_ % TimeSpan::TicksPerDay);
}

DateTime DateTime::AddYears(int years) const {
    // Keeps years * 12 inside int; AddMonths does the exact range check. 2024-02-29 plus one year
    // becomes 2025-02-28.
    if (years < -10000 || years > 10000)
        ThrowDateOverflow();
    return AddMonths(years * 12);
}

// A plain date has no offset, so "zzz" writes "+00:00".
QString DateTime::ToString(QStringView format) const { return FormatDateTime(*this, format, 0); }

namespace {

// "yyyy-MM-ddTHH:mm:ss.fffffff" written straight into a character buffer.
}  // namespace

// Writes exactly 27 characters with no terminator, so the caller's buffer must hold that many. The
// fraction is written in full, which keeps every tick.
int DateTime::ToRoundTrip(char16_t* out) const {
    const Civil c = CivilFromDays(ticks_ / TimeSpan::TicksPerDay);
    char16_t* const start = out;
    out = PutDigits(out, uint64_t(c.year), 4);
    *out++ = u'-';
    out = PutDigits(out, uint64_t(c.month), 2);
    *out++ = u'-';
    out = PutDigits(out, uint64_t(c.day), 2);
    *out++ = u'T';
    out = PutDigits(out, uint64_t(Hour()), 2);
    *out++ = u':';
    out = PutDigits(out, uint64_t(Minute()), 2);
    *out++ = u':';
    out = PutDigits(out, uint64_t(Second()), 2);
    *out++ = u'.';
    out = PutDigits(out, uint64_t(FractionTicks()), 7);
    return int(out - start);
}

QString DateTime::ToRoundTrip() const {
    char16_t buffer[RoundTripLength];
    const int n = ToRoundTrip(buffer);
    return QString(reinterpret_cast<const QChar*>(buffer), n);
}

// An offset in the text must be valid but does not change the result: "2024-03-05 14:30+02:00"
// gives 14:30.
DateTime DateTime::Parse(QStringView text) {
    if (auto parsed = ParseDateTimeText(text))
        return parsed->clock;
    ThrowDateFormat(text);
}

std::optional<DateTime> DateTime::TryParse(QStringView text) {
    if (auto parsed = ParseDateTimeText(text))
        return parsed->clock;
    return std::nullopt;
}

// Passes the fields on as they are and lets spec say how to read them, without converting between
// zones. Ticks below a millisecond are dropped.
QDateTime DateTime::ToQDateTime(Qt::TimeSpec spec) const {
    QDate date(Year(), Month(), Day());
    QTime time(Hour(), Minute(), Second(), Millisecond());
    return QDateTime(date, time, spec);
}

// Takes the date and time as the QDateTime shows them, in its own zone. An invalid one has year 0,
// so the constructor throws.
DateTime DateTime::FromQDateTime(const QDateTime& value) {
    QDate d = value.date();
    QTime t = value.time();
    return DateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                    int64_t(t.msec()) * TimeSpan::TicksPerMillisecond);
}

// Both values lie between 0 and MaxTicks, so the difference cannot overflow and needs no check.
TimeSpan operator-(DateTime a, DateTime b) { return TimeSpan(a.ticks_ - b.ticks_); }

// ---- DateTimeOffset ----

DateTimeOffset::DateTimeOffset(DateTime clock, TimeSpan offset) : clock_(clock) {
    int64_t ticks = offset.Ticks();
    // An offset is kept as whole minutes, so a part of a minute is refused instead of rounded. The
    // 14-hour limit, 840 minutes, fits the int16_t.
    if (ticks % TimeSpan::TicksPerMinute != 0 || ticks > 14 * TimeSpan::TicksPerHour ||
        ticks < -14 * TimeSpan::TicksPerHour) {
        throw std::out_of_range("The offset from UTC must be whole minutes between -14:00 and +14:00.");
    }
    offsetMinutes_ = int16_t(ticks / TimeSpan::TicksPerMinute);
    int64_t utc = clock.Ticks() - ticks;
    // Checked here so that UtcDateTime can later subtract the offset without leaving the range.
    // Midnight on 0001-01-01 at +01:00 is refused, as its UTC time falls before year 1.
    if (utc < 0 || utc > DateTime::MaxTicks) {
        throw std::out_of_range("The UTC time of the date and time falls outside the years 1 to 9999.");
    }
}

DateTimeOffset DateTimeOffset::FromUtc(DateTime utc, TimeSpan offset) {
    // The stored clock is local time: 12:00 UTC at +02:00 is kept as 14:00.
    int64_t clock = utc.Ticks() + offset.Ticks();
    if (clock < 0 || clock > DateTime::MaxTicks) {
        throw std::out_of_range("The local time of the date and time falls outside the years 1 to 9999.");
    }
    return DateTimeOffset(DateTime(clock), offset);
}

DateTime DateTimeOffset::UtcDateTime() const {
    return DateTime(clock_.Ticks() - int64_t(offsetMinutes_) * TimeSpan::TicksPerMinute);
}

// Appends six characters of offset to the 27 of the clock, 33 in all.
int DateTimeOffset::ToRoundTrip(char16_t* out) const {
    int n = clock_.ToRoundTrip(out);
    const int total = offsetMinutes_ < 0 ? -offsetMinutes_ : offsetMinutes_;
    out[n++] = offsetMinutes_ < 0 ? u'-' : u'+';
    // For 330 minutes the digits are 330 / 600 = 0, 330 / 60 % 10 = 5, 330 % 60 / 10 = 3 and 330 %
    // 10 = 0, which gives "+05:30".
    out[n++] = char16_t(u'0' + total / 600);
    out[n++] = char16_t(u'0' + total / 60 % 10);
    out[n++] = u':';
    out[n++] = char16_t(u'0' + total % 60 / 10);
    out[n++] = char16_t(u'0' + total % 10);
    return n;
}

QString DateTimeOffset::ToRoundTrip() const {
    char16_t buffer[RoundTripLength];
    const int n = ToRoundTrip(buffer);
    return QString(reinterpret_cast<const QChar*>(buffer), n);
}

QString DateTimeOffset::ToString(QStringView format) const { return FormatDateTime(clock_, format, offsetMinutes_); }

QString DateTimeOffset::ToString() const { return ToString(u"MM/dd/yyyy HH:mm:ss zzz"); }

// Text whose UTC time leaves the years 1 to 9999 gets the same FormatException as malformed text,
// because TryParse does not tell them apart.
DateTimeOffset DateTimeOffset::Parse(QStringView text) {
    if (auto parsed = TryParse(text))
        return *parsed;
    ThrowDateFormat(text);
}

std::optional<DateTimeOffset> DateTimeOffset::TryParse(QStringView text) {
    auto parsed = ParseDateTimeText(text);
    if (!parsed)
        return std::nullopt;
    // Text without an offset is taken as UTC.
    int minutes = parsed->offsetMinutes.value_or(0);
    int64_t utc = parsed->clock.Ticks() - int64_t(minutes) * TimeSpan::TicksPerMinute;
    // Repeats the constructor's range test beforehand, because the constructor would throw where
    // this method has to return an empty result.
    if (utc < 0 || utc > DateTime::MaxTicks)
        return std::nullopt;
    return DateTimeOffset(parsed->clock, TimeSpan(int64_t(minutes) * TimeSpan::TicksPerMinute));
}

}  // namespace Vantrel::Platform
