/*
 * Replaces a file through a temporary sibling, in a fixed order: write, sync, close, rename, sync
 * the folder. Each step up to the rename can fail the call, and then errno is carried past the
 * cleanup to the message. The folder sync comes after the new content is in place, so its failure
 * is not reported.
 */
#include "model/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace notes {

namespace {

bool fail(QString* error, const QString& what) {
    if (error)
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// A write may take fewer bytes than asked, so the loop moves on by what was written: 10 bytes with
// 4 taken leave 6. An interrupted call is repeated.
bool writeAll(int fd, const char* data, qsizetype size) {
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

void syncFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

QString atomicTempPath(const QString& path) { return path + QStringLiteral(".tmp"); }

bool writeFileAtomically(const QString& path, const QByteArray& data, QString* error) {
    const QString temp = atomicTempPath(path);
    const QByteArray tempNative = QFile::encodeName(temp);
    const QByteArray targetNative = QFile::encodeName(path);

    const int fd = ::open(tempNative.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail(error, QStringLiteral("open ") + temp);
    // Syncing before the rename matters: otherwise a crash could leave the target's name on a file
    // whose bytes never reached the disk.
    if (!writeAll(fd, data.constData(), data.size()) || ::fsync(fd) != 0) {
        // close and unlink may overwrite errno, which fail reads.
        const int saved = errno;
        ::close(fd);
        ::unlink(tempNative.constData());
        errno = saved;
        return fail(error, QStringLiteral("write ") + temp);
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(tempNative.constData());
        errno = saved;
        return fail(error, QStringLiteral("close ") + temp);
    }
    if (::rename(tempNative.constData(), targetNative.constData()) != 0) {
        const int saved = errno;
        ::unlink(tempNative.constData());
        errno = saved;
        return fail(error, QStringLiteral("rename ") + temp);
    }
    syncFolder(QFileInfo(path).absolutePath());
    return true;
}

}  // namespace notes
