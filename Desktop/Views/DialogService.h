#pragma once
// The yes/no questions of the application, asked with the layer's own
// ConfirmWindow over the owner window.

#include "Desktop/ViewModels/IDialogService.h"

#include <functional>

class QQuickWindow;

namespace Vantrel::Desktop::Dialogs {
class DialogHost;
}

namespace Vantrel::Desktop::Views {

class DialogService : public ViewModels::IDialogService {
public:
    // Owner starts as the host's own choice of owner.
    explicit DialogService(Dialogs::DialogHost& host);

    // The window to ask over, or none.
    std::function<QQuickWindow*()> Owner;

    QFuture<bool> ConfirmAsync(const QString& question, const QString& detail) override;

private:
    Dialogs::DialogHost& host_;
};

}  // namespace Vantrel::Desktop::Views
