/*
 * Builds the dialog requests for picking a database and for asking a password, and puts the
 * password question to the user through the dialog host. A request carries the QML file, the view
 * model and the key handlers; what needs a live session is wired in its Opened callback. The two
 * windows close from opposite ends: the picking window watches its view model's IsDone, while the
 * password window hands its view model a callback that ends the session.
 */
#include "app/DatabasePicking/DatabaseWindows.h"

#include "Core/Async/Async.h"
#include "Desktop/Dialogs/KeepCentre.h"
#include "app/DatabasePicking/PasswordPromptViewModel.h"
#include "app/DatabasePicking/PickDatabaseViewModel.h"
#include "app/Qml/AppQml.h"

#include <QQmlEngine>

namespace Vantrel::App::DatabasePicking {

namespace Async = Core::Async;
using Desktop::Dialogs::DialogRequest;
using Desktop::Dialogs::DialogSession;
using Services::SqlPasswordAnswer;

namespace {

// Keeps `owned` alive as long as `session` is.
template <class T>
void KeepWith(DialogSession& session, std::shared_ptr<T> owned) {
    // The empty slot does nothing; its capture does the work. The connection holds the shared
    // pointer and drops it when the session is destroyed.
    QObject::connect(&session, &QObject::destroyed, [owned] {});
}

}  // namespace

DialogRequest PickDatabaseWindow::Request(std::shared_ptr<PickDatabaseViewModel> viewModel) {
    // The shared pointer owns this object, so the QML engine must not also claim it and delete it.
    QQmlEngine::setObjectOwnership(viewModel.get(), QQmlEngine::CppOwnership);
    DialogRequest request;
    request.Source = Qml::AppFile(QStringLiteral("PickDatabaseWindow.qml"));
    request.Properties.insert(QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(viewModel.get()));
    // What Enter does is the window's: the server's boxes list, the
    // database's box and the list use the database.
    request.Enter = [](DialogSession&) {};
    request.Escape = [](DialogSession& session) { session.close(); };
    request.Opened = [viewModel](DialogSession& session) {
        KeepWith(session, viewModel);
        Desktop::Dialogs::KeepCentre::Attach(session.Window());
        PickDatabaseViewModel* model = viewModel.get();
        // The session is the receiver here, so the connection ends with it and the captured
        // reference cannot outlive it.
        QObject::connect(model, &PickDatabaseViewModel::IsDoneChanged, &session, [model, &session] {
            if (model->IsDone())
                session.close();
        });
        QObject::connect(&session, &DialogSession::Closed, model, [model] { model->Closed(); });
    };
    return request;
}

DialogRequest PasswordWindow::Request(const QString& server, const QString& login, const QString& reason) {
    auto* viewModel = new PasswordPromptViewModel(server, login, reason);
    DialogRequest request;
    request.Source = Qml::AppFile(QStringLiteral("PasswordWindow.qml"));
    request.ViewModel = viewModel;
    // Enter and Escape go through the view model, not straight to the session, so the typed
    // password is emptied before the window closes.
    request.Enter = [viewModel](DialogSession&) { viewModel->Ok(); };
    request.Escape = [viewModel](DialogSession&) { viewModel->Cancel(); };
    request.Opened = [viewModel](DialogSession& session) {
        viewModel->SetAnswer([&session](const std::optional<SqlPasswordAnswer>& answer) {
            if (answer)
                session.Accept(QVariant::fromValue(*answer));
            else
                session.close();
        });
    };
    return request;
}

QFuture<std::optional<SqlPasswordAnswer>> PasswordPrompt::AskPasswordAsync(const QString& server, const QString& login,
                                                                           const QString& reason) {
    QQuickWindow* owner = host_.Owner();
    if (!owner)
        return Async::Ready(std::optional<SqlPasswordAnswer>());
    return host_.AskAsync<SqlPasswordAnswer>(PasswordWindow::Request(server, login, reason), owner);
}

}  // namespace Vantrel::App::DatabasePicking
