#pragma once
// How the workspace asks for the scramble's confirmation: the Scramble
// window, modal over the current owner window. The workspace's windows
// answer it (WorkspaceWindows); tests give a script.

#include <QFuture>

#include <memory>

namespace Vantrel::App::Workspace {

class ConfirmationViewModel;

class IConfirmationWindow {
public:
    virtual ~IConfirmationWindow() = default;

    // Finishes when the window closes (at once, unconfirmed, when no window
    // can own it); the caller reads the view model.
    virtual QFuture<void> ShowScrambleAsync(std::shared_ptr<ConfirmationViewModel> viewModel) = 0;

protected:
    IConfirmationWindow() = default;
    IConfirmationWindow(const IConfirmationWindow&) = default;
    IConfirmationWindow& operator=(const IConfirmationWindow&) = default;
};

}  // namespace Vantrel::App::Workspace
