#pragma once
// The workspace's windows for the dialog host: the Scramble window, which
// asks for the scramble's confirmation (IConfirmationWindow) over the host's
// owner window.

#include "Desktop/Dialogs/DialogHost.h"
#include "app/Workspace/IConfirmationWindow.h"

#include <memory>

namespace Vantrel::App::Workspace {

class ConfirmationViewModel;

namespace ScrambleWindow {
// The confirmation over `choices` (kept alive while the window is open):
// Scramble, with the database's name typed, confirms and closes; Cancel,
// Enter, Escape and closing the window leave it unconfirmed.
Desktop::Dialogs::DialogRequest Request(std::shared_ptr<ConfirmationViewModel> choices);
}  // namespace ScrambleWindow

// The Scramble window over the host's owner; with no owner the
// confirmation ends at once, unconfirmed.
class WorkspaceWindows : public IConfirmationWindow {
public:
    explicit WorkspaceWindows(Desktop::Dialogs::DialogHost& host) : host_(host) {}

    QFuture<void> ShowScrambleAsync(std::shared_ptr<ConfirmationViewModel> viewModel) override;

private:
    Desktop::Dialogs::DialogHost& host_;
};

}  // namespace Vantrel::App::Workspace
