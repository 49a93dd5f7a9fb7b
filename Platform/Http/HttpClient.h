#pragma once
// A small blocking HTTPS client over QtNetwork for worker threads: one
// request, the whole response, a time-out of its own and prompt
// cancellation through a stop token.

#include "Platform/Types/VantrelException.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>

#include <chrono>
#include <optional>
#include <stop_token>

namespace Vantrel::Platform::Http {

struct HttpRequest {
    QByteArray Method{"GET"};
    QNetworkRequest Request;  // address, headers, TLS settings
    QByteArray Content;
    // The most bytes of response body the caller accepts; 0: no bound. A
    // longer body ends the request with HttpResponseTooLargeException.
    qint64 MaxContentBytes = 0;
};

struct HttpResponse {
    int StatusCode = 0;
    QByteArray ReasonPhrase;
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Content;

    bool IsSuccessStatusCode() const { return StatusCode >= 200 && StatusCode <= 299; }
    // The first header of that name (ignoring case), or empty.
    QByteArray Header(const QByteArray& name) const;
};

// No response arrived (the connection, the name lookup or TLS failed), or a
// caller refused the response it got: then the status code is kept.
class HttpRequestException : public VantrelException {
public:
    explicit HttpRequestException(const QString& message, std::optional<int> statusCode = std::nullopt)
            : VantrelException(message), statusCode_(statusCode) {}

    // The status code of a refused response; nothing when no response came.
    std::optional<int> StatusCode() const noexcept { return statusCode_; }

private:
    std::optional<int> statusCode_;
};

// The response body was longer than the request's MaxContentBytes; the
// transfer was stopped there.
class HttpResponseTooLargeException : public HttpRequestException {
public:
    using HttpRequestException::HttpRequestException;
};

// The client gave up on its own time-out. This is a failure to report, not a
// cancellation: only the caller's stop token cancels a request.
class HttpTimeoutException : public HttpRequestException {
public:
    explicit HttpTimeoutException(const QString& message) : HttpRequestException(message) {}
};

class HttpClient {
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{100'000};

    explicit HttpClient(std::chrono::milliseconds timeout = DefaultTimeout) : timeout_(timeout) {}

    std::chrono::milliseconds Timeout() const { return timeout_; }

    // Sends `request` and blocks until the whole response has arrived;
    // returns it whatever its status code. Raises HttpRequestException when
    // no response came, HttpTimeoutException after the time-out and
    // OperationCanceledException when `stop` is asked for. Runs an event
    // loop of its own on the calling thread (a QCoreApplication must exist).
    HttpResponse Send(const HttpRequest& request, std::stop_token stop) const;

private:
    std::chrono::milliseconds timeout_;
};

}  // namespace Vantrel::Platform::Http
