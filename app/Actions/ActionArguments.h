#pragma once
// Reading the arguments of the assistant's action calls as the model sends
// them, on their own: a parser of outside input that its fuzz target links
// without the workspace and its windows. VeilworkActions.h gives these to
// the actions.

#include "Assistant/AssistantRecords.h"

#include <QJsonObject>
#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <optional>

namespace Vantrel::App::Actions::VeilworkActions {

inline constexpr int MaxArgumentChars = 65'536;

// ---- Arguments

// The argument object of a call: blank arguments are none, a JSON root that
// is not an object counts as an empty object. Arguments longer than
// MaxArgumentChars, or that are not JSON, fail the call.
QJsonObject Arguments(const Assistant::AssistantCall& call);
// A string member trimmed; none when it is missing, not a string or blank.
std::optional<QString> Text(const QJsonObject& arguments, QLatin1StringView member);
// true or false, as a JSON value or as a word in any case with blanks
// around it; none for anything else.
std::optional<bool> Flag(const QJsonObject& arguments, QLatin1StringView member);

// `n` with comma digit grouping, a blank and `one` or `many`.
QString Count(int64_t n, const QString& one, const QString& many);

}  // namespace Vantrel::App::Actions::VeilworkActions
