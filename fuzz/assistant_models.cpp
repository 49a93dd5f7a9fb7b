// Model lists as a provider might send them: read by both providers and put
// in order without a crash; every failure is the assistant's own.

#include "Assistant/AssistantException.h"
#include "Assistant/Providers/AnthropicProvider.h"
#include "Assistant/Providers/OpenAIProvider.h"
#include "Assistant/Providers/ProviderAnswer.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace Vantrel::Assistant;
using namespace Vantrel::Assistant::Providers;

template <class Provider>
void ReadModels(const QByteArray& body) {
    try {
        const List<AssistantModel> models = ProviderAnswer::Sorted(Provider::Models(body).Items());
        for (const AssistantModel& model : models) {
            if (model.Id.isEmpty())
                std::abort();
        }
    } catch (const AssistantAnswerException&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadModels<AnthropicProvider>(body);
    ReadModels<OpenAIProvider>(body);
    return 0;
}
