/*
 * Turns a sign-in choice into the name it is stored under.
 */
#include "Sql/SqlTarget.h"

namespace Vantrel::Sql {

QString ToString(SqlSignIn signIn) {
    switch (signIn) {
    case SqlSignIn::Entra: return QStringLiteral("Entra");
    case SqlSignIn::Windows: return QStringLiteral("Windows");
    case SqlSignIn::SqlLogin: return QStringLiteral("SqlLogin");
    }
    // Value 3 gives "3", whose leading digit ends the member search in ChoicesJson's Named.
    return QString::number(static_cast<int32_t>(signIn));
}

}  // namespace Vantrel::Sql
