#pragma once
// Opens the logs folder in the desktop's file manager.

#include <QFuture>
#include <QString>

class QWindow;

namespace Vantrel::Desktop::Diagnostics::LogsFolder {

// Creates the folder when it is missing and asks the desktop to open it;
// nothing when there is no window or the folder cannot be made. Finished
// once the desktop has been asked.
QFuture<void> OpenAsync(QWindow* window);

}  // namespace Vantrel::Desktop::Diagnostics::LogsFolder
