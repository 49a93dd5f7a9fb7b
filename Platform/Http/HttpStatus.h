#pragma once

#include <QByteArray>

namespace Vantrel::Platform::Http {

// The standard reason phrase of an HTTP status code (RFC 9110 and the other
// registered codes); empty for a code that has none.
QByteArray StandardReasonPhrase(int statusCode);

}  // namespace Vantrel::Platform::Http
