#include "Core/AtomicFile.h"

#include "Core/CHandle.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Vantrel::Core::AtomicFile {

std::optional<Failure> Write(const QString& path, const QString& temporary, const std::function<int(int fd)>& fill,
                             const std::function<void()>& beforeRename) {
    const QByteArray temporaryName = QFile::encodeName(temporary);
    FileDescriptor file(
        ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!file.IsOpen())
        return Failure{Failure::Step::Create, errno};
    // From here on, whatever happens, the temporary file goes; after the
    // rename there is none left to remove.
    struct RemoveTemporary {
        const QByteArray* name;
        ~RemoveTemporary() {
            if (name)
                ::unlink(name->constData());
        }
    } cleanup{&temporaryName};

    if (const int error = fill(file.Get()); error != 0)
        return Failure{Failure::Step::Fill, error};
    if (::fsync(file.Get()) != 0 || !file.Close())
        return Failure{Failure::Step::Sync, errno};
    if (beforeRename)
        beforeRename();
    if (::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0)
        return Failure{Failure::Step::Rename, errno};
    cleanup.name = nullptr;

    // Syncing the folder makes the rename itself survive a power cut. A
    // folder that cannot be opened or synced leaves the new file in place
    // all the same.
    FileDescriptor folder(
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen())
        ::fsync(folder.Get());
    return std::nullopt;
}

std::optional<Failure> WriteBytes(const QString& path, QByteArrayView bytes,
                                  const std::function<void()>& beforeRename) {
    return Write(
        path, TemporaryPathFor(path), [bytes](int fd) { return WriteAll(fd, bytes); }, beforeRename);
}

QString TemporaryPathFor(const QString& path) {
    std::array<quint32, 4> random{};
    QRandomGenerator::system()->fillRange(random.data(), random.size());
    QString hex;
    for (const quint32 part : random)
        hex += QStringLiteral("%1").arg(part, 8, 16, QLatin1Char('0'));
    return path + u'.' + hex + QStringLiteral(".tmp");
}

int WriteAll(int fd, QByteArrayView bytes) {
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

}  // namespace Vantrel::Core::AtomicFile
