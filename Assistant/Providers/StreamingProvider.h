#pragma once
// The exchange both providers share: an ask is one request whose answer is an
// event stream, read once the whole body has arrived; the model list is one
// request whose body is a JSON list. `Self` supplies Name(), AskRequest,
// Answer, ModelsRequest and Models.

#include "Assistant/Providers/IAssistantProvider.h"
#include "Assistant/Providers/ProviderAnswer.h"
#include "Assistant/Providers/ProviderHttp.h"

namespace Vantrel::Assistant::Providers {

template <class Self>
class StreamingProvider : public IAssistantProvider {
public:
    AssistantReply Ask(const AssistantSettings& settings, const QString& key, const QString& system,
                       const List<AssistantMessage>& messages, const List<AssistantAction>& actions,
                       const AssistantTextCallback& onText, std::stop_token stop) override {
        const Core::Http::HttpResponse response =
            ProviderHttp::Send(Self::AskRequest(settings, key, system, messages, actions), Self::Name(), key, stop);
        typename Self::Answer answer(settings.Model, key);
        return ProviderAnswer::ReadStream(response.Content, Self::Name(), answer, onText, stop);
    }

    List<AssistantModel> ListModels(const AssistantSettings& settings, const QString& key,
                                    std::stop_token stop) override {
        const Core::Http::HttpResponse response =
            ProviderHttp::Send(Self::ModelsRequest(settings, key), Self::Name(), key, stop);
        return ProviderAnswer::Sorted(Self::Models(response.Content).Items());
    }
};

}  // namespace Vantrel::Assistant::Providers
