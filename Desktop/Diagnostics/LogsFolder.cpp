#include "Desktop/Diagnostics/LogsFolder.h"

#include "Core/VantrelPaths.h"
#include "Desktop/ViewModels/Async.h"
#include "Desktop/Views/Launcher.h"

#include <QDir>
#include <QUrl>

namespace Vantrel::Desktop::Diagnostics::LogsFolder {

QString Path() { return QDir(Core::VantrelPaths::AppDataFolder()).filePath(QStringLiteral("logs")); }

QFuture<void> OpenAsync(QWindow* window) {
    if (!window)
        return ViewModels::Async::Ready();
    const QString folder = Path();
    if (!QDir().mkpath(folder))
        return ViewModels::Async::Ready();
    Views::Launcher::Open(QUrl::fromLocalFile(folder));
    return ViewModels::Async::Ready();
}

}  // namespace Vantrel::Desktop::Diagnostics::LogsFolder
