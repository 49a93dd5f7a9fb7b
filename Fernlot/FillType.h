#pragma once
// The parsed form of one SQL Server column type: name, value family, declared
// length, precision and scale, and the ranges of numbers and dates a column of
// the type accepts.

#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"
#include "Platform/Types/RecordText.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace Vantrel::Fernlot {

enum class FillFamily {
    Integer = 0,
    Decimal = 1,
    Float = 2,
    Bit = 3,
    Text = 4,
    Binary = 5,
    Date = 6,
    DateTime = 7,
    DateTimeOffset = 8,
    Time = 9,
    Guid = 10,
    Xml = 11,
    Variant = 12,
    RowVersion = 13,
    Unsupported = 14,
};

// The enumeration value's name ("Integer", "DateTimeOffset", ...); the number
// as text for a value outside the enumeration.
QString ToString(FillFamily family);

struct FillType {
    // The type name without its arguments, trimmed and lower-cased ("nvarchar").
    QString Name;
    FillFamily Family = FillFamily::Unsupported;
    // Declared length: characters for text types, bytes for binary types.
    // Absent for "max" types, text, ntext, image and every other family.
    std::optional<int32_t> Length;
    // Total digits of a decimal-family type; 0 otherwise.
    int32_t Precision = 0;
    // Digits after the point (decimal family) or fractional-second digits
    // (datetime2, time, datetimeoffset); 0 otherwise.
    int32_t Scale = 0;

    // Parses a type text such as "nvarchar(50)", "decimal(9,2)",
    // "datetime2(3)" or "varchar(max)". Total: an unknown name gives the
    // family Unsupported and an unreadable argument its default.
    static FillType Parse(QStringView text);

    bool IsUnicode() const;  // nchar, nvarchar, ntext
    bool IsNumber() const;   // Integer, Decimal, Float
    bool IsDate() const;     // Date, DateTime, DateTimeOffset (not Time)
    bool IsText() const;     // Text, Xml, Variant

    // Smallest and largest number a column of the type accepts.
    Platform::Decimal MinValue() const;
    Platform::Decimal MaxValue() const;
    // Earliest and latest date a column of the type accepts (both maxima are
    // midnight at the start of the last day).
    Platform::DateTime MinDate() const;
    Platform::DateTime MaxDate() const;

    // Equality and hash over the five stored members (Name ordinal and
    // case-sensitive); the text form shows the computed members as well:
    // "FillType { Name = nvarchar, Family = Text, Length = 50, ... }".
    static constexpr auto MemberList() {
        using R = FillType;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),           Platform::Member(u"Family", &R::Family),
            Platform::Member(u"Length", &R::Length),       Platform::Member(u"Precision", &R::Precision),
            Platform::Member(u"Scale", &R::Scale),         Platform::Computed(u"IsUnicode", &R::IsUnicode),
            Platform::Computed(u"IsNumber", &R::IsNumber), Platform::Computed(u"IsDate", &R::IsDate),
            Platform::Computed(u"IsText", &R::IsText),     Platform::Computed(u"MinValue", &R::MinValue),
            Platform::Computed(u"MaxValue", &R::MaxValue), Platform::Computed(u"MinDate", &R::MinDate),
            Platform::Computed(u"MaxDate", &R::MaxDate),
        };
        return Platform::ListMembers(u"FillType", members);
    }
    VANTREL_RECORD(FillType)
};

}  // namespace Vantrel::Fernlot

VANTREL_RECORD_STD_HASH(Vantrel::Fernlot::FillType)
