/*
 * Runs one write at a time and folds requests made meanwhile into a single further pass. save
 * queues a promise and starts pass when idle; when a write ends, pass either runs again or reports
 * the result and answers the queue. Three requests during one write cause one more write, and all
 * callers, the first included, get its result.
 */
#include "editor/BoardSaveLoop.h"

#include "engine/Futures.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace notes {

BoardSaveLoop::BoardSaveLoop(Write write, Finished finished, QObject* parent)
    : QObject(parent), write_(std::move(write)), finished_(std::move(finished)) {}

// Requests still waiting end as cancelled with their promises.
BoardSaveLoop::~BoardSaveLoop() = default;

QFuture<bool> BoardSaveLoop::save() {
    saveAgain_ = true;
    auto promise = engine::startedPromise<bool>();
    waiting_.append(promise);
    if (!running_) {
        running_ = true;
        pass();
    }
    return promise->future();
}

void BoardSaveLoop::pass() {
    // Cleared before the write starts, so a request arriving during it sets the flag again and
    // gets its own pass.
    saveAgain_ = false;
    ++passes_;
    QFuture<bool> written;
    try {
        written = write_();
    } catch (...) {
        // A throw from write_ becomes a failed future, so both kinds of failure are handled in one
        // place.
        written = engine::failedFuture<bool>(std::current_exception());
    }
    QPointer<BoardSaveLoop> guard(this);
    engine::whenDone(written, guard, [guard](QFuture<bool> done) {
        bool saved = false;
        try {
            saved = engine::takeResult(done);
        } catch (...) {
            const std::exception_ptr failure = std::current_exception();
            guard->running_ = false;
            // A failure drops the pending pass: requests made during the write receive the same
            // exception.
            guard->saveAgain_ = false;
            guard->answer([failure](QPromise<bool>& promise) {
                promise.setException(failure);
                promise.finish();
            });
            return;
        }
        if (guard->saveAgain_) {
            guard->pass();
            return;
        }
        guard->running_ = false;
        if (guard->finished_)
            guard->finished_(saved);
        // finished_ may have deleted the loop, so the guard is checked again.
        if (guard)
            guard->answer([saved](QPromise<bool>& promise) {
                promise.addResult(saved);
                promise.finish();
            });
    });
}

void BoardSaveLoop::answer(const std::function<void(QPromise<bool>&)>& finish) {
    // The list is taken out first, so a save made while answering joins a fresh one and leaves
    // this iteration alone.
    const QList<std::shared_ptr<QPromise<bool>>> waiting = std::exchange(waiting_, {});
    for (const std::shared_ptr<QPromise<bool>>& promise : waiting)
        finish(*promise);
}

}  // namespace notes
