#include "Desktop/Settings/SettingsStore.h"

#include "Desktop/Settings/SettingsFile.h"
#include "Desktop/Settings/StoreFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace Vantrel::Desktop::Settings {
namespace {

[[noreturn]] void CannotRead(const QString& path, int error) {
    throw FileAccessException(
        QStringLiteral("Vantrel cannot read %1 (%2). Check that the file is yours and may be read.")
            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
}

// The file's bytes, or nothing when it does not exist. A file longer than
// the settings may be is read only a little past that length, which is
// enough for the parser to refuse it.
std::optional<QByteArray> ReadBounded(const QString& path) {
    StoreFile::BoundedRead read = StoreFile::ReadBounded(path, SettingsFile::MaxSize);
    if (read.error == ENOENT)
        return std::nullopt;
    if (read.error != 0)
        CannotRead(path, read.error);
    return std::move(read.bytes);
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
