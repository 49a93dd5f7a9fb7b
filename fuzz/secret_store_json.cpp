// The saved secrets' keyring item: what reads as a map is written and read
// back alike.
#include "Core/Identity/OsSecretStore.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vantrel::Core::Identity;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const OsSecretStore::SecretMap map = SecretStoreJsonContext::Deserialize(bytes);
        if (SecretStoreJsonContext::Deserialize(SecretStoreJsonContext::Serialize(map)) != map)
            __builtin_trap();
    } catch (const SecretStoreException&) {}
    return 0;
}
