#pragma once

#include <QString>

#include <optional>

namespace Vantrel::Core {

// Empty or only white space: nothing given, nothing to show.
inline bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }
// Absent, empty or only white space.
inline bool IsBlank(const std::optional<QString>& text) { return !text || IsBlank(*text); }

}  // namespace Vantrel::Core
