#include "app/Workspace/WorkspaceWindows.h"

#include "app/Qml/AppQml.h"
#include "app/Workspace/ScrambleChoicesViewModel.h"

#include <QQmlEngine>

namespace Vantrel::Veilwork::Desktop::Views {

using Vantrel::Desktop::Dialogs::DialogRequest;
using Vantrel::Desktop::Dialogs::DialogSession;

DialogRequest ScrambleWindow::Request(std::shared_ptr<ViewModels::ScrambleChoicesViewModel> choices) {
    QQmlEngine::setObjectOwnership(choices.get(), QQmlEngine::CppOwnership);
    DialogRequest request;
    request.Source = AppFile(QStringLiteral("ScrambleWindow.qml"));
    // The caller owns the view model; the window holds it until it closes.
    request.Properties.insert(QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(choices.get())));
    // Cancel is the default button as well as the cancel button: Enter never
    // scrambles.
    request.Enter = [](DialogSession& session) { session.answer(false); };
    request.Escape = [](DialogSession& session) { session.answer(false); };
    request.Opened = [choices](DialogSession& session) {
        QObject::connect(&session, &QObject::destroyed, [choices] {});
    };
    return request;
}

}  // namespace Vantrel::Veilwork::Desktop::Views
