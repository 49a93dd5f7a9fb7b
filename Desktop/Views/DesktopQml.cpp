#include "Desktop/Views/DesktopQml.h"

#include "Desktop/Styles/Icons.h"

#include <QQmlEngine>
#include <QQuickStyle>

// Made by the QML module's type registrar.
void qml_register_types_Vantrel_Desktop();

namespace Vantrel::Desktop::Views {

void InstallQml(QQmlEngine& engine) {
    static const bool registered = [] {
        qml_register_types_Vantrel_Desktop();
        // The views are drawn for Fusion, which takes every colour from the
        // palette the theme gives each window.
        QQuickStyle::setStyle(QStringLiteral("Fusion"));
        return true;
    }();
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral("qrc:/"));
    if (!engine.imageProvider(QStringLiteral("vantrel")))
        engine.addImageProvider(QStringLiteral("vantrel"), new Styles::IconProvider());
}

}  // namespace Vantrel::Desktop::Views
