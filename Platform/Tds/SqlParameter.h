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
    uint8_t Scale = 0;      // decimal; time/datetime2/datetimeoffset (0 gives 7)
};

// The TYPE_INFO a parameter is sent with.
TypeInfo ParameterTypeOf(const SqlParameter& parameter, const Collation& collation);

}  // namespace Vantrel::Platform::Tds
