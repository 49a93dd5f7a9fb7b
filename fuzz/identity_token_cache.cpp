// The token cache's item in the keyring: what reads back is written alike.
#include "Platform/Identity/TokenCache.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vantrel::Platform::Identity;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<TokenCacheData> cache = TokenCacheJson::Deserialize(text)) {
        if (!(TokenCacheJson::Deserialize(TokenCacheJson::Serialize(*cache)) == cache))
            __builtin_trap();
    }
    return 0;
}
