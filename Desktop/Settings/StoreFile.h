#pragma once
// The one writer of every file the desktop writes: the new content goes to a
// temporary file beside the target (the target's path, a dot, 32 random
// hexadecimal digits and ".tmp"), created exclusively and readable by the
// user only, flushed and synced to disk, then renamed over the target, and
// the folder is synced. A reader sees the old file or the new one, never a
// part of either.
//
// Beside it, the one reader of the small files the desktop keeps.

#include "Core/AtomicFile.h"
#include "Platform/Types/VantrelException.h"

#include <QByteArrayView>
#include <QString>

namespace Vantrel::Desktop::Settings {

// A file or folder cannot be read or written (an I/O error or a refused
// access); the message names the path and what went wrong.
class FileAccessException : public VantrelException {
public:
    using VantrelException::VantrelException;
};

namespace StoreFile {

// Replaces the file at `path` with `text` as UTF-8 without byte-order mark,
// creating missing folders. Raises FileAccessException; the target is then
// the old file (or still missing) and no temporary file is left.
void Write(const QString& path, const QString& text);
void WriteBytes(const QString& path, QByteArrayView bytes);

// Copies the file at `path` to `path` + ".damaged", replacing an earlier
// copy. I/O errors and refused access are ignored.
void KeepDamaged(const QString& path);

// The bytes of the regular file at `path`, read without waiting on a pipe
// and only until more than `limit` bytes are in (a longer file gives a
// little more than `limit`, enough to tell it is too long), or the errno of
// the failure: ENOENT when the file is missing, ELOOP when it is a symbolic
// link and links are not followed, EINVAL when it is not a regular file.
struct BoundedRead {
    QByteArray bytes;
    int error = 0;
};
enum class Links { Follow, DoNotFollow };
BoundedRead ReadBounded(const QString& path, qint64 limit, Links links = Links::Follow);

// The name of a new temporary file for `path`.
using Core::AtomicFile::TemporaryPathFor;

}  // namespace StoreFile
}  // namespace Vantrel::Desktop::Settings
