#pragma once
// The assistant engine's one entry point. For every question it reads the
// settings and the key afresh, prepares the messages (a window of the
// conversation, cleaned up and scrubbed, with the CONTEXT block last),
// chooses the provider and hands it the fixed system prompt. It also lists a
// provider's models and sends a one-word test question. It keeps no state of
// its own between calls.
//
// Ask, Models and Test block their thread; AskAsync, ModelsAsync and
// TestAsync run them on the program's pool, so that the network is never
// waited for on the UI thread.

#include "Assistant/AssistantRecords.h"
#include "Assistant/AssistantSecrets.h"
#include "Assistant/AssistantSettings.h"
#include "Assistant/AssistantSettingsStore.h"
#include "Assistant/Providers/IAssistantProvider.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <stop_token>

namespace Vantrel::Assistant {

class AssistantService {
public:
    // A provider that replaces the one chosen from the settings; the
    // application leaves it empty.
    std::shared_ptr<IAssistantProvider> Provider;
    // "assistant.json".
    AssistantSettingsStore Settings;
    // The key holder over the secret store.
    AssistantSecrets Secrets;

    // The system instruction of every request.
    static const QString& SystemPrompt();

    // One question, with the settings and key saved now; the key is masked
    // in every message sent. `onText` (optional) gets each piece of the
    // answer on this thread. AssistantException for
    // a missing set-up or key, an unreachable endpoint ("Could not reach
    // ..."), the client's time-out ("... took too long to answer."), a
    // failure status and an error in the answer; the caller's stop passes on
    // as OperationCanceledException.
    AssistantReply Ask(const AssistantRequest& request, const AssistantTextCallback& onText,
                       std::stop_token stop) const;

    // The models of a provider at an endpoint (none: the public one) with
    // the given key, or the saved key when it is blank.
    List<AssistantModel> Models(AssistantProvider provider, const std::optional<QString>& endpoint,
                                const std::optional<QString>& key, std::stop_token stop) const;

    // "Reply with the single word OK." with the saved settings and key.
    AssistantReply Test(std::stop_token stop) const;

    // The messages to send: the last HistoryWindow entries, cleaned up and
    // scrubbed, with the CONTEXT block as the last user message.
    static List<AssistantMessage> Messages(const AssistantRequest& request);

    // The loaded and checked settings; AssistantException when there are
    // none or they are not valid.
    AssistantSettings Ready() const;

    // A new provider object for the provider.
    static std::shared_ptr<IAssistantProvider> ProviderFor(AssistantProvider provider);

    // Ask, Models and Test on the program's pool (Core::Async). The future
    // holds the result or the failure. With a `receiver`, each piece of text
    // is handed to `onText` on the receiver's thread, in order, and the
    // future finishes there after the last piece (never wait for it on that
    // thread); a failure `onText` raises ends the ask with that failure and
    // nothing more is handed over; once the receiver is gone nothing more is
    // handed over and the future ends cancelled. Without a receiver, `onText`
    // runs on the worker's thread.
    QFuture<AssistantReply> AskAsync(const AssistantRequest& request, QObject* receiver, AssistantTextCallback onText,
                                     std::stop_token stop) const;
    QFuture<List<AssistantModel>> ModelsAsync(AssistantProvider provider, const std::optional<QString>& endpoint,
                                              const std::optional<QString>& key, std::stop_token stop) const;
    QFuture<AssistantReply> TestAsync(std::stop_token stop) const;

    static constexpr int HistoryWindow = 20;
    static constexpr QStringView CarryOn = u"Carry on with the results of the actions above.";
    static constexpr QStringView TestQuestion = u"Reply with the single word OK.";

private:
    template <class Call>
    auto Translated(const AssistantSettings& settings, const QString& key, std::stop_token stop, Call&& call) const
        -> decltype(call());
};

}  // namespace Vantrel::Assistant
