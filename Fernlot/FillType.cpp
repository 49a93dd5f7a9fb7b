/*
 * Turns a column type's text into a FillType and answers what such a column can hold. Parse cuts
 * the text at the first bracket, looks the name up in a table built on first use and reads the
 * arguments its family needs, with defaults for those that are missing or unreadable. The range
 * methods then work from the stored name, precision and scale, so a FillType filled in by hand
 * needs a lower-case name to match them.
 */
#include "Fernlot/FillType.h"

#include "Platform/Types/InvariantText.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <limits>

namespace Vantrel::Fernlot {

using Platform::DateTime;
using Platform::Decimal;

namespace {

// Type names by family, keyed by the invariant upper-case form of the name so
// that a look-up is ordinal ignoring case.
const QHash<QString, FillFamily>& FamilyTable() {
    // Built once, by the first call, and shared from then on; C++ makes the initialisation of a
    // local static wait for one thread to finish it.
    static const QHash<QString, FillFamily> table = [] {
        struct Entry {
            const char* name;
            FillFamily family;
        };
        static constexpr Entry entries[] = {
            {"tinyint", FillFamily::Integer},
            {"smallint", FillFamily::Integer},
            {"int", FillFamily::Integer},
            {"bigint", FillFamily::Integer},
            {"decimal", FillFamily::Decimal},
            {"numeric", FillFamily::Decimal},
            {"money", FillFamily::Decimal},
            {"smallmoney", FillFamily::Decimal},
            {"float", FillFamily::Float},
            {"real", FillFamily::Float},
            {"bit", FillFamily::Bit},
            {"char", FillFamily::Text},
            {"varchar", FillFamily::Text},
            {"nchar", FillFamily::Text},
            {"nvarchar", FillFamily::Text},
            {"text", FillFamily::Text},
            {"ntext", FillFamily::Text},
            {"binary", FillFamily::Binary},
            {"varbinary", FillFamily::Binary},
            {"image", FillFamily::Binary},
            {"date", FillFamily::Date},
            {"datetime", FillFamily::DateTime},
            {"datetime2", FillFamily::DateTime},
            {"smalldatetime", FillFamily::DateTime},
            {"datetimeoffset", FillFamily::DateTimeOffset},
            {"time", FillFamily::Time},
            {"uniqueidentifier", FillFamily::Guid},
            {"xml", FillFamily::Xml},
            {"sql_variant", FillFamily::Variant},
            {"rowversion", FillFamily::RowVersion},
            {"timestamp", FillFamily::RowVersion},
        };
        QHash<QString, FillFamily> result;
        for (const Entry& e : entries)
            result.insert(Platform::InvariantText::ToUpper(QString::fromLatin1(e.name)), e.family);
        return result;
    }();
    return table;
}

// Reads an unsigned run of ASCII decimal digits that fits a 32-bit signed
// integer; anything else gives nothing.
std::optional<int32_t> ReadUnsigned(QStringView item) {
    if (item.isEmpty())
        return std::nullopt;
    // Wider than the result, so the step that passes the limit can be seen before it overflows:
    // the value is at most 2147483647 when it is multiplied by ten.
    int64_t value = 0;
    for (QChar c : item) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
    }
    return int32_t(value);
}

int32_t Argument(const QList<QStringView>& arguments, qsizetype position, int32_t fallback) {
    // A missing argument and an unreadable one end the same way: "decimal(x,2)" gives precision 18
    // and scale 2.
    if (position >= arguments.size())
        return fallback;
    return ReadUnsigned(arguments[position]).value_or(fallback);
}

Decimal PowerOfTen(int exponent) {
    Decimal power = Decimal::One;
    for (int i = 0; i < exponent; ++i)
        power = power * Decimal(10);
    return power;
}

// 10^a - 10^-f with a = p - s clamped to 0..27 and f = min(27 - a, s); every
// such value has at most 27 digits, so the result is exact.
Decimal DecimalMaximum(int32_t precision, int32_t scale) {
    // For decimal(9,2), a is 7 and f is 2, giving 10000000 - 0.01 = 9999999.99. For decimal(38,0),
    // a is held at 27 and f at 0, so the limit is 10^27 - 1 rather than 38 nines. The subtraction
    // is done in 64 bits so that extreme field values can not overflow it.
    const int a = int(std::clamp<int64_t>(int64_t(precision) - scale, 0, 27));
    const int f = std::clamp(std::min(27 - a, scale), 0, 27);
    return PowerOfTen(a) - Decimal::One / PowerOfTen(f);
}

}  // namespace

