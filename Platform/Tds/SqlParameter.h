#pragma once
// Parameters of a command and the SQL type each is sent as.

#include "Platform/Tds/Collation.h"
#include "Platform/Tds/TypeInfo.h"
#include "Platform/Types/RowValue.h"

#include <QString>

#include <optional>

namespace Vantrel::Platform::Tds {

enum class SqlDbType {
    BigInt,
    Binary,
    Bit,
    Char,
    Date,
    DateTime,
    DateTime2,
    DateTimeOffset,
    Decimal,
    Float,
    Image,
    Int,
    Money,
    NChar,
    NText,
    NVarChar,
    Real,
    SmallDateTime,
    SmallInt,
    SmallMoney,
    Text,
    Time,
    TinyInt,
    UniqueIdentifier,
    VarBinary,
    VarChar,
    Xml,
};

struct SqlParameter {
    QString ParameterName;  // "@name" ('@' is added when missing)
    RowValue Value;         // absent or DbNull send NULL
    // The SQL type; when absent it follows from the value (see ParameterType).
    std::optional<SqlDbType> DbType;
    int Size = 0;           // characters or bytes; -1 for (max); 0 default
    uint8_t Precision = 0;  // decimal: 0 gives 38
    // decimal: absent gives 0; time, datetime2 and datetimeoffset: the
    // fraction digits, 0 to 7, absent gives 7.
    std::optional<uint8_t> Scale;
    // char, varchar, text, nchar, nvarchar and ntext: the collation the value
    // is declared with; 8-bit text is encoded in its code page. Absent gives
    // the connection's default collation.
    std::optional<Tds::Collation> Collation;
};

// The TYPE_INFO a parameter is sent with; `collation` is the connection's
// default collation.
TypeInfo ParameterTypeOf(const SqlParameter& parameter, const Collation& collation);

}  // namespace Vantrel::Platform::Tds
