#pragma once
// The application's QML module "Vantrel.Veilwork" (its windows, loaded from
// qrc:/Vantrel/Veilwork/), on top of the desktop layer's.

#include <QString>
#include <QUrl>

class QQmlEngine;

namespace Vantrel::App::Qml {

// Sets `engine` up for the desktop layer's module and this one. Call it
// before loading any of the application's windows.
void InstallQml(QQmlEngine& engine);

// A file of the module, e.g. "MainWindow.qml".
QUrl AppFile(const QString& name);

}  // namespace Vantrel::App::Qml
