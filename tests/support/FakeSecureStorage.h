#pragma once

#include "support/FakeChannel.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

namespace testing_support {

// The secure-storage plug-in played in memory on its channel
// ("read", "write", "delete", "containsKey"). Single operations can be made to fail.
class FakeSecureStorage {
public:
    explicit FakeSecureStorage(FakePlatform& platform);

    QHash<QString, QString> values;
    // Methods ("read", "write", "delete", "containsKey") that fail for every key, and
    // keys for which every method fails.
    QSet<QString> failingMethods;
    QSet<QString> failingKeys;
    // When set, every method answers "missing plug-in".
    bool missing = false;
    // When set, a call for which it answers true fails.
    std::function<bool(const QString& method, const QString& key, const QString& value)> failWhen;

    int count(const QString& method, const QString& key = {}) const;

private:
    FakePlatform& platform_;
};

}  // namespace testing_support
