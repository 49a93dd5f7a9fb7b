#pragma once
// Yes/no questions a view model asks over the current window. The views
// answer them (Views::DialogService); tests give a script.

#include <QFuture>
#include <QString>

namespace Vantrel::Desktop::ViewModels {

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

}  // namespace Vantrel::Desktop::ViewModels
