#pragma once
// Text from outside (Entra ID's answers, az's output, the browser's
// request, Resource Graph's errors) made safe to use: numbers read within
// bounds, and lines fit to stand inside a failure message.

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace Vantrel::Platform::Identity::OutsideText {

// A whole number of seconds: a JSON integer, or one written as text of at
// most 12 characters. Nothing when it is negative, above `max` or of another
// kind.
std::optional<qint64> Seconds(const nlohmann::json& value, qint64 max);

// The first line of `text` that is not blank, trimmed and cut to `limit`
// characters, with control characters made blanks: safe inside a failure
// message.
QString OneLine(const QString& text, qsizetype limit = 300);

}  // namespace Vantrel::Platform::Identity::OutsideText
