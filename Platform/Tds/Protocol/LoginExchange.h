#pragma once
// The sign-in conversation with one server: TCP, PRELOGIN, TLS inside
// PRELOGIN packets, LOGIN7, then the rounds the server asks for (Kerberos
// tokens in SSPI messages, an Entra ID access token after FEDAUTHINFO) until
// it acknowledges the login, refuses it, or routes the client elsewhere.

#include "Platform/Tds/Protocol/LoginMessages.h"
#include "Platform/Tds/Protocol/Tokens.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stop_token>

namespace Vantrel::Platform::Tds {

class Session;
class KerberosContext;

// What the server's login replies said; the session fills it as it applies
// their tokens.
struct LoginReply {
    bool Acknowledged = false;
    std::optional<ServerRoute> Route;
    std::optional<FedAuthInfo> FedAuth;
    // This login announced FEDAUTH (only then may the server acknowledge it).
    bool FedAuthRequested = false;
    std::optional<QByteArray> SspiToken;
};

class LoginExchange {
public:
    explicit LoginExchange(Session& session) : session_(session) {}
    // Signs in at host:port, naming `serverName` in LOGIN7. Afterwards the
    // session's LoginReply says whether the server sent the client on.
    void Run(const QString& host, uint16_t port, const QString& serverName, std::stop_token stop);

private:
    void Prelogin(const QString& host);
    Login7Request Request(const QString& serverName, KerberosContext* kerberos) const;
    void SendSecret(PacketType type, std::vector<uint8_t> payload);
    void ReadReply();
    // True when a Kerberos token was sent back and another reply follows.
    bool AnswerSspi(KerberosContext& kerberos);
    void SendAccessToken(std::stop_token stop);

    Session& session_;
    PreloginReply prelogin_;
};

}  // namespace Vantrel::Platform::Tds
