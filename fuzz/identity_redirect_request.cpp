// The browser's request to the loopback redirect address.
#include "Platform/Identity/RedirectRequest.h"

#include <cstddef>
#include <cstdint>

// Parses the bytes as a request head and traps when an accepted request has a path without a
// leading slash or a value over MaxValueLength; absent values and a refused request both pass.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vantrel::Platform::Identity;
    const QByteArray head(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<RedirectRequest> request = RedirectRequestParser::Parse(head)) {
        if (!request->Path.startsWith('/'))
            __builtin_trap();
        for (const auto* value : {&request->Code, &request->State, &request->Error, &request->ErrorDescription}) {
            if (*value && (*value)->size() > RedirectRequestParser::MaxValueLength)
                __builtin_trap();
        }
    }
    return 0;
}
