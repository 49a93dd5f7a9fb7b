#include "Sql/SqlTarget.h"

#include "Platform/Types/RecordText.h"

namespace Vantrel::Sql {

QString ToString(SqlSignIn signIn) {
    switch (signIn) {
    case SqlSignIn::Entra: return QStringLiteral("Entra");
    case SqlSignIn::Windows: return QStringLiteral("Windows");
    case SqlSignIn::SqlLogin: return QStringLiteral("SqlLogin");
    }
    return QString::number(static_cast<int32_t>(signIn));
}

size_t SqlTarget::Hash() const {
    return Platform::HashMembers(Server, Database, SignIn, TrustServerCertificate, UserName);
}

QString SqlTarget::ToString() const {
    return Platform::RecordText(u"SqlTarget")(u"Server", Server)(u"Database", Database)(u"SignIn", SignIn)(
               u"TrustServerCertificate", TrustServerCertificate)(u"UserName", UserName)
        .Finish();
}

}  // namespace Vantrel::Sql
