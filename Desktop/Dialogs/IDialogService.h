#pragma once
// Yes/no questions asked over the current window.

#include <QFuture>
#include <QString>

namespace Vantrel::Desktop::Dialogs {

class IDialogService {
public:
    virtual ~IDialogService() = default;

    // Asks `question` with `detail` below it; true on "Yes", false on "No",
    // Enter, Escape, closing the window, and when there is no window to ask
    // over.
    virtual QFuture<bool> ConfirmAsync(const QString& question, const QString& detail) = 0;

protected:
    IDialogService() = default;
    IDialogService(const IDialogService&) = default;
    IDialogService& operator=(const IDialogService&) = default;
};

}  // namespace Vantrel::Desktop::Dialogs
