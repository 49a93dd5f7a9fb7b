// The one writer of every file: the whole new content or the old file, the
// user's alone, and nothing left beside it.

#include "TestSupport.h"

#include "Core/AtomicFile.h"
#include "Platform/Types/VantrelException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

namespace Vantrel::Core::Tests {
namespace {

unsigned ModeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(AtomicFile, WriteBytesReplacesTheFileWholeForTheUserAlone) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("list.json"));
    WriteText(path, "earlier");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    const mode_t umask = ::umask(0);  // even a lax umask gives 0600
    const std::optional<AtomicFile::Failure> failure = AtomicFile::WriteBytes(path, "{\n  \"a\": 1\n}\n");
    ::umask(umask);
    EXPECT_FALSE(failure);
    EXPECT_EQ(ReadText(path), QStringLiteral("{\n  \"a\": 1\n}\n"));
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.json")});
}

TEST(AtomicFile, WhatStopsAWriteLeavesTheOldFileAndNoTemporaryFile) {
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("list.json"));
    WriteText(path, "earlier");
    EXPECT_THROW(AtomicFile::WriteBytes(path, "new", [] { throw OperationCanceledException(); }),
                 OperationCanceledException);
    const std::optional<AtomicFile::Failure> missing =
        AtomicFile::WriteBytes(QDir(folder.path()).filePath(QStringLiteral("absent/list.json")), "new");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->step, AtomicFile::Failure::Step::Create);
    EXPECT_EQ(missing->error, ENOENT);
    EXPECT_EQ(ReadText(path), QStringLiteral("earlier"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.json")});
}

}  // namespace
}  // namespace Vantrel::Core::Tests
