#pragma once

#include <QString>

namespace Vantrel::Desktop {

// Empty or only white space: nothing to show.
inline bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

}  // namespace Vantrel::Desktop
