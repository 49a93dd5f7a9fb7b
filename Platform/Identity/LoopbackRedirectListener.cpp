/*
 * Catches the browser's redirect at the end of a sign-in with a small poll loop over non-blocking
 * sockets. The constructor binds and listens, so the redirect address is known before the browser
 * is sent off. Wait then polls a wake-up descriptor, the listening socket and the open connections
 * together, gathers each request head in its Client and hands it to RedirectRequestParser. Only an
 * answer, a stop request or a failure ends the loop; other requests, broken connections and slow
 * ones are dropped while the rest go on.
 */
#include "Platform/Identity/LoopbackRedirectListener.h"

#include "Platform/Identity/IdentityExceptions.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace Vantrel::Platform::Identity {
namespace {

using Clock = std::chrono::steady_clock;

const QByteArray DonePage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Vantrel sign-in</title></head>"
    "<body><p>You are signed in. You can close this page and go back to Vantrel.</p></body></html>\n";
const QByteArray FailedPage =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Vantrel sign-in</title></head>"
    "<body><p>The sign-in did not finish. Go back to Vantrel to see why.</p></body></html>\n";

// Owns one descriptor, with -1 for none. A moved-from Fd holds -1, so a Client can move between
// vectors without its socket being closed twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swapping leaves this object's old descriptor in `other`, which closes it when it is
    // destroyed.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }

private:
    int fd_;
};

struct Client {
    Fd fd;
    QByteArray buffer;
    // Set once on accept and not extended by arriving bytes, so a client that sends a little at a
    // time still runs out of time.
    Clock::time_point deadline;
};

// Sends the whole response in one buffer. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE,
// and MSG_DONTWAIT keeps a slow one from holding up the loop. The shutdown marks the end of the
// body; the descriptor itself is closed by the Client that owns it.
void Answer(int fd, int status, const QByteArray& reason, const QByteArray& page) {
    const QByteArray response =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
        "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + QByteArray::number(page.size()) +
        "\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
        "Connection: close\r\n\r\n" +
        page;
    // The answer is small and the socket's buffer empty: one send is
    // enough, and a browser that went away is no failure of the sign-in.
    (void)::send(fd, response.constData(), static_cast<size_t>(response.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
}

}  // namespace

LoopbackRedirectListener::LoopbackRedirectListener() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, MaxConnections) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // The reason is taken before close, which may change errno. The close is needed here
        // because a constructor that throws never gets its destructor run.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        if (listenFd_ >= 0)
            ::close(listenFd_);
        throw AuthenticationFailedException(QStringLiteral("Sign-in cannot wait for the browser: listening on "
                                                           "127.0.0.1 failed (") +
                                            reason + QStringLiteral("). Try again."));
    }
    port_ = ntohs(address.sin_port);
}

LoopbackRedirectListener::~LoopbackRedirectListener() { ::close(listenFd_); }

QString LoopbackRedirectListener::RedirectUri() const {
    return QStringLiteral("http://localhost:") + QString::number(port_);
}

