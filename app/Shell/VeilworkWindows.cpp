#include "app/Shell/VeilworkWindows.h"

#include "Core/Async/Async.h"
#include "Desktop/Dialogs/KeepCentre.h"
#include "app/DatabasePicking/PasswordPromptViewModel.h"
#include "app/DatabasePicking/PickDatabaseViewModel.h"
#include "app/Qml/AppQml.h"

#include <QQmlEngine>

namespace Vantrel::App::Shell {

namespace Async = Core::Async;
using Services::SqlPasswordAnswer;
using Desktop::Dialogs::DialogRequest;
using Desktop::Dialogs::DialogSession;
using Desktop::ViewModels::FilePickerRequest;

namespace {

// Keeps `owned` alive as long as `session` is.
template <class T>
void KeepWith(DialogSession& session, std::shared_ptr<T> owned) {
    QObject::connect(&session, &QObject::destroyed, [owned] {});
}

}  // namespace

DialogRequest PickDatabaseWindow::Request(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel) {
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
        DatabasePicking::PickDatabaseViewModel* model = viewModel.get();
        QObject::connect(model, &DatabasePicking::PickDatabaseViewModel::IsDoneChanged, &session, [model, &session] {
            if (model->IsDone())
                session.close();
        });
        QObject::connect(&session, &DialogSession::Closed, model, [model] { model->Closed(); });
    };
    return request;
}

DialogRequest PasswordWindow::Request(const QString& server, const QString& login, const QString& reason) {
    auto* viewModel = new DatabasePicking::PasswordPromptViewModel(server, login, reason);
    DialogRequest request;
    request.Source = Qml::AppFile(QStringLiteral("PasswordWindow.qml"));
    request.ViewModel = viewModel;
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

VeilworkWindows::VeilworkWindows(Desktop::Dialogs::DialogHost& host,
                                 Desktop::ViewModels::IFilePicker& picker, QObject* parent)
        : QObject(parent), Owner([&host] { return host.Owner(); }), host_(host), picker_(picker) {}

QFuture<void> VeilworkWindows::ShowModal(const DialogRequest& request, QQuickWindow* owner) {
    return Async::Then(host_.ShowAsync(request, owner), this, [](bool) {});
}

QFuture<void> VeilworkWindows::ShowPickDatabaseAsync(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel) {
    QQuickWindow* owner = Owner ? Owner() : nullptr;
    if (!owner)
        return Async::Ready();
    return ShowModal(PickDatabaseWindow::Request(std::move(viewModel)), owner);
}

QFuture<std::optional<SqlPasswordAnswer>> VeilworkWindows::AskPasswordAsync(const QString& server,
                                                                            const QString& login,
                                                                            const QString& reason) {
    QQuickWindow* owner = Owner ? Owner() : nullptr;
    if (!owner)
        return Async::Ready(std::optional<SqlPasswordAnswer>());
    return host_.AskAsync<SqlPasswordAnswer>(PasswordWindow::Request(server, login, reason), owner);
}

QFuture<void> VeilworkWindows::ShowScrambleAsync(std::shared_ptr<Workspace::ScrambleChoicesViewModel> viewModel) {
    QQuickWindow* owner = Owner ? Owner() : nullptr;
    if (!owner || !ScrambleWindow)
        return Async::Ready();
    return Async::Then(host_.ShowAsync(ScrambleWindow(viewModel), owner), this, [viewModel](bool) {});
}

FilePickerRequest VeilworkWindows::OpenProjectRequest() {
    FilePickerRequest request;
    request.Title = QStringLiteral("Choose a SQL Veilwork project file");
    request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)"), QStringLiteral("JSON (*.json)")};
    return request;
}

FilePickerRequest VeilworkWindows::SaveProjectRequest(const QString& suggestedName) {
    FilePickerRequest request;
    request.Title = QStringLiteral("Save the SQL Veilwork project file");
    request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)")};
    request.SuggestedName = suggestedName;
    request.DefaultSuffix = QStringLiteral("json");
    return request;
}

QFuture<std::optional<QString>> VeilworkWindows::Picked(const QFuture<QString>& path, QObject* receiver) {
    return Async::Then(path, receiver, [](const QString& picked) {
        return picked.isEmpty() ? std::optional<QString>() : std::optional<QString>(picked);
    });
}

QFuture<std::optional<QString>> VeilworkWindows::PickProjectAsync() {
    if (!Owner || !Owner())
        return Async::Ready(std::optional<QString>());
    return Picked(picker_.PickOpenAsync(OpenProjectRequest()), this);
}

QFuture<std::optional<QString>> VeilworkWindows::PickSaveProjectAsync(const QString& suggestedName) {
    if (!Owner || !Owner())
        return Async::Ready(std::optional<QString>());
    return Picked(picker_.PickSaveAsync(SaveProjectRequest(suggestedName)), this);
}

}  // namespace Vantrel::App::Shell
