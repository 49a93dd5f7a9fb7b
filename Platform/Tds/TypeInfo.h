#pragma once
// Column and parameter types as the server describes them (TYPE_INFO) and
// their SQL names.

#include "Platform/Tds/Collation.h"
#include "Platform/Tds/SqlErrors.h"
#include "Platform/Types/RowValue.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace Vantrel::Platform::Tds {

// Type bytes of TYPE_INFO.
namespace TdsType {
constexpr uint8_t Null = 0x1F, Int1 = 0x30, Bit = 0x32, Int2 = 0x34, Int4 = 0x38, DateTim4 = 0x3A, Flt4 = 0x3B,
                  Money = 0x3C, DateTime8 = 0x3D, Flt8 = 0x3E, Money4 = 0x7A, Int8 = 0x7F, GuidN = 0x24, IntN = 0x26,
                  DecimalLegacy = 0x37, NumericLegacy = 0x3F, BitN = 0x68, DecimalN = 0x6A, NumericN = 0x6C,
                  FltN = 0x6D, MoneyN = 0x6E, DateTimeN = 0x6F, DateN = 0x28, TimeN = 0x29, DateTime2N = 0x2A,
                  DateTimeOffsetN = 0x2B, Char = 0x2F, VarChar = 0x27, Binary = 0x2D, VarBinary = 0x25,
                  BigVarBinary = 0xA5, BigVarChar = 0xA7, BigBinary = 0xAD, BigChar = 0xAF, NVarChar = 0xE7,
                  NChar = 0xEF, Xml = 0xF1, Udt = 0xF0, Text = 0x23, Image = 0x22, NText = 0x63, SsVariant = 0x62;
}

// A value the server sent correctly that this program cannot hold exactly
// (a decimal beyond 96 bits, a date whose local time falls outside the years
// 1 to 9999). The value's bytes have been read; the reply goes on.
class ValueOverflowException : public TdsException {
public:
    using TdsException::TdsException;
};

// User type number the server gives rowversion (timestamp) columns.
constexpr uint32_t TimestampUserType = 80;

struct TypeInfo {
    uint8_t Type = TdsType::Null;
    uint32_t MaxLength = 0;  // bytes, for types with a length; 0xFFFF for the (max) types
    uint8_t Precision = 0;
    uint8_t Scale = 0;
    Tds::Collation Collation;
    QString UdtName;         // the UDT's type name
    bool IsPlp() const;      // values sent as partially length-prefixed chunks
    bool IsText() const;     // 8-bit or Unicode text, xml included
    bool IsUnicode() const;  // nchar, nvarchar, ntext, xml
    bool IsLong() const;     // text, ntext, image
};

// One column of COLMETADATA.
struct ColumnMetadata {
    uint32_t UserType = 0;
    uint16_t Flags = 0;
    TypeInfo Type;
    QStringList TableName;  // text, ntext and image only
    QString Name;

    bool IsNullable() const { return Flags & 0x0001; }
    bool IsIdentity() const { return Flags & 0x0010; }
    bool IsComputed() const { return Flags & 0x0020; }
    bool IsRowVersion() const { return UserType == TimestampUserType; }
};

// The SQL name of a type ("int", "nvarchar", "rowversion"...).
QString TypeName(const TypeInfo& type, uint32_t userType = 0);
// The declaration of a type as in a CREATE TABLE ("nvarchar(max)", "decimal(18,2)").
QString TypeDeclaration(const TypeInfo& type, uint32_t userType = 0);

// The parameter type for a value: bit, tinyint, smallint, int, bigint,
// decimal(38,s), real, float, nvarchar(4000|max), varbinary(8000|max),
// datetime2(7), datetimeoffset(7), time(7), uniqueidentifier; a NULL or absent
// value as nvarchar(4000).
TypeInfo ParameterType(const RowValue& value, const Tds::Collation& collation);

// Date arithmetic shared with the tests.
namespace Dates {
constexpr int64_t DaysTo1900 = 693595;  // 0001-01-01 .. 1900-01-01
}

}  // namespace Vantrel::Platform::Tds
