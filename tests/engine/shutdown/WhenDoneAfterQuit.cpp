// A wait that begins while the application is going away (a route left open resolves its
// result as its widgets are destroyed) must neither abort nor run its callback.

#include "engine/Async.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <cstdio>

int main(int argc, char** argv) {
    bool ran = false;
    QPromise<int> pending;
    {
        QCoreApplication application(argc, argv);
        pending.start();
    }
    // The application is gone: waits begun now are dropped.
    engine::whenDone(pending.future(), [&ran](QFuture<int>) { ran = true; });
    QPromise<int> finished;
    finished.start();
    finished.addResult(1);
    finished.finish();
    engine::whenDone(finished.future(), [&ran](QFuture<int>) { ran = true; });
    pending.addResult(2);
    pending.finish();
    if (ran) {
        std::fprintf(stderr, "a continuation ran after the application had gone\n");
        return 1;
    }
    std::printf("1 passed, 0 failed\n");
    return 0;
}
