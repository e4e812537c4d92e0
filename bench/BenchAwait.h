#pragma once

// Waits for a future in a benchmark in an event loop of the UI thread, as the program's
// own loop would: continuations posted to it run, and between them the thread sleeps
// (a thread polling for the end would take a core from the workers it waits for).

#include <QCoreApplication>
#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

namespace bench_support {

template <typename T>
void await(QFuture<T> future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    future.waitForFinished();
}

}  // namespace bench_support
