// "assistant.json" as it might lie on disk: read without a crash; settings
// that pass their check are written and read back unchanged.

#include "Assistant/AssistantException.h"
#include "Assistant/AssistantSettingsStore.h"

#include <cstdint>
#include <cstdlib>

using namespace Vantrel::Assistant;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<AssistantSettings> settings = AssistantSettingsStore::Read(file);
    if (!settings)
        return 0;
    try {
        const AssistantSettings checked = settings->Checked();
        if (AssistantSettingsStore::Read(AssistantSettingsStore::Write(checked)) != checked)
            std::abort();
    } catch (const AssistantException&) {}
    return 0;
}
