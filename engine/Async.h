#pragma once

// Continuations of asynchronous work. Every continuation that touches an object runs
// through whenDone: on the UI thread, and only while the guarded object still lives.

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <utility>

namespace engine {

// Runs f(future) on the UI thread once the future has finished, unless guard is gone by
// then. f receives the finished future (read its result, or see it was cancelled).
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
                f(future);
        });
}

// The same without a guard, for process-wide services that outlive every wait.
template <typename T, typename F>
void whenDone(QFuture<T> future, F&& f) {
    future.then(QCoreApplication::instance(), [f](QFuture<T> done) mutable { f(done); })
        .onCanceled(QCoreApplication::instance(), [future, f]() mutable { f(future); });
}

}  // namespace engine
