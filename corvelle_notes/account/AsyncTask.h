#pragma once

// Coroutines that return QFuture: an `AsyncTask<T>` function runs at once up to its first
// `co_await`, and its future finishes with the `co_return` value or with the exception
// that left the body. Inside it, `co_await` a QFuture (or another AsyncTask) to wait
// without blocking: the coroutine continues on the UI thread, and the awaited future's
// failure is thrown at the `co_await`.
//
// Coroutines take their parameters by value (a reference would dangle across a wait)
// and are never lambdas (their captures do not live in the coroutine frame). They await
// only named futures: `const QFuture<T> saving = save(x); co_await saving;`. g++ 12
// destroys the temporaries of a `co_await` full-expression twice, so no temporary with a
// destructor (a QString argument, a lambda) may stand in one.
//
// A future is continued from once: by one co_await, one whenDone or one SharedWait.

#include "engine/Async.h"

#include <QFuture>
#include <QList>
#include <QPromise>

#include <coroutine>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace notes {

// A future that was cancelled without a failure of its own.
class OperationCancelled : public std::runtime_error {
public:
    OperationCancelled() : std::runtime_error("The operation was cancelled") {}
};

// The result of a finished future; its failure is thrown. A future that has not
// finished (its continuation was dropped for another) counts as cancelled: waiting for it
// here, on the UI thread, would never end.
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

// A finished future that failed with `error`.
template <typename T, typename E>
QFuture<T> failedFuture(E error) {
    QPromise<T> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::move(error)));
    promise.finish();
    return promise.future();
}

// Hands the outcome of a finished future on to a promise.
template <typename T>
void forwardOutcome(QFuture<T> done, QPromise<T>& promise) {
    try {
        if constexpr (std::is_void_v<T>)
            takeResult(done);
        else
            promise.addResult(takeResult(done));
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

template <typename T>
class AsyncTask;

namespace detail {

template <typename U>
struct FutureAwaiter {
    QFuture<U> future;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        engine::whenDone(future, [handle](QFuture<U>) { handle.resume(); });
    }
    U await_resume() { return takeResult(future); }
};

template <typename T>
struct PromiseBase {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();

    PromiseBase() { promise->start(); }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        promise->setException(std::current_exception());
        promise->finish();
    }
    AsyncTask<T> get_return_object();

    template <typename U>
    FutureAwaiter<U> await_transform(QFuture<U> future) {
        return FutureAwaiter<U>{std::move(future)};
    }
    template <typename U>
    FutureAwaiter<U> await_transform(AsyncTask<U> task) {
        return FutureAwaiter<U>{task.future()};
    }
};

template <typename T>
struct Promise : PromiseBase<T> {
    void return_value(T value) {
        this->promise->addResult(std::move(value));
        this->promise->finish();
    }
};

template <>
struct Promise<void> : PromiseBase<void> {
    void return_void() { this->promise->finish(); }
};

}  // namespace detail

template <typename T>
class AsyncTask {
public:
    using promise_type = detail::Promise<T>;

    explicit AsyncTask(QFuture<T> future) : future_(std::move(future)) {}
    QFuture<T> future() const { return future_; }
    operator QFuture<T>() const { return future_; }

private:
    QFuture<T> future_;
};

template <typename T>
AsyncTask<T> detail::PromiseBase<T>::get_return_object() {
    return AsyncTask<T>(promise->future());
}

// One wait handed to several callers. A QFuture of Qt 6.4 carries a single
// continuation: attaching a second one replaces the first, whose wait then ends as
// cancelled. So a wait that more than one caller may continue from is watched once here,
// and every caller gets a future of its own with the same outcome.
template <typename T>
class SharedWait {
public:
    explicit SharedWait(QFuture<T> source) : state_(std::make_shared<State>()) {
        state_->source = source;
        std::shared_ptr<State> state = state_;
        engine::whenDone(source, [state](QFuture<T> done) {
            state->source = done;
            state->finished = true;
            const auto waiting = std::exchange(state->waiting, {});
            for (const auto& promise : waiting)
                forwardOutcome(done, *promise);
        });
    }

    // A new future that finishes with the shared wait.
    QFuture<T> subscribe() const {
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        QFuture<T> future = promise->future();
        if (state_->finished)
            forwardOutcome(state_->source, *promise);
        else
            state_->waiting.append(promise);
        return future;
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

// Starts a wait whose outcome nobody needs: its failure is dropped.
template <typename T>
void startDetached(QFuture<T> future) {
    engine::whenDone(future, [](QFuture<T> done) {
        try {
            takeResult(done);
        } catch (...) {
        }
    });
}

}  // namespace notes
