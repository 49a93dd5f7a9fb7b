#include "Assistant/Providers/OpenAIProvider.h"

#include "Assistant/AssistantException.h"
#include "Assistant/Providers/ProviderConstants.h"
#include "Assistant/Providers/ProviderHttp.h"
#include "Platform/Types/InvariantText.h"

#include <limits>

namespace Vantrel::Assistant::Providers {

namespace {

namespace OpenAIApi = Constants::OpenAI;
using BoundedJson::Json;
using ProviderHttp::JsonText;

Json FunctionTool(const AssistantAction& action) {
    Json function = Json::object();
    function["name"] = JsonText(action.Name);
    function["description"] = JsonText(action.Description);
    ProviderHttp::WriteJson(function["parameters"], action.Parameters);
    Json tool = Json::object();
    tool["type"] = "function";
    tool["function"] = std::move(function);
    return tool;
}

// One assistant message for a turn of action calls.
Json Calls(const std::vector<AssistantMessage>& turn) {
    QStringList said;
    Json calls = Json::array();
    for (const AssistantMessage& message : turn) {
        if (!message.Text.trimmed().isEmpty())
            said << message.Text;
        const QString arguments = message.Arguments.value_or(QString());
        Json function = Json::object();
        function["name"] = JsonText(message.Action);
        function["arguments"] = JsonText(arguments.trimmed().isEmpty() ? QStringLiteral("{}") : arguments);
        Json call = Json::object();
        call["id"] = JsonText(message.CallId);
        call["type"] = "function";
        call["function"] = std::move(function);
        calls.push_back(std::move(call));
    }
    Json message = Json::object();
    message["role"] = "assistant";
    message["content"] = said.isEmpty() ? Json(nullptr) : JsonText(said.join(u'\n'));
    message["tool_calls"] = std::move(calls);
    return message;
}

void AddTurn(Json& messages, const std::vector<AssistantMessage>& turn) {
    switch (turn.front().Role) {
    case AssistantRole::User:
    case AssistantRole::Assistant: {
        Json message = Json::object();
        message["role"] = turn.front().Role == AssistantRole::User ? "user" : "assistant";
        message["content"] = JsonText(turn.front().Text);
        messages.push_back(std::move(message));
        break;
    }
    case AssistantRole::Action: messages.push_back(Calls(turn)); break;
    case AssistantRole::Result:
        for (const AssistantMessage& result : turn) {
            Json message = Json::object();
            message["role"] = "tool";
            message["tool_call_id"] = JsonText(result.CallId);
            message["content"] = JsonText(result.Text);
            messages.push_back(std::move(message));
        }
        break;
    }
}

// "created": whole seconds since 1970-01-01 UTC; none when not a number.
std::optional<Platform::DateTimeOffset> CreatedTime(const Json& model) {
    const Json* created = BoundedJson::Member(model, "created");
    if (!created || !created->is_number())
        return std::nullopt;
    int64_t seconds = 0;
    if (created->is_number_unsigned() && created->get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max()))
        seconds = int64_t(created->get<uint64_t>());
    else if (created->is_number_integer() && !created->is_number_unsigned())
        seconds = created->get<int64_t>();
    else
        throw BoundedJson::JsonFault("the member \"created\" is not a 64-bit integer");
    try {
        const Platform::DateTime epoch(1970, 1, 1);
        const int64_t limit = std::numeric_limits<int64_t>::max() / Platform::TimeSpan::TicksPerSecond;
        if (seconds > limit || seconds < -limit)
            throw std::out_of_range("created");
        return Platform::DateTimeOffset(epoch.AddTicks(seconds * Platform::TimeSpan::TicksPerSecond),
                                        Platform::TimeSpan::Zero);
    } catch (const std::exception&) {
        throw BoundedJson::JsonFault("the member \"created\" lies outside the dates that can be shown");
    }
}

}  // namespace

QString OpenAIProvider::Name() { return OpenAIApi::Name.toString(); }

bool OpenAIProvider::IsChatModel(const QString& id) {
    const QString lower = Platform::InvariantText::ToLower(id);
    const bool chat =
        lower.startsWith(u"gpt-") || (lower.size() >= 2 && lower[0] == u'o' && lower[1] >= u'0' && lower[1] <= u'9');
    if (!chat)
        return false;
    for (const QStringView word : OpenAIApi::ExcludedWords) {
        if (lower.contains(word))
            return false;
    }
    return true;
}

Json OpenAIProvider::Body(const AssistantSettings& settings, const QString& system,
                          const List<AssistantMessage>& messages, const List<AssistantAction>& actions) {
    Json body = Json::object();
    body["model"] = JsonText(settings.Model);
    body["stream"] = true;
    body["stream_options"] = Json{{"include_usage", true}};
    body["max_completion_tokens"] = OpenAIApi::MaxCompletionTokens;
    Json list = Json::array();
    Json systemMessage = Json::object();
    systemMessage["role"] = "system";
    systemMessage["content"] = JsonText(system);
    list.push_back(std::move(systemMessage));
    for (const auto& turn : ProviderHttp::Turns(messages))
        AddTurn(list, turn);
    body["messages"] = std::move(list);
    if (!actions.empty()) {
        Json tools = Json::array();
        for (const AssistantAction& action : actions)
            tools.push_back(FunctionTool(action));
        body["tools"] = std::move(tools);
    }
    return body;
}

