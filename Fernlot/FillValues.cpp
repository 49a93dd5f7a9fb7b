#include "Fernlot/FillValues.h"

#include "Fernlot/FernlotException.h"
#include "Platform/Types/InvariantText.h"

#include <charconv>
#include <cmath>
#include <type_traits>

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

QString HexUpper(const QByteArray& bytes) {
    static const char Digits[] = "0123456789ABCDEF";
    QString out(bytes.size() * 2, Qt::Uninitialized);
    QChar* p = out.data();
    for (char b : bytes) {
        auto u = static_cast<unsigned char>(b);
        *p++ = QLatin1Char(Digits[u >> 4]);
        *p++ = QLatin1Char(Digits[u & 15]);
    }
    return out;
}

// .NET-style general text of a binary floating number: the shortest digits
// that read back to the same value; fixed notation when the decimal exponent e
// lies in -5 < e < max(digit count, roundTripDigits), otherwise d.dddE+xx.
template <typename F>
QString FloatingText(F value, int roundTripDigits) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    // buffer: [-]d[.ddd]e(+|-)xx
    const char* p = buffer;
    const char* end = result.ptr;
    QString out;
    if (*p == '-') {
        out += u'-';
        ++p;
    }
    QByteArray digits;
    while (p < end && *p != 'e') {
        if (*p != '.')
            digits += *p;
        ++p;
    }
    int exponent = 0;
    if (p < end)
        std::from_chars(p[1] == '+' ? p + 2 : p + 1, end, exponent);
    while (digits.size() > 1 && digits.endsWith('0'))
        digits.chop(1);
    const int fixedLimit = digits.size() > roundTripDigits ? int(digits.size()) : roundTripDigits;
    if (exponent > -5 && exponent < fixedLimit) {
        if (exponent >= 0) {
            QByteArray whole = digits.left(exponent + 1);
            while (whole.size() < exponent + 1)
                whole += '0';
            out += QLatin1String(whole);
            if (digits.size() > exponent + 1) {
                out += u'.';
                out += QLatin1String(digits.mid(exponent + 1));
            }
        } else {
            out += QStringLiteral("0.");
            out += QString(-exponent - 1, u'0');
            out += QLatin1String(digits);
        }
        return out;
    }
    out += QLatin1Char(digits[0]);
    if (digits.size() > 1) {
        out += u'.';
        out += QLatin1String(digits.mid(1));
    }
    out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
        out += u'0';
    out += QString::number(magnitude);
    return out;
}

QString DateText(const DateTime& d) {
    return d.TimeOfDay().Ticks() == 0 ? d.ToString(u"yyyy-MM-dd") : d.ToString(u"yyyy-MM-dd HH:mm:ss");
}

// The standard invariant text shared by Text, Key and Display for numbers,
// GUIDs and time spans; nullopt for the other kinds.
std::optional<QString> StandardText(const RowValue& value) {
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

// ---- readers (throw FormatException / OverflowException) ----

Decimal ReadDecimal(const RowValue& value) {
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
        if (text->size() >= 2 && (*text)[0] == u'0' && ((*text)[1] == u'x' || (*text)[1] == u'X')) {
            const qsizetype digits = text->size() - 2;
            if (digits % 2 != 0)
                throw FormatException("The hexadecimal text has an odd number of digits.");
            QByteArray bytes(digits / 2, Qt::Uninitialized);
            for (qsizetype i = 0; i < digits / 2; ++i) {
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

qsizetype TextLength(QStringView text, const FillType& type) {
    if (type.IsUnicode() || type.Family != FillFamily::Text)
        return text.size();
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        bytes += Utf8Length(cp);  // a lone surrogate is written as U+FFFD: 3 bytes
    }
    return bytes;
}

QString CutText(QString text, const FillType& type, qsizetype limit) {
    if (limit < 0)
        limit = 0;
    if (type.IsUnicode() || type.Family != FillFamily::Text) {
        if (text.size() <= limit)
            return text;
        text.truncate(limit);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    } else {
        if (text.size() <= limit / 3)
            return text;  // even three bytes a unit would fit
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
            if (bytes + size > limit)
                break;
            bytes += size;
            i += units;
            keep = i;
        }
        if (keep == n)
            return text;
        text.truncate(keep);
    }
    TrimEnd(text);
    return text;
}

namespace {

// Cuts text to the column's length (see CutText).
QString CutText(QString text, const FillType& type) {
    if (!type.Length)
        return text;
    return FillValues::CutText(std::move(text), type, *type.Length);
}

QByteArray CutBytes(QByteArray bytes, const FillType& type) {
    if (type.Length && bytes.size() > *type.Length)
        bytes.truncate(*type.Length < 0 ? 0 : *type.Length);
    return bytes;
}

DateTime ClampDate(const DateTime& value, const FillType& type) {
    const DateTime min = type.MinDate(), max = type.MaxDate();
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

int64_t PrecisionUnit(const FillType& type) {
    if (type.Name == u"smalldatetime")
        return TimeSpan::TicksPerMinute;
    if (type.Name == u"datetime")
        return TimeSpan::TicksPerMillisecond;
    int scale = type.Scale < 0 ? 0 : (type.Scale > 7 ? 7 : type.Scale);
    int64_t unit = 1;
    for (int i = scale; i < 7; ++i)
        unit *= 10;
    return unit;
}

int64_t TruncateTicks(int64_t ticks, int64_t unit) { return ticks - ticks % unit; }

QString EscapeXml(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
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
        return Decimal::Clamp(ReadDecimal(value).Round(scale), type.MinValue(), type.MaxValue());
    }
    case FillFamily::Float: {
        double number = ReadDecimal(value).ToDouble();
        if (type.Name == u"real")
            return static_cast<float>(number);
        return number;
    }
    case FillFamily::Bit: return ReadFlag(value);
    case FillFamily::Text:
    case FillFamily::Variant: return CutText(Text(value), type);
    case FillFamily::Binary: return CutBytes(ReadBytes(value), type);
    case FillFamily::Date: return ClampDate(ReadDateTime(value), type).Date();
    case FillFamily::DateTime: {
        DateTime d = ClampDate(ReadDateTime(value), type);
        return DateTime(TruncateTicks(d.Ticks(), PrecisionUnit(type)));
    }
    case FillFamily::DateTimeOffset: {
        DateTime d = ClampDate(ReadDateTime(value), type);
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
    case FillFamily::Xml: return QStringLiteral("<value>") + EscapeXml(Text(value)) + QStringLiteral("</value>");
    case FillFamily::RowVersion:
    case FillFamily::Unsupported: break;
    }
    return RowValue{};  // not reached: handled by Convert
}

}  // namespace

QString DoubleText(double value) { return FloatingText(value, 17); }
QString SingleText(float value) { return FloatingText(value, 9); }

RowValue Convert(const RowValue& value, const FillType& type, const QString& column) {
    if (Platform::IsNullOrAbsent(value))
        return RowValue{};
    if (type.Family == FillFamily::RowVersion || type.Family == FillFamily::Unsupported) {
        throw FernlotException(QStringLiteral("Fernlot can not make values for column ") + column + u'.');
    }
    try {
        return ConvertValue(value, type);
    } catch (const FormatException&) {
    } catch (const OverflowException&) {}
    throw FernlotException(QStringLiteral("A value for column ") + column + QStringLiteral(" is not a ") + type.Name +
                           u'.');
}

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
    case FillFamily::Variant:
    case FillFamily::RowVersion:
    case FillFamily::Unsupported: break;
    }
    return RowValueKind::Text;
}

