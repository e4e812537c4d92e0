#pragma once

#include <QFuture>
#include <QString>

#include <optional>
#include <stdexcept>

namespace notes {

// A failure of the platform's secure key-value storage: the plug-in is missing or the
// key store refused the call. The message names the operation and the key store's
// reason; it never holds a stored value.
class SecureStorageError : public std::runtime_error {
public:
    explicit SecureStorageError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// The application's side of the secure-storage plug-in. Values live only in the
// platform's key store; when the store cannot be reached every call fails and nothing is
// ever kept anywhere else. All calls answer on the UI thread through the event loop.
class SecureStorage {
public:
    // The stored text, or nothing when the key is absent.
    static QFuture<std::optional<QString>> read(const QString& key);
    static QFuture<void> write(const QString& key, const QString& value);
    // Deleting an absent key succeeds.
    static QFuture<void> remove(const QString& key);
    static QFuture<bool> containsKey(const QString& key);
};

}  // namespace notes
