#pragma once

#include <QFuture>
#include <QHash>
#include <QString>

#include <memory>
#include <stdexcept>

namespace notes {

// A failure to read or write the installation id's file, or to make a new id.
class InstallationIdentityError : public std::runtime_error {
public:
    explicit InstallationIdentityError(const QString& message);
};

// The installation's stable random identifier: 64 lower-case hexadecimal characters,
// kept in secure storage under "notes_installation_identity_v1" and in a file of the
// application-support folder, so that either copy restores the other. Logins, token
// refreshes, usage reporting and push registration send it.
class NativeInstallationIdentity {
public:
    static NativeInstallationIdentity& instance();

    // The id, restoring or making it as needed. Concurrent first callers for one file
    // share one load; a failed load is forgotten so that the next call tries again.
    QFuture<QString> load(const QString& filePath);

    // A stored id is valid only as exactly 64 characters of [a-f0-9].
    static bool isValid(const QString& text);

    static const QString& secureKey();

    // Forgets the shared loads, as a new process would.
    void resetForTesting();

private:
    struct SharedLoad;
    QFuture<QString> startLoad(const QString& filePath);

    // One load per path; every caller gets a future of its own (a QFuture carries only
    // one continuation).
    QHash<QString, std::shared_ptr<SharedLoad>> loads_;
};

}  // namespace notes
