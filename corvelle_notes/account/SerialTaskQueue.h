#pragma once

#include "engine/AsyncTask.h"

#include <QList>

#include <functional>
#include <memory>

namespace notes {

// Runs asynchronous tasks one after another in call order: a task starts when every task
// queued before it has ended, whatever their outcome, and its result or failure goes back
// to its own caller only. When a task ends, the next one is started before the ended
// task's caller is answered.
class SerialTaskQueue {
public:
    template <typename T>
    QFuture<T> run(std::function<QFuture<T>()> task) {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> result = promise->future();
        waiting_.append([this, task = std::move(task), promise]() {
            QFuture<T> running;
            try {
                running = task();
            } catch (...) {
                running = failedFuture<T>(std::current_exception());
            }
            engine::whenDone(running, [this, promise](QFuture<T> done) {
                startNext();
                forwardOutcome(done, *promise);
            });
        });
        if (!busy_)
            startNext();
        return result;
    }

    bool isBusy() const { return busy_; }

private:
    void startNext() {
        if (waiting_.isEmpty()) {
            busy_ = false;
            return;
        }
        busy_ = true;
        std::function<void()> next = waiting_.takeFirst();
        next();
    }

    QList<std::function<void()>> waiting_;
    bool busy_ = false;
};

}  // namespace notes
