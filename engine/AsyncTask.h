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
//
// A coroutine whose first parameter is a QObject (a pointer to one, or for a member
// function the object itself) belongs to that object: after each wait it continues only
// while the object lives. When the object is gone by then, the coroutine's frame is
// destroyed where it waited (its locals with it) and its future ends as cancelled.

#include "engine/Futures.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>

#include <coroutine>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace engine {

template <typename T>
class AsyncTask;

namespace detail {

// The object a coroutine belongs to, if any.
struct CoroutineOwner {
    QPointer<const QObject> object;
    bool owned = false;

    bool gone() const { return owned && !object; }
};

inline CoroutineOwner ownerOf() { return {}; }

template <typename First, typename... Rest>
CoroutineOwner ownerOf(First& first, Rest&...) {
    using Plain = std::remove_cv_t<First>;
    if constexpr (std::is_pointer_v<Plain>) {
        if constexpr (std::is_base_of_v<QObject, std::remove_cv_t<std::remove_pointer_t<Plain>>>)
            return CoroutineOwner{first, first != nullptr};
        else
            return {};
    } else if constexpr (std::is_base_of_v<QObject, Plain>) {
        return CoroutineOwner{&first, true};
    } else {
        return {};
    }
}

template <typename U>
struct FutureAwaiter {
    QFuture<U> future;
    CoroutineOwner owner;

    bool await_ready() const { return future.isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        engine::whenDone(future, [handle, owner = owner](QFuture<U>) {
            if (owner.gone())
                handle.destroy();
            else
                handle.resume();
        });
    }
    U await_resume() { return takeResult(future); }
};

template <typename T>
struct PromiseBase {
    std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
    CoroutineOwner owner;

    // The coroutine's parameters, the object first for a member function.
    template <typename... Parameters>
    explicit PromiseBase(Parameters&... parameters) : owner(ownerOf(parameters...)) {
        promise->start();
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        promise->setException(std::current_exception());
        promise->finish();
    }
    AsyncTask<T> get_return_object();

    template <typename U>
    FutureAwaiter<U> await_transform(QFuture<U> future) {
        return FutureAwaiter<U>{std::move(future), owner};
    }
    template <typename U>
    FutureAwaiter<U> await_transform(AsyncTask<U> task) {
        return FutureAwaiter<U>{task.future(), owner};
    }
};

template <typename T>
struct Promise : PromiseBase<T> {
    using PromiseBase<T>::PromiseBase;
    void return_value(T value) {
        this->promise->addResult(std::move(value));
        this->promise->finish();
    }
};

template <>
struct Promise<void> : PromiseBase<void> {
    using PromiseBase<void>::PromiseBase;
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

}  // namespace engine

namespace notes {

// The application layers use the coroutine and future helpers unqualified.
using engine::failedFuture;
using engine::forwardOutcome;
using engine::OperationCancelled;
using engine::readyFuture;
using engine::SharedWait;
using engine::startDetached;
using engine::takeResult;
using engine::AsyncTask;

}  // namespace notes
