/*
 * Answers secure-storage calls from a hash, so the account's reads and writes stay in the process.
 * The constructor makes a messenger current and registers the handler, which picks the answer by
 * method name and replies before it returns. Benchmarks seed `values` directly, and later writes
 * and deletes change that same hash.
 */
#pragma once

// Secure storage kept in memory for the account benchmarks, on the platform channel the
// account uses; the messenger it installs is the current one while it lives.

#include "engine/Messenger.h"
#include "engine/MethodChannel.h"

#include <QCborMap>
#include <QHash>
#include <QString>

#include <memory>

namespace bench_support {

class MemoryStorage {
public:
    MemoryStorage() : messenger_(std::make_unique<engine::Messenger>()), previous_(engine::Messenger::current()) {
        engine::Messenger::setCurrent(messenger_.get());
        // The handler keeps `this`, so the object must stay where it was built; the unique_ptr
        // member and the declared destructor rule out copies and moves.
        messenger_->setMethodHandler(QString::fromLatin1(engine::channels::kSecureStorage),
                                     [this](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                         const QCborMap args = call.arguments.toMap();
                                         const QString key = args.value(QStringLiteral("key")).toString();
                                         // A missing key is answered as success with null, which
                                         // keeps it distinct from a stored empty string.
                                         if (call.method == QLatin1String("read"))
                                             reply(engine::MethodResult::success(
                                                 values.contains(key) ? QCborValue(values.value(key)) : QCborValue(nullptr)));
                                         else if (call.method == QLatin1String("containsKey"))
                                             reply(engine::MethodResult::success(values.contains(key)));
                                         else if (call.method == QLatin1String("write")) {
                                             values.insert(key, args.value(QStringLiteral("value")).toString());
                                             reply(engine::MethodResult::success());
                                         } else if (call.method == QLatin1String("delete")) {
                                             values.remove(key);
                                             reply(engine::MethodResult::success());
                                         } else {
                                             reply(engine::MethodResult::notImplemented());
                                         }
                                     });
    }
    // The body runs before the members are destroyed, so messenger_ is no longer current when it
    // is freed. Nested instances must end in reverse order.
    ~MemoryStorage() { engine::Messenger::setCurrent(previous_); }
    QHash<QString, QString> values;

private:
    std::unique_ptr<engine::Messenger> messenger_;
    engine::Messenger* previous_;
};

}  // namespace bench_support
