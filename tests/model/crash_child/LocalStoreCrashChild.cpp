// Saves a notebook and two state files in a loop until it is killed. Arguments: the
// application-support folder and the first generation number.

#include "LocalStoreCrashTexts.h"

#include "model/LocalStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>

#include <cstdio>

namespace {

template <typename T>
void await(QFuture<T> future) {
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    future.waitForFinished();  // a failed write ends the program with its error
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <support folder> <first generation>\n", argv[0]);
        return 2;
    }
    const QString support = QString::fromLocal8Bit(argv[1]);
    const long long first = std::atoll(argv[2]);
    notes::LocalStoreOptions options;
    options.supportFolder = [support] { return support; };
    notes::LocalStore store(options);
    try {
        for (long long generation = first;; ++generation) {
            await(store.save(crash_texts::kNotebookId, crash_texts::notebookText(generation)));
            await(store.writeStudyState(crash_texts::kOwner, crash_texts::stateText(generation)));
            await(store.writeLibraryOrder(crash_texts::orderText(generation)));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write failed: %s\n", error.what());
        return 1;
    }
}
