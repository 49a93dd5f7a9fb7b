#include "Assistant/AssistantRecords.h"

#include "Assistant/AssistantException.h"
#include "Platform/Types/RecordText.h"

namespace Vantrel::Assistant {

using Platform::RecordText;

QString ToString(AssistantRole role) {
    switch (role) {
    case AssistantRole::User: return QStringLiteral("User");
    case AssistantRole::Assistant: return QStringLiteral("Assistant");
    case AssistantRole::Action: return QStringLiteral("Action");
    case AssistantRole::Result: return QStringLiteral("Result");
    }
    return QString::number(static_cast<int32_t>(role));
}

QString ToString(AssistantProvider provider) {
    switch (provider) {
    case AssistantProvider::Anthropic: return QStringLiteral("Anthropic");
    case AssistantProvider::OpenAI: return QStringLiteral("OpenAI");
    }
    return QString::number(static_cast<int32_t>(provider));
}

QString AssistantMessage::ToString() const {
    return RecordText(u"AssistantMessage")(u"Role", Role)(u"Text", Text)(u"CallId", CallId)(u"Action", Action)(
               u"Arguments", Arguments)
        .Finish();
}

QString AssistantAction::ToString() const {
    return RecordText(u"AssistantAction")(u"Name", Name)(u"Description", Description)(u"Parameters", Parameters)(
               u"Changes", Changes)
        .Finish();
}

QString AssistantCall::ToString() const {
    return RecordText(u"AssistantCall")(u"Id", Id)(u"Name", Name)(u"Arguments", Arguments).Finish();
}

QString AssistantContext::ToString() const {
    return RecordText(u"AssistantContext")(u"Tool", Tool)(u"Platform", Platform)(u"Dialect", Dialect)(
               u"SignedInAs", SignedInAs)(u"Server", Server)(u"Database", Database)(u"Target", Target)(
               u"Selection", Selection)(u"Objects", Objects)(u"Differences", Differences)(u"Statistics", Statistics)(
               u"Rules", Rules)(u"Output", Output)
        .Finish();
}

bool AssistantReply::WasCut() const { return StopReason && (*StopReason == u"max_tokens" || *StopReason == u"length"); }

bool AssistantReply::NeedsActions() const { return Calls && !Calls->empty(); }

QString AssistantReply::ToString() const {
    RecordText text(u"AssistantReply");
    text(u"Text", Text)(u"Model", Model)(u"InputTokens", InputTokens)(u"OutputTokens", OutputTokens)(
        u"StopReason", StopReason)(u"Refused", Refused);
    if (Calls)
        text(u"Calls", *Calls);
    else
        text(u"Calls", QString());
    return text.Finish();
}

bool AssistantModel::operator==(const AssistantModel& other) const {
    const bool sameRelease =
        Released.has_value() == other.Released.has_value() && (!Released || Released->SameAs(*other.Released));
    return Id == other.Id && Name == other.Name && sameRelease;
}

QString AssistantModel::ToString() const {
    return RecordText(u"AssistantModel")(u"Id", Id)(u"Name", Name)(u"Released", Released).Finish();
}

AssistantAnswerException::AssistantAnswerException(const QString& provider, const QString& detail)
        : VantrelException(provider + QStringLiteral(" sent an answer that cannot be read (") + detail +
                           QStringLiteral("). Ask again; if it keeps happening, check the endpoint in the assistant's "
                                          "settings.")),
          detail_(detail) {}

}  // namespace Vantrel::Assistant
