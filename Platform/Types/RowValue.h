#pragma once
// One value read from or written to a column.

#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"
#include "Platform/Types/Guid.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>

namespace Vantrel::Platform {

// The database NULL (as opposed to an absent value).
struct DbNull {
    friend constexpr bool operator==(DbNull, DbNull) { return true; }
};

// Index order is fixed; RowValueKind names the alternatives.
using RowValue = std::variant<std::monostate,  // absent
                              DbNull, QString, bool, uint8_t, int16_t, int32_t, int64_t, Decimal, float, double,
                              QByteArray, DateTime, DateTimeOffset, TimeSpan, Guid>;

enum class RowValueKind {
    Absent = 0,
    Null,
    Text,
    Flag,
    Byte,
    Int16,
    Int32,
    Int64,
    Decimal,
    Single,
    Double,
    Bytes,
    DateTime,
    DateTimeOffset,
    TimeSpan,
    Guid,
};

inline RowValueKind KindOf(const RowValue& v) { return static_cast<RowValueKind>(v.index()); }
// Absent or the database NULL.
inline bool IsNullOrAbsent(const RowValue& v) { return v.index() <= 1; }
// A short English name of a kind for messages ("text", "64-bit integer", ...).
QString KindName(RowValueKind kind);
// A debugging form of a value (never used for keys, display or logs of row data).
QString DebugString(const RowValue& v);

}  // namespace Vantrel::Platform
