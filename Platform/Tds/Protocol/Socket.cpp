/*
 * Opens non-blocking TCP connections, moves bytes over them and puts a UDP question to a host,
 * with waits that end at a deadline or on a stop request. Connect looks the name up, tries the
 * addresses in turn and keeps the first working descriptor in fd_. Read and Write try the system
 * call first and turn to Wait only when it would block. Wait polls the descriptor together with
 * the eventfd wake_, which a stop callback signals from whichever thread asks for the stop. Early
 * ends come back as a WaitResult, failures as a TdsException.
 */
#include "Platform/Tds/Protocol/Socket.h"

#include "Platform/Tds/Protocol/ServerAddress.h"
#include "Platform/Tds/SqlErrors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Vantrel::Platform::Tds {

namespace {

QString ErrnoText(int e) { return QString::fromLocal8Bit(strerror(e)); }

// A copy of one lookup result, kept after freeaddrinfo has released the list. sockaddr_storage has
// room for IPv4 and IPv6 alike; Length says how much of it counts.
struct Address {
    sockaddr_storage Storage{};
    socklen_t Length = 0;
    int Family = 0;
};

// getaddrinfo on a helper thread so that the caller's wait can end early.
// The thread owns its shared state and outlives a caller that gave up.
struct Resolution {
    // Guards the fields below. Finished is set last, under the lock, so a waiter that sees it true
    // also sees the final Error and Addresses.
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    int Error = 0;
    std::vector<Address> Addresses;
};

// Returns the addresses with `result` Ready, or an empty list with `result` Stopped or TimedOut. A
// failed lookup throws instead, so callers must test `result` before they read anything into an
// empty list.
std::vector<Address> Resolve(const QString& host, uint16_t port, const WaitLimit& limit, WaitResult& result) {
    auto state = std::make_shared<Resolution>();
    const std::string name = host.toStdString();
    const std::string service = std::to_string(port);
    // The strings are captured by value because the detached thread may still run after this call
    // has returned.
    std::thread([state, name, service] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // One socket type gives one entry per address instead of one per type. QueryUdp can use
        // the same entries, since only the family and the address with its port are taken from
        // them.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        int rc = getaddrinfo(name.c_str(), service.c_str(), &hints, &list);
        std::vector<Address> found;
        for (addrinfo* a = list; rc == 0 && a; a = a->ai_next) {
            Address addr;
            std::memcpy(&addr.Storage, a->ai_addr, a->ai_addrlen);
            addr.Length = a->ai_addrlen;
            addr.Family = a->ai_family;
            found.push_back(addr);
        }
        if (list)
            freeaddrinfo(list);
        // The lock is taken only after the slow lookup, so the caller can wake and give up while
        // getaddrinfo is still busy.
        std::lock_guard lock(state->Mutex);
        state->Error = rc;
        state->Addresses = std::move(found);
        state->Finished = true;
        state->Done.notify_all();
    }).detach();

    std::unique_lock lock(state->Mutex);
    std::stop_callback wake(limit.Stop, [state] {
        std::lock_guard inner(state->Mutex);
        state->Done.notify_all();
    });
    // Wake-ups may be spurious or come from the stop callback, so the state is tested afresh each
    // time. Finished comes first: an answer that is already there is used even if the deadline has
    // just passed.
    for (;;) {
        if (state->Finished)
            break;
        if (limit.Stop.stop_requested()) {
            result = WaitResult::Stopped;
            return {};
        }
        if (Clock::now() >= limit.Deadline) {
            result = WaitResult::TimedOut;
            return {};
        }
        // time_point::max() means no deadline; the plain wait avoids clock arithmetic on the
        // largest value, which could overflow.
        if (limit.Deadline == Clock::time_point::max())
            state->Done.wait(lock);
        else
            state->Done.wait_until(lock, limit.Deadline);
    }
    if (state->Error != 0)
        throw TdsException(HostNotFoundText(host, QString::fromLocal8Bit(gai_strerror(state->Error))), true);
    result = WaitResult::Ready;
    return state->Addresses;
}

}  // namespace

Socket::Socket() {
    // Non-blocking, so that draining it in Wait returns at once even when the counter is zero.
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0)
        throw TdsException(QStringLiteral("The system refused to make an event handle (%1).").arg(ErrnoText(errno)));
}

Socket::~Socket() {
    Close();
    if (wake_ >= 0)
        ::close(wake_);
}

// Can be called repeatedly, as fd_ is -1 afterwards. wake_ stays open until destruction, so the
// same object can connect again.
void Socket::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

