#pragma once
// The assistant engine's vocabulary: what passes between the host
// application, the conversation, the assistant service and the providers.
// Immutable records with value equality; their lists compare by identity.

#include "Platform/Types/DateTime.h"
#include "Platform/Types/SharedList.h"

#include <QString>

#include <cstdint>
#include <optional>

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

    bool operator==(const AssistantMessage&) const = default;
    QString ToString() const;
};

// One action the host application offers to the model.
struct AssistantAction {
    QString Name;          // what the model calls it by
    QString Description;   // one or two sentences for the model
    QString Parameters;    // a JSON Schema text of the argument object
    bool Changes = false;  // the user approves each call before it runs

    bool operator==(const AssistantAction&) const = default;
    QString ToString() const;
};

// One action call the model asked for.
struct AssistantCall {
    QString Id;         // the provider's call id
    QString Name;       // the action's name
    QString Arguments;  // the argument object as JSON text

    bool operator==(const AssistantCall&) const = default;
    QString ToString() const;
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

    bool operator==(const AssistantContext&) const = default;
    QString ToString() const;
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

    bool operator==(const AssistantRequest&) const = default;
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

    bool operator==(const AssistantReply&) const = default;
    QString ToString() const;
};

// One model a provider lists.
struct AssistantModel {
    QString Id;    // the id used in requests
    QString Name;  // the display name
    std::optional<Platform::DateTimeOffset> Released;

    // Released compares the instant and the offset both.
    bool operator==(const AssistantModel& other) const;
    QString ToString() const;
};

}  // namespace Vantrel::Assistant
