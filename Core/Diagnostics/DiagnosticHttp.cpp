#include "Core/Diagnostics/DiagnosticHttp.h"

#include "Core/Diagnostics/DiagnosticLog.h"
#include "Core/Diagnostics/Elapsed.h"

namespace Vantrel::Core::Diagnostics::DiagnosticHttp {

Http::HttpResponse Send(const Http::HttpClient& client, const Http::HttpRequest& request, std::stop_token stop) {
    const auto start = std::chrono::steady_clock::now();
    const QUrl uri = request.Request.url();
    try {
        Http::HttpResponse response = client.Send(request, stop);
        DiagnosticLog::Write(QStringLiteral("Azure"), Write(request.Method, uri, response.StatusCode, start));
        return response;
    } catch (const Http::HttpRequestException&) {
        Failed(request.Method, uri, start, std::current_exception());
        throw;
    } catch (const OperationCanceledException&) {
        if (!stop.stop_requested())
            Failed(request.Method, uri, start, std::current_exception());
        throw;
    }
}

QString Write(const QByteArray& method, const QUrl& uri, int status, std::chrono::steady_clock::time_point start) {
    return QString::fromLatin1(method) + u' ' + Where(uri) + u' ' + QString::number(status) + QStringLiteral(" in ") +
           detail::ElapsedMilliseconds(start) + QStringLiteral(" ms");
}

void Failed(const QByteArray& method, const QUrl& uri, std::chrono::steady_clock::time_point start,
            std::exception_ptr exception) {
    DiagnosticLog::Error(QStringLiteral("Azure"),
                         QString::fromLatin1(method) + u' ' + Where(uri) + QStringLiteral(" after ") +
                             detail::ElapsedMilliseconds(start) + QStringLiteral(" ms"),
                         exception);
}

QString Where(const QUrl& uri) {
    if (uri.isRelative()) {
        const QString text = uri.toString(QUrl::FullyEncoded);
        const qsizetype question = text.indexOf(u'?');
        return question < 0 ? text : text.left(question);
    }
    // An IPv6 host keeps its brackets, and an address with a host but no
    // path names the root "/", as the address is written on the wire.
    QString host = uri.host(QUrl::FullyEncoded);
    if (host.contains(u':'))
        host = u'[' + host + u']';
    QString path = uri.path(QUrl::FullyEncoded);
    if (path.isEmpty() && !uri.host().isEmpty())
        path = QStringLiteral("/");
    return host + path;
}

}  // namespace Vantrel::Core::Diagnostics::DiagnosticHttp
