#pragma once
// JSON string literals as the desktop's small files write them: the way the
// usual .NET JSON writer escapes, so that the files read the same whichever
// program last wrote them.

#include <QByteArray>
#include <QString>

namespace Vantrel::Desktop::Settings::JsonText {

// A JSON string literal: printable ASCII stays as it is except the
// HTML-sensitive characters; the usual short escapes for backslash and the
// five control characters that have one; every other unit as \uXXXX. A lone
// surrogate is written as U+FFFD, so that the file stays readable.
QByteArray Quote(const QString& text);

}  // namespace Vantrel::Desktop::Settings::JsonText
