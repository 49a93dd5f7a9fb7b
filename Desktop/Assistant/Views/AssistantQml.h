#pragma once
// Sets a QML engine up for the assistant's module "Vantrel.Desktop.Assistant"
// (and the desktop layer's, which it stands on). Call it before loading any
// QML that imports the module.

class QQmlEngine;

namespace Vantrel::Desktop::Views {

void InstallAssistantQml(QQmlEngine& engine);

}  // namespace Vantrel::Desktop::Views
