#include "Assistant/Providers/ProviderHttp.h"

#include "Assistant/AssistantException.h"
#include "Assistant/AssistantSecrets.h"
#include "Assistant/Providers/ProviderConstants.h"
#include "Core/Diagnostics/DiagnosticHttp.h"
#include "Core/Diagnostics/SecretScrubber.h"

#include <atomic>

namespace Vantrel::Assistant::Providers::ProviderHttp {

namespace {

std::atomic<std::chrono::milliseconds::rep> timeoutMs{Constants::Timeout.count()};

QString StatusMessage(int status, const QString& provider, const QString& error, const QUrl& address) {
    switch (status) {
    case 401:
        return provider + QStringLiteral(" refused the key: ") + error +
               QStringLiteral(" Check it, and save it again.");
    case 403:
        return provider + QStringLiteral(" would not allow this with the key: ") + error +
               QStringLiteral(" Check the key's permissions, and save it again if you change them.");
    case 429: return provider + QStringLiteral(" is rate limiting this key. Wait a moment and ask again.");
    default: break;
    }
    if (status >= 300 && status <= 399) {
        return provider + QStringLiteral(" said ") + QString::number(status) +
               QStringLiteral(
                   ": it sends the request on to another address, which is not followed, so the key goes "
                   "only to ") +
               address.host() + QStringLiteral(". Check the endpoint in the assistant's settings.");
    }
    return provider + QStringLiteral(" said ") + QString::number(status) + QStringLiteral(": ") + error;
}

}  // namespace

std::chrono::milliseconds Timeout() { return std::chrono::milliseconds(timeoutMs.load()); }

void SetTimeout(std::chrono::milliseconds timeout) { timeoutMs.store(timeout.count()); }

QUrl Address(const AssistantSettings& settings, QStringView path) {
    return QUrl(settings.EndpointOrDefault() + path.toString());
}

Core::Http::HttpRequest NewRequest(const QByteArray& method, const QUrl& address,
                                   const std::optional<QByteArray>& content) {
    Core::Http::HttpRequest request;
    request.Method = method;
    request.Request.setUrl(address);
    // A redirect comes back as the answer it is: the key never follows it
    // to another address.
    request.Request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.MaxContentBytes = Constants::MaxResponseBytes;
    if (content)
        request.Content = *content;
    return request;
}

Core::Http::HttpResponse Send(const Core::Http::HttpRequest& request, const QString& provider, const QString& key,
                              std::stop_token stop) {
    AssistantSecrets::CheckKey(provider, key);
    const Core::Http::HttpClient client(Timeout());
    Core::Http::HttpResponse response = Core::Diagnostics::DiagnosticHttp::Send(client, request, stop);
    if (response.IsSuccessStatusCode())
        return response;
    const QString error =
        response.StatusCode == 429 ? QString() : ErrorMessage(QString::fromUtf8(response.Content), key);
    throw AssistantException(StatusMessage(response.StatusCode, provider, error, request.Request.url()));
}

QString Mask(const QString& text, const std::optional<QString>& key) {
    if (!key || key->isEmpty())
        return text;
    QString masked = text;
    masked.replace(*key, Constants::Masked.toString(), Qt::CaseSensitive);
    return masked;
}

QString ErrorMessage(const QString& body, const std::optional<QString>& key) {
    QString text = body;
    if (const auto root = BoundedJson::TryParse(body.toStdString())) {
        if (const BoundedJson::Json* error = BoundedJson::ObjectMember(*root, "error")) {
            if (const auto message = BoundedJson::StringMember(*error, "message"))
                text = *message;
        }
    }
    text = Core::Diagnostics::SecretScrubber::Scrub(Mask(text, key)).trimmed();
    if (text.size() > Constants::MaxErrorChars) {
        qsizetype cut = Constants::MaxErrorChars;
        if (text[cut - 1].isHighSurrogate())
            --cut;  // never half a character
        text = text.left(cut) + Constants::ErrorCut.toString();
    }
    return text;
}

QByteArray Json(const BoundedJson::Json& value) {
    return QByteArray::fromStdString(value.dump(-1, ' ', false, BoundedJson::Json::error_handler_t::replace));
}

void WriteJson(BoundedJson::Json& at, const std::optional<QString>& json) {
    std::optional<BoundedJson::Json> value;
    if (json && !json->trimmed().isEmpty())
        value = BoundedJson::TryParse(json->toStdString());
    at = value ? std::move(*value) : BoundedJson::Json::object();
}

std::vector<std::vector<AssistantMessage>> Turns(const List<AssistantMessage>& messages) {
    std::vector<std::vector<AssistantMessage>> turns;
    std::vector<AssistantMessage> current;
    for (const AssistantMessage& message : messages) {
        const bool alone = message.Role == AssistantRole::User || message.Role == AssistantRole::Assistant;
        if (!current.empty() && (alone || message.Role != current.front().Role)) {
            turns.push_back(std::move(current));
            current.clear();
        }
        current.push_back(message);
    }
    if (!current.empty())
        turns.push_back(std::move(current));
    return turns;
}

}  // namespace Vantrel::Assistant::Providers::ProviderHttp
