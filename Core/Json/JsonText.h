#pragma once
// JSON string literals in the two ways this program's files write them.

#include <QByteArray>
#include <QString>

namespace Vantrel::Core::Json::JsonText {

// As the usual .NET JSON writer escapes, so that the desktop's small files
// read the same whichever program last wrote them: printable ASCII stays as
// it is except the HTML-sensitive characters; the usual short escapes for
// backslash and the five control characters that have one; every other unit
// as \uXXXX. A lone surrogate is written as U+FFFD, so that the file stays
// readable.
QByteArray Quote(const QString& text);

// Only what JSON requires escaped: the quotation mark, the backslash and
// control characters (the five with a short escape, the others as \u00xx);
// everything else, letters outside ASCII and characters such as <, > and &
// included, as UTF-8. A lone surrogate is written as "?".
QByteArray QuoteRelaxed(const QString& text);

}  // namespace Vantrel::Core::Json::JsonText
