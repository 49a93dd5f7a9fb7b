#pragma once
// The assistant engine's vocabulary: what passes between the host
// application, the conversation, the assistant service and the providers.
// Immutable records with value equality; their lists compare by identity.

#include "Platform/Types/DateTime.h"
#include "Platform/Types/RecordText.h"
#include "Platform/Types/SharedList.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <tuple>

namespace Vantrel::Assistant {

template <class T>
using List = Platform::SharedList<T>;

enum class AssistantRole : int32_t {
    User = 0,
    Assistant = 1,
    Action = 2,  // an action call the model made
    Result = 3,  // the result of that call
};

enum class AssistantProvider : int32_t {
    Anthropic = 0,
    OpenAI = 1,
};

// An optional list of a record prints as the list, or nothing when absent.
template <class T>
void AppendText(QString& out, const std::optional<List<T>>& value, Platform::ListStyle lists) {
    if (value)
        Platform::AppendList(out, *value, lists);
}

// The member's name; the number as text for any other value.
QString ToString(AssistantRole role);
QString ToString(AssistantProvider provider);

// One entry of a conversation.
struct AssistantMessage {
    AssistantRole Role = AssistantRole::User;
    // What the user or the model said; for an Action entry the model's words
    // that came with the call (may be empty); for a Result entry the result.
    QString Text;
    std::optional<QString> CallId;     // the call an Action or Result entry belongs to
    std::optional<QString> Action;     // the action's name (Action entries)
    std::optional<QString> Arguments;  // the call's arguments as JSON text (Action entries)

    static constexpr auto MemberList() {
        using R = AssistantMessage;
        const std::tuple members{
            Platform::Member(u"Role", &R::Role),           Platform::Member(u"Text", &R::Text),
            Platform::Member(u"CallId", &R::CallId),       Platform::Member(u"Action", &R::Action),
            Platform::Member(u"Arguments", &R::Arguments),
        };
        return Platform::ListMembers(u"AssistantMessage", members);
    }
    VANTREL_RECORD(AssistantMessage)
};

// One action the host application offers to the model.
struct AssistantAction {
    QString Name;          // what the model calls it by
    QString Description;   // one or two sentences for the model
    QString Parameters;    // a JSON Schema text of the argument object
    bool Changes = false;  // the user approves each call before it runs

    static constexpr auto MemberList() {
        using R = AssistantAction;
        const std::tuple members{
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Description", &R::Description),
            Platform::Member(u"Parameters", &R::Parameters),
            Platform::Member(u"Changes", &R::Changes),
        };
        return Platform::ListMembers(u"AssistantAction", members);
    }
    VANTREL_RECORD(AssistantAction)
};

// One action call the model asked for.
struct AssistantCall {
    QString Id;         // the provider's call id
    QString Name;       // the action's name
    QString Arguments;  // the argument object as JSON text

    static constexpr auto MemberList() {
        using R = AssistantCall;
        const std::tuple members{
            Platform::Member(u"Id", &R::Id),
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Arguments", &R::Arguments),
        };
        return Platform::ListMembers(u"AssistantCall", members);
    }
    VANTREL_RECORD(AssistantCall)
};

// What the user is looking at, filled by the host application and printed
// as the CONTEXT block.
struct AssistantContext {
    std::optional<QString> Tool;
    std::optional<QString> Platform;
    std::optional<QString> Dialect;
    std::optional<QString> SignedInAs;
    std::optional<QString> Server;
    std::optional<QString> Database;
    std::optional<QString> Target;
    std::optional<QString> Selection;
    std::optional<QString> Objects;
    std::optional<QString> Differences;
    std::optional<QString> Statistics;
    std::optional<QString> Rules;
    std::optional<QString> Output;

    static constexpr auto MemberList() {
        using R = AssistantContext;
        const std::tuple members{
            Platform::Member(u"Tool", &R::Tool),
            Platform::Member(u"Platform", &R::Platform),
            Platform::Member(u"Dialect", &R::Dialect),
            Platform::Member(u"SignedInAs", &R::SignedInAs),
            Platform::Member(u"Server", &R::Server),
            Platform::Member(u"Database", &R::Database),
            Platform::Member(u"Target", &R::Target),
            Platform::Member(u"Selection", &R::Selection),
            Platform::Member(u"Objects", &R::Objects),
            Platform::Member(u"Differences", &R::Differences),
            Platform::Member(u"Statistics", &R::Statistics),
            Platform::Member(u"Rules", &R::Rules),
            Platform::Member(u"Output", &R::Output),
        };
        return Platform::ListMembers(u"AssistantContext", members);
    }
    VANTREL_RECORD(AssistantContext)
};

// One question to the service.
struct AssistantRequest {
    AssistantContext Context;
    List<AssistantMessage> History;  // oldest first
    // The new question; may be empty, as when the model carries on after
    // action results.
    std::optional<QString> Task;
    // The actions offered; none: the model gets no tools.
    std::optional<List<AssistantAction>> Actions;

    static constexpr auto MemberList() {
        using R = AssistantRequest;
        const std::tuple members{
            Platform::Member(u"Context", &R::Context),
            Platform::Member(u"History", &R::History),
            Platform::Member(u"Task", &R::Task),
            Platform::Member(u"Actions", &R::Actions),
        };
        return Platform::ListMembers(u"AssistantRequest", members);
    }
    VANTREL_RECORD(AssistantRequest)
};

// One answer of a provider.
struct AssistantReply {
    QString Text;
    QString Model;  // the model that answered, as the provider names it
    int32_t InputTokens = 0;
    int32_t OutputTokens = 0;
    std::optional<QString> StopReason;         // the provider's own word for why the answer ended
    bool Refused = false;                      // the model declined to answer
    std::optional<List<AssistantCall>> Calls;  // in order; none when no action was asked for

    // StopReason is exactly "max_tokens" or exactly "length".
    bool WasCut() const;
    // Calls is present and holds at least one call.
    bool NeedsActions() const;

    static constexpr auto MemberList() {
        using R = AssistantReply;
        const std::tuple members{
            Platform::Member(u"Text", &R::Text),
            Platform::Member(u"Model", &R::Model),
            Platform::Member(u"InputTokens", &R::InputTokens),
            Platform::Member(u"OutputTokens", &R::OutputTokens),
            Platform::Member(u"StopReason", &R::StopReason),
            Platform::Member(u"Refused", &R::Refused),
            Platform::Member(u"Calls", &R::Calls),
            Platform::Computed(u"WasCut", &R::WasCut),
            Platform::Computed(u"NeedsActions", &R::NeedsActions),
        };
        return Platform::ListMembers(u"AssistantReply", members);
    }
    VANTREL_RECORD(AssistantReply)
};

// One model a provider lists.
struct AssistantModel {
    QString Id;    // the id used in requests
    QString Name;  // the display name
    std::optional<Platform::DateTimeOffset> Released;

    static constexpr auto MemberList() {
        using R = AssistantModel;
        const std::tuple members{
            Platform::Member(u"Id", &R::Id),
            Platform::Member(u"Name", &R::Name),
            Platform::Member(u"Released", &R::Released),
        };
        return Platform::ListMembers(u"AssistantModel", members);
    }
    VANTREL_RECORD(AssistantModel)
};

}  // namespace Vantrel::Assistant
