// The save after one pen-up in a 200-page notebook (the changed page only) against a
// forced full save of the same notebook (encoded in a worker). Time is the UI thread's
// CPU time from the request until the catalogue's write chain ran dry (the event loop
// sleeps while workers run); bytesWritten counts the bytes of the files the save wrote.

#include "model/NotebookGenerator.h"

#include "editor/EditorScreenState.h"
#include "editor/SaveQueue.h"
#include "engine/Async.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"

#include "tests/support/ManualAppClock.h"

#include <QDateTime>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

// The clock counts the CPU time of the calling thread alone, so both readings of an interval must
// come from the same thread, and time spent in workers or asleep adds nothing.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void sleepUntilDone(QFuture<void> future) {
    // A finished future needs no loop. Otherwise exec() holds this frame, and with it the loop the
    // callback refers to, until quit() is called.
    if (future.isFinished())
        return;
    QEventLoop loop;
    engine::whenDone(future, [&loop](QFuture<void>) { loop.quit(); });
    loop.exec();
}

template <typename T>
T sleepFor(QFuture<T> future) {
    // The void future shares its state with the typed one, so result() below finds the value ready
    // and does not block the event loop.
    sleepUntilDone(QFuture<void>(future));
    return future.result();
}

// The bytes of the files under the folder modified at or after the moment.
qint64 bytesSince(const QString& folder, const QDateTime& since) {
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.lastModified() >= since)
            bytes += info.size();
    }
    return bytes;
}

// Members are destroyed in reverse order, so the temporary folder, declared first, is removed
// last; support is also built from it.
struct EditorSession {
    QTemporaryDir dir;
    QString support = dir.filePath(QStringLiteral("support"));
    std::unique_ptr<notes::Library> library;
    notes::NotebookPtr notebook;
    std::unique_ptr<notes::EditorScreenState> editor;

    EditorSession() {
        notes::LocalStoreOptions options;
        options.supportFolder = [path = support] { return path; };
        library = std::make_unique<notes::Library>(
            notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
        sleepUntilDone(library->load());
        notebook = notes_bench::generateNotebook({.pages = 200, .strokesPerPage = 40, .pointsPerStroke = 60, .seed = 3});
        // The first save writes the whole notebook and is drained here, so its writes stay out of
        // the measured rounds.
        sleepFor(library->save(notebook));
        sleepUntilDone(library->whenIdle());
        editor = std::make_unique<notes::EditorScreenState>(
            notes::EditorScreen{.notebook = notebook, .library = library.get(), .initialPage = 100});
    }
    ~EditorSession() {
        // The editor holds a bare pointer to the library, so it goes first; the wait then lets
        // pending writes end before the library and folder go.
        editor.reset();
        sleepUntilDone(library->whenIdle());
    }

    void writeStroke() {
        editor->checkpoint();
        editor->page()->ink.append(std::make_shared<notes::Ink>(
            QList<QPointF>{{100, 100}, {140, 160}, {180, 120}}, 0xFF243C37u, 3.0));
    }
};

void report(benchmark::State& state, double cpu, qint64 bytes) {
    // Both counters are means per round: 0.05 s of CPU over 10 rounds gives 5 ms.
    state.counters["uiCpuMs"] = benchmark::Counter(cpu * 1000 / double(state.iterations()));
    state.counters["bytesWritten"] = benchmark::Counter(double(bytes) / double(state.iterations()));
}

void BM_SaveAfterPenUp(benchmark::State& state) {
    testing_support::ManualAppClock clock;
    EditorSession session;
    double cpu = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        session.writeStroke();
        // One millisecond of slack keeps a file stamped slightly behind this clock reading in the
        // count.
        const QDateTime since = QDateTime::currentDateTime().addMSecs(-1);
        const double start = threadCpuSeconds();
        session.editor->persist(notes::EditorScreenState::PersistOptions{.defer = true});
        // The deferred save is requested first, then the manual clock jumps over its delay, so no
        // round waits it out in real time.
        clock.advance(notes::SaveQueue::kPenUpSaveDelayMs);
        sleepUntilDone(session.library->whenIdle());
        cpu += threadCpuSeconds() - start;
        // The folder walk comes after the CPU reading, so uiCpuMs leaves it out, though the
        // benchmark's own real time includes it.
        bytes += bytesSince(session.support, since);
    }
    report(state, cpu, bytes);
}
BENCHMARK(BM_SaveAfterPenUp)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_ForcedFullSave(benchmark::State& state) {
    EditorSession session;
    double cpu = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        session.writeStroke();
        const QDateTime since = QDateTime::currentDateTime().addMSecs(-1);
        const double start = threadCpuSeconds();
        // No delay is involved here: the future of persist is awaited first, then the library's
        // remaining writes.
        sleepUntilDone(session.editor->persist(notes::EditorScreenState::PersistOptions{.force = true}));
        sleepUntilDone(session.library->whenIdle());
        cpu += threadCpuSeconds() - start;
        bytes += bytesSince(session.support, since);
    }
    report(state, cpu, bytes);
}
BENCHMARK(BM_ForcedFullSave)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace
