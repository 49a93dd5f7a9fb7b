#include "Assistant/AssistantRecords.h"

#include "Assistant/AssistantException.h"

namespace Vantrel::Assistant {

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

bool AssistantReply::WasCut() const { return StopReason && (*StopReason == u"max_tokens" || *StopReason == u"length"); }

bool AssistantReply::NeedsActions() const { return Calls && !Calls->empty(); }

AssistantAnswerException::AssistantAnswerException(const QString& provider, const QString& detail)
        : VantrelException(provider + QStringLiteral(" sent an answer that cannot be read (") + detail +
                           QStringLiteral("). Ask again; if it keeps happening, check the endpoint in the assistant's "
                                          "settings.")),
          detail_(detail) {}

}  // namespace Vantrel::Assistant
