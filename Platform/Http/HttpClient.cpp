#include "Platform/Http/HttpClient.h"

#include "Platform/Types/DurationText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace Vantrel::Platform::Http {

QByteArray HttpResponse::Header(const QByteArray& name) const {
    for (const auto& [key, value] : Headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpResponse HttpClient::Send(const HttpRequest& request, std::stop_token stop) const {
    if (stop.stop_requested())
        throw OperationCanceledException();
    // Qt's network stack needs the application object; without one the event
    // loop below would never see an answer.
    if (!QCoreApplication::instance())
        throw VantrelException(
            QStringLiteral("The HTTPS client cannot run before the application has started. Start it first."));

    // Everything below lives on the calling thread and ends with this call.
    QEventLoop loop;
    QNetworkAccessManager manager;
    QBuffer body;
    body.setData(request.Content);
    body.open(QIODevice::ReadOnly);

    // Redirects are followed only within the same scheme, host and port, so
    // an Authorization header never travels to another server; a redirect
    // elsewhere comes back as the 3xx answer it is.
    QNetworkRequest outgoing = request.Request;
    if (!outgoing.attribute(QNetworkRequest::RedirectPolicyAttribute).isValid())
        outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = manager.sendCustomRequest(outgoing, request.Method, &body);
    std::unique_ptr<QNetworkReply> owner(reply);

    enum class End { Finished, TimedOut, Stopped, TooLarge };
    std::optional<End> end;
    auto finishWith = [&](End why) {
        if (!end) {
            end = why;
            if (why != End::Finished)
                reply->abort();
            loop.quit();
        }
    };
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&] { finishWith(End::Finished); });
    if (request.MaxContentBytes > 0) {
        // Checked as the body arrives and against the length announced, so
        // an endless answer is cut off instead of filling the memory.
        const auto checkSize = [&, max = request.MaxContentBytes] {
            const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
            if (reply->bytesAvailable() > max || (announced.isValid() && announced.toLongLong() > max))
                finishWith(End::TooLarge);
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, checkSize);
        QObject::connect(reply, &QIODevice::readyRead, &loop, checkSize);
    }
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { finishWith(End::TimedOut); });
    if (timeout_.count() > 0)
        timer.start(timeout_);

    // The stop request may come from any thread: hand it to this thread's
    // loop. Destroyed first, so no callback outlives the objects above.
    std::stop_callback onStop(stop, [&loop, &finishWith] {
        QMetaObject::invokeMethod(
            &loop, [&finishWith] { finishWith(End::Stopped); }, Qt::QueuedConnection);
    });

    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    else
        finishWith(End::Finished);

    if (end == End::Stopped || (end != End::Finished && stop.stop_requested()))
        throw OperationCanceledException();
    if (end == End::Finished && request.MaxContentBytes > 0 && reply->bytesAvailable() > request.MaxContentBytes)
        end = End::TooLarge;
    if (end == End::TooLarge)
        throw HttpResponseTooLargeException("The answer from " + reply->url().host() + " is longer than " +
                                            QString::number(request.MaxContentBytes) +
                                            " bytes, more than this request accepts.");
    if (end == End::TimedOut)
        throw HttpTimeoutException("The server did not answer within " +
                                   Platform::DurationText::Seconds(static_cast<double>(timeout_.count()) / 1000.0) +
                                   ". Check the network connection and try again.");

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // A status line came but the connection failed later (a body cut
    // short, a broken answer): that is no whole response either.
    // A redirect that was not followed is an answer like any other. A
    // success status never makes an error of its own, so one that comes
    // with an error has a body Qt could not read (one that cannot be
    // unpacked, for one).
    const bool success = status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
    const bool transportFailed =
        (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError &&
         error != QNetworkReply::TooManyRedirectsError && error != QNetworkReply::InsecureRedirectError) ||
        error == QNetworkReply::ProtocolFailure || (success && error != QNetworkReply::NoError);
    if (!status.isValid() || transportFailed) {
        throw HttpRequestException("The request to " + reply->url().host() + " failed: " + reply->errorString() +
                                   ". Check the network connection and try again.");
    }
    HttpResponse response;
    response.StatusCode = status.toInt();
    response.ReasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    response.Headers = reply->rawHeaderPairs();
    response.Content = reply->readAll();
    return response;
}

}  // namespace Vantrel::Platform::Http
