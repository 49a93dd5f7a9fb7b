#pragma once
// A TCP connection whose every wait honours a deadline and a stop token.

#include <QString>

#include <chrono>
#include <cstdint>
#include <stop_token>

namespace Vantrel::Platform::Tds {

using Clock = std::chrono::steady_clock;

// When a wait gives up: the deadline (time_point::max() for none) and the
// caller's stop token.
struct WaitLimit {
    Clock::time_point Deadline = Clock::time_point::max();
    std::stop_token Stop;
};

enum class WaitResult { Ready, TimedOut, Stopped };

class Socket {
public:
    Socket();
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // Resolves the host and connects to the first address that answers.
    // Returns the WaitResult that ended the attempt early (TimedOut, Stopped)
    // or Ready; TdsException when no address could be reached.
    WaitResult Connect(const QString& host, uint16_t port, const WaitLimit& limit);
    bool IsOpen() const { return fd_ >= 0; }
    void Close();

    // Reads what is available, at least one byte. 0 with `result` set when
    // the wait ended early; TdsException when the peer closed the connection.
    size_t Read(uint8_t* buffer, size_t size, const WaitLimit& limit, WaitResult& result);
    // Writes everything; returns Ready or the result that ended the wait.
    WaitResult Write(const uint8_t* data, size_t size, const WaitLimit& limit);

    // Waits for one UDP datagram on a fresh socket; used by the SQL Browser
    // query. Returns the reply, empty when the wait ended.
    static QByteArray QueryUdp(const QString& host, uint16_t port, const QByteArray& request, const WaitLimit& limit,
                               WaitResult& result);

private:
    WaitResult Wait(int fd, short events, const WaitLimit& limit);
    int fd_ = -1;
    int wake_ = -1;  // eventfd the stop callback signals
};

}  // namespace Vantrel::Platform::Tds
