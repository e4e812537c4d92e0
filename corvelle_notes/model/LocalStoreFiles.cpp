#include "model/LocalStoreFiles.h"

#include "model/AtomicFile.h"
#include "model/LocalStoreError.h"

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
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        failWithErrno(QStringLiteral("stat"), path, errno);
    }
    FileStamp stamp;
    stamp.size = static_cast<qint64>(info.st_size);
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
        if (filled == data.size())
            data.resize(filled + 65536);  // the file grew since fstat
        const ssize_t got = ::read(fd, data.data() + filled, static_cast<size_t>(data.size() - filled));
        if (got < 0) {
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
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        unsigned int lowest = 0;
        unsigned int code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            code = c & 0x1F;
            lowest = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            code = c & 0x0F;
            lowest = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            code = c & 0x07;
            lowest = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = p[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::optional<QString> readUtf8TextIfExists(const QString& path) {
    std::optional<QByteArray> bytes = readIfExists(path);
    if (!bytes)
        return std::nullopt;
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
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        failWithErrno(QStringLiteral("unlink"), path, errno);
}

bool isPlainFile(const QString& path) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    return ::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace notes::store_files
