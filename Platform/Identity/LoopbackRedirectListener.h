#pragma once
// The end of a browser sign-in: a small HTTP listener on 127.0.0.1 (a free
// port, never another address) that waits for the browser to be sent back
// with the answer, shows a short page telling the user to go back to the
// application, and hands the answer over.

#include "Platform/Identity/RedirectRequest.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <stop_token>

namespace Vantrel::Platform::Identity {

class LoopbackRedirectListener {
public:
    // Listens at once; AuthenticationFailedException when it cannot.
    LoopbackRedirectListener();
    ~LoopbackRedirectListener();
    LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
    LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

    quint16 Port() const { return port_; }
    // "http://localhost:<port>", the redirect address given to Entra ID.
    QString RedirectUri() const;

    // Waits for the browser's answer to the sign-in that sent `expectedState`
    // and returns it (a code, or Entra ID's error). Requests that carry no
    // answer get "404" and the wait goes on. An answer with another state is
    // refused with AuthenticationFailedException. OperationCanceledException
    // when `stop` is asked for.
    RedirectRequest Wait(const QByteArray& expectedState, std::stop_token stop);

    // How long one connection may take to send its request.
    static constexpr std::chrono::seconds RequestTimeout{30};
    // Connections served at once; more are closed at once.
    static constexpr int MaxConnections = 16;

private:
    int listenFd_ = -1;
    quint16 port_ = 0;
};

}  // namespace Vantrel::Platform::Identity
