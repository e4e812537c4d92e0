#pragma once

// Waits for a future in a benchmark, keeping the UI thread's events going so that
// continuations posted to it run.

#include <QCoreApplication>
#include <QFuture>
#include <QThread>

namespace bench_support {

template <typename T>
void await(QFuture<T> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!future.isFinished())
            QThread::usleep(50);
    }
    future.waitForFinished();
}

}  // namespace bench_support
