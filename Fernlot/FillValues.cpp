/*
 * Moves row values between their typed form and the forms a fill needs: the value a column takes,
 * a key for comparing, a seed mixed from that key, and texts to show or parse. Convert settles
 * nulls and refused types first, then reads the value by the column's family and rounds, clamps or
 * cuts it; format and overflow failures come out as a FernlotException naming the column. Key and
 * MixKey share FixedKeyChars and KeptForKey and must stay in step, because MixKey hashes the key
 * without building it.
 */
#include "Fernlot/FillValues.h"

#include "Fernlot/FernlotException.h"
#include "Fernlot/FillSeeds.h"
#include "Platform/Types/InvariantText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <utility>

namespace Vantrel::Fernlot::FillValues {

using Platform::DateTime;
using Platform::DateTimeOffset;
using Platform::DbNull;
using Platform::Decimal;
using Platform::FormatException;
using Platform::Guid;
using Platform::OverflowException;
using Platform::RowValue;
using Platform::RowValueKind;
using Platform::TimeSpan;

namespace {

// ---- plain texts ----

constexpr char HexDigits[] = "0123456789ABCDEF";

// The text is allocated unfilled at two digits a byte, so the loop has to write both for each
// byte.
QString HexUpper(const QByteArray& bytes) {
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar* p = out.data();
    for (char b : bytes) {
        // A plain char may be signed; without the cast, a byte of 0x80 or more could shift to a
        // negative table index.
        auto u = static_cast<unsigned char>(b);
        *p++ = QLatin1Char(HexDigits[u >> 4]);
        *p++ = QLatin1Char(HexDigits[u & 15]);
    }
    return out;
}

// .NET-style general text of a binary floating number: the shortest digits
// that read back to the same value; fixed notation when the decimal exponent e
// lies in -5 < e < max(digit count, roundTripDigits), otherwise d.dddE+xx.
// Written into `out` (room for FloatingTextLength units); returns the length.
constexpr int FloatingTextLength = 32;

// With 17 as roundTripDigits, 1e16 gives "10000000000000000" and 1e17 gives "1E+17"; 0.0001 stays
// fixed and 0.00001 becomes "1E-05". The longest results, with 17 digits, sign, point and
// exponent, stay within FloatingTextLength.
template <typename F>
int FloatingChars(F value, int roundTripDigits, char16_t* out) {
    char16_t* const start = out;
    const auto put = [&out](const char* text) {
        while (*text)
            *out++ = char16_t(*text++);
    };
    // NaN and the infinities are answered first, because the parsing below expects digits and an
    // exponent.
    if (std::isnan(value)) {
        put("NaN");
        return int(out - start);
    }
    if (std::isinf(value)) {
        put(value > 0 ? "Infinity" : "-Infinity");
        return int(out - start);
    }
    char buffer[64];
    // Without a precision argument, to_chars writes the shortest digits that read back to the same
    // value.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // buffer: [-]d[.ddd]e(+|-)xx
    const char* p = buffer;
    const char* end = result.ptr;
    // Minus zero keeps its sign here and comes out as "-0", so its key differs from that of plain
    // zero.
    if (*p == '-') {
        *out++ = u'-';
        ++p;
    }
    char digits[32];
    int count = 0;
    // Gathers the digits without the point; the first one stands before the point, and the
    // exponent says where the point goes.
    while (p < end && *p != 'e') {
        if (*p != '.')
            digits[count++] = *p;
        ++p;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so the plus is stepped over.
    if (p < end)
        std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
    // Stops at one digit, so that zero is still written as "0".
    while (count > 1 && digits[count - 1] == '0')
        --count;
    const auto putDigits = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            *out++ = char16_t(digits[i]);
    };
    // A value with more digits than roundTripDigits raises the limit to its own digit count.
    const int fixedLimit = count > roundTripDigits ? count : roundTripDigits;
    if (exponent > -5 && exponent < fixedLimit) {
        if (exponent >= 0) {
            // Positions past the last digit are filled with zeros: 1500 has digits "15" and
            // exponent 3, and is written "15" then "00".
            for (int i = 0; i <= exponent; ++i)
                *out++ = i < count ? char16_t(digits[i]) : u'0';
            // Digits left over go behind the point: 12.5 has digits "125" and exponent 1, so "12"
            // is written above and "5" here.
            if (count > exponent + 1) {
                *out++ = u'.';
                putDigits(exponent + 1, count);
            }
        } else {
            put("0.");
            // The first digit stands at place -exponent after the point: 0.00123 has exponent -3,
            // so two zeros come before "123".
            for (int i = 0; i < -exponent - 1; ++i)
                *out++ = u'0';
            putDigits(0, count);
        }
        return int(out - start);
    }
    *out++ = char16_t(digits[0]);
    if (count > 1) {
        *out++ = u'.';
        putDigits(1, count);
    }
    put(exponent < 0 ? "E-" : "E+");
    int magnitude = exponent < 0 ? -exponent : exponent;
    // The exponent has at least two digits, as in "1E-05"; three-digit exponents are written in
    // full.
    if (magnitude < 10)
        *out++ = u'0';
    char16_t reversed[4];
    int n = 0;
    // Digits come out lowest first and are then copied backwards. The do loop writes one digit
    // even for a magnitude of 0.
    do {
        reversed[n++] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (n > 0)
        *out++ = reversed[--n];
    return int(out - start);
}

template <typename F>
QString FloatingText(F value, int roundTripDigits) {
    char16_t out[FloatingTextLength];
    const int n = FloatingChars(value, roundTripDigits, out);
    // QChar has the layout of char16_t. The constructor copies the units, so the result does not
    // depend on the local buffer.
    return QString(reinterpret_cast<const QChar*>(out), n);
}

// The decimal digits of a whole number, '-' first when negative.
int IntegerChars(int64_t value, char16_t* out) {
    // Twenty units are just enough for the longest case, "-9223372036854775808".
    char digits[20];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    const int n = int(written.ptr - digits);
    std::copy(digits, written.ptr, out);
    return n;
}

// The canonical key of a value of a fixed-width kind (everything but text and
// bytes) written into `out`; -1 for text and bytes.
constexpr int FixedKeyLength = 40;
// Key and MixKey give FixedKeyChars a buffer of this size with no length check, so a longer text
// form has to fail here, at compile time.
static_assert(FixedKeyLength >= FloatingTextLength && FixedKeyLength >= Decimal::MaxTextLength &&
              FixedKeyLength >= DateTimeOffset::RoundTripLength && FixedKeyLength >= TimeSpan::MaxTextLength &&
              FixedKeyLength >= Guid::TextLength);

// The one source of fixed-width keys for both Key and MixKey. Changing a form here changes stored
// or compared keys and the seeds mixed from them alike. No terminator is written; the caller uses
// the returned length.
int FixedKeyChars(const RowValue& value, char16_t* out) {
    switch (Platform::KindOf(value)) {
    case RowValueKind::Absent:
    // Null is one U+0000 unit, which keeps it apart from an empty text, whose key has no units.
    case RowValueKind::Null: out[0] = u'\0'; return 1;
    case RowValueKind::Flag: {
        const char16_t* word = std::get<bool>(value) ? u"True" : u"False";
        int n = 0;
        while (word[n])
            out[n] = word[n], ++n;
        return n;
    }
    case RowValueKind::Byte: return IntegerChars(std::get<uint8_t>(value), out);
    case RowValueKind::Int16: return IntegerChars(std::get<int16_t>(value), out);
    case RowValueKind::Int32: return IntegerChars(std::get<int32_t>(value), out);
    case RowValueKind::Int64: return IntegerChars(std::get<int64_t>(value), out);
    case RowValueKind::Decimal: return std::get<Decimal>(value).ToChars(out);
    // 9 and 17 digits are enough to read back a float and a double; SingleText and DoubleText use
    // the same limits, so keys and texts agree.
    case RowValueKind::Single: return FloatingChars(std::get<float>(value), 9, out);
    case RowValueKind::Double: return FloatingChars(std::get<double>(value), 17, out);
    case RowValueKind::DateTime: return std::get<DateTime>(value).ToRoundTrip(out);
    case RowValueKind::DateTimeOffset: return std::get<DateTimeOffset>(value).ToRoundTrip(out);
    case RowValueKind::TimeSpan: return std::get<TimeSpan>(value).ToChars(out);
    case RowValueKind::Guid: std::get<Guid>(value).ToChars(out); return Guid::TextLength;
    case RowValueKind::Text:
    case RowValueKind::Bytes: break;
    }
    return -1;
}

// Midnight is written as a date alone, and fractions of a second are dropped; Display has a form
// that keeps them.
QString DateText(const DateTime& d) {
    return d.TimeOfDay().Ticks() == 0 ? d.ToString(u"yyyy-MM-dd") : d.ToString(u"yyyy-MM-dd HH:mm:ss");
}

// The standard invariant text shared by Text, Key and Display for numbers,
// GUIDs and time spans; nullopt for the other kinds.
std::optional<QString> StandardText(const RowValue& value) {
    // Holds the kinds that Text and Display write alike. Flags, dates, bytes and texts differ
    // between the two, so the callers handle those before coming here.
    switch (Platform::KindOf(value)) {
    case RowValueKind::Byte: return QString::number(std::get<uint8_t>(value));
    case RowValueKind::Int16: return QString::number(std::get<int16_t>(value));
    case RowValueKind::Int32: return QString::number(std::get<int32_t>(value));
    case RowValueKind::Int64: return QString::number(std::get<int64_t>(value));
    case RowValueKind::Decimal: return std::get<Decimal>(value).ToString();
    case RowValueKind::Single: return SingleText(std::get<float>(value));
    case RowValueKind::Double: return DoubleText(std::get<double>(value));
    case RowValueKind::Guid: return std::get<Guid>(value).ToString();
    case RowValueKind::TimeSpan: return std::get<TimeSpan>(value).ToString();
    default: return std::nullopt;
    }
}

bool IsWhite(QChar c) { return c.isSpace(); }

void TrimEnd(QString& text) {
    qsizetype n = text.size();
    while (n > 0 && IsWhite(text[n - 1]))
        --n;
    text.truncate(n);
}

// The part of a text its key is made of: trailing white space removed.
QStringView KeptForKey(QStringView text) {
    // Returns a view into the caller's text, which must outlive it. Leading white space stays, so
    // " ab" and "ab" have different keys while "ab " and "ab" share one.
    qsizetype n = text.size();
    while (n > 0 && IsWhite(text[n - 1]))
        --n;
    return text.first(n);
}

// ---- readers (throw FormatException / OverflowException) ----

Decimal ReadDecimal(const RowValue& value) {
    // Kinds without a case of their own go through their Text form and are parsed from that.
    switch (Platform::KindOf(value)) {
    case RowValueKind::Decimal: return std::get<Decimal>(value);
    case RowValueKind::Double: return Decimal::FromDouble(std::get<double>(value));
    case RowValueKind::Single: return Decimal::FromFloat(std::get<float>(value));
    case RowValueKind::Byte: return Decimal(unsigned(std::get<uint8_t>(value)));
    case RowValueKind::Int16: return Decimal(int(std::get<int16_t>(value)));
    case RowValueKind::Int32: return Decimal(int(std::get<int32_t>(value)));
    case RowValueKind::Int64: return Decimal(static_cast<long long>(std::get<int64_t>(value)));
    case RowValueKind::Flag: return std::get<bool>(value) ? Decimal::One : Decimal::Zero;
    case RowValueKind::Text: return Decimal::Parse(std::get<QString>(value));
    default: return Decimal::Parse(Text(value));
    }
}

// Words are matched after trimming and ignoring case. The text "2" throws, while the number 2 is
// true, as numbers are tested against zero.
bool ReadFlag(const RowValue& value) {
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag;
    if (const QString* text = std::get_if<QString>(&value)) {
        const QString word = Platform::InvariantText::ToLower(text->trimmed());
        if (word == u"1" || word == u"y" || word == u"yes" || word == u"true")
            return true;
        if (word == u"0" || word == u"n" || word == u"no" || word == u"false")
            return false;
        throw FormatException("The text is not a yes or no value.");
    }
    return !ReadDecimal(value).IsZero();
}

DateTime ReadDateTime(const RowValue& value) {
    if (const DateTime* d = std::get_if<DateTime>(&value))
        return *d;
    if (const DateTimeOffset* o = std::get_if<DateTimeOffset>(&value))
        return o->Clock();
    return DateTime::Parse(Text(value));
}

TimeSpan ReadTimeSpan(const RowValue& value) {
    if (const TimeSpan* t = std::get_if<TimeSpan>(&value))
        return *t;
    // Of a date and time just the time of day is kept.
    if (const DateTime* d = std::get_if<DateTime>(&value))
        return d->TimeOfDay();
    return TimeSpan::Parse(Text(value));
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

QByteArray ReadBytes(const RowValue& value) {
    if (const QByteArray* b = std::get_if<QByteArray>(&value))
        return *b;
    if (const Guid* g = std::get_if<Guid>(&value))
        return g->ToByteArray();
    if (const QString* text = std::get_if<QString>(&value)) {
        // The "0x" prefix decides how a text is read: "0x1F" is the one byte 31, while "1F"
        // without it is the two UTF-8 bytes of its characters. "0x" alone gives no bytes.
        if (text->size() >= 2 && (*text)[0] == u'0' && ((*text)[1] == u'x' || (*text)[1] == u'X')) {
            const qsizetype digits = text->size() - 2;
            if (digits % 2 != 0)
                throw FormatException("The hexadecimal text has an odd number of digits.");
            QByteArray bytes(digits / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < digits / 2; ++i) {
                // i counts bytes, so digit pairs start at 2 + 2i, just past the prefix.
                int high = HexDigit((*text)[2 + 2 * i].unicode());
                int low = HexDigit((*text)[3 + 2 * i].unicode());
                if (high < 0 || low < 0)
                    throw FormatException("The text holds a character that is not hexadecimal.");
                bytes[i] = static_cast<char>(high * 16 + low);
            }
            return bytes;
        }
        return text->toUtf8();
    }
    return Text(value).toUtf8();
}

// ---- cutting, clamping, truncating ----

int Utf8Length(char32_t codePoint) {
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

}  // namespace

// Counts what the column's declared length counts: UTF-16 units for Unicode types, UTF-8 bytes for
// char, varchar and text. "né" is 2 for an nvarchar and 3 for a varchar.
qsizetype TextLength(QStringView text, const FillType& type) {
    if (type.IsUnicode() || type.Family != FillFamily::Text)
        return text.size();
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        // A pair is measured as one code point of 4 bytes, and its second half is skipped; taken
        // apart, the halves would count 3 bytes each.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        bytes += Utf8Length(cp);  // a lone surrogate is written as U+FFFD: 3 bytes
    }
    return bytes;
}

// A text that fits comes back as it is, trailing white space included; trimming happens just when
// something was cut. A negative limit counts as 0.
QString CutText(QString text, const FillType& type, qsizetype limit) {
    if (limit < 0)
        limit = 0;
    if (text.size() <= limit / 3)
        return text;  // fits however it is counted: at most three bytes a unit
    if (type.IsUnicode() || type.Family != FillFamily::Text) {
        if (text.size() <= limit)
            return text;
        text.truncate(limit);
        // The cut may fall inside a surrogate pair; the half left at the end is dropped, making
        // the text one unit shorter than the limit.
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    } else {
        qsizetype bytes = 0, keep = 0, i = 0;
        const qsizetype n = text.size();
        while (i < n) {
            char32_t cp = text[i].unicode();
            qsizetype units = 1;
            if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
                cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
                units = 2;
            }
            int size = Utf8Length(cp);
            // With limit 4, "aéé" needs 1, 2 and 2 bytes: after "aé" 3 are used, the next would
            // make 5, so two characters are kept.
            if (bytes + size > limit)
                break;
            bytes += size;
            i += units;
            // Moves on just after a whole code point has fitted, so the cut below can not split a
            // pair.
            keep = i;
        }
        if (keep == n)
            return text;
        text.truncate(keep);
    }
    // The cut can leave white space at the new end; removing it can make the result shorter than
    // the limit.
    TrimEnd(text);
    return text;
}

namespace {

// Cuts text to the column's length (see CutText).
QString CutText(QString text, const FillType& type) {
    if (!type.Length)
        return text;
    // The qualified name is needed: a bare CutText would find the two-argument overload in this
    // unnamed namespace and look no further.
    return FillValues::CutText(std::move(text), type, *type.Length);
}

QByteArray CutBytes(QByteArray bytes, const FillType& type) {
    // Length is in bytes for binary types; an absent one means no limit.
    if (type.Length && bytes.size() > *type.Length)
        bytes.truncate(*type.Length < 0 ? 0 : *type.Length);
    return bytes;
}

// Dates out of range are moved to the nearest limit, not refused: 1700-01-01 for a datetime column
// becomes 1753-01-01.
DateTime ClampDate(const DateTime& value, const FillType& type) {
    const DateTime min = type.MinDate(), max = type.MaxDate();
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// Gives the smallest step of the type in ticks, of which seven fractional digits make one.
int64_t PrecisionUnit(const FillType& type) {
    if (type.Name == u"smalldatetime")
        return TimeSpan::TicksPerMinute;
    if (type.Name == u"datetime")
        return TimeSpan::TicksPerMillisecond;
    int scale = type.Scale < 0 ? 0 : (type.Scale > 7 ? 7 : type.Scale);
    int64_t unit = 1;
    // One factor of ten for each digit the type lacks: scale 3 takes four steps to 10000 ticks, a
    // millisecond, and scale 7 leaves 1.
    for (int i = scale; i < 7; ++i)
        unit *= 10;
    return unit;
}

// Cuts toward zero, so -15 with unit 10 gives -10. The unit must not be 0.
int64_t TruncateTicks(int64_t ticks, int64_t unit) { return ticks - ticks % unit; }

QString EscapeXml(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    // One pass over the source, so the "&" of an entity just added is not escaped again.
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        default: out += c; break;
        }
    }
    return out;
}

RowValue ConvertInteger(const RowValue& value, const FillType& type) {
    Decimal number = std::holds_alternative<bool>(value) ? (std::get<bool>(value) ? Decimal::One : Decimal::Zero)
                                                         : ReadDecimal(value);
    // Numbers out of range are pinned, not refused: 300 for a tinyint becomes 255. This also keeps
    // the narrowing calls below within their type.
    number = Decimal::Clamp(number.Round(0), type.MinValue(), type.MaxValue());
    switch (ClrType(type)) {
    case RowValueKind::Byte: return number.ToByte();
    case RowValueKind::Int16: return number.ToInt16();
    case RowValueKind::Int32: return number.ToInt32();
    default: return number.ToInt64();
    }
}

RowValue ConvertValue(const RowValue& value, const FillType& type) {
    switch (type.Family) {
    case FillFamily::Integer: return ConvertInteger(value, type);
    case FillFamily::Decimal: {
        // An exact decimal holds at most 28 digits after the point; a wider
        // declared scale (decimal(38,30)) keeps all 28.
        int scale = type.Scale < 0 ? 0 : (type.Scale > Decimal::MaxScale ? Decimal::MaxScale : type.Scale);
        // For decimal(5,2) the limits are -999.99 and 999.99, so 1234.5 becomes 999.99.
        return Decimal::Clamp(ReadDecimal(value).Round(scale), type.MinValue(), type.MaxValue());
    }
    case FillFamily::Float: {
        // Floating values pass through Decimal too, and the range of MinValue and MaxValue is not
        // applied here.
        double number = ReadDecimal(value).ToDouble();
        if (type.Name == u"real")
            return static_cast<float>(number);
        return number;
    }
    case FillFamily::Bit: return ReadFlag(value);
    case FillFamily::Text:
    // Parse gives a variant no length, so its text is not cut unless Length was set by hand.
    case FillFamily::Variant: return CutText(Text(value), type);
    case FillFamily::Binary: return CutBytes(ReadBytes(value), type);
    case FillFamily::Date: return ClampDate(ReadDateTime(value), type).Date();
    case FillFamily::DateTime: {
        DateTime d = ClampDate(ReadDateTime(value), type);
        // Finer parts are dropped rather than rounded, so a value at the upper limit can not be
        // carried past it.
        return DateTime(TruncateTicks(d.Ticks(), PrecisionUnit(type)));
    }
    case FillFamily::DateTimeOffset: {
        DateTime d = ClampDate(ReadDateTime(value), type);
        // The default TimeSpan gives the result a zero offset.
        return DateTimeOffset(DateTime(TruncateTicks(d.Ticks(), PrecisionUnit(type))), TimeSpan());
    }
    case FillFamily::Time: {
        TimeSpan t = ReadTimeSpan(value);
        return TimeSpan(TruncateTicks(t.Ticks(), PrecisionUnit(type)));
    }
    case FillFamily::Guid:
        if (const Guid* g = std::get_if<Guid>(&value))
            return *g;
        return Guid::Parse(Text(value));
    // The wrapping element makes plain text well-formed XML. Text that is already markup is
    // escaped as well and ends up as the element's content.
    case FillFamily::Xml: return QStringLiteral("<value>") + EscapeXml(Text(value)) + QStringLiteral("</value>");
    case FillFamily::RowVersion:
    case FillFamily::Unsupported: break;
    }
    return RowValue{};  // not reached: handled by Convert
}

}  // namespace

QString DoubleText(double value) { return FloatingText(value, 17); }
QString SingleText(float value) { return FloatingText(value, 9); }

RowValue Convert(RowValue&& value, const FillType& type, const QString& column) {
    // A text for a text column is cut in place rather than copied; one that
    // fits however its length is counted is taken as it is.
    if (QString* text = std::get_if<QString>(&value);
        text && (type.Family == FillFamily::Text || type.Family == FillFamily::Variant)) {
        // A third of the length is the quick test because a unit takes at most three bytes; longer
        // texts may still fit and are measured in CutText.
        if (!type.Length || text->size() <= *type.Length / 3)
            return std::move(value);
        // Moves the text out, so the caller's value must not be read for its old content
        // afterwards.
        return FillValues::CutText(std::move(*text), type, *type.Length);
    }
    // Passing the value on as const picks the overload below; std::move here would call this one
    // again without end.
    return Convert(std::as_const(value), type, column);
}

RowValue Convert(const RowValue& value, const FillType& type, const QString& column) {
    // Comes before the family test, so a null is accepted even for a column whose values can not
    // be made.
    if (Platform::IsNullOrAbsent(value))
        return RowValue{};
    if (type.Family == FillFamily::RowVersion || type.Family == FillFamily::Unsupported) {
        throw FernlotException(QStringLiteral("Fernlot can not make values for column ") + column + u'.');
    }
    try {
        // The two kinds of failure the readers raise fall through to one message; other exceptions
        // pass on unchanged.
        return ConvertValue(value, type);
    } catch (const FormatException&) {
    } catch (const OverflowException&) {}
    throw FernlotException(QStringLiteral("A value for column ") + column + QStringLiteral(" is not a ") + type.Name +
                           u'.');
}

// Has to name the kind that ConvertValue returns for the same type; ConvertInteger relies on it to
// choose the width.
RowValueKind ClrType(const FillType& type) {
    switch (type.Family) {
    case FillFamily::Integer:
        if (type.Name == u"tinyint")
            return RowValueKind::Byte;
        if (type.Name == u"smallint")
            return RowValueKind::Int16;
        if (type.Name == u"int")
            return RowValueKind::Int32;
        return RowValueKind::Int64;
    case FillFamily::Decimal: return RowValueKind::Decimal;
    case FillFamily::Float: return type.Name == u"real" ? RowValueKind::Single : RowValueKind::Double;
    case FillFamily::Bit: return RowValueKind::Flag;
    case FillFamily::Binary: return RowValueKind::Bytes;
    case FillFamily::Date:
    case FillFamily::DateTime: return RowValueKind::DateTime;
    case FillFamily::DateTimeOffset: return RowValueKind::DateTimeOffset;
    case FillFamily::Time: return RowValueKind::TimeSpan;
    case FillFamily::Guid: return RowValueKind::Guid;
    case FillFamily::Text:
    case FillFamily::Xml:
    // These end as Text. For the last two that is a mere placeholder, as Convert refuses to make
    // values for them.
    case FillFamily::Variant:
    case FillFamily::RowVersion:
    case FillFamily::Unsupported: break;
    }
    return RowValueKind::Text;
}

// The key does not record the kind: the int 5, the bigint 5 and the text "5 " share the key "5".
// Texts are compared ignoring case and trailing white space.
QString Key(const RowValue& value) {
    switch (Platform::KindOf(value)) {
    case RowValueKind::Text: return Platform::InvariantText::ToUpper(KeptForKey(std::get<QString>(value)));
    case RowValueKind::Bytes: return HexUpper(std::get<QByteArray>(value));
    default: {
        char16_t out[FixedKeyLength];
        const int n = FixedKeyChars(value, out);
        return QString(reinterpret_cast<const QChar*>(out), n);
    }
    }
}

namespace {

// The key's units (the text upper-cased with invariant rules) through the
// mixer's lower-casing, as Mix does with the text Key builds. ASCII letters
// come out of both as their small form; everything else takes the two
// mappings code point by code point.
void MixTextKey(FillSeeds::Mixer& mixer, QStringView kept) {
    const char16_t* units = kept.utf16();
    const char16_t* const end = units + kept.size();
    // LowerAscii consumes a run of ASCII and returns where it stopped; the body then takes one
    // code point beyond ASCII, and the loop goes on from there. An empty text ends at once.
    while ((units = mixer.LowerAscii(units, end)) != end) {
        // Beyond ASCII: a surrogate pair is one code point (never split by an ASCII unit).
        const qsizetype length =
            QChar::isHighSurrogate(*units) && units + 1 != end && QChar::isLowSurrogate(units[1]) ? 2 : 1;
        // Upper-casing first and lower-casing after is deliberate: for some characters the pair of
        // mappings may end elsewhere than lower-casing alone, and the seed would then differ from
        // one mixed from Key.
        Platform::InvariantText::ForEachMapped(QStringView(units, length), Platform::InvariantText::UpperOf,
                                               [&mixer](char16_t unit) { mixer.Lower(unit); });
        units += length;
    }
}

}  // namespace

int32_t MixKey(int32_t seed, const RowValue& value) { return MixKey(FillSeeds::Mixer(seed), value); }

// Gives the seed that Mix would give for the text of Key, without allocating that text. The mixer
// is taken by value, so a caller can prepare one and use it again for many values.
int32_t MixKey(FillSeeds::Mixer mixer, const RowValue& value) {
    switch (Platform::KindOf(value)) {
    case RowValueKind::Text: MixTextKey(mixer, KeptForKey(std::get<QString>(value))); break;
    case RowValueKind::Bytes:
        for (const char b : std::get<QByteArray>(value)) {
            const auto u = static_cast<unsigned char>(b);
            // Lower turns the digits A to F small, just as Mix would on the upper-case hex text of
            // Key.
            mixer.Lower(char16_t(HexDigits[u >> 4]));
            mixer.Lower(char16_t(HexDigits[u & 15]));
        }
        break;
    default: {
        char16_t out[FixedKeyLength];
        const int n = FixedKeyChars(value, out);
        // Fixed keys also hold capitals, such as in "True" or "1E+17", so they go through Lower
        // and not Unit.
        for (int i = 0; i < n; ++i)
            mixer.Lower(out[i]);
        break;
    }
    }
    // Result also mixes in a high surrogate still waiting at the end of the text.
    return mixer.Result();
}

std::optional<QString> Display(const RowValue& value) {
    switch (Platform::KindOf(value)) {
    case RowValueKind::Absent:
    // Null is told apart from an empty text here, whereas Text gives an empty string for it.
    case RowValueKind::Null: return std::nullopt;
    case RowValueKind::Text: return std::get<QString>(value);
    case RowValueKind::Bytes: return QStringLiteral("0x") + HexUpper(std::get<QByteArray>(value));
    case RowValueKind::Flag: return std::get<bool>(value) ? QStringLiteral("1") : QStringLiteral("0");
    case RowValueKind::DateTime: {
        const DateTime& d = std::get<DateTime>(value);
        // Asks for the fraction of a second too, which the form used by Text leaves out.
        return d.TimeOfDay().Ticks() == 0 ? d.ToString(u"yyyy-MM-dd") : d.ToString(u"yyyy-MM-dd HH:mm:ss.FFFFFFF");
    }
    case RowValueKind::DateTimeOffset:
        return std::get<DateTimeOffset>(value).ToString(u"yyyy-MM-dd HH:mm:ss.FFFFFFF zzz");
    case RowValueKind::TimeSpan: {
        // hh:mm:ss.FFFFFFF of the time span's own parts (no days, no sign).
        const TimeSpan& t = std::get<TimeSpan>(value);
        // The parts of a negative time span are negative themselves, so their size is taken before
        // padding.
        auto two = [](int v) { return QString::number(v < 0 ? -v : v).rightJustified(2, u'0'); };
        QString out = two(t.Hours()) + u':' + two(t.Minutes()) + u':' + two(t.Seconds()) + u'.';
        int64_t fraction = t.Ticks() % TimeSpan::TicksPerSecond;
        if (fraction < 0)
            fraction = -fraction;
        // Padding on the left comes before trimming on the right: 50 ticks become "0000050" and
        // then "000005". Unpadded, they would read as half a second.
        QString digits = QString::number(fraction).rightJustified(7, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        out += digits;
        // With no fraction the zeros are all trimmed away and the point is left bare, so it goes
        // too: 1.5 seconds is "00:00:01.5", 1 second "00:00:01".
        if (out.endsWith(u'.'))
            out.chop(1);
        return out;
    }
    default: return StandardText(value).value_or(QString());
    }
}

// The form that text columns store and that the readers above parse when a kind has no direct
// conversion, so a change here also changes what Convert accepts.
QString Text(const RowValue& value) {
    switch (Platform::KindOf(value)) {
    case RowValueKind::Absent:
    case RowValueKind::Null: return QString();
    case RowValueKind::Text: return std::get<QString>(value);
    case RowValueKind::DateTime: return DateText(std::get<DateTime>(value));
    case RowValueKind::Flag: return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
    // Without the "0x" that Display adds, so ReadBytes would take this text as plain characters
    // and not as hexadecimal.
    case RowValueKind::Bytes: return HexUpper(std::get<QByteArray>(value));
    case RowValueKind::DateTimeOffset: return std::get<DateTimeOffset>(value).ToString();
    default: return StandardText(value).value_or(QString());
    }
}

}  // namespace Vantrel::Fernlot::FillValues