QString Key(const RowValue& value) {
    switch (Platform::KindOf(value)) {
    case RowValueKind::Absent:
    case RowValueKind::Null: return QString(QChar(u'\0'));
    case RowValueKind::Text: {
        QString text = std::get<QString>(value);
        TrimEnd(text);
        return Platform::InvariantText::ToUpper(text);
    }
    case RowValueKind::Bytes: return HexUpper(std::get<QByteArray>(value));
    case RowValueKind::DateTime: return std::get<DateTime>(value).ToRoundTrip();
    case RowValueKind::DateTimeOffset: return std::get<DateTimeOffset>(value).ToRoundTrip();
    case RowValueKind::Flag: return std::get<bool>(value) ? QStringLiteral("True") : QStringLiteral("False");
    default: return StandardText(value).value_or(QString());
    }
}

std::optional<QString> Display(const RowValue& value) {
    switch (Platform::KindOf(value)) {
    case RowValueKind::Absent:
    case RowValueKind::Null: return std::nullopt;
    case RowValueKind::Text: return std::get<QString>(value);
    case RowValueKind::Bytes: return QStringLiteral("0x") + HexUpper(std::get<QByteArray>(value));
    case RowValueKind::Flag: return std::get<bool>(value) ? QStringLiteral("1") : QStringLiteral("0");
    case RowValueKind::DateTime: {
        const DateTime& d = std::get<DateTime>(value);
        return d.TimeOfDay().Ticks() == 0 ? d.ToString(u"yyyy-MM-dd") : d.ToString(u"yyyy-MM-dd HH:mm:ss.FFFFFFF");
    }
    case RowValueKind::DateTimeOffset:
        return std::get<DateTimeOffset>(value).ToString(u"yyyy-MM-dd HH:mm:ss.FFFFFFF zzz");
    case RowValueKind::TimeSpan: {
        // hh:mm:ss.FFFFFFF of the time span's own parts (no days, no sign).
        const TimeSpan& t = std::get<TimeSpan>(value);
        auto two = [](int v) { return QString::number(v < 0 ? -v : v).rightJustified(2, u'0'); };
        QString out = two(t.Hours()) + u':' + two(t.Minutes()) + u':' + two(t.Seconds()) + u'.';
        int64_t fraction = t.Ticks() % TimeSpan::TicksPerSecond;
        if (fraction < 0)
            fraction = -fraction;
        QString digits = QString::number(fraction).rightJustified(7, u'0');
        while (digits.endsWith(u'0'))
            digits.chop(1);
        out += digits;
        if (out.endsWith(u'.'))
            out.chop(1);
        return out;
    }
    default: return StandardText(value).value_or(QString());
    }
}

QString Text(const RowValue& value) {
    switch (Platform::KindOf(value)) {
    case RowValueKind::Absent:
    case RowValueKind::Null: return QString();
    case RowValueKind::Text: return std::get<QString>(value);
    case RowValueKind::DateTime: return DateText(std::get<DateTime>(value));
    case RowValueKind::Flag: return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
    case RowValueKind::Bytes: return HexUpper(std::get<QByteArray>(value));
    case RowValueKind::DateTimeOffset: return std::get<DateTimeOffset>(value).ToString();
    default: return StandardText(value).value_or(QString());
    }
}

}  // namespace Vantrel::Fernlot::FillValues
