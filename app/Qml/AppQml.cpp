/*
 * Registers the QML types an engine needs and builds the resource URLs of the module's files.
 */
#include "app/Qml/AppQml.h"

#include "Desktop/Assistant/Views/AssistantQml.h"

#include <QQmlEngine>

// Made by the QML module's type registrar.
void qml_register_types_Vantrel_Veilwork();

namespace Vantrel::App::Qml {

void InstallQml(QQmlEngine& engine) {
    Desktop::Views::InstallAssistantQml(engine);
    // The static's initialiser runs once per process, so later calls skip the registration.
    static const bool registered = [] {
        qml_register_types_Vantrel_Veilwork();
        return true;
    }();
    Q_UNUSED(registered);
}

QUrl AppFile(const QString& name) { return QUrl(QStringLiteral("qrc:/Vantrel/Veilwork/") + name); }

}  // namespace Vantrel::App::Qml
