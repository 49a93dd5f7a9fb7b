#pragma once

#include "Desktop/Dialogs/IDialogService.h"

#include <functional>

class QQuickWindow;

namespace Vantrel::Desktop::Dialogs {

class DialogHost;

class DialogService : public IDialogService {
public:
    // Owner starts as the host's own choice of owner.
    explicit DialogService(DialogHost& host);

    // The window to ask over, or none.
    std::function<QQuickWindow*()> Owner;

    QFuture<bool> ConfirmAsync(const QString& question, const QString& detail) override;

private:
    DialogHost& host_;
};

}  // namespace Vantrel::Desktop::Dialogs
