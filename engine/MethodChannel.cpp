/*
 * Without a current messenger, invoke finishes its own promise before returning, so the caller
 * gets an already completed future and need not wait for the event loop.
 */
#include "engine/MethodChannel.h"

#include <QPromise>

namespace engine {

QFuture<MethodResult> MethodChannel::invoke(const QString& method, const QCborValue& arguments) const {
    if (Messenger* messenger = Messenger::current())
        return messenger->invoke(name_, method, arguments);
    QPromise<MethodResult> promise;
    promise.start();
    promise.addResult(MethodResult::missingPlugin());
    promise.finish();
    return promise.future();
}

}  // namespace engine
