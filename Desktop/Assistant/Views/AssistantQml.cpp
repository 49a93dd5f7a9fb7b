#include "Desktop/Assistant/Views/AssistantQml.h"

#include "Desktop/Views/DesktopQml.h"

#include <QtGlobal>

// Made by the QML module's type registrar.
void qml_register_types_Vantrel_Desktop_Assistant();

namespace Vantrel::Desktop::Views {

void InstallAssistantQml(QQmlEngine& engine) {
    InstallQml(engine);
    static const bool registered = [] {
        qml_register_types_Vantrel_Desktop_Assistant();
        return true;
    }();
    Q_UNUSED(registered);
}

}  // namespace Vantrel::Desktop::Views
