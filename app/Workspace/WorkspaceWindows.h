#pragma once
// The workspace's window for the dialog host: the scramble confirmation.

#include "Desktop/Dialogs/DialogHost.h"

#include <memory>

namespace Vantrel::App::Workspace {

class ScrambleChoicesViewModel;

namespace ScrambleWindow {
// The confirmation over `choices` (kept alive while the window is open):
// Scramble, with the database's name typed, confirms and closes; Cancel,
// Enter, Escape and closing the window leave it unconfirmed.
Desktop::Dialogs::DialogRequest Request(std::shared_ptr<Workspace::ScrambleChoicesViewModel> choices);
}  // namespace ScrambleWindow

}  // namespace Vantrel::App::Workspace
