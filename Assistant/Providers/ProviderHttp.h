#pragma once
// What both providers share: the assistant's HTTPS client, the send that
// turns failure statuses into sentences for the user, JSON request content
// and the grouping of a conversation into provider turns.

#include "Assistant/AssistantRecords.h"
#include "Assistant/AssistantSettings.h"
#include "Assistant/Providers/BoundedJson.h"
#include "Core/Http/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stop_token>
#include <vector>

namespace Vantrel::Assistant::Providers::ProviderHttp {

// The client's time-out, which covers the whole exchange (Constants::Timeout
// unless a test shortened it).
std::chrono::milliseconds Timeout();
void SetTimeout(std::chrono::milliseconds timeout);

// A request of `method` to `address`, with `content` as JSON when given. It
// follows no redirect and accepts at most Constants::MaxResponseBytes of
// answer. Headers are added by the caller, in order, after this.
Core::Http::HttpRequest NewRequest(const QByteArray& method, const QUrl& address,
                                   const std::optional<QByteArray>& content = std::nullopt);

// Sends the request (through DiagnosticHttp) and gives the response on a
// success status only. The key must be printable ASCII, or nothing is sent
// (AssistantException). A failure status raises AssistantException:
//   401  provider " refused the key: " error " Check it, and save it again."
//   403  provider " would not allow this with the key: " error " Check the
//        key's permissions, and save it again if you change them."
//   429  provider " is rate limiting this key. Wait a moment and ask again."
//   3xx  provider " said " status ": it sends the request on to another
//        address, which is not followed, so the key goes only to " host ".
//        Check the endpoint in the assistant's settings."
//   else provider " said " status ": " error
// Transport failures, the time-out and the stop pass through.
Core::Http::HttpResponse Send(const Core::Http::HttpRequest& request, const QString& provider, const QString& key,
                              std::stop_token stop);

// A short error text from a response or event body: the "message" of its
// "error" object when it has one, else the body; the key masked, scrubbed,
// trimmed, and cut to Constants::MaxErrorChars characters and "...".
QString ErrorMessage(const QString& body, const std::optional<QString>& key);

// The key's every occurrence (ordinal) replaced by "***"; unchanged for a
// missing or empty key.
QString Mask(const QString& text, const std::optional<QString>& key);

// Compact UTF-8 text of a JSON value: the request content.
QByteArray Json(const BoundedJson::Json& value);

// Sets `at` to the JSON value of the text, or to an empty object when the
// text is missing, blank or not (bounded) JSON, so that the value is
// embedded as JSON, not as a string.
void WriteJson(BoundedJson::Json& at, const std::optional<QString>& json);

// Runs of messages that a provider writes as one message each: every User
// and every Assistant message alone, consecutive Action messages together,
// consecutive Result messages together.
std::vector<std::vector<AssistantMessage>> Turns(const List<AssistantMessage>& messages);

// Text as a JSON string value (UTF-8); none as JSON null.
inline BoundedJson::Json JsonText(const QString& text) { return text.toStdString(); }
inline BoundedJson::Json JsonText(const std::optional<QString>& text) {
    return text ? JsonText(*text) : BoundedJson::Json(nullptr);
}

// The settings' EndpointOrDefault followed by `path`.
QUrl Address(const AssistantSettings& settings, QStringView path);

}  // namespace Vantrel::Assistant::Providers::ProviderHttp
