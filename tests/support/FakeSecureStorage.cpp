/*
 * Answers the secure-storage channel from a hash in memory, through a single handler registered on
 * the fake platform. The switches for missing and failing are read at each call, so a test may
 * change them midway. The handler holds a pointer to this object, which must therefore outlive any
 * call on the channel.
 */
#include "support/FakeSecureStorage.h"

#include "engine/MethodChannel.h"

#include <QCborMap>

namespace testing_support {

FakeSecureStorage::FakeSecureStorage(FakePlatform& platform) : platform_(platform) {
    platform.answer(QString::fromLatin1(engine::channels::kSecureStorage), [this](const engine::MethodCall& call) {
        if (missing)
            return engine::MethodResult::missingPlugin();
        const QCborMap args = call.arguments.toMap();
        const QString key = args.value(QStringLiteral("key")).toString();
        const QString value = args.value(QStringLiteral("value")).toString();
        // Checked before any method acts, so a failing write or delete leaves the stored values as
        // they were.
        if (failingMethods.contains(call.method) || failingKeys.contains(key) ||
            (failWhen && failWhen(call.method, key, value)))
            return engine::MethodResult::error(QStringLiteral("secure-storage"), QStringLiteral("key store locked"));
        // An absent key is a success holding null, not an error, which keeps it apart from a
        // locked store.
        if (call.method == QLatin1String("read"))
            return engine::MethodResult::success(values.contains(key) ? QCborValue(values.value(key))
                                                                      : QCborValue(nullptr));
        if (call.method == QLatin1String("containsKey"))
            return engine::MethodResult::success(values.contains(key));
        if (call.method == QLatin1String("write")) {
            values.insert(key, args.value(QStringLiteral("value")).toString());
            return engine::MethodResult::success();
        }
        if (call.method == QLatin1String("delete")) {
            values.remove(key);
            return engine::MethodResult::success();
        }
        return engine::MethodResult::notImplemented();
    });
}

int FakeSecureStorage::count(const QString& method, const QString& key) const {
    int n = 0;
    // Counts from the platform's log, so calls that failed or found the plug-in missing are
    // included. An empty key counts the method for all keys.
    for (const engine::MethodCall& call : platform_.calls(QString::fromLatin1(engine::channels::kSecureStorage)))
        if (call.method == method && (key.isEmpty() || call.arguments.toMap().value(QStringLiteral("key")).toString() == key))
            ++n;
    return n;
}

}  // namespace testing_support
