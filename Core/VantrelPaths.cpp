#include "Core/VantrelPaths.h"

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

// The platform's local application data folder, or empty when it does not
// exist or cannot be read.
QString LocalApplicationData() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (!base.startsWith(u'/')) {
        const QString home = HomeFolder();
        if (home.isEmpty())
            return {};
        base = home + QStringLiteral("/.local/share");
    }
    // The base must be a folder that can be read: a file of that name is no
    // data folder.
    const QByteArray encoded = QFile::encodeName(base);
    struct stat info {};
    const bool folder = ::stat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    return folder && ::access(encoded.constData(), R_OK) == 0 ? base : QString();
}

}  // namespace

QString AppDataFolder() {
    const QString base = LocalApplicationData();
    if (base.isEmpty())
        return QStringLiteral("Vantrel");
    return base.endsWith(u'/') ? base + QStringLiteral("Vantrel") : base + QStringLiteral("/Vantrel");
}

}  // namespace Vantrel::Core::VantrelPaths
