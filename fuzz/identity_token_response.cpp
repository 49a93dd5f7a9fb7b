// The token endpoint's answers: success, error, and the account they name.
#include "Platform/Identity/TokenResponse.h"

#include <cstddef>
#include <cstdint>

// Gives the same bytes to both the success and the error parser, and traps on a success whose
// token text or lifetime is out of bounds; ParseAccount and ParseError need only return, their
// results being dropped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vantrel::Platform::Identity;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<TokenResponse> response = TokenResponseJson::ParseSuccess(body)) {
        if (!IsTokenText(response->AccessToken) || response->ExpiresIn < 0 ||
            response->ExpiresIn > TokenResponseJson::MaxExpiresIn)
            __builtin_trap();
        (void)TokenResponseJson::ParseAccount(*response);
    }
    (void)TokenResponseJson::ParseError(body);
    return 0;
}
