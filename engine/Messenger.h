#pragma once

#include "engine/EngineExport.h"

#include <QCborValue>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace engine {

// One call on a method channel: a method name and its arguments.
struct MethodCall {
    QString method;
    QCborValue arguments;
};

// The answer to a call: a result, an error, "not implemented" by the handler, or
// "missing plug-in" when nobody registered the channel.
class QV_ENGINE_API MethodResult {
public:
    enum class Kind { Success, Error, NotImplemented, MissingPlugin };

    static MethodResult success(QCborValue value = {});
    static MethodResult error(QString code, QString message = {}, QCborValue details = {});
    static MethodResult notImplemented();
    static MethodResult missingPlugin();

    Kind kind() const { return kind_; }
    bool isSuccess() const { return kind_ == Kind::Success; }
    bool isError() const { return kind_ == Kind::Error; }
    // The platform has no side for this call: the caller treats it as "not available".
    bool isNotAvailable() const { return kind_ == Kind::NotImplemented || kind_ == Kind::MissingPlugin; }

    const QCborValue& value() const { return value_; }
    const QString& errorCode() const { return code_; }
    const QString& errorMessage() const { return message_; }
    const QCborValue& errorDetails() const { return details_; }

private:
    Kind kind_ = Kind::NotImplemented;
    QCborValue value_;
    QString code_;
    QString message_;
    QCborValue details_;
};

using MethodResultCallback = std::function<void(MethodResult)>;
// A handler answers every call exactly once, now or later, through the callback.
using MethodHandler = std::function<void(const MethodCall&, MethodResultCallback)>;

// Carries calls between the application and the plug-ins. Every call and every answer
// crosses as encoded CBOR bytes and is delivered from the event loop, never re-entrantly.
class QV_ENGINE_API Messenger : public QObject {
    Q_OBJECT
public:
    explicit Messenger(QObject* parent = nullptr);
    ~Messenger() override;

    // Registers (or, with an empty handler, removes) the handler of a channel.
    void setMethodHandler(const QString& channel, MethodHandler handler);
    bool hasHandler(const QString& channel) const;
    // The handler of a channel, or an empty one.
    MethodHandler methodHandler(const QString& channel) const;

    void invokeMethod(const QString& channel, const MethodCall& call, MethodResultCallback onResult);
    QFuture<MethodResult> invoke(const QString& channel, const QString& method, const QCborValue& arguments = {});

    // The messenger of the running engine, or one that a test installed.
    static Messenger* current();
    static void setCurrent(Messenger* messenger);

    static QByteArray encodeCall(const MethodCall& call);
    static bool decodeCall(const QByteArray& bytes, MethodCall* call);
    static QByteArray encodeResult(const MethodResult& result);
    static MethodResult decodeResult(const QByteArray& bytes);

private:
    void deliver(const QString& channel, const QByteArray& message, MethodResultCallback onResult);

    QHash<QString, MethodHandler> handlers_;
};

}  // namespace engine
