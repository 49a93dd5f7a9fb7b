#include "app/Views/VeilworkQml.h"

#include "Desktop/Views/DesktopQml.h"

#include <QtGlobal>

// Made by the QML module's type registrar.
void qml_register_types_Vantrel_Veilwork();

namespace Vantrel::Veilwork::Desktop::Views {

void InstallQml(QQmlEngine& engine) {
    Vantrel::Desktop::Views::InstallQml(engine);
    static const bool registered = [] {
        qml_register_types_Vantrel_Veilwork();
        return true;
    }();
    Q_UNUSED(registered);
}

}  // namespace Vantrel::Veilwork::Desktop::Views
