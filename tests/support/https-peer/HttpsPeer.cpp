#include "tests/support/https-peer/HttpsPeer.h"

#include "Platform/Http/HttpStatus.h"
#include "tests/support/fixtures/TestCertificates.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace Vantrel::Testing {

namespace {

constexpr qsizetype MaxHead = 1 << 20;
constexpr qsizetype MaxBody = 64 << 20;
constexpr int PollMs = 50;

// The test CA shared by the peers of this process, made on first use; its
// files live until the process ends.
const CertificateFiles& SharedCertificates() {
    static QTemporaryDir folder;
    static const CertificateFiles files = [] {
        if (!folder.isValid())
            throw std::runtime_error("The HTTPS test peer could not make a temporary folder.");
        return MakeCaSignedCertificate(folder.path(), QStringLiteral("localhost"));
    }();
    return files;
}

bool SameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool HasName(const HttpHeaders& headers, const QByteArray& name) {
    for (const auto& header : headers) {
        if (SameName(header.first, name))
            return true;
    }
    return false;
}

QByteArray FindHeader(const HttpHeaders& headers, const QByteArray& name) {
    for (const auto& header : headers) {
        if (SameName(header.first, name))
            return header.second;
    }
    return {};
}

struct SslFree {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

}  // namespace

QByteArray HttpsRequest::Header(const QByteArray& name) const { return FindHeader(Headers, name); }

bool HttpsRequest::HasHeader(const QByteArray& name) const { return HasName(Headers, name); }

QByteArray HttpsRequest::Path() const {
    const qsizetype question = Target.indexOf('?');
    return question < 0 ? Target : Target.left(question);
}

QString HttpsRequest::Query(const QString& name) const {
    const qsizetype question = Target.indexOf('?');
    if (question < 0)
        return {};
    const QUrlQuery query(QString::fromLatin1(Target.mid(question + 1)));
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

HttpsResponse HttpsResponse::Text(int status, QByteArray body, QByteArray contentType) {
    HttpsResponse response;
    response.Status = status;
    response.Headers = {{"Content-Type", std::move(contentType)}};
    response.Body = std::move(body);
    return response;
}

HttpsResponse HttpsResponse::Json(int status, QByteArray body) {
    return Text(status, std::move(body), "application/json; charset=utf-8");
}

HttpsResponse HttpsResponse::Redirect(int status, QByteArray location) {
    HttpsResponse response;
    response.Status = status;
    response.Headers = {{"Location", std::move(location)}};
    return response;
}

HttpsResponse HttpsResponse::Hang() {
    HttpsResponse response;
    response.NeverAnswer = true;
    return response;
}

QByteArray HttpsResponse::StandardReason(int status) { return Platform::Http::StandardReasonPhrase(status); }

struct HttpsPeer::State {
    QTemporaryDir certificateFolder;
    CertificateFiles certificates;
    SSL_CTX* tls = nullptr;
    int listenFd = -1;
    quint16 port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptThread;

    mutable std::mutex lock;
    mutable std::condition_variable changed;  // a request arrived, or the peer stops
    HttpsHandler handler;
    std::vector<HttpsRequest> requests;
    int connections = 0;
    std::vector<std::thread> connectionThreads;

    ~State() {
        if (listenFd >= 0)
            ::close(listenFd);
        if (tls)
            SSL_CTX_free(tls);
    }

    // Sleeps for `delay` unless the peer stops first; false when it stops.
    bool Pause(std::chrono::milliseconds delay) {
        std::unique_lock guard(lock);
        return !changed.wait_for(guard, delay, [this] { return stopping.load(); });
    }

    HttpsHandler Handler() {
        std::lock_guard guard(lock);
        return handler;
    }

    void Record(const HttpsRequest& request) {
        {
            std::lock_guard guard(lock);
            requests.push_back(request);
        }
        changed.notify_all();
    }
};

namespace {

// One accepted connection: TLS over a non-blocking socket, driven with short
// polls so that it notices the peer stopping.
class Connection {
public:
    Connection(HttpsPeer::State& state, int fd, int number) : state_(state), fd_(fd), number_(number) {}
    ~Connection() {
        if (ssl_)
            SSL_shutdown(ssl_.get());
        ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Run() {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        ssl_.reset(SSL_new(state_.tls));
        if (!ssl_)
            return;
        SSL_set_fd(ssl_.get(), fd_);
        SSL_set_mode(ssl_.get(), SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        if (!Drive([this] { return SSL_accept(ssl_.get()); }))
            return;
        for (;;) {
            std::optional<HttpsRequest> request = ReadRequest();
            if (!request)
                return;
            state_.Record(*request);
            const HttpsResponse response = Respond(*request);
            if (response.NeverAnswer) {
                WaitForClose();
                return;
            }
            if (!Answer(*request, response))
                return;
            if (response.Close || response.Framing == HttpsFraming::UntilClose ||
                SameName(request->Header("Connection"), "close"))
                return;
        }
    }

private:
    HttpsResponse Respond(const HttpsRequest& request) {
        const HttpsHandler handler = state_.Handler();
        if (!handler)
            return HttpsResponse::Text(404, "no handler");
        try {
            return handler(request);
        } catch (const std::exception& e) {
            return HttpsResponse::Text(500, QByteArray("the test handler failed: ") + e.what());
        }
    }

    // Runs one TLS step until it completes; false when it fails, the client
    // goes away or the peer stops.
    template <typename Step>
    bool Drive(Step step) {
        for (;;) {
            if (state_.stopping)
                return false;
            ERR_clear_error();
            const int result = step();
            if (result > 0)
                return true;
            const int error = SSL_get_error(ssl_.get(), result);
            if (error == SSL_ERROR_WANT_READ)
                Wait(POLLIN);
            else if (error == SSL_ERROR_WANT_WRITE)
                Wait(POLLOUT);
            else
                return false;
        }
    }

    void Wait(short events) {
        pollfd p{fd_, events, 0};
        ::poll(&p, 1, PollMs);
    }

    bool ReadMore() {
        char chunk[16384];
        int got = 0;
        if (!Drive([&] { return got = SSL_read(ssl_.get(), chunk, sizeof chunk); }))
            return false;
        buffer_.append(chunk, got);
        return true;
    }

    bool Write(const QByteArray& bytes) {
        if (bytes.isEmpty())
            return true;
        return Drive([&] { return SSL_write(ssl_.get(), bytes.constData(), static_cast<int>(bytes.size())); });
    }

    // Waits for `size` bytes in the buffer.
    bool Need(qsizetype size) {
        while (buffer_.size() < size) {
            if (!ReadMore())
                return false;
        }
        return true;
    }

    // The next line (without CRLF) of a chunked body.
    std::optional<QByteArray> Line() {
        qsizetype end;
        while ((end = buffer_.indexOf("\r\n")) < 0) {
            if (buffer_.size() > MaxHead || !ReadMore())
                return std::nullopt;
        }
        QByteArray line = buffer_.left(end);
        buffer_.remove(0, end + 2);
        return line;
    }

    std::optional<HttpsRequest> ReadRequest() {
        qsizetype headEnd;
        while ((headEnd = buffer_.indexOf("\r\n\r\n")) < 0) {
            if (buffer_.size() > MaxHead || !ReadMore())
                return std::nullopt;
        }
        HttpsRequest request;
        request.Connection = number_;
        request.Head = buffer_.left(headEnd + 4);
        buffer_.remove(0, headEnd + 4);
        const QList<QByteArray> lines = request.Head.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.Method = requestLine.value(0);
        request.Target = requestLine.value(1);
        request.Version = requestLine.value(2);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.Headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        if (request.Header("Transfer-Encoding").toLower().contains("chunked")) {
            for (;;) {
                const std::optional<QByteArray> sizeLine = Line();
                if (!sizeLine)
                    return std::nullopt;
                bool ok = false;
                const qsizetype size = sizeLine->split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0 || request.Body.size() + size > MaxBody)
                    return std::nullopt;
                if (size == 0) {
                    // Trailers up to the blank line.
                    for (std::optional<QByteArray> trailer = Line(); trailer && !trailer->isEmpty(); trailer = Line()) {
                    }
                    break;
                }
                if (!Need(size + 2))
                    return std::nullopt;
                request.Body += buffer_.left(size);
                buffer_.remove(0, size + 2);
            }
        } else {
            bool ok = true;
            const QByteArray lengthText = request.Header("Content-Length");
            const qsizetype length = lengthText.isEmpty() ? 0 : lengthText.toLongLong(&ok);
            if (!ok || length < 0 || length > MaxBody || !Need(length))
                return std::nullopt;
            request.Body = buffer_.left(length);
            buffer_.remove(0, length);
        }
        return request;
    }

    bool Answer(const HttpsRequest& request, const HttpsResponse& response) {
        std::vector<HttpsPiece> pieces = response.Pieces;
        if (pieces.empty())
            pieces.push_back({std::chrono::milliseconds(0), response.Body});
        qsizetype total = 0;
        for (const HttpsPiece& piece : pieces)
            total += piece.Bytes.size();

        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' +
                          response.Reason.value_or(HttpsResponse::StandardReason(response.Status)) + "\r\n";
        for (const auto& [name, value] : response.Headers)
            head += name + ": " + value + "\r\n";
        switch (response.Framing) {
        case HttpsFraming::ContentLength:
            if (!HasName(response.Headers, "Content-Length"))
                head += "Content-Length: " + QByteArray::number(total) + "\r\n";
            break;
        case HttpsFraming::Chunked:
            if (!HasName(response.Headers, "Transfer-Encoding"))
                head += "Transfer-Encoding: chunked\r\n";
            break;
        case HttpsFraming::UntilClose:
            if (!HasName(response.Headers, "Connection"))
                head += "Connection: close\r\n";
            break;
        }
        if (response.Close && response.Framing != HttpsFraming::UntilClose && !HasName(response.Headers, "Connection"))
            head += "Connection: close\r\n";
        head += "\r\n";

        if (response.Delay.count() > 0 && !state_.Pause(response.Delay))
            return false;
        if (!Write(head))
            return false;
        if (request.Method == "HEAD")
            return true;

        qsizetype sent = 0;
        for (const HttpsPiece& piece : pieces) {
            if (piece.Delay.count() > 0 && !state_.Pause(piece.Delay))
                return false;
            QByteArray bytes = piece.Bytes;
            bool drop = false;
            if (response.DropAfter && sent + bytes.size() >= *response.DropAfter) {
                bytes.truncate(std::max<qsizetype>(0, *response.DropAfter - sent));
                drop = true;
            }
            sent += bytes.size();
            if (response.Framing == HttpsFraming::Chunked && !bytes.isEmpty())
                bytes = QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n";
            if (!Write(bytes) || drop)
                return false;
        }
        if (response.Framing == HttpsFraming::Chunked)
            return Write("0\r\n\r\n");
        return true;
    }

    // Keeps the connection open and silent until the client closes it or
    // the peer stops.
    void WaitForClose() {
        while (ReadMore())
            buffer_.clear();
    }

    HttpsPeer::State& state_;
    int fd_;
    int number_;
    std::unique_ptr<SSL, SslFree> ssl_;
    QByteArray buffer_;
};

}  // namespace

HttpsPeer::HttpsPeer(HttpsHandler handler, HttpsPeerCa ca) : state_(std::make_shared<State>()) {
    State& st = *state_;
    st.handler = std::move(handler);
    if (ca == HttpsPeerCa::Shared) {
        st.certificates = SharedCertificates();
    } else {
        if (!st.certificateFolder.isValid())
            throw std::runtime_error("The HTTPS test peer could not make a temporary folder.");
        static std::atomic<int> separate{0};
        st.certificates = MakeCaSignedCertificate(st.certificateFolder.path(), QStringLiteral("localhost"),
                                                  QStringLiteral("Vantrel Separate Test CA %1").arg(++separate));
    }

    st.tls = SSL_CTX_new(TLS_server_method());
    if (!st.tls)
        throw std::runtime_error("The HTTPS test peer could not make a TLS context.");
    SSL_CTX_set_min_proto_version(st.tls, TLS1_2_VERSION);
    const QByteArray certificate = QFile::encodeName(st.certificates.CertificateFile);
    const QByteArray key = QFile::encodeName(st.certificates.KeyFile);
    if (SSL_CTX_use_certificate_chain_file(st.tls, certificate.constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(st.tls, key.constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(st.tls) != 1)
        throw std::runtime_error("The HTTPS test peer could not load its certificate.");

    st.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (st.listenFd < 0 || ::bind(st.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(st.listenFd, 64) != 0 || ::getsockname(st.listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("The HTTPS test peer could not listen on 127.0.0.1.");
    st.port = ntohs(address.sin_port);

    // The threads hold the state, so it outlives them whatever happens.
    std::shared_ptr<State> keep = state_;
    st.acceptThread = std::thread([keep] {
        State& s = *keep;
        while (!s.stopping) {
            pollfd p{s.listenFd, POLLIN, 0};
            if (::poll(&p, 1, PollMs) <= 0)
                continue;
            const int fd = ::accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard guard(s.lock);
            const int number = ++s.connections;
            s.connectionThreads.emplace_back([keep, fd, number] { Connection(*keep, fd, number).Run(); });
        }
    });
}

HttpsPeer::~HttpsPeer() {
    state_->stopping = true;
    state_->changed.notify_all();
    if (state_->acceptThread.joinable())
        state_->acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(state_->lock);
        threads.swap(state_->connectionThreads);
    }
    for (std::thread& thread : threads)
        thread.join();
}

void HttpsPeer::SetHandler(HttpsHandler handler) {
    std::lock_guard guard(state_->lock);
    state_->handler = std::move(handler);
}

quint16 HttpsPeer::Port() const { return state_->port; }

QString HttpsPeer::Origin() const { return QStringLiteral("https://127.0.0.1:") + QString::number(state_->port); }

QUrl HttpsPeer::Url(const QString& pathAndQuery) const { return QUrl(Origin() + pathAndQuery, QUrl::StrictMode); }

std::vector<HttpsRequest> HttpsPeer::Requests() const {
    std::lock_guard guard(state_->lock);
    return state_->requests;
}

bool HttpsPeer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock guard(state_->lock);
    return state_->changed.wait_for(guard, timeout, [&] { return state_->requests.size() >= count; });
}

int HttpsPeer::Connections() const {
    std::lock_guard guard(state_->lock);
    return state_->connections;
}

void HttpsPeer::ClearRequests() {
    std::lock_guard guard(state_->lock);
    state_->requests.clear();
}

const QString& HttpsPeer::CaFile() const { return state_->certificates.CaFile; }

void HttpsPeer::TrustInThisProcess() const {
    const QList<QSslCertificate> ca = QSslCertificate::fromPath(state_->certificates.CaFile, QSsl::Pem);
    if (ca.isEmpty())
        throw std::runtime_error("The HTTPS test peer's CA certificate could not be read.");
    static std::mutex trustLock;
    std::lock_guard guard(trustLock);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (configuration.caCertificates().contains(ca.first()))
        return;
    // Adding a CA turns off the on-demand loading of the system's roots:
    // keep them, so a test that reaches a real service still can.
    static bool systemAdded = false;
    if (!systemAdded) {
        configuration.addCaCertificates(QSslConfiguration::systemCaCertificates());
        systemAdded = true;
    }
    configuration.addCaCertificates(ca);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

}  // namespace Vantrel::Testing
