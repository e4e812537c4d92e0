#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace notes {

// The file calls of the store, each failing with a LocalStoreError that names the path
// and the system's reason.
namespace store_files {

// The size and the last modification time (microseconds since the epoch) of a file,
// taken with stat(). Absent when there is no such file.
struct FileStamp {
    qint64 size = 0;
    qint64 modifiedMicros = 0;
};
std::optional<FileStamp> stampOf(const QString& path);

// The whole file, or none when it does not exist. Any other failure (a folder in its
// place, an input error) throws.
std::optional<QByteArray> readIfExists(const QString& path);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. A leading
// byte-order mark is allowed.
bool isValidUtf8(QByteArrayView bytes);

// The file as UTF-8 text, or none when it does not exist; bytes that are not UTF-8
// throw like an input error.
std::optional<QString> readUtf8TextIfExists(const QString& path);

// notes::writeFileAtomically, throwing its error.
void writeAtomically(const QString& path, const QByteArray& bytes);

// Creates the folder with its parents; throws when it cannot.
void makeFolder(const QString& path);

// Deletes a plain file when it exists; throws when it exists and cannot be deleted.
void removeFileIfExists(const QString& path);

bool isPlainFile(const QString& path);

}  // namespace store_files
}  // namespace notes
