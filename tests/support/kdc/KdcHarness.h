#pragma once
// A private MIT Kerberos realm for tests: krb5kdc on 127.0.0.1 with its
// database, configuration, credential cache and keytab in a temporary folder.
// Start() points KRB5_CONFIG, KRB5_KDC_PROFILE and KRB5CCNAME (and
// KRB5RCACHETYPE=none) of this process at that folder; Stop() stops the KDC,
// restores the variables and removes the folder.
//
//   KdcHarness kdc;
//   if (QString why; !KdcHarness::Available(&why)) GTEST_SKIP() << why.toStdString();
//   kdc.Start();
//   kdc.AddServicePrincipal("localhost", peer.Port());   // into kdc.KeytabPath()
//   kdc.Kinit();                                         // the user's ticket-granting ticket

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace Vantrel::Testing {

class KdcHarness {
public:
    static constexpr const char* Realm = "VANTREL.TEST";

    KdcHarness() = default;
    ~KdcHarness();
    KdcHarness(const KdcHarness&) = delete;
    KdcHarness& operator=(const KdcHarness&) = delete;

    // Whether krb5kdc, kdb5_util, kadmin.local and kinit are installed; when
    // not, `why` names what is missing.
    static bool Available(QString* why = nullptr);

    // Makes the realm with user `user`@VANTREL.TEST (a fresh random password,
    // see Password()) and starts the KDC. std::runtime_error on failure.
    void Start(const QString& user = QStringLiteral("alice"));
    void Stop();

    // Adds MSSQLSvc/<host>:<port>@VANTREL.TEST with a random key and exports
    // it to KeytabPath(); returns the principal name.
    QString AddServicePrincipal(const QString& host, uint16_t port);
    // Adds any service principal ("HTTP/localhost") and exports it likewise.
    QString AddService(const QString& name);
    // Gets the user's ticket-granting ticket into the private cache.
    void Kinit();

    QString Directory() const { return dir_; }
    QString KeytabPath() const { return dir_ + QStringLiteral("/service.keytab"); }
    QString ConfigPath() const { return dir_ + QStringLiteral("/krb5.conf"); }
    QString CachePath() const { return dir_ + QStringLiteral("/ccache"); }
    QString UserPrincipal() const { return user_ + QLatin1Char('@') + QLatin1String(Realm); }
    QString Password() const { return password_; }
    uint16_t Port() const { return port_; }

private:
    void SetEnv(const char* name, const QString& value);
    void KadminLocal(const QString& query);

    QString dir_;
    QString user_;
    QString password_;
    uint16_t port_ = 0;
    pid_t kdcPid_ = -1;
    std::map<std::string, std::optional<std::string>> savedEnv_;
};

}  // namespace Vantrel::Testing
