// What "az account get-access-token --output json" prints.
#include "Platform/Identity/AzureCliCredential.h"
#include "Platform/Identity/TokenResponse.h"

#include <cstddef>
#include <cstdint>

// Traps when Parse gives a token whose text fails IsTokenText or whose expiry is invalid; no token
// at all is accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vantrel::Platform::Identity;
    const QByteArray output(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Fixed, so an input replays alike whatever the machine's own zone.
    static const QTimeZone zone("Europe/Berlin");
    if (const std::optional<AccessToken> token = AzureCliOutput::Parse(output, zone)) {
        if (!IsTokenText(token->Token) || !token->ExpiresOn.isValid())
            __builtin_trap();
    }
    return 0;
}
