/*
 * Carries method calls to the handler registered for a channel and brings the answers back, both
 * as CBOR bytes. invokeMethod() encodes the call and queues it; deliver() then looks up the
 * handler, decodes the call and hands over a callback that encodes the answer and queues it for
 * the caller. invoke() wraps the same path in a future. Each trip waits for the event loop, so no
 * answer arrives before the calling code has returned to it.
 */
#include "engine/Messenger.h"

#include <QCborMap>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <memory>

namespace engine {

MethodResult MethodResult::success(QCborValue value) {
    MethodResult r;
    r.kind_ = Kind::Success;
    r.value_ = std::move(value);
    return r;
}

MethodResult MethodResult::error(QString code, QString message, QCborValue details) {
    MethodResult r;
    r.kind_ = Kind::Error;
    r.code_ = std::move(code);
    r.message_ = std::move(message);
    r.details_ = std::move(details);
    return r;
}

MethodResult MethodResult::notImplemented() {
    MethodResult r;
    r.kind_ = Kind::NotImplemented;
    return r;
}

MethodResult MethodResult::missingPlugin() {
    MethodResult r;
    r.kind_ = Kind::MissingPlugin;
    r.message_ = QStringLiteral("missing plug-in");
    return r;
}

namespace {

// Not owned; the destructor clears it so that it never outlives the messenger it points to.
Messenger* g_current = nullptr;

// These keys are the message format shared by the encode and decode functions, so both sides must
// change together.
const QString kMethod = QStringLiteral("method");
const QString kArgs = QStringLiteral("args");
const QString kOk = QStringLiteral("ok");
const QString kError = QStringLiteral("error");
const QString kCode = QStringLiteral("code");
const QString kMessage = QStringLiteral("message");
const QString kDetails = QStringLiteral("details");

}  // namespace

Messenger::Messenger(QObject* parent) : QObject(parent) {}

Messenger::~Messenger() {
    if (g_current == this)
        g_current = nullptr;
}

Messenger* Messenger::current() { return g_current; }
void Messenger::setCurrent(Messenger* messenger) { g_current = messenger; }

void Messenger::setMethodHandler(const QString& channel, MethodHandler handler) {
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

bool Messenger::hasHandler(const QString& channel) const { return handlers_.contains(channel); }

MethodHandler Messenger::methodHandler(const QString& channel) const { return handlers_.value(channel); }

QByteArray Messenger::encodeCall(const MethodCall& call) {
    QCborMap map;
    map.insert(kMethod, call.method);
    map.insert(kArgs, call.arguments);
    return map.toCborValue().toCbor();
}

// On failure the output call is left untouched. A map without arguments is accepted and gives an
// undefined value.
bool Messenger::decodeCall(const QByteArray& bytes, MethodCall* call) {
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(bytes, &error);
    if (error.error != QCborError::NoError || !value.isMap())
        return false;
    const QCborMap map = value.toMap();
    const QCborValue method = map.value(kMethod);
    if (!method.isString())
        return false;
    call->method = method.toString();
    call->arguments = map.value(kArgs);
    return true;
}

QByteArray Messenger::encodeResult(const MethodResult& result) {
    QCborMap map;
    switch (result.kind()) {
    case MethodResult::Kind::Success:
        map.insert(kOk, result.value());
        break;
    case MethodResult::Kind::Error: {
        QCborMap error;
        error.insert(kCode, result.errorCode());
        error.insert(kMessage, result.errorMessage());
        error.insert(kDetails, result.errorDetails());
        map.insert(kError, error);
        break;
    }
    case MethodResult::Kind::NotImplemented:
    // Both kinds become the same empty bytes, which decodeResult() reads back as NotImplemented.
    case MethodResult::Kind::MissingPlugin:
        // An empty answer: the handler does not know the method.
        return {};
    }
    return map.toCborValue().toCbor();
}

MethodResult Messenger::decodeResult(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return MethodResult::notImplemented();
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(bytes, &parseError);
    if (parseError.error != QCborError::NoError || !value.isMap())
        return MethodResult::error(QStringLiteral("bad-reply"), QStringLiteral("unreadable reply"));
    const QCborMap map = value.toMap();
    // Presence of the key decides, not its value, so a success carrying null is still a success.
    if (map.contains(kOk))
        return MethodResult::success(map.value(kOk));
    // A map with neither key ends up here as an error with an empty code and message, since a
    // missing entry converts to an empty map.
    const QCborMap error = map.value(kError).toMap();
    return MethodResult::error(error.value(kCode).toString(), error.value(kMessage).toString(),
                               error.value(kDetails));
}

void Messenger::invokeMethod(const QString& channel, const MethodCall& call, MethodResultCallback onResult) {
    // Encoded now rather than on delivery, so the queued message does not depend on the caller's
    // objects.
    const QByteArray message = encodeCall(call);
    QPointer<Messenger> self(this);
    // With the messenger as context, the timer is dropped if the messenger is destroyed first, and
    // onResult is then never called.
    QTimer::singleShot(0, this, [self, channel, message, onResult = std::move(onResult)]() mutable {
        if (self)
            self->deliver(channel, message, std::move(onResult));
    });
}

void Messenger::deliver(const QString& channel, const QByteArray& message, MethodResultCallback onResult) {
    // The lookup happens on delivery, so a handler registered after invokeMethod() but before this
    // turn of the event loop is still found.
    const auto it = handlers_.constFind(channel);
    if (it == handlers_.constEnd()) {
        // Passed on directly: encoding would lose the difference between a missing plug-in and an
        // unimplemented method.
        if (onResult)
            onResult(MethodResult::missingPlugin());
        return;
    }
    MethodCall call;
    if (!decodeCall(message, &call)) {
        if (onResult)
            onResult(MethodResult::error(QStringLiteral("bad-call"), QStringLiteral("unreadable call")));
        return;
    }
    // The answer travels back encoded as well, and is delivered from the event loop.
    QPointer<Messenger> self(this);
    // Shared by all copies of the callback, so a second answer is ignored whichever copy it comes
    // through.
    auto answered = std::make_shared<bool>(false);
    // A copy, because the handler may replace or remove its own channel entry while it runs.
    MethodHandler handler = it.value();
    handler(call, [self, answered, onResult](MethodResult result) {
        if (*answered)
            return;
        *answered = true;
        // Encoding and decoding also apply the missing-plug-in rule: a handler that answers
        // MissingPlugin reaches the caller as NotImplemented.
        const QByteArray reply = encodeResult(result);
        if (!self || !onResult)
            return;
        QTimer::singleShot(0, self.data(), [onResult, reply]() { onResult(decodeResult(reply)); });
    });
}

QFuture<MethodResult> Messenger::invoke(const QString& channel, const QString& method, const QCborValue& arguments) {
    // Shared because std::function needs a copyable callback and QPromise can only be moved. If
    // the callback is dropped without an answer, the last reference destroys the promise and the
    // future ends as cancelled.
    auto promise = std::make_shared<QPromise<MethodResult>>();
    promise->start();
    QFuture<MethodResult> future = promise->future();
    invokeMethod(channel, MethodCall{method, arguments}, [promise](MethodResult result) {
        promise->addResult(std::move(result));
        promise->finish();
    });
    return future;
}

}  // namespace engine
