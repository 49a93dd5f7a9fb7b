#pragma once
// How a parser reports bytes that break the protocol, and the limits that
// every length read from the wire is held to before it is used.

#include <QString>

#include <cstdint>

namespace Vantrel::Platform::Tds {

// Throws TdsProtocolException; `what` names the fault ("a date beyond the year 9999").
[[noreturn]] void ThrowProtocol(const QString& what);

// Rethrows a TdsProtocolException caught while reading one column's value
// with the column named in its detail.
[[noreturn]] void ThrowProtocolInColumn(const QString& detail, const QString& column);

namespace Limits {
// text, ntext, image and the (max) types hold at most 2^31 - 1 bytes.
constexpr uint64_t LargeValue = 0x7FFFFFFF;
// A sql_variant holds at most 8016 bytes: base type, properties and data.
constexpr uint32_t Variant = 8016;
}  // namespace Limits

}  // namespace Vantrel::Platform::Tds
