#include "Desktop/Settings/StoreFile.h"

#include "Core/AtomicFile.h"
#include "Core/CHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

[[noreturn]] void CannotWrite(const QString& path, int error) {
    throw FileAccessException(QStringLiteral("Vantrel cannot write %1 (%2). Check that the folder exists and that "
                                             "you may write to it.")
                                  .arg(QDir::toNativeSeparators(path), Core::AtomicFile::ErrorText(error)));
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

void WriteBytes(const QString& path, QByteArrayView bytes) {
    WriteAtomically(path, [&](int fd) { return Core::AtomicFile::WriteAll(fd, bytes); });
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
                if (const int error = Core::AtomicFile::WriteAll(fd, QByteArrayView(buffer.data(), read)))
                    return error;
            }
        });
    } catch (const FileAccessException&) {
        // A copy that cannot be made is not worth a failure: the defaults
        // are used either way.
    }
}

}  // namespace Vantrel::Desktop::Settings::StoreFile
