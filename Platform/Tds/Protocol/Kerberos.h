#pragma once
// Integrated sign-in through GSSAPI (Kerberos): the security tokens that
// travel in LOGIN7 and in SSPI messages.

#include <QByteArray>
#include <QString>

#include <memory>

struct gss_name_struct;
struct gss_ctx_id_struct;

namespace Vantrel::Platform::Tds {

class KerberosContext {
public:
    // servicePrincipal: "MSSQLSvc/host:port" (the default realm is added).
    explicit KerberosContext(const QString& servicePrincipal);

    // Consumes the server's token (empty for the first step) and gives the
    // next token to send (possibly empty). TdsException on failure.
    QByteArray Step(const QByteArray& input);
    bool IsComplete() const { return complete_; }

private:
    struct ReleaseName {
        void operator()(gss_name_struct* name) const;
    };
    struct DeleteContext {
        void operator()(gss_ctx_id_struct* context) const;
    };

    QString spn_;
    std::unique_ptr<gss_name_struct, ReleaseName> name_;
    std::unique_ptr<gss_ctx_id_struct, DeleteContext> context_;
    bool complete_ = false;
};

}  // namespace Vantrel::Platform::Tds
