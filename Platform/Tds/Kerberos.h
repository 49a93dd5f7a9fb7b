#pragma once
// Integrated sign-in through GSSAPI (Kerberos): the security tokens that
// travel in LOGIN7 and in SSPI messages.

#include <QByteArray>
#include <QString>

namespace Vantrel::Platform::Tds {

class KerberosContext {
public:
    // servicePrincipal: "MSSQLSvc/host:port" (the default realm is added).
    explicit KerberosContext(const QString& servicePrincipal);
    ~KerberosContext();
    KerberosContext(const KerberosContext&) = delete;
    KerberosContext& operator=(const KerberosContext&) = delete;

    // Consumes the server's token (empty for the first step) and gives the
    // next token to send (possibly empty). TdsException on failure.
    QByteArray Step(const QByteArray& input);
    bool IsComplete() const { return complete_; }

private:
    QString spn_;
    void* name_ = nullptr;     // gss_name_t
    void* context_ = nullptr;  // gss_ctx_id_t
    bool complete_ = false;
};

}  // namespace Vantrel::Platform::Tds
