#include "Assistant/AssistantActions.h"

namespace Vantrel::Assistant {

const AssistantAction* AssistantActions::Find(const QString& name) const {
    for (const AssistantAction& action : Offered) {
        if (action.Name == name)
            return &action;
    }
    return nullptr;
}

bool AssistantActions::NeedsApproval(const AssistantCall& call, std::optional<QString>* question) const {
    std::optional<QString> asked = Approval ? Approval(call) : std::nullopt;
    const AssistantAction* action = Find(call.Name);
    const bool needs = asked.has_value() || (action && action->Changes);
    if (question)
        *question = needs ? std::move(asked) : std::nullopt;
    return needs;
}

namespace AssistantReplies {

QString Cut(const QString& text) {
    if (text.size() <= MaxReplyChars)
        return text;
    // A text cut here already stays as it is.
    if (text.endsWith(CutNote) && text.size() - CutNote.size() <= MaxReplyChars)
        return text;
    qsizetype keep = MaxReplyChars;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;  // never half a character
    return text.left(keep) + CutNote.toString();
}

}  // namespace AssistantReplies

}  // namespace Vantrel::Assistant
