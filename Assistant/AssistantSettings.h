#pragma once
// The assistant's configuration: which provider, an optional endpoint of the
// user's own and which model; with its validation.

#include "Assistant/AssistantRecords.h"

#include <QString>

#include <optional>

namespace Vantrel::Assistant {

struct AssistantSettings {
    AssistantProvider Provider = AssistantProvider::Anthropic;
    // An HTTPS base address used instead of the provider's public one.
    std::optional<QString> Endpoint;
    QString Model;  // the model id

    // "OpenAI" for OpenAI, "Anthropic" for any other value.
    static QString NameOf(AssistantProvider provider);
    // NameOf(Provider).
    QString ProviderName() const;

    // A provider from a word, or none: trimmed and lower-cased, "anthropic" or
    // "claude" give Anthropic, "openai" gives OpenAI.
    static std::optional<AssistantProvider> Parse(const std::optional<QString>& text);

    // The provider's public base address when Endpoint is missing or blank,
    // otherwise Endpoint trimmed of blanks and then of every trailing "/".
    QString EndpointOrDefault() const;

    // Where requests go, as the settings show it: the host of
    // EndpointOrDefault, with ":" and the port when one is written.
    QString Host() const;

    // A validated, normalised copy; AssistantException with the user's
    // sentence when the model is blank or the endpoint is not an https
    // address with a host and nothing else that could carry the key or the
    // schema elsewhere (no user name, password, query or fragment).
    AssistantSettings Checked() const;

    static constexpr auto MemberList() {
        using R = AssistantSettings;
        const std::tuple members{
            Platform::Member(u"Provider", &R::Provider),
            Platform::Member(u"Endpoint", &R::Endpoint),
            Platform::Member(u"Model", &R::Model),
        };
        return Platform::ListMembers(u"AssistantSettings", members);
    }
    VANTREL_RECORD(AssistantSettings)
};

// The JSON shape of "assistant.json".
struct AssistantSettingsFile {
    std::optional<QString> Provider;
    std::optional<QString> Endpoint;
    std::optional<QString> Model;

    static constexpr auto MemberList() {
        using R = AssistantSettingsFile;
        const std::tuple members{
            Platform::Member(u"Provider", &R::Provider),
            Platform::Member(u"Endpoint", &R::Endpoint),
            Platform::Member(u"Model", &R::Model),
        };
        return Platform::ListMembers(u"AssistantSettingsFile", members);
    }
    VANTREL_RECORD(AssistantSettingsFile)
};

}  // namespace Vantrel::Assistant