WaitResult Socket::Wait(int fd, short events, const WaitLimit& limit) {
    // If the stop was requested before this line, the callback runs right here in the constructor,
    // and the first test in the loop returns Stopped.
    std::stop_callback onStop(limit.Stop, [this] {
        uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
    });
    for (;;) {
        if (limit.Stop.stop_requested())
            return WaitResult::Stopped;
        int timeout = -1;
        if (limit.Deadline != Clock::time_point::max()) {
            // The cast cuts fractions off, so one millisecond is added: with 0.4 ms left the
            // timeout is 1, not 0, which would make the loop spin until the deadline.
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(limit.Deadline - Clock::now()).count() + 1;
            if (limit.Deadline <= Clock::now())
                return WaitResult::TimedOut;
            // Capped at a minute to fit poll's int. With five minutes left poll gets 60000,
            // returns 0, and the loop works out the rest again.
            timeout = int(std::min<long long>(left, 60'000));
        }
        pollfd fds[2] = {{fd, events, 0}, {wake_, POLLIN, 0}};
        int rc = ::poll(fds, 2, timeout);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            throw TdsException(QStringLiteral("Waiting for the server failed (%1).").arg(ErrnoText(errno)), true);
        }
        // Without the read the eventfd would stay readable and later polls would return at once. A
        // signal left over from an earlier wait is harmless: the loop tests the token itself, not
        // the signal.
        if (fds[1].revents) {
            uint64_t drained;
            [[maybe_unused]] auto n = ::read(wake_, &drained, sizeof drained);
        }
        // Errors and hang-ups also set revents, so Ready means only that the caller's next system
        // call will not block; that call reports the error.
        if (fds[0].revents)
            return WaitResult::Ready;
    }
}

// fd_ is assigned only on success, so after an early end or an exception the socket is closed,
// even if it was open before the call.
WaitResult Socket::Connect(const QString& host, uint16_t port, const WaitLimit& limit) {
    Close();
    WaitResult result = WaitResult::Ready;
    auto addresses = Resolve(host, port, limit, result);
    if (result != WaitResult::Ready)
        return result;
    int lastError = 0;
    for (const Address& a : addresses) {
        int fd = ::socket(a.Family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&a.Storage), a.Length);
        if (rc < 0 && errno != EINPROGRESS) {
            lastError = errno;
            ::close(fd);
            continue;
        }
        if (rc < 0) {
            // The limit covers the whole attempt, not one address. An early end therefore returns
            // at once instead of trying the next address.
            WaitResult w = Wait(fd, POLLOUT, limit);
            if (w != WaitResult::Ready) {
                ::close(fd);
                return w;
            }
            // Writable means only that the attempt is over; SO_ERROR tells whether it succeeded.
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            if (err != 0) {
                lastError = err;
                ::close(fd);
                continue;
            }
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A server that vanishes without closing is noticed within about
        // two minutes, also while a command without time-out waits.
        setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        // After 30 s of silence six probes go out 10 s apart, so a dead peer is given up after
        // about 90 s.
        int idle = 30, interval = 10, count = 6;
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
        fd_ = fd;
        return WaitResult::Ready;
    }
    throw TdsException(QStringLiteral("Could not connect to %1 on port %2 (%3). Check that the server is running, "
                                      "accepts TCP connections and that no firewall blocks the port.")
                           .arg(host)
                           .arg(port)
                           .arg(lastError ? ErrnoText(lastError) : QStringLiteral("no address")),
                       true);
}

// `size` must be above zero, because recv returns 0 for an empty buffer and that is taken as the
// peer's close. Data already received is returned without looking at the limit.
size_t Socket::Read(uint8_t* buffer, size_t size, const WaitLimit& limit, WaitResult& result) {
    result = WaitResult::Ready;
    for (;;) {
        if (fd_ < 0)
            throw TdsException(QStringLiteral("The connection to the server is closed. Open a new connection."), true);
        ssize_t n = ::recv(fd_, buffer, size, 0);
        if (n > 0)
            return size_t(n);
        if (n == 0)
            throw TdsException(QStringLiteral("The server closed the connection. Open a new connection and try again."),
                               true);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            throw TdsException(
                QStringLiteral("Reading from the server failed (%1). Open a new connection and try again.")
                    .arg(ErrnoText(errno)),
                true);
        result = Wait(fd_, POLLIN, limit);
        if (result != WaitResult::Ready)
            return 0;
    }
}

// When the wait ends early, part of the data may already be sent and the count is not reported, so
// the caller cannot resume the message.
WaitResult Socket::Write(const uint8_t* data, size_t size, const WaitLimit& limit) {
    while (size > 0) {
        if (fd_ < 0)
            throw TdsException(QStringLiteral("The connection to the server is closed. Open a new connection."), true);
        ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitResult w = Wait(fd_, POLLOUT, limit);
            if (w != WaitResult::Ready)
                return w;
            continue;
        }
        throw TdsException(QStringLiteral("Sending to the server failed (%1). Open a new connection and try again.")
                               .arg(ErrnoText(errno)),
                           true);
    }
    return WaitResult::Ready;
}

