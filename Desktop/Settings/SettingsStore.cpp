#include "Desktop/Settings/SettingsStore.h"

#include "Desktop/Settings/SettingsFile.h"
#include "Desktop/Settings/StoreFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel::Desktop::Settings {
namespace {

[[noreturn]] void CannotRead(const QString& path, int error) {
    throw FileAccessException(
        QStringLiteral("Vantrel cannot read %1 (%2). Check that the file is yours and may be read.")
            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
}

// The file's bytes, or nothing when it does not exist. A file longer than
// the settings may be is read only up to one byte past that length, which
// is enough for the parser to refuse it.
std::optional<QByteArray> ReadBounded(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        CannotRead(path, errno);
    }
    QByteArray bytes;
    int error = 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        error = errno;
    else if (!S_ISREG(info.st_mode))
        error = EINVAL;
    while (error == 0 && bytes.size() <= SettingsFile::MaxSize) {
        char buffer[16 * 1024];
        const ssize_t read = ::read(fd, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            error = errno;
        else if (read == 0)
            break;
        else
            bytes.append(buffer, read);
    }
    ::close(fd);
    if (error != 0)
        CannotRead(path, error);
    return bytes;
}

}  // namespace

SettingsStore::SettingsStore(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

DesktopSettings SettingsStore::Current() const {
    std::lock_guard guard(lock_);
    return current_;
}

void SettingsStore::SetCurrent(const DesktopSettings& settings) {
    std::lock_guard guard(lock_);
    current_ = settings;
}

DesktopSettings SettingsStore::Load() const {
    const std::optional<QByteArray> bytes = ReadBounded(path_);
    if (!bytes)
        return {};
    try {
        return SettingsFile::Read(*bytes);
    } catch (const SettingsFormatException&) {
        StoreFile::KeepDamaged(path_);
        return {};
    }
}

void SettingsStore::Save(const DesktopSettings& settings) {
    StoreFile::WriteBytes(path_, SettingsFile::Write(settings));
    SetCurrent(settings);
    emit Changed();
}

}  // namespace Vantrel::Desktop::Settings
