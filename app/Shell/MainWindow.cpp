/*
 * Creates the main window from QML and hands it two objects: the main view model, and this one as
 * `code`, through which the QML reaches the commands and the closing guard. The constructor either
 * ends with a usable window or throws. After that the window is held through a QPointer, so the
 * dialog and exit paths test it first and do nothing once it is gone.
 */
#include "app/Shell/MainWindow.h"

#include "Core/Async/Async.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Views/Windows.h"
#include "app/Qml/AppQml.h"
#include "app/Shell/MainViewModel.h"

#include <QIcon>
#include <QQmlComponent>
#include <QQmlEngine>

namespace Vantrel::App::Shell {

namespace Async = Core::Async;
using Desktop::ViewModels::Command;

MainWindow::MainWindow(QQmlEngine& engine, Shell::MainViewModel& viewModel, Desktop::Dialogs::DialogHost& host,
                       Desktop::Settings::SettingsStore& settings, Desktop::ViewModels::IFilePicker* picker,
                       QObject* parent)
        : QObject(parent), viewModel_(viewModel), host_(host), store_(settings), picker_(picker) {
    // The commands must exist before the QML is loaded: they are CONSTANT properties, so a binding
    // that read null during creation would not be told of a later value.
    settings_ = Command::Make(this, [this] { Async::Forget(ShowSettingsAsync()); });
    about_ = Command::Make(this, [this] { OnAbout(); });
    exit_ = Command::Make(this, [this] { OnExit(); });

    QQmlComponent component(&engine, Qml::AppFile(QStringLiteral("MainWindow.qml")), QQmlComponent::PreferSynchronous);
    QObject* created = component.isError()
                           ? nullptr
                           : component.createWithInitialProperties(
                                 {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&viewModel)},
                                  {QStringLiteral("code"), QVariant::fromValue<QObject*>(this)}});
    // The cast also gives null when the root object is not a window. That object is deleted here,
    // because a throwing constructor never reaches the destructor.
    window_ = qobject_cast<QQuickWindow*>(created);
    if (!window_) {
        delete created;
        qWarning("Cannot open the main window: %s", qPrintable(component.errorString()));
        throw Desktop::Dialogs::DialogException(QStringLiteral(
            "Vantrel cannot open its main window. Install Vantrel again; if that does not help, write to support."));
    }
    // Keeps the QML engine's garbage collector from deleting the window, which the destructor
    // deletes.
    QQmlEngine::setObjectOwnership(window_, QQmlEngine::CppOwnership);
    window_->setIcon(QIcon(QStringLiteral(":/Vantrel/Desktop/Assets/vantrel.svg")));
}

MainWindow::~MainWindow() { delete window_; }

bool MainWindow::allowClose() {
    if (!viewModel_.IsScrambling())
        return true;
    // ShowMessage, not SetMessage, so that a second attempt to close shows the same text again.
    viewModel_.ShowMessage(QStringLiteral("Wait for the scramble to finish before closing."));
    return false;
}

QFuture<void> MainWindow::ShowSettingsAsync() {
    if (!window_)
        return Async::Ready();
    QFuture<bool> closed = host_.ShowAsync(Desktop::Views::SettingsWindow::Request(store_, picker_), window_);
    // Drops the dialog's bool result, so callers learn only that it has closed.
    return Async::Then(closed, this, [](bool) {});
}

QString MainWindow::AboutNote() {
    return QStringLiteral(
        "Vantrel signs in as you: your Vantrel account for Azure SQL, or your Windows account for SQL Server on your "
        "network. A SQL login's password is kept only in the system's secure store, and only if you ask.");
}

void MainWindow::OnAbout() {
    if (window_)
        host_.Open(Desktop::Views::AboutWindow::Request(QStringLiteral("Vantrel SQL Veilwork"), AboutNote()), window_);
}

void MainWindow::OnExit() {
    if (window_)
        window_->close();
}

}  // namespace Vantrel::App::Shell
