// The writer of the store's crash-safety test. Started once, it waits for commands on
// its standard input and forks one writer process per command, so that a round costs a
// fork rather than a program start:
//   "start <first generation> <support folder>"  forks a writer; prints "pid <pid>"
//   "library <first generation> <support folder>"
//                                                 forks a writer that saves through the
//                                                 catalogue, page saves and full saves mixed
//   "reap"                                        waits for the writer; prints "reaped killed"
//                                                 or, when it ended by itself, "reaped exited"
//                                                 and how
// A writer saves a notebook and two state files in a loop until it is killed, printing
// "ready" before its first write and "done <generation>" after each round of writes.
// A catalogue writer loads the library, saves notebook 5 in the state of its first
// generation in full, then moves it on one generation at a time with page saves (every
// third one a full save), printing "done <generation>" after each committed save.
// The supervising process starts no thread, so forking it is safe.

#include "LibraryCrashStates.h"
#include "LocalStoreCrashTexts.h"

#include "model/Library.h"
#include "model/LocalStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFutureWatcher>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

template <typename T>
void await(QFuture<T> future) {
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
    future.waitForFinished();  // a failed write ends the writer with its error
}

[[noreturn]] void write(int argc, char** argv, const QString& support, long long first) {
    QCoreApplication application(argc, argv);
    notes::LocalStoreOptions options;
    options.supportFolder = [support] { return support; };
    notes::LocalStore store(options);
    std::printf("ready\n");
    std::fflush(stdout);
    try {
        for (long long generation = first;; ++generation) {
            await(store.save(crash_texts::kNotebookId, crash_texts::notebookText(generation)));
            await(store.writeStudyState(crash_texts::kOwner, crash_texts::stateText(generation)));
            await(store.writeLibraryOrder(crash_texts::orderText(generation)));
            std::printf("done %lld\n", generation);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write failed: %s\n", error.what());
    }
    std::_Exit(1);
}

template <typename T>
T awaitResult(QFuture<T> future) {
    await(future);
    return future.result();
}

[[noreturn]] void writeThroughLibrary(int argc, char** argv, const QString& support, long long first) {
    QCoreApplication application(argc, argv);
    notes::LocalStoreOptions options;
    options.supportFolder = [support] { return support; };
    notes::Library library(notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
    std::printf("ready\n");
    std::fflush(stdout);
    try {
        await(library.load());
        notes::NotebookPtr notebook;
        for (const notes::NotebookPtr& listed : library.notebooks()) {
            if (listed->id() == crash_states::kNotebookId)
                notebook = listed;
        }
        const notes::NotebookPtr start = crash_states::make(first);
        if (notebook) {
            await(library.ensureLoaded(notebook));
            notebook->title = start->title;
            for (int k = 0; k < crash_states::kPages; ++k) {
                notebook->pages[k]->memo = start->pages[k]->memo;
                if (k == 1)
                    notebook->pages[k]->texts[0]->photo = start->pages[k]->texts[0]->photo;
            }
        } else {
            notebook = start;
        }
        if (!awaitResult(library.save(notebook)))
            throw std::runtime_error("full save failed");
        std::printf("done %lld\n", first);
        std::fflush(stdout);
        for (long long generation = first + 1;; ++generation) {
            const QString page = crash_states::advance(*notebook, generation);
            if (!awaitResult(library.savePages(notebook, {page})))
                throw std::runtime_error("page save failed");
            std::printf("done %lld\n", generation);
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write failed: %s\n", error.what());
    }
    std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    char line[4096];
    pid_t writer = -1;
    while (std::fgets(line, sizeof line, stdin)) {
        std::string command(line);
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r'))
            command.pop_back();
        const bool throughLibrary = command.rfind("library ", 0) == 0;
        if (command.rfind("start ", 0) == 0 || throughLibrary) {
            char* rest = nullptr;
            const long long first = std::strtoll(command.c_str() + (throughLibrary ? 8 : 6), &rest, 10);
            const QString support = QString::fromLocal8Bit(rest && *rest == ' ' ? rest + 1 : "");
            std::fflush(stdout);
            writer = ::fork();
            if (writer == 0 && throughLibrary)
                writeThroughLibrary(argc, argv, support, first);
            if (writer == 0)
                write(argc, argv, support, first);
            std::printf("pid %d\n", static_cast<int>(writer));
        } else if (command == "reap") {
            int status = 0;
            const bool reaped = writer > 0 && ::waitpid(writer, &status, 0) == writer;
            const bool killed = reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            writer = -1;
            if (killed)
                std::printf("reaped killed\n");
            else if (reaped && WIFSIGNALED(status))
                std::printf("reaped exited by signal %d\n", WTERMSIG(status));
            else
                std::printf("reaped exited with status %d\n", reaped ? WEXITSTATUS(status) : -1);
        }
        std::fflush(stdout);
    }
    return 0;
}
