#include "Platform/Tds/Protocol/LoginExchange.h"

#include "Platform/Tds/Protocol/Kerberos.h"
#include "Platform/Tds/Protocol/ProtocolError.h"
#include "Platform/Tds/Protocol/Session.h"

#include <QSysInfo>

#include <unistd.h>

namespace Vantrel::Platform::Tds {

void LoginExchange::Run(const QString& host, uint16_t port, const QString& serverName, std::stop_token stop) {
    Session& s = session_;
    s.login_ = LoginReply();
    const WaitResult connected = s.channel_.Connect(host, port);
    if (connected != WaitResult::Ready)
        s.ThrowInterrupted(connected);
    Prelogin(host);
    std::unique_ptr<KerberosContext> kerberos;
    if (s.settings_.IntegratedSecurity)
        kerberos = std::make_unique<KerberosContext>(QStringLiteral("MSSQLSvc/%1:%2").arg(host).arg(port));
    const Login7Request request = Request(serverName, kerberos.get());
    s.login_.FedAuthRequested = request.FedAuth;
    SendSecret(PacketType::Login7, BuildLogin7(request));
    for (;;) {
        ReadReply();
        if (kerberos && AnswerSspi(*kerberos))
            continue;
        if (s.HasErrors())
            throw SqlException(s.TakeErrors(), true);
        if (s.login_.Acknowledged)
            return;
        if (s.login_.FedAuth && s.login_.FedAuthRequested) {
            SendAccessToken(stop);
            continue;
        }
        // Nothing was sent back, so waiting would only wait for the time-out.
        if (s.login_.SspiToken)
            ThrowProtocol(
                QStringLiteral("a sign-in challenge (SSPI) the login cannot answer, without acknowledgement"));
        ThrowProtocol(QStringLiteral("a login reply without acknowledgement"));
    }
}

void LoginExchange::Prelogin(const QString& host) {
    Session& s = session_;
    const bool fedAuth = !s.settings_.IntegratedSecurity && !s.credential_ && s.tokenCallback_;
    {
        MessageWriter w(s.channel_, PacketType::Prelogin);
        w.Append(BuildPrelogin(fedAuth));
        w.Finish();
    }
    prelogin_ = ParsePrelogin(s.channel_.ReadWholeMessage(LargestPreloginReply, "PRELOGIN reply"));
    if (prelogin_.Encryption != EncryptionOption::On && prelogin_.Encryption != EncryptionOption::Required)
        throw TlsException(QStringLiteral("The server %1 does not offer an encrypted connection, and this program "
                                          "only connects with encryption. Turn on encryption on the server.")
                               .arg(host),
                           true);
    s.channel_.StartTls(host, !s.settings_.TrustServerCertificate, s.extraCaFile_);
}

Login7Request LoginExchange::Request(const QString& serverName, KerberosContext* kerberos) const {
    const Session& s = session_;
    Login7Request q;
    q.PacketSize = uint32_t(s.settings_.PacketSize);
    q.HostName = QSysInfo::machineHostName();
    q.AppName = s.settings_.ApplicationName;
    q.ServerName = serverName;
    q.Language = s.settings_.CurrentLanguage;
    q.Database = s.settings_.InitialCatalog.trimmed();
    q.ClientPid = uint32_t(::getpid());
    if (kerberos) {
        q.Integrated = true;
        q.Sspi = kerberos->Step({});
    } else if (s.credential_) {
        q.UserName = s.credential_->UserId;
        q.Password = s.credential_->Password.get();
    } else {
        q.FedAuth = true;
        // Echoes the server's FEDAUTHREQUIRED; a server refuses a mismatch.
        q.FedAuthEcho = prelogin_.FedAuthRequired;
    }
    return q;
}

void LoginExchange::SendSecret(PacketType type, std::vector<uint8_t> payload) {
    MessageWriter w(session_.channel_, type);
    w.Append(payload);
    Wipe(payload.data(), payload.size());
    w.Finish();
    w.WipeBuffer();
}

void LoginExchange::ReadReply() {
    Session& s = session_;
    s.replyPending_ = true;
    s.replyStarted_ = false;
    s.login_.FedAuth.reset();
    s.login_.SspiToken.reset();
    while (s.Next() != Session::Token::End) {}
}

bool LoginExchange::AnswerSspi(KerberosContext& kerberos) {
    Session& s = session_;
    if (!s.login_.SspiToken || kerberos.IsComplete())
        return false;
    const QByteArray next = kerberos.Step(*s.login_.SspiToken);
    if (s.login_.Acknowledged || next.isEmpty())
        return false;
    MessageWriter w(s.channel_, PacketType::Sspi);
    w.Append(reinterpret_cast<const uint8_t*>(next.constData()), size_t(next.size()));
    w.Finish();
    return true;
}

void LoginExchange::SendAccessToken(std::stop_token stop) {
    Session& s = session_;
    AccessToken token = s.tokenCallback_(s.login_.FedAuth->Spn, s.login_.FedAuth->StsUrl, stop);
    if (stop.stop_requested())
        s.ThrowInterrupted(WaitResult::Stopped);
    auto payload = BuildFedAuthToken(token.Token, prelogin_.Nonce);
    Wipe(token.Token.data(), size_t(token.Token.size()) * 2);
    SendSecret(PacketType::FedAuthToken, std::move(payload));
}

}  // namespace Vantrel::Platform::Tds
