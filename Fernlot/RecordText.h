#pragma once
// Shared helpers for the records' text forms and hashes in this library.

#include "Platform/Types/DateTime.h"
#include "Platform/Types/Decimal.h"

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Vantrel::Fernlot::RecordText {

inline QString Of(const QString& value) { return value; }
inline QString Of(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }
inline QString Of(int32_t value) { return QString::number(value); }
inline QString Of(const Platform::Decimal& value) { return value.ToString(); }
// The invariant general form of a date and time.
inline QString Of(const Platform::DateTime& value) { return value.ToString(u"MM/dd/yyyy HH:mm:ss"); }

// An absent value prints as nothing.
template <class T>
QString Of(const std::optional<T>& value) {
    return value ? Of(*value) : QString();
}

inline void HashCombine(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace Vantrel::Fernlot::RecordText
