#include "Desktop/Assistant/Views/AssistantWindows.h"

#include "Desktop/Assistant/ViewModels/AssistantSettingsViewModel.h"
#include "Desktop/Assistant/ViewModels/AssistantViewModel.h"

namespace Vantrel::Desktop::Views {

using Dialogs::DialogRequest;
using Dialogs::DialogSession;

QUrl AssistantFile(const QString& relativePath) {
    return QUrl(QStringLiteral("qrc:/Vantrel/Desktop/Assistant/") + relativePath);
}

DialogRequest AssistantSettingsWindow::Request(Assistant::AssistantService& service) {
    auto* viewModel = new ViewModels::AssistantSettingsViewModel(service);
    DialogRequest request;
    request.Source = AssistantFile(QStringLiteral("Views/AssistantSettingsWindow.qml"));
    request.ViewModel = viewModel;
    request.Enter = [viewModel](DialogSession&) { viewModel->SaveCommand()->execute(); };
    request.Escape = [](DialogSession& session) { session.answer(false); };
    request.Opened = [viewModel](DialogSession& session) {
        QObject::connect(viewModel, &ViewModels::AssistantSettingsViewModel::Saved, &session,
                         [&session] { session.answer(true); });
    };
    return request;
}

DialogRequest AssistantWindow::Request(ViewModels::AssistantViewModel& assistant) {
    DialogRequest request;
    request.Source = AssistantFile(QStringLiteral("Views/AssistantWindow.qml"));
    // Not the window's own view model: the conversation outlives it.
    request.Properties.insert(QStringLiteral("assistant"), QVariant::fromValue(&assistant));
    request.Kind = Dialogs::WindowKind::Window;
    return request;
}

QQuickWindow* AssistantWindows::OwnerOf(QWindow* owner) const {
    if (auto* quick = qobject_cast<QQuickWindow*>(owner))
        return quick;
    return host_.Owner();
}

QFuture<void> AssistantWindows::ShowSettingsAsync(Assistant::AssistantService& service, QWindow* owner) {
    return Core::Async::Then(host_.ShowAsync(AssistantSettingsWindow::Request(service), OwnerOf(owner)), &host_,
                             [](bool) {});
}

QWindow* AssistantWindows::PopOut(ViewModels::AssistantViewModel& assistant, QWindow* owner) {
    return host_.Open(AssistantWindow::Request(assistant), OwnerOf(owner))->Window();
}

}  // namespace Vantrel::Desktop::Views
