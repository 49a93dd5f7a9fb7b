#pragma once
// Texts of the current row of a reader that may be NULL.

#include "Platform/Tds/SqlDataReader.h"

#include <QString>

#include <optional>

namespace Vantrel::Sql {

// Column i's text, or nothing when it is NULL.
inline std::optional<QString> OptionalText(const Platform::Tds::SqlDataReader& reader, int i) {
    if (reader.IsDBNull(i))
        return std::nullopt;
    return reader.GetString(i);
}

// Column i's text, or empty text when it is NULL.
inline QString TextOrEmpty(const Platform::Tds::SqlDataReader& reader, int i) {
    return reader.IsDBNull(i) ? QString() : reader.GetString(i);
}

}  // namespace Vantrel::Sql
