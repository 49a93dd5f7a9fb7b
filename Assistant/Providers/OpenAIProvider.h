#pragma once
// The OpenAI Chat Completions API: an ask is one request for a streamed answer
// of completion chunks, read once the whole body has arrived; a second
// request lists the models and keeps the chat models.

#include "Assistant/Providers/BoundedJson.h"
#include "Assistant/Providers/ProviderAnswer.h"
#include "Assistant/Providers/SseReader.h"
#include "Assistant/Providers/StreamingProvider.h"
#include "Core/Http/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Vantrel::Assistant::Providers {

class OpenAIProvider final : public StreamingProvider<OpenAIProvider> {
public:
    // "OpenAI": the name in the user's sentences.
    static QString Name();

    // The id, lower-cased, starts with "gpt-" or with "o" and a digit, and
    // holds none of the words of models that do not chat.
    static bool IsChatModel(const QString& id);

    // The ask's request: address, headers in order, JSON body.
    static Core::Http::HttpRequest AskRequest(const AssistantSettings& settings, const QString& key,
                                              const QString& system, const List<AssistantMessage>& messages,
                                              const List<AssistantAction>& actions);
    static BoundedJson::Json Body(const AssistantSettings& settings, const QString& system,
                                  const List<AssistantMessage>& messages, const List<AssistantAction>& actions);
    static Core::Http::HttpRequest ModelsRequest(const AssistantSettings& settings, const QString& key);
    // The chat models of a model-list body, in list order (unsorted).
    // AssistantAnswerException when it cannot be read.
    static List<AssistantModel> Models(const QByteArray& body);

    // The events of one answer, handled in order.
    class Answer : public ProviderAnswer::AnswerState {
    public:
        // `model` is the requested one; `key` is masked in error texts.
        Answer(QString model, std::optional<QString> key);

        // Applies one event; gives the piece of answer text it carried
        // (empty for none). After "[DONE]", Done() is true and no later event
        // is to be handled. AssistantException for an error chunk,
        // AssistantAnswerException for a chunk that cannot be read.
        QString Handle(const SseEvent& event);
        bool Done() const { return done_; }

    private:
        QString Apply(const BoundedJson::Json& root, const SseEvent& event);
        void AddCallPieces(const BoundedJson::Json& pieces);

        bool done_ = false;
    };
};

}  // namespace Vantrel::Assistant::Providers