QString ToString(FillFamily family) {
    switch (family) {
    case FillFamily::Integer: return QStringLiteral("Integer");
    case FillFamily::Decimal: return QStringLiteral("Decimal");
    case FillFamily::Float: return QStringLiteral("Float");
    case FillFamily::Bit: return QStringLiteral("Bit");
    case FillFamily::Text: return QStringLiteral("Text");
    case FillFamily::Binary: return QStringLiteral("Binary");
    case FillFamily::Date: return QStringLiteral("Date");
    case FillFamily::DateTime: return QStringLiteral("DateTime");
    case FillFamily::DateTimeOffset: return QStringLiteral("DateTimeOffset");
    case FillFamily::Time: return QStringLiteral("Time");
    case FillFamily::Guid: return QStringLiteral("Guid");
    case FillFamily::Xml: return QStringLiteral("Xml");
    case FillFamily::Variant: return QStringLiteral("Variant");
    case FillFamily::RowVersion: return QStringLiteral("RowVersion");
    case FillFamily::Unsupported: return QStringLiteral("Unsupported");
    }
    return QString::number(int(family));
}

FillType FillType::Parse(QStringView text) {
    // Without a bracket the whole text is the name and the argument list stays empty.
    const qsizetype open = text.indexOf(u'(');
    const QStringView namePart = open < 0 ? text : text.left(open);

    FillType type;
    type.Name = Platform::InvariantText::ToLower(namePart.trimmed());

    QList<QStringView> arguments;
    if (open >= 0) {
        QStringView inside = text.mid(open + 1);
        // Takes off closing brackets and white space in whatever order they stand, so "9,2) "
        // becomes "9,2"; a text without its closing bracket reads the same.
        while (!inside.isEmpty() && (inside.back() == u')' || inside.back().isSpace()))
            inside.chop(1);
        // Empty items are kept, so positions hold: in "decimal(,2)" the 2 is still the second
        // argument and the first takes its default.
        for (QStringView item : inside.split(u','))
            arguments.append(item.trimmed());
    }

    // The table's keys are upper-case while Name is lower-case, hence the second mapping. The
    // lower-case Name is what the comparisons below and in the other methods rely on.
    type.Family = FamilyTable().value(Platform::InvariantText::ToUpper(type.Name), FillFamily::Unsupported);

    const QString& name = type.Name;
    switch (type.Family) {
    case FillFamily::Decimal:
        // The money types take no arguments. Their scale of 4 is what a converted value is rounded
        // to; their limits come from MinValue and MaxValue by name.
        if (name == u"money") {
            type.Precision = 19;
            type.Scale = 4;
        } else if (name == u"smallmoney") {
            type.Precision = 10;
            type.Scale = 4;
        } else {
            // A bare "decimal" is decimal(18,0), as in SQL Server.
            type.Precision = Argument(arguments, 0, 18);
            type.Scale = Argument(arguments, 1, 0);
        }
        break;
    case FillFamily::Text:
    case FillFamily::Binary: {
        const bool isMax = !arguments.isEmpty() && Platform::InvariantText::EqualsIgnoreCase(arguments[0], u"max");
        // Length left absent means no limit, and the cutting code reads it so. A bare "varchar"
        // gets length 1, not an unlimited one.
        if (name != u"text" && name != u"ntext" && name != u"image" && !isMax)
            type.Length = Argument(arguments, 0, 1);
        break;
    }
    default:
        // These three names belong to different families, so they are picked by name. A bare
        // "datetime2" keeps seven fractional digits; the other types arriving here keep a scale of
        // 0.
        if (name == u"datetime2" || name == u"time" || name == u"datetimeoffset")
            type.Scale = Argument(arguments, 0, 7);
        break;
    }
    return type;
}

