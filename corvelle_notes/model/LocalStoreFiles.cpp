/*
 * Wraps POSIX and Qt file calls so that a missing file comes back as an empty result or plain
 * success, while other failures to read, write or delete become a LocalStoreError. Text reads take
 * the bytes from readIfExists, check them as strict UTF-8 and only then decode them. No state is
 * kept between calls.
 */
#include "model/LocalStoreFiles.h"

#include "model/AtomicFile.h"
#include "model/LocalStoreError.h"
#include "model/StrictUtf8.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace notes::store_files {

namespace {

[[noreturn]] void failWithErrno(const QString& what, const QString& path, int error) {
    throw LocalStoreError(what + QLatin1Char(' ') + path + QStringLiteral(": ") +
                          QString::fromLocal8Bit(std::strerror(error)));
}

}  // namespace

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist
        // either.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        failWithErrno(QStringLiteral("stat"), path, errno);
    }
    FileStamp stamp;
    stamp.size = static_cast<qint64>(info.st_size);
    // Whole microseconds: 5 s and 1234567 ns give 5001234.
    stamp.modifiedMicros = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000 +
                           static_cast<qint64>(info.st_mtim.tv_nsec) / 1000;
    return stamp;
}

std::optional<QByteArray> readIfExists(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        failWithErrno(QStringLiteral("open"), path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // close() may overwrite errno, so the reason is kept first.
        const int saved = errno;
        ::close(fd);
        failWithErrno(QStringLiteral("stat"), path, saved);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        failWithErrno(QStringLiteral("read"), path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    }
    QByteArray data;
    data.resize(static_cast<qsizetype>(info.st_size));
    qsizetype filled = 0;
    for (;;) {
        // A full buffer must grow before the next read, because a read of zero bytes returns 0 and
        // would pass for the end. A 10-byte file ends with a 65546-byte buffer, cut back to 10
        // below.
        if (filled == data.size())
            data.resize(filled + 65536);  // the file grew since fstat
        const ssize_t got = ::read(fd, data.data() + filled, static_cast<size_t>(data.size() - filled));
        if (got < 0) {
            // A signal interrupted the read before it took any bytes, so trying again loses
            // nothing.
            if (errno == EINTR)
                continue;
            const int saved = errno;
            ::close(fd);
            failWithErrno(QStringLiteral("read"), path, saved);
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    data.truncate(filled);
    return data;
}

bool isValidUtf8(QByteArrayView bytes) {
    return isStrictUtf8(bytes);
}

std::optional<QString> readUtf8TextIfExists(const QString& path) {
    std::optional<QByteArray> bytes = readIfExists(path);
    if (!bytes)
        return std::nullopt;
    // fromUtf8 would silently replace bad bytes with U+FFFD, so they are refused first.
    if (!isValidUtf8(*bytes))
        throw LocalStoreError(QStringLiteral("read ") + path + QStringLiteral(": not UTF-8 text"));
    QByteArrayView view(*bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return QString::fromUtf8(view);
}

void writeAtomically(const QString& path, const QByteArray& bytes) {
    QString error;
    if (!writeFileAtomically(path, bytes, &error))
        throw LocalStoreError(error);
}

void makeFolder(const QString& path) {
    if (path.isEmpty())
        throw LocalStoreError(QStringLiteral("The application-support folder is not available"));
    if (!QDir().mkpath(path))
        throw LocalStoreError(QStringLiteral("mkdir ") + path + QStringLiteral(": cannot create the folder"));
}

void removeFileIfExists(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    // A file already gone counts as deleted.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        failWithErrno(QStringLiteral("unlink"), path, errno);
}

bool isPlainFile(const QString& path) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    // lstat() does not follow links, so a symbolic link is not a plain file, even when it points
    // to one.
    return ::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace notes::store_files
