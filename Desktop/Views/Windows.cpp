#include "Desktop/Views/Windows.h"

#include "Desktop/ViewModels/DialogViewModels.h"
#include "Desktop/ViewModels/SettingsViewModel.h"

namespace Vantrel::Desktop::Views {

using Dialogs::DialogRequest;
using Dialogs::DialogSession;

namespace {

void AnswerNo(DialogSession& session) { session.answer(false); }

}  // namespace

QUrl ModuleFile(const QString& relativePath) { return QUrl(QStringLiteral("qrc:/Vantrel/Desktop/") + relativePath); }

DialogRequest ConfirmWindow::Request(const QString& question, const QString& detail) {
    DialogRequest request;
    request.Source = ModuleFile(QStringLiteral("Views/ConfirmWindow.qml"));
    request.ViewModel = new ViewModels::ConfirmViewModel(question, detail);
    request.Enter = AnswerNo;
    request.Escape = AnswerNo;
    return request;
}

DialogRequest AboutWindow::Request(const QString& title, const QString& note) {
    DialogRequest request;
    request.Source = ModuleFile(QStringLiteral("Views/AboutWindow.qml"));
    request.ViewModel = new ViewModels::AboutViewModel(title, note);
    request.Enter = AnswerNo;
    request.Escape = AnswerNo;
    return request;
}

DialogRequest SettingsWindow::Request(Settings::SettingsStore& store) {
    auto* viewModel = new ViewModels::SettingsViewModel(store);
    DialogRequest request;
    request.Source = ModuleFile(QStringLiteral("Views/SettingsWindow.qml"));
    request.ViewModel = viewModel;
    request.Enter = [viewModel](DialogSession&) { viewModel->SaveCommand()->execute(); };
    request.Escape = AnswerNo;
    request.Opened = [viewModel](DialogSession& session) {
        viewModel->SetWindow(session.Window());
        QObject::connect(viewModel, &ViewModels::SettingsViewModel::Saved, &session,
                         [&session] { session.answer(true); });
    };
    return request;
}

DialogRequest CrashWindow::Request(const QString& title, const QString& report, bool lastTime) {
    auto* viewModel = new ViewModels::CrashViewModel(title, report, lastTime);
    DialogRequest request;
    request.Source = ModuleFile(QStringLiteral("Views/CrashWindow.qml"));
    request.ViewModel = viewModel;
    request.Enter = AnswerNo;
    request.Escape = AnswerNo;
    request.Opened = [viewModel](DialogSession& session) { viewModel->SetWindow(session.Window()); };
    return request;
}

}  // namespace Vantrel::Desktop::Views
