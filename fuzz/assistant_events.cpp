// Event streams as a provider might send them, read by the event-stream
// reader and both providers' answer readers: nothing crashes, every failure
// is one of the assistant's own, and the reply's text is the pieces handed
// out, in order.

#include "Assistant/AssistantException.h"
#include "Assistant/Providers/AnthropicProvider.h"
#include "Assistant/Providers/OpenAIProvider.h"
#include "Assistant/Providers/ProviderAnswer.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace Vantrel::Assistant;
using namespace Vantrel::Assistant::Providers;

template <class Answer>
void ReadAll(const QByteArray& body, const QString& provider) {
    Answer answer(QStringLiteral("requested-model"), QStringLiteral("sk-FUZZ-KEY"));
    QString pieces;
    try {
        const AssistantReply reply =
            ProviderAnswer::ReadStream(body, provider, answer, [&](const QString& piece) { pieces += piece; }, {});
        if (reply.Text != pieces)
            std::abort();
        if (reply.Calls && reply.Calls->empty())
            std::abort();
    } catch (const AssistantException& failure) {
        if (failure.Message().contains(QStringLiteral("sk-FUZZ-KEY")))
            std::abort();
    } catch (const AssistantAnswerException&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadAll<AnthropicProvider::Answer>(body, QStringLiteral("Anthropic"));
    ReadAll<OpenAIProvider::Answer>(body, QStringLiteral("OpenAI"));
    return 0;
}
