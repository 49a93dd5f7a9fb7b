#pragma once
// The Anthropic Messages API: an ask is one request for a streamed answer,
// read once the whole body has arrived; a second request lists the models.

#include "Assistant/Providers/BoundedJson.h"
#include "Assistant/Providers/ProviderAnswer.h"
#include "Assistant/Providers/SseReader.h"
#include "Assistant/Providers/StreamingProvider.h"
#include "Core/Http/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Vantrel::Assistant::Providers {

class AnthropicProvider final : public StreamingProvider<AnthropicProvider> {
public:
    // "Anthropic": the name in the user's sentences.
    static QString Name();

    // The model id, trimmed, starts with a current family's prefix (ignoring
    // case): such asks carry the fallback and effort options and the beta
    // header.
    static bool IsCurrent(const QString& model);

    // The ask's request: address, headers in order, JSON body.
    static Core::Http::HttpRequest AskRequest(const AssistantSettings& settings, const QString& key,
                                              const QString& system, const List<AssistantMessage>& messages,
                                              const List<AssistantAction>& actions);
    static BoundedJson::Json Body(const AssistantSettings& settings, const QString& system,
                                  const List<AssistantMessage>& messages, const List<AssistantAction>& actions);
    static Core::Http::HttpRequest ModelsRequest(const AssistantSettings& settings, const QString& key);
    // The models of a model-list body, in list order (unsorted).
    // AssistantAnswerException when it cannot be read.
    static List<AssistantModel> Models(const QByteArray& body);

    // The events of one answer, handled in order.
    class Answer : public ProviderAnswer::AnswerState {
    public:
        // `model` is the requested one; `key` is masked in error texts.
        Answer(QString model, std::optional<QString> key);

        // Applies one event; gives the piece of answer text it carried
        // (empty for none). AssistantException for an error event,
        // AssistantAnswerException for an event that cannot be read.
        QString Handle(const SseEvent& event);
        // Every event of the body is read.
        bool Done() const { return false; }

    private:
        QString Apply(const BoundedJson::Json& root, const QString& type, const SseEvent& event);
    };
};

}  // namespace Vantrel::Assistant::Providers
