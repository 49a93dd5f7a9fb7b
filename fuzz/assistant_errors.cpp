// Error bodies of a provider turned into the user's sentence, and tool
// arguments written back into a request: the text stays short, never holds
// the key, and nothing crashes.

#include "Assistant/Providers/ProviderConstants.h"
#include "Assistant/Providers/ProviderHttp.h"

#include <cstdint>
#include <cstdlib>

using namespace Vantrel::Assistant::Providers;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString key = QStringLiteral("sk-FUZZ-KEY");
    const QString message = ProviderHttp::ErrorMessage(text, key);
    if (message.size() > Constants::MaxErrorChars + Constants::ErrorCut.size() || message.contains(key))
        std::abort();
    BoundedJson::Json request = BoundedJson::Json::object();
    ProviderHttp::WriteJson(request["input"], text);
    (void)ProviderHttp::Json(request);
    return 0;
}
