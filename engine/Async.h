#pragma once

// Continuations of asynchronous work. Every continuation that touches an object runs
// through whenDone: on the UI thread, and only while the guarded object still lives.

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <utility>

namespace engine {

namespace detail {

// What a cancelled wait hands its callback. A QFuture carries one continuation: when a
// later wait replaces this one, the chain is cancelled while the work still runs. The
// callback must then see a finished, cancelled future, never the unfinished one (reading
// its result would block the UI thread until the work ends).
template <typename T>
QFuture<T> finishedOrCancelled(const QFuture<T>& future) {
    if (future.isFinished())
        return future;
    QPromise<T> promise;
    promise.start();
    promise.future().cancel();
    promise.finish();
    return promise.future();
}

}  // namespace detail

// Runs f(future) on the UI thread once the future has finished, unless guard is gone by
// then. f receives the finished future (read its result, or see it was cancelled; a wait whose
// continuation was replaced by a later one counts as cancelled).
template <typename T, typename Guard, typename F>
void whenDone(QFuture<T> future, const QPointer<Guard>& guard, F&& f) {
    future
        .then(QCoreApplication::instance(),
              [guard, f](QFuture<T> done) mutable {
                  if (guard)
                      f(done);
              })
        .onCanceled(QCoreApplication::instance(), [future, guard, f]() mutable {
            if (guard)
                f(detail::finishedOrCancelled(future));
        });
}

// The same without a guard, for process-wide services that outlive every wait.
template <typename T, typename F>
void whenDone(QFuture<T> future, F&& f) {
    future.then(QCoreApplication::instance(), [f](QFuture<T> done) mutable { f(done); })
        .onCanceled(QCoreApplication::instance(), [future, f]() mutable { f(detail::finishedOrCancelled(future)); });
}

}  // namespace engine
