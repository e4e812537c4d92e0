#pragma once

// Continuations of asynchronous work. Every continuation that touches an object runs
// through whenDone: on the UI thread, and only while the guarded object still lives.

#include "engine/EngineExport.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <functional>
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

// Runs done(false) on the UI thread when the future finishes, or done(true) when it is
// cancelled first or its continuation is replaced by a later one.
QV_ENGINE_API void continueOnUiThread(QFuture<void> future, std::function<void(bool cancelled)> done);

}  // namespace detail

// Runs f(future) on the UI thread once the future has finished, unless guard is gone by
// then. f receives the finished future (read its result, or see it was cancelled; a wait whose
// continuation was replaced by a later one counts as cancelled).
//
// The continuation machinery of QFuture is instantiated once, in the engine, for
// QFuture<void> (which shares the state of the typed future); here only the small
// callbacks depend on T and f.
template <typename T, typename Guard, typename F>
void whenDone(QFuture<T> future, const QPointer<Guard>& guard, F&& f) {
    detail::continueOnUiThread(QFuture<void>(future),
                               [future, guard, f = std::forward<F>(f)](bool cancelled) mutable {
                                   if (guard)
                                       f(cancelled ? detail::finishedOrCancelled(future) : future);
                               });
}

// The same without a guard, for process-wide services that outlive every wait.
template <typename T, typename F>
void whenDone(QFuture<T> future, F&& f) {
    detail::continueOnUiThread(QFuture<void>(future), [future, f = std::forward<F>(f)](bool cancelled) mutable {
        f(cancelled ? detail::finishedOrCancelled(future) : future);
    });
}

}  // namespace engine
