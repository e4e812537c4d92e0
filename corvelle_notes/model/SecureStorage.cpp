/*
 * Reads, writes and deletes texts in the platform's key store by sending messages over a method
 * channel. Each public method packs its arguments into a CBOR map and passes `call` a small
 * function that checks and converts the answer. `call` returns a future at once and completes it
 * when the answer arrives; any failure on that path reaches the caller as the future's exception.
 */
#include "model/SecureStorage.h"

#include "engine/Async.h"
#include "engine/MethodChannel.h"

#include <QCborMap>
#include <QPromise>

#include <memory>

namespace notes {

SecureStorageError::SecureStorageError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

QCborMap keyArguments(const QString& key) {
    QCborMap arguments;
    arguments.insert(QStringLiteral("key"), key);
    return arguments;
}

// Turns an answer that is not a success into the error the caller receives. The
// platform's message describes the failure of the key store, never the value.
SecureStorageError failureOf(const QString& operation, const engine::MethodResult& result) {
    if (result.isNotAvailable())
        return SecureStorageError(QStringLiteral("Secure storage is not available (%1)").arg(operation));
    QString reason = result.errorMessage().isEmpty() ? result.errorCode() : result.errorMessage();
    // Both texts go in through one arg call, so a "%1" inside the platform's reason is not taken
    // for a placeholder.
    return SecureStorageError(QStringLiteral("Secure storage %1 failed: %2").arg(operation, reason));
}

// Invokes one method of the channel and hands the answer to `finish`, which completes
// the promise.
template <typename T, typename Finish>
QFuture<T> call(const QString& method, const QCborValue& arguments, Finish finish) {
    // Shared, because the callback must keep the promise alive after this function has returned.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    QFuture<engine::MethodResult> answer =
        engine::MethodChannel(QString::fromLatin1(engine::channels::kSecureStorage)).invoke(method, arguments);
    // An exception from the answer check or from `finish` is stored in the promise instead of
    // leaving the callback. The promise is finished on both paths; without that a caller would
    // wait for ever.
    engine::whenDone(answer, [promise, method, finish](QFuture<engine::MethodResult> done) {
        try {
            // The messenger went away before the plug-in answered.
            if (done.isCanceled() || done.resultCount() == 0)
                throw SecureStorageError(QStringLiteral("Secure storage %1 was not answered").arg(method));
            const engine::MethodResult result = done.result();
            if (!result.isSuccess())
                throw failureOf(method, result);
            finish(*promise, result.value());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

}  // namespace

QFuture<std::optional<QString>> SecureStorage::read(const QString& key) {
    return call<std::optional<QString>>(
        QStringLiteral("read"), keyArguments(key), [](QPromise<std::optional<QString>>& promise, const QCborValue& value) {
            // An absent key is a normal result, the empty optional. A stored empty text is still a
            // string and comes back as a present value.
            if (value.isNull() || value.isUndefined()) {
                promise.addResult(std::optional<QString>());
                return;
            }
            if (!value.isString())
                throw SecureStorageError(QStringLiteral("Secure storage read gave a value that is not text"));
            promise.addResult(std::optional<QString>(value.toString()));
        });
}

QFuture<void> SecureStorage::write(const QString& key, const QString& value) {
    QCborMap arguments = keyArguments(key);
    arguments.insert(QStringLiteral("value"), value);
    // Success alone is the result, so the answer's value is ignored; `call` has already turned a
    // failure into an exception.
    return call<void>(QStringLiteral("write"), arguments, [](QPromise<void>&, const QCborValue&) {});
}

QFuture<void> SecureStorage::remove(const QString& key) {
    return call<void>(QStringLiteral("delete"), keyArguments(key), [](QPromise<void>&, const QCborValue&) {});
}

QFuture<bool> SecureStorage::containsKey(const QString& key) {
    return call<bool>(QStringLiteral("containsKey"), keyArguments(key), [](QPromise<bool>& promise, const QCborValue& value) {
        // An answer of another type is an error and not false, so a caller cannot mistake it for
        // an absent key.
        if (!value.isBool())
            throw SecureStorageError(QStringLiteral("Secure storage containsKey gave a value that is not a flag"));
        promise.addResult(value.toBool());
    });
}

}  // namespace notes