QByteArray Socket::QueryUdp(const QString& host, uint16_t port, const QByteArray& request, const WaitLimit& limit,
                            WaitResult& result) {
    auto addresses = Resolve(host, port, limit, result);
    if (result != WaitResult::Ready)
        return {};
    // Ask every address of the host at once ("localhost" has two); the first
    // answer wins. Datagrams may be lost, so ask again every second.
    std::vector<int> fds;
    // Holds a reference, so descriptors added later are closed too, on return as well as on a
    // throw.
    struct Closer {
        std::vector<int>& fds;
        ~Closer() {
            for (int fd : fds)
                ::close(fd);
        }
    } closer{fds};
    for (const Address& a : addresses) {
        int fd = ::socket(a.Family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        // Connecting a datagram socket sends nothing, but it limits replies to this peer and lets
        // a closed port show up as ECONNREFUSED.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.Storage), a.Length) != 0) {
            ::close(fd);
            continue;
        }
        fds.push_back(fd);
    }
    if (fds.empty())
        throw TdsException(QStringLiteral("The SQL Server Browser on %1 could not be reached.").arg(host), true);
    // This method is static and has no wake_ of its own; the local object lends its eventfd. It is
    // declared before the callback, so it is destroyed after it.
    Socket waker;
    std::stop_callback onStop(limit.Stop, [&waker] {
        uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(waker.wake_, &one, sizeof one);
    });
    std::vector<bool> refused(fds.size(), false);
    for (;;) {
        for (size_t i = 0; i < fds.size(); ++i)
            if (!refused[i])
                ::send(fds[i], request.constData(), size_t(request.size()), MSG_NOSIGNAL);
        // With a deadline 2.5 s away the request goes out at about 0, 1 and 2 s, and the last
        // round lasts half a second.
        const auto roundEnd = std::min(limit.Deadline, Clock::now() + std::chrono::seconds(1));
        for (;;) {
            if (limit.Stop.stop_requested()) {
                result = WaitResult::Stopped;
                return {};
            }
            const auto now = Clock::now();
            if (now >= roundEnd)
                break;
            std::vector<pollfd> polls;
            // Refused sockets keep their place with no events asked for, so that polls[i] still
            // belongs to fds[i].
            for (size_t i = 0; i < fds.size(); ++i)
                polls.push_back({fds[i], short(refused[i] ? 0 : POLLIN), 0});
            polls.push_back({waker.wake_, POLLIN, 0});
            int timeout = int(std::chrono::duration_cast<std::chrono::milliseconds>(roundEnd - now).count()) + 1;
            int rc = ::poll(polls.data(), polls.size(), timeout);
            if (rc < 0 && errno != EINTR)
                throw TdsException(
                    QStringLiteral("Waiting for the SQL Server Browser failed (%1).").arg(ErrnoText(errno)), true);
            for (size_t i = 0; rc > 0 && i < fds.size(); ++i) {
                if (!polls[i].revents)
                    continue;
                // Larger than a UDP length field can express, so the reply is not cut off.
                QByteArray reply(65536, '\0');
                ssize_t n = ::recv(fds[i], reply.data(), size_t(reply.size()), 0);
                if (n > 0) {
                    reply.resize(n);
                    result = WaitResult::Ready;
                    return reply;
                }
                if (n < 0 && errno == ECONNREFUSED)
                    refused[i] = true;
            }
            // One refusal is not final, as another address may still answer. Only when none is
            // left does the query fail before its deadline.
            if (std::all_of(refused.begin(), refused.end(), [](bool r) { return r; }))
                throw TdsException(QStringLiteral("The SQL Server Browser on %1 did not answer (its port is closed). "
                                                  "Give the port after a comma instead of the instance name.")
                                       .arg(host),
                                   true);
        }
        if (Clock::now() >= limit.Deadline) {
            result = WaitResult::TimedOut;
            return {};
        }
    }
}

}  // namespace Vantrel::Platform::Tds
