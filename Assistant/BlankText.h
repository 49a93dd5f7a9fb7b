#pragma once

#include <QString>

#include <optional>

namespace Vantrel::Assistant {

// Absent, empty or only white space: a setting or a name left out.
inline bool IsBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

}  // namespace Vantrel::Assistant
