#include "Core/VantrelPaths.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace Vantrel::Core::VantrelPaths {
namespace {

QString HomeFolder() {
    QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return {};
}

// A path that names something other than a readable folder (a file, a
// folder that cannot be read). A missing one is fine: it is made when needed.
bool IsUnusable(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    if (::stat(encoded.constData(), &info) != 0)
        return false;
    return !S_ISDIR(info.st_mode) || ::access(encoded.constData(), R_OK | X_OK) != 0;
}

// The platform's local application data folder, always an absolute path:
// XDG_DATA_HOME when it is absolute and usable, else ~/.local/share, whether
// or not it exists yet (a fresh home has none).
QString LocalApplicationData() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (xdg.startsWith(u'/') && !IsUnusable(xdg))
        return xdg;
    const QString home = HomeFolder();
    if (home.startsWith(u'/'))
        return home + QStringLiteral("/.local/share");
    // No home at all: the working folder, named in full.
    return QDir::currentPath();
}

}  // namespace

QString AppDataFolder() {
    const QString base = LocalApplicationData();
    return base.endsWith(u'/') ? base + QStringLiteral("Vantrel") : base + QStringLiteral("/Vantrel");
}

}  // namespace Vantrel::Core::VantrelPaths