Core::Http::HttpRequest OpenAIProvider::AskRequest(const AssistantSettings& settings, const QString& key,
                                                   const QString& system, const List<AssistantMessage>& messages,
                                                   const List<AssistantAction>& actions) {
    Core::Http::HttpRequest request =
        ProviderHttp::NewRequest("POST", ProviderHttp::Address(settings, OpenAIApi::AskPath),
                                 ProviderHttp::Json(Body(settings, system, messages, actions)));
    request.Request.setRawHeader(OpenAIApi::AuthorizationHeader, OpenAIApi::AuthorizationPrefix + key.toLatin1());
    request.Request.setRawHeader(Constants::AcceptHeader, Constants::EventStream);
    request.Request.setRawHeader("Content-Type", Constants::JsonContentType);
    return request;
}

Core::Http::HttpRequest OpenAIProvider::ModelsRequest(const AssistantSettings& settings, const QString& key) {
    Core::Http::HttpRequest request = ProviderHttp::NewRequest("GET", ProviderHttp::Address(settings, OpenAIApi::ModelsPath));
    request.Request.setRawHeader(OpenAIApi::AuthorizationHeader, OpenAIApi::AuthorizationPrefix + key.toLatin1());
    return request;
}

List<AssistantModel> OpenAIProvider::Models(const QByteArray& body) {
    return ProviderAnswer::ReadModels(body, Name(), [](const Json& element, const QString& id) {
        if (!IsChatModel(id))
            return std::optional<AssistantModel>();
        return std::optional<AssistantModel>(AssistantModel{id, id, CreatedTime(element)});
    });
}

OpenAIProvider::Answer::Answer(QString model, std::optional<QString> key)
        : AnswerState(Name(), OpenAIApi::RefusalReason, std::move(model), std::move(key)) {}

QString OpenAIProvider::Answer::Handle(const SseEvent& event) {
    if (event.Data == OpenAIApi::Done) {
        done_ = true;
        return QString();
    }
    return ProviderAnswer::Reading(Name(), [&] { return Apply(BoundedJson::Parse(event.Data.toStdString()), event); });
}

QString OpenAIProvider::Answer::Apply(const Json& root, const SseEvent& event) {
    if (BoundedJson::ObjectMember(root, "error")) {
        throw AssistantException(QStringLiteral("OpenAI stopped the answer: ") +
                                 ProviderHttp::ErrorMessage(event.Data, key_));
    }
    if (const auto model = BoundedJson::StringMember(root, "model"))
        model_ = Bounded(*model, "the model's name");
    if (const Json* usage = BoundedJson::ObjectMember(root, "usage")) {
        if (const Json* prompt = BoundedJson::Member(*usage, "prompt_tokens"))
            inputTokens_ = BoundedJson::Int32(*prompt, "prompt_tokens");
        if (const Json* completion = BoundedJson::Member(*usage, "completion_tokens"))
            outputTokens_ = BoundedJson::Int32(*completion, "completion_tokens");
    }
    const Json* choices = BoundedJson::ArrayMember(root, "choices");
    if (!choices || choices->empty())
        return QString();
    const Json& choice = choices->front();
    QString piece;
    if (const Json* delta = BoundedJson::ObjectMember(choice, "delta")) {
        if (const auto content = BoundedJson::StringMember(*delta, "content")) {
            piece = *content;
            AddText(piece);
        }
        // A refusal comes as text of its own, in place of an answer: the
        // user reads it as the answer, and the reply counts as refused.
        const auto refusal = BoundedJson::StringMember(*delta, "refusal");
        if (refusal && !refusal->isEmpty()) {
            AddText(*refusal);
            piece += *refusal;
            refused_ = true;
        }
        if (const Json* pieces = BoundedJson::ArrayMember(*delta, "tool_calls"))
            AddCallPieces(*pieces);
    }
    if (const auto reason = BoundedJson::StringMember(choice, "finish_reason"))
        stopReason_ = Bounded(*reason, "the finish reason");
    return piece;
}

void OpenAIProvider::Answer::AddCallPieces(const Json& pieces) {
    for (const Json& element : pieces) {
        if (!element.is_object())
            throw BoundedJson::JsonFault("a tool call piece is not an object");
        const Json* indexMember = BoundedJson::Member(element, "index");
        const int32_t index = indexMember ? BoundedJson::Int32(*indexMember, "index") : calls_.Count();
        ProviderAnswer::PendingCalls::Call* call = calls_.Find(index);
        if (!call)
            call = &calls_.Start(index, QString(), QString());
        if (const auto id = BoundedJson::StringMember(element, "id"))
            call->Id = Bounded(*id, "a call's id");
        if (const Json* function = BoundedJson::ObjectMember(element, "function")) {
            if (const auto name = BoundedJson::StringMember(*function, "name"))
                call->Name = Bounded(*name, "a call's name");
            if (const auto arguments = BoundedJson::StringMember(*function, "arguments"))
                calls_.AddArguments(*call, *arguments);
        }
    }
}

}  // namespace Vantrel::Assistant::Providers
