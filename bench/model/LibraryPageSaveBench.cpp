// Saving a one-page change of a generated 200-page notebook with photos, a background
// PDF and recordings: a page save (one page file and the manifest) against a full save
// of the same notebook. The counter bytesWritten is what one save leaves on disk: the
// page-update folder after a page save, the notebook file after a full save; compare the
// two rows for the bytes and the time.

#include "NotebookGenerator.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

template <typename T>
T await(QFuture<T> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!future.isFinished())
            QThread::usleep(50);
    }
    return future.result();
}

void await(QFuture<void> future) {
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    future.waitForFinished();
}

qint64 folderBytes(const QString& folder) {
    qint64 bytes = 0;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}

struct SavedNotebook {
    QTemporaryDir dir;
    std::unique_ptr<notes::Library> library;
    notes::NotebookPtr notebook;

    SavedNotebook() {
        const QString support = dir.filePath(QStringLiteral("support"));
        notes::LocalStoreOptions options;
        options.supportFolder = [support] { return support; };
        library = std::make_unique<notes::Library>(
            notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(options)});
        await(library->load());
        notebook = notes_bench::generateNotebook({.pages = 200, .strokesPerPage = 60, .pointsPerStroke = 60, .seed = 77});
        await(library->save(notebook));
    }

    QString folder() const { return dir.filePath(QStringLiteral("support/notes_v1")); }

    // One more stroke on page 100, in place of the one the previous change added.
    void changePage(int round) {
        QList<notes::InkPtr>& ink = notebook->pages[100]->ink;
        if (round > 0)
            ink.removeLast();
        ink.append(std::make_shared<notes::Ink>(QList<QPointF>{{10.0 + round % 7, 20}, {40, 60}, {80, 90}},
                                                0xFF000000, 2.5));
    }
};

void BM_OnePageChangePageSave(benchmark::State& state) {
    SavedNotebook saved;
    const QString pages = saved.folder() + QLatin1Char('/') + saved.notebook->id() + QStringLiteral(".pages");
    qint64 bytes = 0;
    int round = 0;
    for (auto _ : state) {
        saved.changePage(round++);
        if (!await(saved.library->savePages(saved.notebook, {saved.notebook->pages[100]->id})))
            state.SkipWithError("page save failed");
        state.PauseTiming();
        bytes = folderBytes(pages);
        state.ResumeTiming();
    }
    state.counters["bytesWritten"] = double(bytes);
}

void BM_OnePageChangeFullSave(benchmark::State& state) {
    SavedNotebook saved;
    const QString file = saved.folder() + QLatin1Char('/') + saved.notebook->id() + QStringLiteral(".json");
    qint64 bytes = 0;
    int round = 0;
    for (auto _ : state) {
        saved.changePage(round++);
        if (!await(saved.library->save(saved.notebook)))
            state.SkipWithError("full save failed");
        state.PauseTiming();
        bytes = QFileInfo(file).size();
        state.ResumeTiming();
    }
    state.counters["bytesWritten"] = double(bytes);
}

}  // namespace

BENCHMARK(BM_OnePageChangePageSave)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OnePageChangeFullSave)->Unit(benchmark::kMillisecond)->Iterations(5);
