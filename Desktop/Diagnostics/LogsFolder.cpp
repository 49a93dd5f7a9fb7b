#include "Desktop/Diagnostics/LogsFolder.h"

#include "Core/Async/Async.h"
#include "Core/Diagnostics/DiagnosticLog.h"
#include "Desktop/Shell/Launcher.h"

#include <QDir>
#include <QUrl>

namespace Vantrel::Desktop::Diagnostics::LogsFolder {

QFuture<void> OpenAsync(QWindow* window) {
    if (!window)
        return Core::Async::Ready();
    const QString folder = Core::Diagnostics::DiagnosticLog::LogsFolder();
    if (!QDir().mkpath(folder))
        return Core::Async::Ready();
    Shell::Launcher::Open(QUrl::fromLocalFile(folder));
    return Core::Async::Ready();
}

}  // namespace Vantrel::Desktop::Diagnostics::LogsFolder
