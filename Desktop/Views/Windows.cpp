/*
 * Builds the requests the dialog host opens for four windows, each with a QML file, a newly
 * allocated view model and handlers for Enter and Escape. Three of them start from Closing, where
 * both keys answer no; the settings request is filled in separately because its Enter runs the
 * save command. Two view models also need the window, which they get in the Opened handler, since
 * there is no session yet while the request is being built.
 */
#include "Desktop/Views/Windows.h"

#include "Desktop/ViewModels/DialogViewModels.h"
#include "Desktop/ViewModels/SettingsViewModel.h"

namespace Vantrel::Desktop::Views {

using Dialogs::DialogRequest;
using Dialogs::DialogSession;

namespace {

void AnswerNo(DialogSession& session) { session.answer(false); }

// A window of the module whose Enter and Escape both answer no (close it).
DialogRequest Closing(const QString& file, QObject* viewModel) {
    DialogRequest request;
    request.Source = ModuleFile(file);
    request.ViewModel = viewModel;
    request.Enter = AnswerNo;
    request.Escape = AnswerNo;
    return request;
}

}  // namespace

QUrl ModuleFile(const QString& relativePath) { return QUrl(QStringLiteral("qrc:/Vantrel/Desktop/") + relativePath); }

DialogRequest ConfirmWindow::Request(const QString& question, const QString& detail) {
    return Closing(QStringLiteral("Views/ConfirmWindow.qml"), new ViewModels::ConfirmViewModel(question, detail));
}

DialogRequest AboutWindow::Request(const QString& title, const QString& note) {
    return Closing(QStringLiteral("Views/AboutWindow.qml"), new ViewModels::AboutViewModel(title, note));
}

DialogRequest SettingsWindow::Request(Settings::SettingsStore& store, ViewModels::IFilePicker* picker) {
    auto* viewModel = new ViewModels::SettingsViewModel(store, picker);
    DialogRequest request;
    request.Source = ModuleFile(QStringLiteral("Views/SettingsWindow.qml"));
    request.ViewModel = viewModel;
    // Enter runs the save but does not answer the session itself. The answer true comes from the
    // Saved connection below, so a save that does not raise Saved leaves the session unanswered.
    request.Enter = [viewModel](DialogSession&) { viewModel->SaveCommand()->execute(); };
    request.Escape = AnswerNo;
    request.Opened = [viewModel](DialogSession& session) {
        viewModel->SetWindow(session.Window());
        // The session is the connection's context object: Qt drops the connection when the session
        // is destroyed, so the lambda's reference to it is not used afterwards.
        QObject::connect(viewModel, &ViewModels::SettingsViewModel::Saved, &session,
                         [&session] { session.answer(true); });
    };
    return request;
}

DialogRequest CrashWindow::Request(const QString& title, const QString& report, bool lastTime) {
    auto* viewModel = new ViewModels::CrashViewModel(title, report, lastTime);
    DialogRequest request = Closing(QStringLiteral("Views/CrashWindow.qml"), viewModel);
    request.Opened = [viewModel](DialogSession& session) { viewModel->SetWindow(session.Window()); };
    return request;
}

}  // namespace Vantrel::Desktop::Views
