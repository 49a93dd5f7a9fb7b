#pragma once
// The contract of a language-model provider. Both operations block their
// (worker) thread until the whole answer has been received and handled.

#include "Assistant/AssistantRecords.h"
#include "Assistant/AssistantSettings.h"

#include <QString>

#include <functional>
#include <stop_token>

namespace Vantrel::Assistant {

// Called with each non-empty piece of answer text, in order; the provider
// handles the next event only when it returns. A failure it raises ends the
// ask.
using AssistantTextCallback = std::function<void(const QString& piece)>;

class IAssistantProvider {
public:
    virtual ~IAssistantProvider() = default;

    // One question. `settings`' Model names the model and EndpointOrDefault
    // the base address; `actions` empty: no tools are described. The reply's
    // Text is all pieces in order, Model the one the service reported (else
    // the requested one), the counts 0 when none came, Calls none without
    // calls. A failure status or an error inside the answer raises
    // AssistantException; a refusal is no failure. Transport failures, the
    // time-out and the stop pass through.
    virtual AssistantReply Ask(const AssistantSettings& settings, const QString& key, const QString& system,
                               const List<AssistantMessage>& messages, const List<AssistantAction>& actions,
                               const AssistantTextCallback& onText, std::stop_token stop) = 0;

    // The models the key may use, newest first by release, undated ones
    // last, ties by Id (ordinal).
    virtual List<AssistantModel> ListModels(const AssistantSettings& settings, const QString& key,
                                            std::stop_token stop) = 0;

protected:
    IAssistantProvider() = default;
    IAssistantProvider(const IAssistantProvider&) = default;
    IAssistantProvider& operator=(const IAssistantProvider&) = default;
};

}  // namespace Vantrel::Assistant
