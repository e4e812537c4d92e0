#pragma once

// Making, finishing, reading and sharing futures, and running work in background
// workers. Include it where futures are made; headers that only hand futures around need
// no more than <QFuture> and engine/Async.h.
//
// A QFuture of Qt 6.4 carries one continuation: attaching a second one replaces the
// first, whose wait then ends as cancelled. A future is therefore continued from once (by
// one whenDone, one co_await or one SharedWait); a wait that several callers share goes
// through a SharedWait, which gives each caller a future of its own.

#include "engine/Async.h"

#include <QCoreApplication>
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace engine {

// A future that ended without a value or failure of its own: cancelled, or dropped
// before it finished.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("The operation was cancelled") {}
};

// Finished futures --------------------------------------------------------------------

// A finished future holding `value`.
template <typename T>
QFuture<T> readyFuture(T value) {
    QPromise<T> promise;
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return promise.future();
}

inline QFuture<void> readyFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// A finished future that failed with `error` (an exception object or an exception_ptr).
template <typename T, typename E>
QFuture<T> failedFuture(E error) {
    QPromise<T> promise;
    promise.start();
    if constexpr (std::is_same_v<std::decay_t<E>, std::exception_ptr>)
        promise.setException(std::move(error));
    else
        promise.setException(std::make_exception_ptr(std::move(error)));
    promise.finish();
    return promise.future();
}

// Promises kept by continuations --------------------------------------------------------

// A started promise that continuations can share and finish.
template <typename T>
std::shared_ptr<QPromise<T>> startedPromise() {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template <typename T, typename V>
void finishWith(const std::shared_ptr<QPromise<T>>& promise, V&& value) {
    promise->addResult(std::forward<V>(value));
    promise->finish();
}

// Reading finished futures --------------------------------------------------------------

// The result of a finished future; its failure is thrown. A future that has not finished
// (its continuation was dropped for another) counts as cancelled: waiting for it here, on
// the UI thread, might never end.
template <typename T>
T takeResult(QFuture<T> done) {
    if (!done.isFinished())
        throw OperationCancelled();
    done.waitForFinished();  // throws the stored failure
    if (done.isCanceled())
        throw OperationCancelled();
    if constexpr (!std::is_void_v<T>) {
        if (done.resultCount() == 0)
            throw OperationCancelled();
        return done.result();
    }
}

// Whether a finished yes-or-no future answered yes; a future that failed, was cancelled
// or has not finished counts as no.
inline bool answeredYes(const QFuture<bool>& done) {
    return done.isFinished() && !done.isCanceled() && done.resultCount() > 0 && done.result();
}

// The result of a finished future; none when it failed, was cancelled, holds no result or
// has not finished.
template <typename T>
std::optional<T> optionalResult(const QFuture<T>& done) {
    try {
        if (!done.isFinished() || done.isCanceled() || done.resultCount() == 0)
            return std::nullopt;
        return done.result();
    } catch (...) {
        return std::nullopt;
    }
}

// The failure of a future that takeResult would throw, or none when it succeeded.
template <typename T>
std::exception_ptr failureOf(QFuture<T> done) {
    try {
        takeResult(std::move(done));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Hands the outcome of a finished future on to a promise.
template <typename T>
void forwardOutcome(QFuture<T> done, QPromise<T>& promise) {
    try {
        if constexpr (std::is_void_v<T>)
            takeResult(std::move(done));
        else
            promise.addResult(takeResult(std::move(done)));
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// Workers -------------------------------------------------------------------------------

// Runs f() on the global thread pool; its result or exception completes the future. f
// takes values and returns values.
template <typename T, typename F>
QFuture<T> runInWorker(F&& f) {
    return QtConcurrent::run([f = std::forward<F>(f)](QPromise<T>& promise) mutable {
        try {
            if constexpr (std::is_void_v<T>)
                f();
            else
                promise.addResult(f());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

// A future of f(result) computed on the UI thread; a failure skips f and is passed on.
// For objects that outlive every wait (a store's shared state): f runs whoever waits.
//
// It continues through continueOnUiThread rather than a Qt continuation with the
// application as context: work still under way while the application goes would run
// such a continuation against a context that no longer exists.
template <typename T, typename F>
auto onUiThread(QFuture<T> future, F&& f) {
    using R = std::invoke_result_t<F&, T>;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    detail::continueOnUiThread(QFuture<void>(future),
                               [future, promise, f = std::forward<F>(f)](bool cancelled) mutable {
                                   if (cancelled || future.isCanceled()) {
                                       try {
                                           future.waitForFinished();  // a failure is passed on
                                       } catch (...) {
                                           promise->setException(std::current_exception());
                                           promise->finish();
                                           return;
                                       }
                                       promise->future().cancel();
                                       promise->finish();
                                       return;
                                   }
                                   try {
                                       if constexpr (std::is_void_v<R>)
                                           f(future.result());
                                       else
                                           promise->addResult(f(future.result()));
                                   } catch (...) {
                                       promise->setException(std::current_exception());
                                   }
                                   promise->finish();
                               });
    return result;
}

// Shared waits --------------------------------------------------------------------------

// One wait handed to several callers: the source future is continued from once, here,
// and every subscribe() gives a future of its own that ends with the source's outcome (at
// once when the source has finished, else one turn of the event loop after it). Copies
// share the wait.
template <typename T>
class SharedWait {
public:
    explicit SharedWait(QFuture<T> source) : state_(std::make_shared<State>()) {
        state_->source = source;
        whenDone(source, [state = state_](QFuture<T> done) {
            state->source = done;
            state->finished = true;
            const QList<std::shared_ptr<QPromise<T>>> waiting = std::exchange(state->waiting, {});
            for (const std::shared_ptr<QPromise<T>>& promise : waiting)
                forwardOutcome(done, *promise);
        });
    }

    // A new future that finishes with the shared wait.
    QFuture<T> subscribe() const {
        auto promise = startedPromise<T>();
        if (state_->finished || state_->source.isFinished())
            forwardOutcome(state_->source, *promise);
        else
            state_->waiting.append(promise);
        return promise->future();
    }

    bool isFinished() const { return state_->finished; }

private:
    struct State {
        QFuture<T> source;
        bool finished = false;
        QList<std::shared_ptr<QPromise<T>>> waiting;
    };
    std::shared_ptr<State> state_;
};

// A future that finishes once every one of `futures` has ended, whatever their outcomes
// (each is continued from here); at once for none. A typed future goes in as
// QFuture<void>(future).
inline QFuture<void> whenAllDone(const QList<QFuture<void>>& futures) {
    auto promise = startedPromise<void>();
    if (futures.isEmpty()) {
        promise->finish();
        return promise->future();
    }
    auto left = std::make_shared<qsizetype>(futures.size());
    for (const QFuture<void>& future : futures) {
        whenDone(future, [promise, left](QFuture<void>) {
            if (--*left == 0)
                promise->finish();
        });
    }
    return promise->future();
}

// Starts a wait whose outcome nobody needs: its failure is dropped.
template <typename T>
void startDetached(QFuture<T> future) {
    whenDone(future, [](QFuture<T> done) { (void)failureOf(done); });
}

}  // namespace engine
