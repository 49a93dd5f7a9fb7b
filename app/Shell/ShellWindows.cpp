#include "app/Shell/ShellWindows.h"

#include "Core/Async/Async.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "app/DatabasePicking/DatabaseWindows.h"

namespace Vantrel::App::Shell {

namespace Async = Core::Async;
using Desktop::ViewModels::FilePickerRequest;

ShellWindows::ShellWindows(Desktop::Dialogs::DialogHost& host, Desktop::ViewModels::IFilePicker& picker,
                           QObject* parent)
        : QObject(parent), host_(host), picker_(picker) {}

QFuture<void> ShellWindows::ShowPickDatabaseAsync(std::shared_ptr<DatabasePicking::PickDatabaseViewModel> viewModel) {
    QQuickWindow* owner = host_.Owner();
    if (!owner)
        return Async::Ready();
    return Async::Then(host_.ShowAsync(DatabasePicking::PickDatabaseWindow::Request(std::move(viewModel)), owner), this,
                       [](bool) {});
}

FilePickerRequest ShellWindows::OpenProjectRequest() {
    FilePickerRequest request;
    request.Title = QStringLiteral("Choose a SQL Veilwork project file");
    request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)"), QStringLiteral("JSON (*.json)")};
    return request;
}

FilePickerRequest ShellWindows::SaveProjectRequest(const QString& suggestedName) {
    FilePickerRequest request;
    request.Title = QStringLiteral("Save the SQL Veilwork project file");
    request.NameFilters = {QStringLiteral("SQL Veilwork project (*.veilwork.json)")};
    request.SuggestedName = suggestedName;
    request.DefaultSuffix = QStringLiteral("json");
    return request;
}

QFuture<std::optional<QString>> ShellWindows::Picked(const QFuture<QString>& path, QObject* receiver) {
    return Async::Then(path, receiver, [](const QString& picked) {
        return picked.isEmpty() ? std::optional<QString>() : std::optional<QString>(picked);
    });
}

QFuture<std::optional<QString>> ShellWindows::PickProjectAsync() {
    if (!host_.Owner())
        return Async::Ready(std::optional<QString>());
    return Picked(picker_.PickOpenAsync(OpenProjectRequest()), this);
}

QFuture<std::optional<QString>> ShellWindows::PickSaveProjectAsync(const QString& suggestedName) {
    if (!host_.Owner())
        return Async::Ready(std::optional<QString>());
    return Picked(picker_.PickSaveAsync(SaveProjectRequest(suggestedName)), this);
}

}  // namespace Vantrel::App::Shell
