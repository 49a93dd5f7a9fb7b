#pragma once
// Sets a QML engine up for the desktop layer's module "Vantrel.Desktop":
// the module's types, its import path, the icon image provider and the
// controls style. Call it before loading any QML that imports the module.

class QQmlEngine;

namespace Vantrel::Desktop::Views {

void InstallQml(QQmlEngine& engine);

}  // namespace Vantrel::Desktop::Views
