#pragma once
// Replaces a file as a whole: the new content goes to a temporary file beside
// the target, created exclusively and readable by the user only, which is
// synced to disk, closed and renamed over the target; then the folder is
// synced. A reader sees the old file or the new one, never a part of either,
// and the temporary file never stays behind.

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace Vantrel::Core::AtomicFile {

// The step that went wrong and its errno.
struct Failure {
    enum class Step { Create, Fill, Sync, Rename } step;
    int error = 0;
};

// Writes through `temporary` (a new name beside `path`) and renames it to
// `path`; the folder must exist. `fill` writes the content into the
// temporary file's descriptor and returns 0, or the errno of its failure.
// `beforeRename`, when given, runs once the content is on disk; it may throw
// to give up. Nothing on success. Exceptions from `fill` or `beforeRename`
// pass through, the temporary file removed.
std::optional<Failure> Write(const QString& path, const QString& temporary, const std::function<int(int fd)>& fill,
                             const std::function<void()>& beforeRename = {});

// Write() with `bytes` as the whole new content, through a temporary file
// named by TemporaryPathFor(path). The way every file of the program is
// written (settings, lists, project files): the file's mode is 0600.
std::optional<Failure> WriteBytes(const QString& path, QByteArrayView bytes,
                                  const std::function<void()>& beforeRename = {});

// A new temporary file's name for `path`: the path, a dot, 32 random
// hexadecimal digits and ".tmp".
QString TemporaryPathFor(const QString& path);

// Writes all of `bytes` to `fd`, going on after interruptions; 0, or the
// errno of the failure. A `fill` for Write().
int WriteAll(int fd, QByteArrayView bytes);

// An errno in words, for a message.
QString ErrorText(int error);

}  // namespace Vantrel::Core::AtomicFile
