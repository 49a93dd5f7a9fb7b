#include "Assistant/Providers/AnthropicProvider.h"

#include "Assistant/AssistantException.h"
#include "Assistant/Providers/ProviderConstants.h"
#include "Assistant/Providers/ProviderHttp.h"
#include "Platform/Types/InvariantText.h"

namespace Vantrel::Assistant::Providers {

namespace {

namespace Api = Constants::Anthropic;
using BoundedJson::Json;
using ProviderHttp::JsonText;

Json Tool(const AssistantAction& action) {
    Json tool = Json::object();
    tool["name"] = JsonText(action.Name);
    tool["description"] = JsonText(action.Description);
    ProviderHttp::WriteJson(tool["input_schema"], action.Parameters);
    return tool;
}

// The content blocks of a turn of action calls or of their results.
Json Blocks(const std::vector<AssistantMessage>& turn) {
    Json blocks = Json::array();
    for (const AssistantMessage& message : turn) {
        if (message.Role == AssistantRole::Action) {
            if (!message.Text.trimmed().isEmpty())
                blocks.push_back(Json{{"type", "text"}, {"text", JsonText(message.Text)}});
            Json use = Json::object();
            use["type"] = "tool_use";
            use["id"] = JsonText(message.CallId);
            use["name"] = JsonText(message.Action);
            ProviderHttp::WriteJson(use["input"], message.Arguments);
            blocks.push_back(std::move(use));
        } else {
            Json result = Json::object();
            result["type"] = "tool_result";
            result["tool_use_id"] = JsonText(message.CallId);
            result["content"] = JsonText(message.Text);
            blocks.push_back(std::move(result));
        }
    }
    return blocks;
}

Json Message(const std::vector<AssistantMessage>& turn) {
    const AssistantRole role = turn.front().Role;
    Json message = Json::object();
    message["role"] = role == AssistantRole::User || role == AssistantRole::Result ? "user" : "assistant";
    if (role == AssistantRole::User || role == AssistantRole::Assistant)
        message["content"] = JsonText(turn.front().Text);
    else
        message["content"] = Blocks(turn);
    return message;
}

std::optional<Platform::DateTimeOffset> ReleaseTime(const Json& model) {
    const std::optional<QString> created = BoundedJson::StringMember(model, "created_at");
    if (!created)
        return std::nullopt;
    try {
        return Platform::DateTimeOffset::TryParse(*created);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

QString AnthropicProvider::Name() { return Api::Name.toString(); }

bool AnthropicProvider::IsCurrent(const QString& model) {
    const QString trimmed = model.trimmed();
    for (const QStringView family : Api::CurrentFamilies) {
        if (trimmed.size() >= family.size() &&
            Platform::InvariantText::EqualsIgnoreCase(QStringView(trimmed).left(family.size()), family))
            return true;
    }
    return false;
}

Json AnthropicProvider::Body(const AssistantSettings& settings, const QString& system,
                             const List<AssistantMessage>& messages, const List<AssistantAction>& actions) {
    Json body = Json::object();
    body["model"] = JsonText(settings.Model);
    body["max_tokens"] = Api::MaxTokens;
    body["stream"] = true;
    body["system"] = JsonText(system);
    if (IsCurrent(settings.Model)) {
        body["fallbacks"] = Api::Fallbacks;
        body["output_config"] = Json{{"effort", Api::Effort}};
    }
    if (!actions.empty()) {
        Json tools = Json::array();
        for (const AssistantAction& action : actions)
            tools.push_back(Tool(action));
        body["tools"] = std::move(tools);
    }
    Json turns = Json::array();
    for (const auto& turn : ProviderHttp::Turns(messages))
        turns.push_back(Message(turn));
    body["messages"] = std::move(turns);
    return body;
}

Core::Http::HttpRequest AnthropicProvider::AskRequest(const AssistantSettings& settings, const QString& key,
                                                      const QString& system, const List<AssistantMessage>& messages,
                                                      const List<AssistantAction>& actions) {
    Core::Http::HttpRequest request =
        ProviderHttp::NewRequest("POST", ProviderHttp::Address(settings, Api::AskPath),
                                 ProviderHttp::Json(Body(settings, system, messages, actions)));
    request.Request.setRawHeader(Api::KeyHeader, key.toLatin1());
    request.Request.setRawHeader(Api::VersionHeader, Api::Version);
    request.Request.setRawHeader(Constants::AcceptHeader, Constants::EventStream);
    if (IsCurrent(settings.Model))
        request.Request.setRawHeader(Api::BetaHeader, Api::Beta);
    request.Request.setRawHeader("Content-Type", Constants::JsonContentType);
    return request;
}

Core::Http::HttpRequest AnthropicProvider::ModelsRequest(const AssistantSettings& settings, const QString& key) {
    Core::Http::HttpRequest request = ProviderHttp::NewRequest("GET", ProviderHttp::Address(settings, Api::ModelsPath));
    request.Request.setRawHeader(Api::KeyHeader, key.toLatin1());
    request.Request.setRawHeader(Api::VersionHeader, Api::Version);
    return request;
}

List<AssistantModel> AnthropicProvider::Models(const QByteArray& body) {
    return ProviderAnswer::ReadModels(body, Name(), [](const Json& element, const QString& id) {
        const QString name = BoundedJson::StringMember(element, "display_name").value_or(id);
        return std::optional<AssistantModel>(AssistantModel{id, name, ReleaseTime(element)});
    });
}

AnthropicProvider::Answer::Answer(QString model, std::optional<QString> key)
        : AnswerState(Name(), Api::RefusalReason, std::move(model), std::move(key)) {}

QString AnthropicProvider::Answer::Handle(const SseEvent& event) {
    return ProviderAnswer::Reading(Name(), [&] {
        const Json root = BoundedJson::Parse(event.Data.toStdString());
        // A "type" member, null included (no type at all), stands before the
        // event's name.
        QString type = event.Name.value_or(QString());
        if (BoundedJson::Member(root, "type"))
            type = BoundedJson::NullableString(root, "type").value_or(QString());
        return Apply(root, type, event);
    });
}

QString AnthropicProvider::Answer::Apply(const Json& root, const QString& type, const SseEvent& event) {
    const Json* block = BoundedJson::ObjectMember(root, "content_block");
    const Json* delta = BoundedJson::ObjectMember(root, "delta");
    const std::optional<QString> deltaType = delta ? BoundedJson::StringMember(*delta, "type") : std::nullopt;

    if (type == u"content_block_start" && block && BoundedJson::StringMember(*block, "type") == u"tool_use") {
        const int32_t index = BoundedJson::RequiredInt32(root, "index");
        calls_.Start(index, BoundedJson::RequiredString(*block, "id"), BoundedJson::RequiredString(*block, "name"));
    } else if (type == u"content_block_delta" && deltaType == u"input_json_delta") {
        const int32_t index = BoundedJson::RequiredInt32(root, "index");
        if (auto* call = calls_.Find(index)) {
            const Json* partial = BoundedJson::Member(*delta, "partial_json");
            if (partial && !partial->is_null())
                calls_.AddArguments(*call, BoundedJson::RequiredString(*delta, "partial_json"));
        }
    } else if (type == u"message_start" && BoundedJson::Member(root, "message")) {
        const Json& message = *BoundedJson::Member(root, "message");
        if (const Json* model = BoundedJson::Member(message, "model"); model && !model->is_null())
            model_ = Bounded(BoundedJson::RequiredString(message, "model"), "the model's name");
        if (const Json* usage = BoundedJson::Member(message, "usage")) {
            if (const Json* tokens = BoundedJson::Member(*usage, "input_tokens"))
                inputTokens_ = BoundedJson::Int32(*tokens, "input_tokens");
        }
    } else if (type == u"content_block_delta" && deltaType == u"text_delta") {
        const QString piece = BoundedJson::RequiredString(*delta, "text");
        AddText(piece);
        return piece;
    } else if (type == u"message_delta") {
        if (delta) {
            if (const auto reason = BoundedJson::StringMember(*delta, "stop_reason"))
                stopReason_ = Bounded(*reason, "the stop reason");
        }
        if (const Json* usage = BoundedJson::Member(root, "usage")) {
            if (const Json* tokens = BoundedJson::Member(*usage, "output_tokens"))
                outputTokens_ = BoundedJson::Int32(*tokens, "output_tokens");
        }
    } else if (type == u"error") {
        throw AssistantException(QStringLiteral("Anthropic stopped the answer: ") +
                                 ProviderHttp::ErrorMessage(event.Data, key_));
    }
    return QString();
}

}  // namespace Vantrel::Assistant::Providers
