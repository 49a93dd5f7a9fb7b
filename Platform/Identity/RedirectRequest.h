#pragma once
// The request the browser makes to the loopback redirect address at the end
// of a sign-in: "GET /?code=...&state=..." (or "error=..."), read with every
// length bounded.

#include <QByteArray>
#include <QString>

#include <optional>

namespace Vantrel::Platform::Identity {

struct RedirectRequest {
    QByteArray Path;  // the target's path, e.g. "/"
    std::optional<QString> Code;
    std::optional<QString> State;
    std::optional<QString> Error;
    std::optional<QString> ErrorDescription;

    // Whether it carries an answer to a sign-in (and is not, say, a request
    // for the page's icon).
    bool IsAnswer() const { return Code || State || Error; }

    bool operator==(const RedirectRequest&) const = default;
};

namespace RedirectRequestParser {

constexpr qsizetype MaxHeadBytes = 16 * 1024;
constexpr qsizetype MaxValueLength = 8 * 1024;

// Parses a request head (request line and headers, with or without the final
// blank line). Nothing when it is longer than MaxHeadBytes, is not an
// HTTP/1.x GET of an absolute path, names one of the four parameters twice, or
// holds a value longer than MaxValueLength. Values are form-decoded ("+" is a
// blank, then percent-decoding) as UTF-8.
std::optional<RedirectRequest> Parse(const QByteArray& head);

}  // namespace RedirectRequestParser

}  // namespace Vantrel::Platform::Identity
