#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QString>
#include <QTemporaryDir>
#include <functional>

namespace testing_support {

// Runs the event loop until the condition holds or the time runs out; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// Runs the event loop until the future has finished; returns its result.
template <typename T>
T waitFor(QFuture<T> future, int timeoutMs = 10000) {
    waitUntil([&] { return future.isFinished(); }, timeoutMs);
    return future.result();
}


}  // namespace testing_support
