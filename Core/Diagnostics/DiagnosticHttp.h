#pragma once
// Sends HTTP requests and writes one "Azure" line per request: method, host
// and path (never the query), status and time taken; or, on a failure, how
// long it ran and why.

#include "Core/Http/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <stop_token>

namespace Vantrel::Core::Diagnostics::DiagnosticHttp {

// Sends `request` through `client` and returns the whole response whatever
// its status code. Failures pass on unchanged; network failures and the
// client's own time-out are logged first, a stop asked for by `stop` is not.
Http::HttpResponse Send(const Http::HttpClient& client, const Http::HttpRequest& request, std::stop_token stop);

// "<METHOD> <where> <status> in <n> ms".
QString Write(const QByteArray& method, const QUrl& uri, int status, std::chrono::steady_clock::time_point start);
// "<METHOD> <where> after <n> ms" through DiagnosticLog::Error.
void Failed(const QByteArray& method, const QUrl& uri, std::chrono::steady_clock::time_point start,
            std::exception_ptr exception);
// Host and path of an absolute address; a relative one up to its first "?".
QString Where(const QUrl& uri);

}  // namespace Vantrel::Core::Diagnostics::DiagnosticHttp
