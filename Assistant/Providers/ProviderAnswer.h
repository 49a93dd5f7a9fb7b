#pragma once
// What the two providers' answer readers share: bounded texts, the table of
// action calls being built, the order of model lists, and the translation of
// JSON faults into the user's sentence.

#include "Assistant/AssistantException.h"
#include "Assistant/AssistantRecords.h"
#include "Assistant/Providers/BoundedJson.h"
#include "Assistant/Providers/IAssistantProvider.h"
#include "Assistant/Providers/SseReader.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <vector>

namespace Vantrel::Assistant::Providers::ProviderAnswer {

// Appends `piece` to `text`; AssistantAnswerException naming `what` when the
// result would be longer than `max` characters.
void Append(QString& text, QStringView piece, int max, const QString& provider, const char* what);
// The text itself when it is at most `max` characters long, else
// AssistantAnswerException naming `what`.
QString Limited(const QString& text, int max, const QString& provider, const char* what);

// The action calls of one answer by their index in it.
class PendingCalls {
public:
    explicit PendingCalls(QString provider) : provider_(std::move(provider)) {}

    struct Call {
        QString Id;
        QString Name;
        QString Arguments;
    };

    // The call under `index`, or null.
    Call* Find(int32_t index);
    // A fresh call under `index` (replacing one stored there); at most
    // Constants::MaxCalls different indexes (AssistantAnswerException).
    Call& Start(int32_t index, const QString& id, const QString& name);
    int Count() const { return int(calls_.size()); }
    // Adds to a call's arguments within Constants::MaxArgumentChars.
    void AddArguments(Call& call, QStringView piece) const;
    // None without calls; otherwise the calls by ascending index, each with
    // "{}" for arguments that never came.
    std::optional<List<AssistantCall>> Calls() const;

private:
    QString provider_;
    std::map<int32_t, Call> calls_;
};

// What an answer builds, whichever provider sent it.
class AnswerState {
public:
    // Text, model, counts, stop reason, the refusal flag (the stop reason is
    // the provider's refusal word, or a refusal came) and the calls.
    AssistantReply Reply() const;

protected:
    // `model` is the requested one; `key` is masked in error texts.
    AnswerState(QString provider, QStringView refusalReason, QString model, std::optional<QString> key);

    // Adds a piece of answer text within Constants::MaxAnswerChars.
    void AddText(const QString& piece);
    QString Bounded(const QString& text, const char* what) const;

    QString provider_;
    QString refusalReason_;
    QString text_;
    QString model_;
    int32_t inputTokens_ = 0;
    int32_t outputTokens_ = 0;
    std::optional<QString> stopReason_;
    bool refused_ = false;  // the provider sent a refusal of its own
    PendingCalls calls_;
    std::optional<QString> key_;
};

// The models of a list body: for every object in the root's "data" array
// with an id that is not missing, null or empty, `make` gives the model or
// none to skip it. AssistantAnswerException when the body cannot be read or
// holds more than Constants::MaxModels models.
List<AssistantModel> ReadModels(
    const QByteArray& body, const QString& provider,
    const std::function<std::optional<AssistantModel>(const BoundedJson::Json& element, const QString& id)>& make);

// Newest first by release, undated last, equal releases by Id (ordinal).
List<AssistantModel> Sorted(std::vector<AssistantModel> models);

// Runs `read`; a JsonFault becomes AssistantAnswerException(provider, ...).
template <class Read>
auto Reading(const QString& provider, Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const BoundedJson::JsonFault& fault) {
        throw AssistantAnswerException(provider, QString::fromStdString(fault.what()));
    }
}

// Reads the events of a whole answer body into `answer` (Handle, Done,
// Reply) and hands each non-empty piece of text to `onText` as it is
// handled.
template <class Answer>
AssistantReply ReadStream(const QByteArray& body, const QString& provider, Answer& answer,
                          const AssistantTextCallback& onText, std::stop_token stop) {
    SseReader reader(body, provider);
    while (!answer.Done()) {
        const std::optional<SseEvent> event = reader.Next(stop);
        if (!event)
            break;
        const QString piece = answer.Handle(*event);
        if (onText && !piece.isEmpty())
            onText(piece);
    }
    return answer.Reply();
}

}  // namespace Vantrel::Assistant::Providers::ProviderAnswer
