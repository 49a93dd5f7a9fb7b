#include "app/Workspace/WorkspaceWindows.h"

#include "Core/Async/Async.h"
#include "app/Qml/AppQml.h"
#include "app/Workspace/ConfirmationViewModel.h"

#include <QQmlEngine>

namespace Vantrel::App::Workspace {

using Desktop::Dialogs::DialogRequest;
using Desktop::Dialogs::DialogSession;

DialogRequest ScrambleWindow::Request(std::shared_ptr<ConfirmationViewModel> choices) {
    QQmlEngine::setObjectOwnership(choices.get(), QQmlEngine::CppOwnership);
    DialogRequest request;
    request.Source = Qml::AppFile(QStringLiteral("ScrambleWindow.qml"));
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

QFuture<void> WorkspaceWindows::ShowScrambleAsync(std::shared_ptr<ConfirmationViewModel> viewModel) {
    QQuickWindow* owner = host_.Owner();
    if (!owner)
        return Core::Async::Ready();
    return Core::Async::Then(host_.ShowAsync(ScrambleWindow::Request(viewModel), owner), &host_, [viewModel](bool) {});
}

}  // namespace Vantrel::App::Workspace
