// One Resource Graph answer: a page, or the error text of a failed one.
#include "Core/Resources/ResourceGraphJson.h"
#include "Core/Resources/ResourceGraphService.h"

#include <cstddef>
#include <cstdint>

// Tries the bytes first as a page, whose skip token must keep to its limit, then as the body of a
// failed answer, whose error text must be neither empty nor overlong.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Vantrel::Core;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        if (const auto page = Resources::ResourceGraphJsonContext::DeserializeResponse(body)) {
            if (page->SkipToken && page->SkipToken->size() > Resources::ResourceGraphJsonContext::MaxSkipTokenLength)
                __builtin_trap();
        }
    } catch (const Resources::ResourceGraphFormatException&) {}
    Http::HttpResponse response;
    // The first byte also picks the status, from 400 to 599: byte 250 gives 450. Empty input has
    // no such byte and gets 500.
    response.StatusCode = size > 0 ? 400 + data[0] % 200 : 500;
    response.Content = body;
    const QString error = Resources::ResourceGraphService::ReadError(response);
    if (error.isEmpty() || error.size() > 2 * Resources::ResourceGraphService::MaxErrorTextLength + 2)
        __builtin_trap();
    return 0;
}
