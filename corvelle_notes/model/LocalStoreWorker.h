#pragma once

// How the file store hands work to background workers and takes the results back.
// Workers get values and return values; errors travel in the future unchanged.

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace notes::store_worker {

// Runs f() on the global thread pool; its result or exception completes the future.
template <typename T, typename F>
QFuture<T> run(F&& f) {
    return QtConcurrent::run([f = std::forward<F>(f)](QPromise<T>& promise) mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                f();
            } else {
                promise.addResult(f());
            }
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

// Continues on the UI thread; the continuation is skipped and the error passed on when
// the future failed. The application object outlives every wait.
template <typename T, typename F>
auto onUiThread(QFuture<T> future, F&& f) {
    return future.then(QCoreApplication::instance(), std::forward<F>(f));
}

template <typename T>
QFuture<T> failed(std::exception_ptr error) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.setException(error);
    promise.finish();
    return future;
}

template <typename T>
QFuture<T> ready(T value) {
    QPromise<T> promise;
    QFuture<T> future = promise.future();
    promise.start();
    promise.addResult(std::move(value));
    promise.finish();
    return future;
}

inline QFuture<void> ready() {
    QPromise<void> promise;
    QFuture<void> future = promise.future();
    promise.start();
    promise.finish();
    return future;
}

// The failure a finished future carries (a cancelled one counts as failed), or none.
template <typename T>
std::exception_ptr failureOf(QFuture<T> future) {
    try {
        future.waitForFinished();
        if (future.isCanceled())
            return std::make_exception_ptr(std::runtime_error("Cancelled"));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

}  // namespace notes::store_worker
