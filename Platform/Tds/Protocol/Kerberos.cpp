#include "Platform/Tds/Protocol/Kerberos.h"

#include "Platform/Tds/SqlErrors.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

namespace Vantrel::Platform::Tds {

namespace {

// A buffer GSSAPI filled, released when it goes.
class GssBuffer {
public:
    GssBuffer() = default;
    GssBuffer(const GssBuffer&) = delete;
    GssBuffer& operator=(const GssBuffer&) = delete;
    ~GssBuffer() {
        OM_uint32 minor = 0;
        gss_release_buffer(&minor, &buffer_);
    }
    gss_buffer_t get() { return &buffer_; }
    QByteArray Bytes() const { return QByteArray(static_cast<const char*>(buffer_.value), qsizetype(buffer_.length)); }

private:
    gss_buffer_desc buffer_ = GSS_C_EMPTY_BUFFER;
};

QString StatusText(OM_uint32 code, int type) {
    QString text;
    OM_uint32 more = 0, minor = 0;
    do {
        GssBuffer buffer;
        gss_display_status(&minor, code, type, GSS_C_NO_OID, &more, buffer.get());
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLocal8Bit(buffer.Bytes());
    } while (more != 0);
    return text;
}

[[noreturn]] void Fail(const QString& spn, OM_uint32 major, OM_uint32 minor) {
    QString detail = StatusText(major, GSS_C_GSS_CODE);
    if (minor)
        detail += QStringLiteral(" (") + StatusText(minor, GSS_C_MECH_CODE) + QStringLiteral(")");
    throw TdsException(QStringLiteral("Windows sign-in (Kerberos) to %1 failed: %2. Check that you hold a Kerberos "
                                      "ticket (kinit) and that the server's service principal is registered.")
                           .arg(spn, detail),
                       true);
}

}  // namespace

void KerberosContext::ReleaseName::operator()(gss_name_struct* name) const {
    OM_uint32 minor = 0;
    gss_release_name(&minor, &name);
}

void KerberosContext::DeleteContext::operator()(gss_ctx_id_struct* context) const {
    OM_uint32 minor = 0;
    gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
}

KerberosContext::KerberosContext(const QString& servicePrincipal) : spn_(servicePrincipal) {
    QByteArray text = servicePrincipal.toUtf8();
    gss_buffer_desc buffer{size_t(text.size()), text.data()};
    OM_uint32 minor = 0;
    gss_name_t name = GSS_C_NO_NAME;
    const OM_uint32 major = gss_import_name(&minor, &buffer, GSS_KRB5_NT_PRINCIPAL_NAME, &name);
    if (GSS_ERROR(major))
        Fail(spn_, major, minor);
    name_.reset(name);
}

QByteArray KerberosContext::Step(const QByteArray& input) {
    OM_uint32 minor = 0;
    gss_ctx_id_t context = context_.release();
    gss_buffer_desc in{size_t(input.size()), const_cast<char*>(input.constData())};
    GssBuffer out;
    OM_uint32 flags = 0;
    const OM_uint32 major = gss_init_sec_context(
        &minor, GSS_C_NO_CREDENTIAL, &context, name_.get(), GSS_C_NO_OID,
        GSS_C_MUTUAL_FLAG | GSS_C_REPLAY_FLAG | GSS_C_SEQUENCE_FLAG | GSS_C_CONF_FLAG | GSS_C_INTEG_FLAG, 0,
        GSS_C_NO_CHANNEL_BINDINGS, input.isEmpty() ? GSS_C_NO_BUFFER : &in, nullptr, out.get(), &flags, nullptr);
    context_.reset(context);
    if (GSS_ERROR(major))
        Fail(spn_, major, minor);
    complete_ = major == GSS_S_COMPLETE;
    return out.Bytes();
}

}  // namespace Vantrel::Platform::Tds
