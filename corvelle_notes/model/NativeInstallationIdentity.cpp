/*
 * Yields the installation id by reconciling two copies, one in secure storage and one in a file.
 * load() joins callers to a SharedLoad, and startLoad() runs the steps: read the file, read the
 * secure store, choose an id, write the store if its copy was unusable, then bring the file in
 * line. Each later step hangs on the previous one's future, and a Load carries the state between
 * them. loads_ has no lock, so calls and callbacks must stay on one thread.
 */
#include "model/NativeInstallationIdentity.h"

#include "engine/Async.h"
#include "model/AtomicFile.h"
#include "model/SecureStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <openssl/rand.h>

#include <memory>
#include <optional>
#include <type_traits>

namespace notes {

InstallationIdentityError::InstallationIdentityError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

namespace {

// 32 bytes of the secure random source as lower-case hexadecimal text.
QString newInstallationId() {
    // 32 bytes give 64 digits and toHex() writes lower case, so the result passes isValid(); a
    // byte of 15 becomes "0f".
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw InstallationIdentityError(QStringLiteral("The secure random source failed"));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes).toHex());
}

std::optional<QString> readIdFile(const QString& path) {
    QFile file(path);
    // A missing file is no error and yields none. One that exists but cannot be read throws, and
    // startLoad() then fails before it asks the secure store.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw InstallationIdentityError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw InstallationIdentityError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(bytes);
}

void writeIdFile(const QString& path, const QString& id) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw InstallationIdentityError(QStringLiteral("Cannot create %1").arg(folder));
    QString error;
    if (!writeFileAtomically(path, id.toLatin1(), &error))
        throw InstallationIdentityError(error);
}

// The answer of a finished secure-storage call; its failure is thrown.
template <typename T>
T answerOf(QFuture<T> done) {
    // Not finished: the wait was dropped, and blocking for it would never end.
    if (!done.isFinished())
        throw SecureStorageError(QStringLiteral("Secure storage call was cancelled"));
    done.waitForFinished();  // throws the call's failure
    if (done.isCanceled())
        throw SecureStorageError(QStringLiteral("Secure storage call was cancelled"));
    // result() leaves the value in the future, so one outcome can be read again for each waiting
    // caller.
    if constexpr (!std::is_void_v<T>)
        return done.result();
}

// One load: the steps run on the UI thread, each after the secure store answered.
struct Load {
    QString path;
    std::optional<QString> fileText;
    QPromise<QString> promise;

    bool fileValid() const { return fileText && NativeInstallationIdentity::isValid(*fileText); }

    void fail(std::exception_ptr error) {
        promise.setException(error);
        promise.finish();
    }
    void succeed(const QString& id) {
        promise.addResult(id);
        promise.finish();
    }
    // The last step: the file copy follows the id unless it already holds exactly it.
    void finishWith(const QString& id) {
        try {
            // A failed write fails the whole load although the secure store holds the id by then;
            // the next load finds it there and tries the file again.
            if (!fileText || *fileText != id)
                writeIdFile(path, id);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        succeed(id);
    }
};

}  // namespace

NativeInstallationIdentity& NativeInstallationIdentity::instance() {
    static NativeInstallationIdentity identity;
    return identity;
}

const QString& NativeInstallationIdentity::secureKey() {
    static const QString key = QStringLiteral("notes_installation_identity_v1");
    return key;
}

bool NativeInstallationIdentity::isValid(const QString& text) {
    // The file's text arrives here untrimmed, so an id followed by a newline has 65 characters and
    // does not count as a copy. An upper-case "A" fails the loop below.
    if (text.size() != 64)
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

void NativeInstallationIdentity::resetForTesting() { loads_.clear(); }

// What one load shares among its callers: until finished is set, outcome holds nothing and callers
// queue in waiting; afterwards a new caller is answered from outcome.
struct NativeInstallationIdentity::SharedLoad {
    bool finished = false;
    QFuture<QString> outcome;
    QList<std::shared_ptr<QPromise<QString>>> waiting;

    static void forward(const QFuture<QString>& done, QPromise<QString>& promise) {
        try {
            promise.addResult(answerOf(done));
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
    }

    QFuture<QString> subscribe() {
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        QFuture<QString> future = promise->future();
        if (finished)
            forward(outcome, *promise);
        else
            waiting.append(promise);
        return future;
    }
};

QFuture<QString> NativeInstallationIdentity::load(const QString& filePath) {
    if (const auto known = loads_.value(filePath))
        return known->subscribe();
    auto shared = std::make_shared<SharedLoad>();
    // Entered before the load starts, so that the callback finds the entry even if it should run
    // at once; subscribe() below copes with either order.
    loads_.insert(filePath, shared);
    engine::whenDone(startLoad(filePath), [this, filePath, shared](QFuture<QString> done) {
        shared->finished = true;
        shared->outcome = done;
        // A failed load is forgotten so that a later call tries again.
        const bool failed = done.isCanceled() || done.resultCount() == 0;
        // After resetForTesting() the path may belong to a newer load, so a failed one removes
        // only its own entry.
        if (failed && loads_.value(filePath) == shared)
            loads_.remove(filePath);
        const auto waiting = std::exchange(shared->waiting, {});
        for (const auto& promise : waiting)
            SharedLoad::forward(done, *promise);
    });
    return shared->subscribe();
}

QFuture<QString> NativeInstallationIdentity::startLoad(const QString& filePath) {
    auto load = std::make_shared<Load>();
    load->path = filePath;
    load->promise.start();
    QFuture<QString> future = load->promise.future();
    try {
        load->fileText = readIdFile(filePath);
    } catch (...) {
        load->fail(std::current_exception());
        return future;
    }

    engine::whenDone(SecureStorage::read(secureKey()), [load](QFuture<std::optional<QString>> readDone) {
        std::optional<QString> stored;
        try {
            // No new id is made when this read fails, since the store may hold a different one.
            stored = answerOf(readDone);
        } catch (...) {
            // The key store cannot be read: a valid file copy is used as it is.
            if (load->fileValid())
                load->succeed(*load->fileText);
            else
                load->fail(std::current_exception());
            return;
        }
        const bool storedValid = stored && isValid(*stored);
        QString id;
        try {
            // The secure copy wins over the file, and an id is made only when neither is valid.
            // With "abc" stored and a valid file, the file's id is taken and written to the store
            // below.
            id = storedValid ? *stored : load->fileValid() ? *load->fileText : newInstallationId();
        } catch (...) {
            load->fail(std::current_exception());
            return;
        }
        if (storedValid) {
            load->finishWith(id);
            return;
        }
        engine::whenDone(SecureStorage::write(secureKey(), id), [load, id](QFuture<void> writeDone) {
            try {
                answerOf(writeDone);
            } catch (...) {
                // A valid file text is the very id the write was given, so it can be answered
                // without the store; a newly made id is held nowhere and is dropped.
                if (load->fileValid())
                    load->succeed(*load->fileText);
                else
                    load->fail(std::current_exception());
                return;
            }
            load->finishWith(id);
        });
    });
    return future;
}

}  // namespace notes
