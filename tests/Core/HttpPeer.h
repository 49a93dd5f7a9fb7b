#pragma once
// A loopback HTTP/1.1 peer on its own thread for the HTTP tests.
// Paths: "/status/<code>" answers with that status; "/hang" never answers;
// "/truncated" promises 100 bytes of body, sends 5 and hangs up;
// "/redirect?to=<percent-encoded address>" answers 302 to that address;
// anything else answers 200 with the body "hello".

#include <QByteArray>
#include <QThread>

#include <future>
#include <mutex>

namespace Vantrel::Core::Tests {

struct SeenRequest {
    QByteArray method;
    QByteArray target;
    QByteArray body;
    QByteArray authorization;  // the Authorization header's value, if any
};

class HttpPeer : public QThread {
public:
    HttpPeer();
    ~HttpPeer() override;

    quint16 Port() const { return port_; }
    QByteArray Url(const QByteArray& pathAndQuery) const;
    SeenRequest Last() const;
    int Count() const;

protected:
    void run() override;

private:
    quint16 port_ = 0;
    std::promise<quint16> ready_;
    mutable std::mutex lock_;
    SeenRequest last_;
    int count_ = 0;
};

}  // namespace Vantrel::Core::Tests
