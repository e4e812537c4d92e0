/*
 * Asks the platform for a biometric check in three calls over one channel, each started only from
 * the completion of the one before: whether biometrics can be checked, which are enrolled, then
 * the prompt itself. All three steps share one promise, finished either with a bool or with the
 * exception in flight. A negative or absent answer at either early step ends the chain with false,
 * so no prompt is asked for.
 */
#include "shell/LocalAuthentication.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"

#include <QCborArray>
#include <QCborMap>

namespace notes {

namespace {

engine::MethodChannel channel() { return engine::MethodChannel(QString::fromLatin1(engine::channels::kLocalAuth)); }

// The answer of one call: its value, or a thrown LocalAuthenticationError. A channel with
// nobody on it, or a method its plug-in lacks, reads as `absent`.
QCborValue answerOf(QFuture<engine::MethodResult> done, const QCborValue& absent) {
    const engine::MethodResult result = engine::takeResult(std::move(done));
    // Tested before the error case, so an absent channel or method becomes the fallback value and
    // not an exception.
    if (result.isNotAvailable())
        return absent;
    if (result.isError())
        throw LocalAuthenticationError(result.errorCode(), result.errorMessage());
    return result.value();
}

// Call only from inside a catch block, since std::current_exception() is null elsewhere. It
// finishes the promise, so the caller must return rather than go on to the next call.
void fail(const std::shared_ptr<QPromise<bool>>& promise) {
    promise->setException(std::current_exception());
    promise->finish();
}

}  // namespace

QFuture<bool> authenticateWithBiometrics(const QString& reason) {
    auto promise = engine::startedPromise<bool>();
    // Each callback holds its own copy of the shared pointer, which keeps the promise alive after
    // this function has returned.
    engine::whenDone(channel().invoke(QStringLiteral("canCheckBiometrics")), [promise, reason](
                                                                                 QFuture<engine::MethodResult> can) {
        try {
            if (!answerOf(can, false).toBool()) {
                engine::finishWith(promise, false);
                return;
            }
        } catch (...) {
            fail(promise);
            return;
        }
        engine::whenDone(
            channel().invoke(QStringLiteral("getEnrolledBiometrics")),
            [promise, reason](QFuture<engine::MethodResult> enrolled) {
                try {
                    // An absent method reads as an empty list, which counts as nothing enrolled.
                    if (answerOf(enrolled, QCborArray()).toArray().isEmpty()) {
                        engine::finishWith(promise, false);
                        return;
                    }
                } catch (...) {
                    fail(promise);
                    return;
                }
                QCborMap arguments;
                arguments.insert(QStringLiteral("localizedReason"), reason);
                arguments.insert(QStringLiteral("biometricOnly"), true);
                arguments.insert(QStringLiteral("useErrorDialogs"), false);
                arguments.insert(QStringLiteral("stickyAuth"), false);
                arguments.insert(QStringLiteral("sensitiveTransaction"), true);
                engine::whenDone(channel().invoke(QStringLiteral("authenticate"), arguments),
                                 [promise](QFuture<engine::MethodResult> passed) {
                                     try {
                                         engine::finishWith(promise, answerOf(passed, false).toBool());
                                     } catch (...) {
                                         fail(promise);
                                     }
                                 });
            });
    });
    return promise->future();
}

}  // namespace notes
