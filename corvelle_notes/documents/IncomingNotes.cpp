/*
 * Turns the platform's document channel into futures and a signal. An "available" call on the
 * events channel becomes arrivals; next and ack each start a promise, invoke their method and
 * settle the promise when the answer comes. The continuations capture the promise and not the
 * object, so they rely on no member state.
 */
#include "documents/IncomingNotes.h"

#include "engine/Futures.h"
#include "engine/Messenger.h"
#include "engine/MethodChannel.h"

#include <QCborMap>

#include <stdexcept>

namespace notes {

namespace {

std::exception_ptr platformError(const engine::MethodResult& result) {
    return std::make_exception_ptr(std::runtime_error(
        ("documents: " + result.errorCode() + " " + result.errorMessage()).toStdString()));
}

// A future that ended without a result is read as a missing platform side, which next turns into
// no document and ack into a failure.
engine::MethodResult resultOf(const QFuture<engine::MethodResult>& answered) {
    return answered.resultCount() > 0 ? answered.result() : engine::MethodResult::missingPlugin();
}

}  // namespace

IncomingNotes& IncomingNotes::instance() {
    // The instance is created on first use and never deleted, so it stays valid during static
    // destruction at exit.
    static IncomingNotes* incoming = new IncomingNotes();
    return *incoming;
}

void IncomingNotes::initialize() {
    initialized_ = true;
    engine::Messenger* messenger = engine::Messenger::current();
    if (!messenger)
        return;
    messenger->setMethodHandler(QString::fromLatin1(kEventsChannel),
                                [this](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                    // The platform gets its answer before the signal is emitted,
                                    // because directly connected slots run inside the emit and
                                    // would otherwise delay the reply.
                                    reply(engine::MethodResult::success());
                                    if (call.method == QLatin1String("available"))
                                        Q_EMIT arrivals();
                                });
}

QFuture<std::optional<IncomingDocument>> IncomingNotes::next() {
    auto promise = engine::startedPromise<std::optional<IncomingDocument>>();
    QFuture<std::optional<IncomingDocument>> future = promise->future();
    engine::whenDone(
        engine::MethodChannel(QString::fromLatin1(kChannel)).invoke(QStringLiteral("next")),
        [promise](QFuture<engine::MethodResult> answered) {
            const engine::MethodResult result = resultOf(answered);
            if (result.isError()) {
                promise->setException(platformError(result));
                promise->finish();
                return;
            }
            // Errors have already returned above, so what ends here as "none waiting" is a missing
            // platform side or a success whose value is not a map, such as null.
            if (!result.isSuccess() || !result.value().isMap()) {
                engine::finishWith(promise, std::optional<IncomingDocument>());
                return;
            }
            const QCborMap map = result.value().toMap();
            const QCborValue id = map.value(QStringLiteral("id"));
            if (!id.isString()) {
                promise->setException(std::make_exception_ptr(std::runtime_error("documents: a file without an id")));
                promise->finish();
                return;
            }
            IncomingDocument document;
            document.id = id.toString();
            const QCborValue error = map.value(QStringLiteral("error"));
            // An "error" key with any value but null marks the file unreadable; bytes then stays
            // empty, and the id is still there for ack.
            document.unreadable = !(error.isUndefined() || error.isNull());
            if (!document.unreadable)
                document.bytes = map.value(QStringLiteral("bytes")).toByteArray();
            engine::finishWith(promise, std::optional<IncomingDocument>(std::move(document)));
        });
    return future;
}

QFuture<void> IncomingNotes::ack(const QString& id) {
    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();
    engine::whenDone(engine::MethodChannel(QString::fromLatin1(kChannel)).invoke(QStringLiteral("ack"), id),
                     [promise](QFuture<engine::MethodResult> answered) {
                         const engine::MethodResult result = resultOf(answered);
                         if (!result.isSuccess())
                             promise->setException(platformError(result));
                         promise->finish();
                     });
    return future;
}

}  // namespace notes
