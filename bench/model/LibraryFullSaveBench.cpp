// The UI thread's share of a full save: a notebook of 10 pages with a 20 MB background
// PDF and 50 photos of 200 kB, against the same notebook without PDF and photos. The
// time is the UI thread's CPU time from the call to save() until its future finished
// (the event loop sleeps while the workers run), so the two rows should be close: the
// base64 text of the PDF and the photos is made in a worker, never on the UI thread. The
// counter callMs is the time of the call itself.

#include "NotebookGenerator.h"
#include "engine/Async.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Waits in the event loop, which sleeps until a continuation is posted.
template <typename T>
void sleepUntilDone(QFuture<T> future) {
    if (future.isFinished())
        return;
    QEventLoop loop;
    engine::whenDone(future, [&loop](QFuture<T>) { loop.quit(); });
    loop.exec();
}

struct Catalogue {
    QTemporaryDir dir;
    std::unique_ptr<notes::Library> library;

    Catalogue() {
        const QString support = dir.filePath(QStringLiteral("support"));
        notes::LocalStoreOptions options;
        options.supportFolder = [support] { return support; };
        library = std::make_unique<notes::Library>(
            notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
        sleepUntilDone(library->load());
    }
};

// 10 pages of 40 strokes; with `heavy` a 20 MB PDF and 5 photos of 200 kB on every page.
notes::NotebookPtr makeNotebook(bool heavy) {
    notes::NotebookPtr notebook =
        notes_bench::generateNotebook({.pages = 10, .strokesPerPage = 40, .pointsPerStroke = 60, .seed = 5});
    for (const notes::NotePagePtr& page : notebook->pages) {
        page->image.reset();
        for (const notes::NoteTextPtr& text : page->texts)
            text->photo.reset();
    }
    notebook->pdf.reset();
    if (!heavy)
        return notebook;
    notes_bench::Random random(9);
    notebook->pdf = QByteArray("%PDF-1.7\n") + random.bytes(20 * 1024 * 1024);
    for (const notes::NotePagePtr& page : notebook->pages) {
        for (int i = 0; i < 5; ++i) {
            page->texts.append(std::make_shared<notes::NoteText>(
                QString(), 0xFF000000, 40.0 + i * 20, 40.0 + i * 20,
                notes::NoteTextOptions{.photo = random.bytes(200 * 1024)}));
        }
    }
    return notebook;
}

void BM_FullSaveUiThread(benchmark::State& state) {
    Catalogue catalogue;
    const notes::NotebookPtr notebook = makeNotebook(state.range(0) != 0);
    sleepUntilDone(catalogue.library->save(notebook));  // the notebook is listed from here on
    double callSeconds = 0;
    for (auto _ : state) {
        notebook->title = QStringLiteral("round %1").arg(state.iterations());
        const double start = threadCpuSeconds();
        QElapsedTimer call;
        call.start();
        QFuture<bool> saving = catalogue.library->save(notebook);
        callSeconds += double(call.nsecsElapsed()) * 1e-9;
        sleepUntilDone(saving);
        state.SetIterationTime(threadCpuSeconds() - start);
        if (!saving.result())
            state.SkipWithError("full save failed");
    }
    state.counters["callMs"] = benchmark::Counter(callSeconds * 1000 / double(state.iterations()));
}

}  // namespace

BENCHMARK(BM_FullSaveUiThread)
    ->ArgName("pdfAndPhotos")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
