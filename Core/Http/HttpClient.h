#pragma once
// The blocking HTTPS client lives with the platform pieces (Platform/Http), so
// that the identity layer below Core can use it too; Core's callers keep
// their names.

#include "Platform/Http/HttpClient.h"

namespace Vantrel::Core::Http {

using Platform::Http::HttpClient;
using Platform::Http::HttpRequest;
using Platform::Http::HttpRequestException;
using Platform::Http::HttpResponse;
using Platform::Http::HttpResponseTooLargeException;
using Platform::Http::HttpTimeoutException;

}  // namespace Vantrel::Core::Http
