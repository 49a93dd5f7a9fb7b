#include "Platform/Tds/Kerberos.h"

#include "Platform/Tds/SqlErrors.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>

namespace Vantrel::Platform::Tds {

namespace {

QString StatusText(OM_uint32 code, int type) {
    QString text;
    OM_uint32 more = 0, minor = 0;
    do {
        gss_buffer_desc buffer = GSS_C_EMPTY_BUFFER;
        gss_display_status(&minor, code, type, GSS_C_NO_OID, &more, &buffer);
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += QString::fromLocal8Bit(static_cast<const char*>(buffer.value), int(buffer.length));
        gss_release_buffer(&minor, &buffer);
    } while (more != 0);
    return text;
}

[[noreturn]] void Fail(const QString& spn, OM_uint32 major, OM_uint32 minor) {
    QString detail = StatusText(major, GSS_C_GSS_CODE);
    if (minor)
        detail += QStringLiteral(" (") + StatusText(minor, GSS_C_MECH_CODE) + QStringLiteral(")");
    throw TdsException(QStringLiteral("Windows sign-in (Kerberos) to %1 failed: %2. Check that you hold a Kerberos "
                                      "ticket (kinit) and that the server's service principal is registered.")
                           .arg(spn, detail));
}

}  // namespace

KerberosContext::KerberosContext(const QString& servicePrincipal) : spn_(servicePrincipal) {
    QByteArray text = servicePrincipal.toUtf8();
    gss_buffer_desc buffer{size_t(text.size()), text.data()};
    OM_uint32 minor = 0;
    gss_name_t name = GSS_C_NO_NAME;
    OM_uint32 major = gss_import_name(&minor, &buffer, GSS_KRB5_NT_PRINCIPAL_NAME, &name);
    if (GSS_ERROR(major))
        Fail(spn_, major, minor);
    name_ = name;
}

KerberosContext::~KerberosContext() {
    OM_uint32 minor = 0;
    if (context_) {
        gss_ctx_id_t ctx = static_cast<gss_ctx_id_t>(context_);
        gss_delete_sec_context(&minor, &ctx, GSS_C_NO_BUFFER);
    }
    if (name_) {
        gss_name_t name = static_cast<gss_name_t>(name_);
        gss_release_name(&minor, &name);
    }
}

QByteArray KerberosContext::Step(const QByteArray& input) {
    OM_uint32 minor = 0;
    gss_ctx_id_t ctx = static_cast<gss_ctx_id_t>(context_);
    gss_buffer_desc in{size_t(input.size()), const_cast<char*>(input.constData())};
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    OM_uint32 flags = 0;
    OM_uint32 major = gss_init_sec_context(
        &minor, GSS_C_NO_CREDENTIAL, &ctx, static_cast<gss_name_t>(name_), GSS_C_NO_OID,
        GSS_C_MUTUAL_FLAG | GSS_C_REPLAY_FLAG | GSS_C_SEQUENCE_FLAG | GSS_C_CONF_FLAG | GSS_C_INTEG_FLAG, 0,
        GSS_C_NO_CHANNEL_BINDINGS, input.isEmpty() ? GSS_C_NO_BUFFER : &in, nullptr, &out, &flags, nullptr);
    context_ = ctx;
    QByteArray token(static_cast<const char*>(out.value), int(out.length));
    gss_release_buffer(&minor, &out);
    if (GSS_ERROR(major))
        Fail(spn_, major, minor);
    complete_ = major == GSS_S_COMPLETE;
    return token;
}

}  // namespace Vantrel::Platform::Tds
