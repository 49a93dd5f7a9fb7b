#include "Assistant/Providers/ProviderAnswer.h"

#include "Assistant/Providers/ProviderConstants.h"

#include <algorithm>

namespace Vantrel::Assistant::Providers::ProviderAnswer {

namespace {

QString TooLong(const char* what, int max) {
    return QString::fromLatin1(what) + QStringLiteral(" is longer than ") + QString::number(max) +
           QStringLiteral(" characters");
}

}  // namespace

void Append(QString& text, QStringView piece, int max, const QString& provider, const char* what) {
    if (text.size() + piece.size() > max)
        throw AssistantAnswerException(provider, TooLong(what, max));
    text += piece;
}

QString Limited(const QString& text, int max, const QString& provider, const char* what) {
    if (text.size() > max)
        throw AssistantAnswerException(provider, TooLong(what, max));
    return text;
}

PendingCalls::Call* PendingCalls::Find(int32_t index) {
    const auto found = calls_.find(index);
    return found == calls_.end() ? nullptr : &found->second;
}

PendingCalls::Call& PendingCalls::Start(int32_t index, const QString& id, const QString& name) {
    if (!calls_.contains(index) && int(calls_.size()) >= Constants::MaxCalls) {
        throw AssistantAnswerException(provider_, QStringLiteral("it asks for more than ") +
                                                      QString::number(Constants::MaxCalls) +
                                                      QStringLiteral(" action calls"));
    }
    Call& call = calls_[index];
    call = Call{Limited(id, Constants::MaxNameChars, provider_, "a call's id"),
                Limited(name, Constants::MaxNameChars, provider_, "a call's name"), QString()};
    return call;
}

void PendingCalls::AddArguments(Call& call, QStringView piece) const {
    Append(call.Arguments, piece, Constants::MaxArgumentChars, provider_, "a call's arguments");
}

std::optional<List<AssistantCall>> PendingCalls::Calls() const {
    if (calls_.empty())
        return std::nullopt;
    std::vector<AssistantCall> calls;
    calls.reserve(calls_.size());
    for (const auto& [index, call] : calls_)
        calls.push_back({call.Id, call.Name, call.Arguments.isEmpty() ? QStringLiteral("{}") : call.Arguments});
    return List<AssistantCall>(std::move(calls));
}

AnswerState::AnswerState(QString provider, QStringView refusalReason, QString model, std::optional<QString> key)
        : provider_(std::move(provider)),
          refusalReason_(refusalReason.toString()),
          model_(std::move(model)),
          calls_(provider_),
          key_(std::move(key)) {}

void AnswerState::AddText(const QString& piece) {
    Append(text_, piece, Constants::MaxAnswerChars, provider_, "the answer");
}

QString AnswerState::Bounded(const QString& text, const char* what) const {
    return Limited(text, Constants::MaxNameChars, provider_, what);
}

AssistantReply AnswerState::Reply() const {
    AssistantReply reply;
    reply.Text = text_;
    reply.Model = model_;
    reply.InputTokens = inputTokens_;
    reply.OutputTokens = outputTokens_;
    reply.StopReason = stopReason_;
    reply.Refused = refused_ || stopReason_ == refusalReason_;
    reply.Calls = calls_.Calls();
    return reply;
}

List<AssistantModel> ReadModels(
    const QByteArray& body, const QString& provider,
    const std::function<std::optional<AssistantModel>(const BoundedJson::Json& element, const QString& id)>& make) {
    return Reading(provider, [&] {
        const BoundedJson::Json root = BoundedJson::Parse(body);
        std::vector<AssistantModel> models;
        const BoundedJson::Json* data = BoundedJson::ArrayMember(root, "data");
        if (!data)
            return List<AssistantModel>();
        for (const BoundedJson::Json& element : *data) {
            const QString id = BoundedJson::NullableString(element, "id").value_or(QString());
            if (id.isEmpty())
                continue;
            std::optional<AssistantModel> model =
                make(element, Limited(id, Constants::MaxNameChars, provider, "a model's id"));
            if (!model)
                continue;
            if (int(models.size()) >= Constants::MaxModels) {
                throw BoundedJson::JsonFault("the model list holds more than " + std::to_string(Constants::MaxModels) +
                                             " models");
            }
            model->Name = Limited(model->Name, Constants::MaxNameChars, provider, "a model's name");
            models.push_back(std::move(*model));
        }
        return List<AssistantModel>(std::move(models));
    });
}

List<AssistantModel> Sorted(std::vector<AssistantModel> models) {
    std::stable_sort(models.begin(), models.end(), [](const AssistantModel& a, const AssistantModel& b) {
        if (a.Released.has_value() != b.Released.has_value())
            return a.Released.has_value();  // dated ones first
        if (a.Released && *a.Released != *b.Released)
            return *a.Released > *b.Released;  // newest first
        return a.Id < b.Id;                    // ordinal
    });
    return List<AssistantModel>(std::move(models));
}

}  // namespace Vantrel::Assistant::Providers::ProviderAnswer
