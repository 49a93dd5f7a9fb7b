#include "Desktop/Settings/StoreFile.h"

#include "Core/AtomicFile.h"
#include "Core/CHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel::Desktop::Settings::StoreFile {
namespace {

using Core::FileDescriptor;

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void CannotWrite(const QString& path, int error) {
    throw FileAccessException(QStringLiteral("Vantrel cannot write %1 (%2). Check that the folder exists and that "
                                             "you may write to it.")
                                  .arg(QDir::toNativeSeparators(path), ErrorText(error)));
}

bool WriteAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// The atomic write: `fill` writes the content into the temporary file's
// descriptor and returns 0, or the errno of its failure.
void WriteAtomically(const QString& path, const std::function<int(int fd)>& fill) {
    const QString folder = QFileInfo(path).path();
    errno = 0;
    if (!folder.isEmpty() && !QDir().mkpath(folder))
        CannotWrite(path, errno ? errno : EACCES);
    if (const std::optional<Core::AtomicFile::Failure> failure =
            Core::AtomicFile::Write(path, TemporaryPathFor(path), fill))
        CannotWrite(path, failure->error);
}

}  // namespace

QString TemporaryPathFor(const QString& path) {
    std::array<quint32, 4> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    QString hex;
    for (const quint32 part : random)
        hex += QStringLiteral("%1").arg(part, 8, 16, QLatin1Char('0'));
    return path + u'.' + hex + QStringLiteral(".tmp");
}

void WriteBytes(const QString& path, QByteArrayView bytes) {
    WriteAtomically(path, [&](int fd) { return WriteAll(fd, bytes.data(), bytes.size()) ? 0 : errno; });
}

void Write(const QString& path, const QString& text) { WriteBytes(path, text.toUtf8()); }

BoundedRead ReadBounded(const QString& path, qint64 limit, Links links) {
    const int noFollow = links == Links::DoNotFollow ? O_NOFOLLOW : 0;
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | noFollow));
    BoundedRead result;
    if (!file.IsOpen()) {
        result.error = errno;
        return result;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        result.error = errno;
    else if (!S_ISREG(info.st_mode))
        result.error = EINVAL;
    while (result.error == 0 && result.bytes.size() <= limit) {
        char buffer[16 * 1024];
        const ssize_t read = ::read(file.Get(), buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            result.error = errno;
        else if (read == 0)
            break;
        else
            result.bytes.append(buffer, read);
    }
    return result;
}

void KeepDamaged(const QString& path) {
    FileDescriptor source(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!source.IsOpen())
        return;
    struct stat info {};
    if (::fstat(source.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    try {
        WriteAtomically(path + QStringLiteral(".damaged"), [&](int fd) {
            std::array<char, 64 * 1024> buffer{};
            for (;;) {
                const ssize_t read = ::read(source.Get(), buffer.data(), buffer.size());
                if (read < 0 && errno == EINTR)
                    continue;
                if (read < 0)
                    return errno;
                if (read == 0)
                    return 0;
                if (!WriteAll(fd, buffer.data(), read))
                    return errno;
            }
        });
    } catch (const FileAccessException&) {
        // A copy that cannot be made is not worth a failure: the defaults
        // are used either way.
    }
}

}  // namespace Vantrel::Desktop::Settings::StoreFile
