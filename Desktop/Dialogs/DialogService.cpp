#include "Desktop/Dialogs/DialogService.h"

#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/ViewModels/Async.h"
#include "Desktop/Views/Windows.h"

namespace Vantrel::Desktop::Dialogs {

DialogService::DialogService(DialogHost& host) : Owner([&host] { return host.Owner(); }), host_(host) {}

QFuture<bool> DialogService::ConfirmAsync(const QString& question, const QString& detail) {
    QQuickWindow* owner = Owner ? Owner() : nullptr;
    if (!owner)
        return ViewModels::Async::Ready(false);
    return host_.ShowAsync(Views::ConfirmWindow::Request(question, detail), owner);
}

}  // namespace Vantrel::Desktop::Dialogs