RedirectRequest LoopbackRedirectListener::Wait(const QByteArray& expectedState, std::stop_token stop) {
    // Lets a stop request from another thread end a poll that may have no timeout.
    const Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake.get() < 0)
        throw AuthenticationFailedException(QStringLiteral("Sign-in cannot wait for the browser. Try again."));
    // Declared after `wake` so that it is destroyed first: its destructor waits for a callback
    // running on another thread, so the descriptor is still open during the write. If stop was
    // already asked for, the callback runs right here.
    const std::stop_callback onStop(stop, [fd = wake.get()] {
        const std::uint64_t one = 1;
        (void)::write(fd, &one, sizeof one);
    });
    std::vector<Client> clients;
    for (;;) {
        if (stop.stop_requested())
            throw OperationCanceledException();

        // Slot 0 is the wake-up, slot 1 the listening socket, and client i sits in slot i + 2. The
        // eventfd is never read, as the check above throws on the next turn.
        std::vector<pollfd> polled{{wake.get(), POLLIN, 0}, {listenFd_, POLLIN, 0}};
        Clock::time_point nearest = Clock::time_point::max();
        for (const Client& client : clients) {
            polled.push_back({client.fd.get(), POLLIN, 0});
            nearest = std::min(nearest, client.deadline);
        }
        int timeoutMs = -1;
        if (nearest != Clock::time_point::max()) {
            // Rounded up so that the last fraction of a millisecond does not become a run of zero
            // timeouts: 0.4 ms left gives 1. A deadline already past gives 0.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
            timeoutMs = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        if (::poll(polled.data(), polled.size(), timeoutMs) < 0 && errno != EINTR)
            throw AuthenticationFailedException(QStringLiteral("Sign-in stopped waiting for the browser: ") +
                                                QString::fromLocal8Bit(std::strerror(errno)) +
                                                QStringLiteral(". Try again."));

        // Connections accepted below were not polled yet: only the first
        // `polledClients` have an entry in `polled`.
        const std::size_t polledClients = clients.size();
        if (polled[1].revents & POLLIN) {
            // Takes in every pending connection until accept4 fails, normally because none is
            // left. One above MaxConnections is closed as `accepted` goes out of scope.
            for (;;) {
                Fd accepted(::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
                if (accepted.get() < 0)
                    break;
                if (static_cast<int>(clients.size()) < MaxConnections)
                    clients.push_back({std::move(accepted), {}, Clock::now() + RequestTimeout});
            }
        }

        const auto now = Clock::now();
        std::vector<Client> waiting;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& client = clients[i];
            bool done = false;
            if (i < polledClients && (polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) {
                char chunk[4096];
                // Reads at most one chunk per turn; poll reports the socket again while bytes
                // remain. Zero means the peer has closed, while EAGAIN and EINTR leave the client
                // waiting.
                const ssize_t got = ::recv(client.fd.get(), chunk, sizeof chunk, 0);
                if (got <= 0 && !(got < 0 && (errno == EAGAIN || errno == EINTR)))
                    done = true;
                else if (got > 0)
                    client.buffer.append(chunk, got);
            }
            const qsizetype headEnd = client.buffer.indexOf("\r\n\r\n");
            // Without a blank line the head may grow to MaxHeadBytes; once past that it is
            // answered with 400 instead of being buffered further.
            if (!done && (headEnd >= 0 || client.buffer.size() > RedirectRequestParser::MaxHeadBytes)) {
                done = true;
                const std::optional<RedirectRequest> request =
                    headEnd >= 0 ? RedirectRequestParser::Parse(client.buffer.left(headEnd)) : std::nullopt;
                if (!request) {
                    Answer(client.fd.get(), 400, "Bad Request", FailedPage);
                } else if (!request->IsAnswer()) {
                    Answer(client.fd.get(), 404, "Not Found", QByteArray());
                } else if (request->State != QString::fromLatin1(expectedState)) {
                    Answer(client.fd.get(), 400, "Bad Request", FailedPage);
                    throw AuthenticationFailedException(QStringLiteral(
                        "The browser came back with an answer to another sign-in, so it was refused. Sign in "
                        "again."));
                } else {
                    // Entra ID's error also gets status 200, with the other page, and is returned
                    // for the caller to judge.
                    Answer(client.fd.get(), 200, "OK", request->Code && !request->Error ? DonePage : FailedPage);
                    return *request;
                }
            }
            // Checked after the head, so a request completed in this same turn is still answered.
            if (!done && now >= client.deadline)
                done = true;
            if (!done)
                waiting.push_back(std::move(client));
        }
        // The finished clients stay behind in the old vector, and their sockets close with it.
        clients = std::move(waiting);
    }
}

}  // namespace Vantrel::Platform::Identity
