#include "Desktop/Views/DialogService.h"

#include "Core/Async/Async.h"
#include "Desktop/Dialogs/DialogHost.h"
#include "Desktop/Views/Windows.h"

namespace Vantrel::Desktop::Views {

DialogService::DialogService(Dialogs::DialogHost& host) : Owner([&host] { return host.Owner(); }), host_(host) {}

QFuture<bool> DialogService::ConfirmAsync(const QString& question, const QString& detail) {
    QQuickWindow* owner = Owner ? Owner() : nullptr;
    if (!owner)
        return Core::Async::Ready(false);
    return host_.ShowAsync(ConfirmWindow::Request(question, detail), owner);
}

}  // namespace Vantrel::Desktop::Views
