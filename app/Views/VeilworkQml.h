#pragma once
// Sets a QML engine up for the application's windows: the shared layer's
// module "Vantrel.Desktop" and the application's own "Vantrel.Veilwork".
// Call it before loading any of the application's QML.

class QQmlEngine;

namespace Vantrel::Veilwork::Desktop::Views {

void InstallQml(QQmlEngine& engine);

}  // namespace Vantrel::Veilwork::Desktop::Views
