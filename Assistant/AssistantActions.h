#pragma once
// What a host application hands to the assistant's conversation: the
// actions it offers, the function that runs one call of them, which calls
// wait for the user's approval, and how the calls of one question are bound
// to what was on show when it was asked.

#include "Assistant/AssistantRecords.h"

#include <QFuture>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <stop_token>

namespace Vantrel::Assistant {

struct AssistantActions {
    using Runner = std::function<QFuture<QString>(const AssistantCall& call, std::stop_token stop)>;

    // The actions the model may call.
    List<AssistantAction> Offered;
    // Runs one call on the UI thread and gives the result text that goes back
    // to the model; honours the stop token.
    Runner Run;
    // The question the approval card asks before `call` runs ("Scramble Sales
    // on sql01?"), or none. A call waits for the user's approval when its
    // action is marked Changes or when this gives a question; without a
    // question the card asks in general words. Empty: only Changes counts.
    std::function<std::optional<QString>(const AssistantCall& call)> Approval;
    // Called when a question is asked: the actions whose Run and Approval
    // stay with what is on show now, for every round of that question.
    // Empty: these actions serve every question as they are.
    std::function<AssistantActions()> Bind;

    // The actions for one question: Bind() when there is one, else a copy.
    AssistantActions Bound() const { return Bind ? Bind() : *this; }

    // The offered action called `name` (ordinal, case-sensitive), or null.
    const AssistantAction* Find(const QString& name) const;
    // Whether `call` waits for the user's approval, and with which question
    // (none: the card's general words).
    bool NeedsApproval(const AssistantCall& call, std::optional<QString>* question = nullptr) const;
};

namespace AssistantReplies {

// The longest action reply that goes back to the model.
inline constexpr int MaxReplyChars = 16'384;
// What follows a reply cut to MaxReplyChars.
inline constexpr QStringView CutNote = u"\n(cut here, as it was too long)";

// The text, or its first MaxReplyChars characters followed by CutNote when
// it is longer. Cutting a cut text again gives the same text.
QString Cut(const QString& text);

}  // namespace AssistantReplies

}  // namespace Vantrel::Assistant
