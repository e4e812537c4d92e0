/*
 * Checks that writeFileAtomically() replaces the whole content of a file, reports failure, and
 * leaves no temporary file beside an existing target.
 */
#include "model/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A file that can't be opened reads as empty, so a comparison with expected text fails in that
// case too.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes_folders.json"));
    ASSERT_TRUE(notes::writeFileAtomically(path, "first"));
    ASSERT_TRUE(notes::writeFileAtomically(path, "second"));
    EXPECT_EQ(readAll(path), QByteArray("second"));
    EXPECT_FALSE(QFile::exists(notes::atomicTempPath(path)));
    EXPECT_EQ(notes::atomicTempPath(path), path + QStringLiteral(".tmp"));
}

TEST(AtomicFile, FailureKeepsTheOldContentAndSaysWhy) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/folder/file.json"));
    QString error;
    EXPECT_FALSE(notes::writeFileAtomically(path, "data", &error));
    EXPECT_FALSE(error.isEmpty());

    // A folder standing where the file should be: the rename fails, nothing is lost.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    // The target is a folder that holds another one, so the new file can't take its place; the
    // temporary file must be gone after this failure too.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("blocked/inner")));
    EXPECT_FALSE(notes::writeFileAtomically(blocked, "data", &error));
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_FALSE(QFile::exists(notes::atomicTempPath(blocked)));
}
