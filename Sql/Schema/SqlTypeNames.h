#pragma once
// The type texts that ColumnInfo.Type and BaseType, ParameterInfo.Type and
// UserTypeInfo.BaseType carry, and that the column-type model parses:
// nvarchar(50), varchar(max), decimal(18,2), datetime2(7), int, dbo.Phone.

#include <QString>

#include <cstdint>

namespace Vantrel::Sql::Schema::SqlTypeNames {

// A user-defined type: schema + "." + name. Otherwise, by the exact
// (case-sensitive) system type name: nvarchar/nchar with the length in
// characters (maxLength / 2), varchar/char/varbinary/binary with the length in
// bytes, "max" for -1; decimal/numeric with (precision,scale);
// datetime2/time/datetimeoffset with (scale); any other name bare.
QString Format(const QString& name, const QString& schema, bool isUserDefined, int16_t maxLength, uint8_t precision,
               uint8_t scale);

}  // namespace Vantrel::Sql::Schema::SqlTypeNames