bool FillType::IsUnicode() const { return Name == u"nchar" || Name == u"nvarchar" || Name == u"ntext"; }

bool FillType::IsNumber() const {
    return Family == FillFamily::Integer || Family == FillFamily::Decimal || Family == FillFamily::Float;
}

bool FillType::IsDate() const {
    return Family == FillFamily::Date || Family == FillFamily::DateTime || Family == FillFamily::DateTimeOffset;
}

bool FillType::IsText() const {
    return Family == FillFamily::Text || Family == FillFamily::Xml || Family == FillFamily::Variant;
}

// Named types come first, and what is left uses precision and scale. A type with neither, such as
// a date or a text, gets 10^0 - 10^0 = 0 for both limits, so ask for a range only when IsNumber
// holds.
Decimal FillType::MinValue() const {
    if (Name == u"tinyint")
        return Decimal::Zero;
    if (Name == u"smallint")
        return Decimal(-32768);
    if (Name == u"int")
        return Decimal(std::numeric_limits<int32_t>::min());
    if (Name == u"bigint")
        return Decimal(static_cast<long long>(std::numeric_limits<int64_t>::min()));
    // The parts are the sign, the low, middle and high 32 bits, and the scale. The top bit of the
    // middle word is 2^63, which with four decimals is the value shown.
    if (Name == u"money")  // -922337203685477.5808
        return Decimal::FromParts(true, 0, 0x80000000u, 0, 4);
    if (Name == u"smallmoney")  // -214748.3648
        return Decimal::FromParts(true, 0x80000000u, 0, 0, 4);
    // A working range of plus and minus 10^12, far narrower than the type itself. FillValues does
    // not clamp floating values to it on conversion.
    if (Name == u"real" || Name == u"float")
        return -PowerOfTen(12);
    return -DecimalMaximum(Precision, Scale);
}

// Mirrors MinValue name by name, so a type added to one needs its line in the other. The integer
// and money limits are not symmetric, which is why this can not be the negated minimum.
Decimal FillType::MaxValue() const {
    if (Name == u"tinyint")
        return Decimal(255);
    if (Name == u"smallint")
        return Decimal(32767);
    if (Name == u"int")
        return Decimal(std::numeric_limits<int32_t>::max());
    if (Name == u"bigint")
        return Decimal(static_cast<long long>(std::numeric_limits<int64_t>::max()));
    if (Name == u"money")  // 922337203685477.5807
        return Decimal::FromParts(false, 0xFFFFFFFFu, 0x7FFFFFFFu, 0, 4);
    if (Name == u"smallmoney")  // 214748.3647
        return Decimal::FromParts(false, 0x7FFFFFFFu, 0, 0, 4);
    if (Name == u"real" || Name == u"float")
        return PowerOfTen(12);
    return DecimalMaximum(Precision, Scale);
}

// The two older types start later than the calendar does. Other names, those that are not dates
// included, get the first day of year 1.
DateTime FillType::MinDate() const {
    if (Name == u"datetime")
        return DateTime(1753, 1, 1);
    if (Name == u"smalldatetime")
        return DateTime(1900, 1, 1);
    return DateTime(1, 1, 1);
}

// The result is a midnight, so clamping to it moves a later time on the last day back to 00:00.
DateTime FillType::MaxDate() const {
    if (Name == u"smalldatetime")
        return DateTime(2079, 6, 6);
    return DateTime(9999, 12, 31);
}

}  // namespace Vantrel::Fernlot
