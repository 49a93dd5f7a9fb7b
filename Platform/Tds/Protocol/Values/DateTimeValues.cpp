/*
 * Converts the date and time types between their wire forms and DateTime, TimeSpan and
 * DateTimeOffset, which count ticks of 100 ns. On the wire a date is a number of days, from 1900
 * for the legacy types and from year 1 for the others, and a time is a count of units within the
 * day. Readers start after the length byte and check ranges before they build a value. Writers
 * check the kind, round where the type is coarser, check the range and then write the length byte
 * and the value, so a refused value leaves nothing in the output.
 */
#include "Platform/Tds/Protocol/Values/DateTimeValues.h"

#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/TypeInfoCodec.h"
#include "Platform/Tds/Protocol/Values/ValueConversions.h"

#include <algorithm>

namespace Vantrel::Platform::Tds {

namespace {

constexpr int64_t FirstDatetimeDay = -53690;  // 1753-01-01, in days from 1900-01-01
constexpr int64_t LastDatetimeDay = 2958463;  // 9999-12-31
// The same day as LastDatetimeDay; the two differ by the 693595 days between the origins.
constexpr int64_t LastDateDay = 3652058;      // 9999-12-31, in days from 0001-01-01
constexpr int64_t DatetimeUnitsPerDay = 300LL * 86400;
constexpr int64_t MinutesPerDay = 1440;
constexpr int MaxOffsetMinutes = 14 * 60;

// 10^n for n from 0 to 7 (the time scales).
int64_t TicksPowerOfTen(int n) {
    static constexpr int64_t Powers[] = {1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000};
    // The clamp keeps the index inside the table.
    return Powers[std::clamp(n, 0, 7)];
}

DateTime FromDays1900(int64_t days, int64_t ticksOfDay) {
    return DateTime((Dates::DaysTo1900 + days) * TimeSpan::TicksPerDay + ticksOfDay);
}

int64_t ReadTimeTicks(ByteSource& in, int scale) {
    const int length = TimeLength(scale);
    uint64_t units = 0;
    for (int i = 0; i < length; ++i)
        units |= uint64_t(in.U8()) << (8 * i);
    // At scale 3 a unit is 10000 ticks, so 45296789 units are 12:34:56.789. The product cannot
    // overflow: the largest, three bytes at scale 0, stays below 2^48.
    const int64_t ticks = int64_t(units) * TicksPowerOfTen(7 - scale);
    if (ticks >= TimeSpan::TicksPerDay)
        ThrowProtocol(QStringLiteral("a time of day beyond 24 hours"));
    return ticks;
}

int64_t ReadDays(ByteSource& in) {
    uint8_t bytes[3];
    in.Read(bytes, 3);
    const int64_t days = int64_t(bytes[0]) | int64_t(bytes[1]) << 8 | int64_t(bytes[2]) << 16;
    // Three bytes can hold days up to 16777215, well past the last valid one.
    if (days > LastDateDay)
        ThrowProtocol(QStringLiteral("a date beyond the year 9999"));
    return days;
}

// Ticks rounded to the scale's unit, half up (they are never negative).
int64_t RoundTicks(int64_t ticks, int scale) {
    const int64_t unit = TicksPowerOfTen(7 - scale);
    // At scale 3 the unit is 10000, so 12345678 becomes 12350000. At scale 7 the unit is 1 and
    // nothing changes.
    return (ticks + unit / 2) / unit * unit;
}

void WriteTimeUnits(ByteWriter& out, int64_t ticksOfDay, int scale) {
    out.Unsigned(uint64_t(ticksOfDay / TicksPowerOfTen(7 - scale)), TimeLength(scale));
}

// A date-time's ticks rounded to the scale; carries into the next day.
int64_t RoundedDateTicks(const DateTime& d, int scale, const ValueName& what) {
    // Rounds the whole tick count and not just the time of day, which is what carries:
    // 23:59:59.9999999 at scale 0 becomes midnight of the next day.
    const int64_t t = RoundTicks(d.Ticks(), scale);
    if (t > DateTime::MaxTicks)
        ThrowValue(what, QStringLiteral("rounds beyond the year 9999"));
    return t;
}

void WriteDatetime8(ByteWriter& out, int64_t days, int64_t ticksOfDay, const ValueName& what) {
    // Taken before the carry below: 1752-12-31 23:59:59.999 rounds up to 1753-01-01 and would
    // otherwise pass.
    const bool beforeFirstDay = days < FirstDatetimeDay;  // before 1753-01-01, however it rounds
    // A unit is 100000/3 ticks, hence times 3 and over 100000, with half of the divisor added to
    // round. 10 ms is 100000 ticks: 350000 / 100000 gives 3 units.
    int64_t units = (ticksOfDay * 3 + 50000) / 100000;    // nearest 1/300 second
    if (units >= DatetimeUnitsPerDay) {
        units = 0;
        ++days;
    }
    // The upper limit is tested after the carry, so 9999-12-31 23:59:59.999, which rounds to the
    // day after, is refused.
    if (beforeFirstDay || days > LastDatetimeDay)
        ThrowValue(what, QStringLiteral("is outside the range of datetime (1753-01-01 to 9999-12-31)"));
    out.U8(8);
    out.I32(int32_t(days));
    out.U32(uint32_t(units));
}

void WriteSmallDatetime(ByteWriter& out, int64_t days, int64_t ticksOfDay, const ValueName& what) {
    // As SQL Server rounds: 29.998 seconds down, 29.999 seconds up.
    int64_t minutes =
        (ticksOfDay + TimeSpan::TicksPerMinute / 2 + TimeSpan::TicksPerMillisecond) / TimeSpan::TicksPerMinute;
    if (minutes >= MinutesPerDay) {
        minutes = 0;
        ++days;
    }
    // The day is sent as two unsigned bytes. The test follows the carry, so 23:59:40 on the last
    // day, which becomes day 65536, is refused.
    if (days < 0 || days > 65535)
        ThrowValue(what, QStringLiteral("is outside the range of smalldatetime (1900-01-01 to 2079-06-06)"));
    out.U8(4);
    out.U16(uint16_t(days));
    out.U16(uint16_t(minutes));
}

}  // namespace

RowValue ReadLegacyDateTime(ByteSource& in, int length) {
    if (length == 4) {
        const int64_t days = in.U16();
        const int64_t minutes = in.U16();
        if (minutes >= MinutesPerDay)
            ThrowProtocol(QStringLiteral("a smalldatetime of %1 minutes past midnight").arg(minutes));
        return FromDays1900(days, minutes * TimeSpan::TicksPerMinute);
    }
    if (length == 8) {
        // Signed, because dates before 1900 are negative days.
        const int64_t days = in.I32();
        const int64_t units = in.U32();  // 1/300 s
        if (days < FirstDatetimeDay || days > LastDatetimeDay)
            ThrowProtocol(QStringLiteral("a datetime outside the years 1753 to 9999"));
        if (units >= DatetimeUnitsPerDay)
            ThrowProtocol(QStringLiteral("a datetime whose time of day is beyond 24 hours"));
        // Nearest whole millisecond, as SQL Server shows datetime values.
        const int64_t ms = (units * 20 + 3) / 6;
        // One, two and three units give 3, 7 and 10 ms. The last unit of a day, 25919999, gives
        // 86399997 ms, so rounding does not reach the next day.
        return FromDays1900(days, ms * TimeSpan::TicksPerMillisecond);
    }
    ThrowProtocol(QStringLiteral("a datetime of %1 bytes").arg(length));
}

RowValue ReadDate(ByteSource& in) { return DateTime(ReadDays(in) * TimeSpan::TicksPerDay); }

RowValue ReadTime(ByteSource& in, int scale) { return TimeSpan(ReadTimeTicks(in, scale)); }

RowValue ReadDateTime2(ByteSource& in, int scale) {
    // The time comes before the date on the wire. It is read in its own statement because the
    // operands of + have no fixed order of evaluation.
    const int64_t ticks = ReadTimeTicks(in, scale);
    return DateTime(ReadDays(in) * TimeSpan::TicksPerDay + ticks);
}

RowValue ReadDateTimeOffset(ByteSource& in, int scale) {
    const int64_t ticks = ReadTimeTicks(in, scale);
    // The date and time sent are in UTC; the offset after them leads to the local time.
    const int64_t utc = ReadDays(in) * TimeSpan::TicksPerDay + ticks;
    const int offset = in.I16();
    if (offset < -MaxOffsetMinutes || offset > MaxOffsetMinutes)
        ThrowProtocol(QStringLiteral("an offset from UTC beyond 14 hours"));
    const int64_t local = utc + int64_t(offset) * TimeSpan::TicksPerMinute;
    // An offset of -60 minutes on the first hour of year 1 gives a negative local time. The bytes
    // keep to the protocol, so this is a value error.
    if (local < 0 || local > DateTime::MaxTicks)
        throw ValueOverflowException(QStringLiteral(
            "A datetimeoffset value read from the server has a local time outside the years 1 to 9999. Convert the "
            "column to UTC in the query."));
    return DateTimeOffset::FromUtc(DateTime(utc), TimeSpan(int64_t(offset) * TimeSpan::TicksPerMinute));
}

void WriteLegacyDateTime(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    if (KindOf(v) != RowValueKind::DateTime)
        ThrowWrongKind(what, v, t);
    const DateTime d = std::get<DateTime>(v);
    // Ticks are divided before the origin is moved, so the time of day stays positive before 1900:
    // 1899-12-31 18:00 is day -1 and 18 hours.
    const int64_t days = d.Ticks() / TimeSpan::TicksPerDay - Dates::DaysTo1900;
    const int64_t ticksOfDay = d.Ticks() % TimeSpan::TicksPerDay;
    if (t.MaxLength == 4)
        WriteSmallDatetime(out, days, ticksOfDay, what);
    else
        WriteDatetime8(out, days, ticksOfDay, what);
}

void WriteDate(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    if (KindOf(v) != RowValueKind::DateTime)
        ThrowWrongKind(what, v, t);
    out.U8(3);
    // The time of day is dropped, not rounded: 23:59 stays on its day.
    out.Unsigned(uint64_t(std::get<DateTime>(v).Ticks() / TimeSpan::TicksPerDay), 3);
}

void WriteTime(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    if (KindOf(v) != RowValueKind::TimeSpan)
        ThrowWrongKind(what, v, t);
    int64_t ticks = std::get<TimeSpan>(v).Ticks();
    if (ticks < 0 || ticks >= TimeSpan::TicksPerDay)
        ThrowValue(what, QStringLiteral("is not a time of day (00:00:00 to 23:59:59.9999999)"));
    ticks = RoundTicks(ticks, t.Scale);
    // A time has no next day to carry into, so 23:59:59.9999999 at scale 3 is refused and not
    // turned into 00:00.
    if (ticks >= TimeSpan::TicksPerDay)
        ThrowValue(what, QStringLiteral("rounds to 24:00 at the column's scale"));
    out.U8(uint8_t(TimeLength(t.Scale)));
    WriteTimeUnits(out, ticks, t.Scale);
}

void WriteDateTime2(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    if (KindOf(v) != RowValueKind::DateTime)
        ThrowWrongKind(what, v, t);
    const int64_t ticks = RoundedDateTicks(std::get<DateTime>(v), t.Scale, what);
    // Three more bytes for the days: 8 in all at scale 7.
    out.U8(uint8_t(TimeLength(t.Scale) + 3));
    WriteTimeUnits(out, ticks % TimeSpan::TicksPerDay, t.Scale);
    out.Unsigned(uint64_t(ticks / TimeSpan::TicksPerDay), 3);
}

void WriteDateTimeOffset(ByteWriter& out, const TypeInfo& t, const RowValue& v, const ValueName& what) {
    // A plain DateTime is accepted too and gets offset zero, so it is taken as UTC.
    DateTimeOffset dto;
    if (KindOf(v) == RowValueKind::DateTimeOffset)
        dto = std::get<DateTimeOffset>(v);
    else if (KindOf(v) == RowValueKind::DateTime)
        dto = DateTimeOffset(std::get<DateTime>(v), TimeSpan());
    else
        ThrowWrongKind(what, v, t);
    // Rounding the UTC time suits the local time as well: offsets are whole minutes and the
    // coarsest unit is a second.
    const int64_t ticks = RoundedDateTicks(dto.UtcDateTime(), t.Scale, what);
    // Three bytes of days and two of offset: 10 in all at scale 7.
    out.U8(uint8_t(TimeLength(t.Scale) + 5));
    WriteTimeUnits(out, ticks % TimeSpan::TicksPerDay, t.Scale);
    out.Unsigned(uint64_t(ticks / TimeSpan::TicksPerDay), 3);
    out.I16(int16_t(dto.OffsetMinutes()));
}

}  // namespace Vantrel::Platform::Tds
