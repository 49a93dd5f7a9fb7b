#include "Assistant/AssistantSettings.h"

#include "Assistant/AssistantException.h"
#include "Assistant/Providers/ProviderConstants.h"
#include "Core/BlankText.h"
#include "Platform/Types/InvariantText.h"

#include <QUrl>

namespace Vantrel::Assistant {

using Core::IsBlank;

namespace Constants = Providers::Constants;

namespace {

QString WithoutTrailingSlashes(QString text) {
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// An absolute address: a scheme and, for web addresses, a host.
bool IsAbsoluteAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https" || scheme == u"http")
        return !url.host().isEmpty();
    return true;
}

// "https://" at the start: the five letters in any case, then "://" exactly.
bool StartsWithHttps(const QString& text) {
    return text.size() >= 8 && Platform::InvariantText::EqualsIgnoreCase(QStringView(text).left(5), u"https") &&
           QStringView(text).mid(5, 3) == u"://";
}

}  // namespace

QString AssistantSettings::NameOf(AssistantProvider provider) {
    return provider == AssistantProvider::OpenAI ? Constants::OpenAI::Name.toString()
                                                 : Constants::Anthropic::Name.toString();
}

QString AssistantSettings::ProviderName() const { return NameOf(Provider); }

std::optional<AssistantProvider> AssistantSettings::Parse(const std::optional<QString>& text) {
    const QString word = Platform::InvariantText::ToLower(text.value_or(QString()).trimmed());
    if (word == u"anthropic" || word == u"claude")
        return AssistantProvider::Anthropic;
    if (word == u"openai")
        return AssistantProvider::OpenAI;
    return std::nullopt;
}

QString AssistantSettings::EndpointOrDefault() const {
    if (IsBlank(Endpoint)) {
        return Provider == AssistantProvider::OpenAI ? Constants::OpenAI::BaseAddress.toString()
                                                     : Constants::Anthropic::BaseAddress.toString();
    }
    return WithoutTrailingSlashes(Endpoint->trimmed());
}

QString AssistantSettings::Host() const {
    const QUrl url(EndpointOrDefault());
    QString host = url.host();
    if (host.contains(u':'))
        host = u'[' + host + u']';
    if (url.port() >= 0)
        host += u':' + QString::number(url.port());
    return host;
}

AssistantSettings AssistantSettings::Checked() const {
    if (Model.trimmed().isEmpty()) {
        throw AssistantException(QStringLiteral("Give the ") + ProviderName() + QStringLiteral(" model to use") +
                                 (Provider == AssistantProvider::OpenAI
                                      ? QString()
                                      : QStringLiteral(", such as ") + Constants::Anthropic::DefaultModel.toString()) +
                                 u'.');
    }
    AssistantSettings checked{Provider, std::nullopt, Model.trimmed()};
    if (IsBlank(Endpoint))
        return checked;

    const QString trimmed = Endpoint->trimmed();
    if (!IsAbsoluteAddress(trimmed))
        throw AssistantException(QStringLiteral("The endpoint is not an address: ") + trimmed);
    const QString endpoint = EndpointOrDefault();
    if (!StartsWithHttps(endpoint)) {
        throw AssistantException(QStringLiteral(
            "The endpoint must start with https://, so the key and your schema never travel in the clear."));
    }
    // The key goes to the endpoint's host and nowhere else: nothing in the
    // address may name another party or ride along to one.
    const QUrl url(endpoint, QUrl::StrictMode);
    if (!url.userInfo().isEmpty() || endpoint.left(endpoint.indexOf(u'/', 8)).contains(u'@')) {
        throw AssistantException(
            QStringLiteral("The endpoint must not hold a user name or a password. Give the address alone; the key "
                           "is sent on its own."));
    }
    if (url.hasQuery() || url.hasFragment()) {
        throw AssistantException(QStringLiteral(
            "The endpoint must not hold a query or a fragment (a part after ? or #). Give the base address alone."));
    }
    checked.Endpoint = endpoint;
    return checked;
}

}  // namespace Vantrel::Assistant
