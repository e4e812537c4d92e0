#pragma once

#include "engine/Messenger.h"

#include <QList>
#include <functional>
#include <memory>

namespace testing_support {

// A messenger installed as the current one for the life of a test, with helpers to
// answer channels the way a platform plug-in would.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();

    engine::Messenger& messenger() { return *messenger_; }

    // Answers every call on the channel with the given function.
    void answer(const QString& channel,
                std::function<engine::MethodResult(const engine::MethodCall&)> answerer);
    // The calls seen on a channel, in order.
    QList<engine::MethodCall> calls(const QString& channel) const;

private:
    std::unique_ptr<engine::Messenger> messenger_;
    engine::Messenger* previous_;
    QHash<QString, QList<engine::MethodCall>> calls_;
};

}  // namespace testing_support
