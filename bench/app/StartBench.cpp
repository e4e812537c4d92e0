// Start to first frame: from the start-up steps to the launch screen's first frame (the
// icon), with an empty support folder and with one holding 1,000 notebooks. The icon
// never waits for the library: both figures should match.

#include "model/NotebookGenerator.h"

#include "app/AppRoot.h"
#include "app/LaunchScreen.h"
#include "app/NotesStartup.h"
#include "design/NotesIcon.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesFonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

template <typename T>
void await(QFuture<T> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!future.isFinished())
            QThread::usleep(50);
    }
}

struct SupportFolder {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("support")); }

    explicit SupportFolder(int notebooks) {
        notes::LocalStoreOptions options;
        const QString support = path();
        options.supportFolder = [support] { return support; };
        notes::LocalStore store(options);
        for (int i = 0; i < notebooks; ++i) {
            const auto notebook =
                notes_bench::generateLibraryNotebook(i, {.pages = 2, .strokesPerPage = 4, .pointsPerStroke = 20});
            await(store.save(notebook.id, notebook.text));
        }
    }
};

// One start into a fresh root: milliseconds until the launch screen's first frame.
double startOnce(const QString& assets) {
    notes::AppRoot root;
    root.resize(1280, 720);
    root.show();
    QElapsedTimer clock;
    clock.start();
    notes::startNotes(&root, assets);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const auto* launch = root.findChild<notes::LaunchScreen*>();
        if (launch != nullptr && launch->ready())
            return double(clock.nsecsElapsed()) / 1e6;
    }
}

void startToFirstFrame(benchmark::State& state, const SupportFolder& support) {
    // bench/run runs from the repository's root.
    const QString assets = QStringLiteral("assets");
    notes::NotesIcon::setAssetsFolder(assets);
    notes::NotesAppearance::instance().setSupportFolder(support.path());
    // The process's first start (the bundled fonts, the icon's decoding) is measured on
    // its own, below; here the fonts are in and one start has run.
    notes::loadBundledFonts(assets);
    startOnce(assets);
    double totalMs = 0;
    for (auto _ : state)
        totalMs += startOnce(assets);
    state.counters["ms_to_first_frame"] = totalMs / double(state.iterations());
}

// The first start of the process, empty profile: the bundled fonts load in the
// background meanwhile (run this benchmark alone, or first, for a true figure).
void BM_StartToFirstFrame_FirstStart(benchmark::State& state) {
    static const SupportFolder empty(0);
    const QString assets = QStringLiteral("assets");
    notes::NotesIcon::setAssetsFolder(assets);
    notes::NotesAppearance::instance().setSupportFolder(empty.path());
    double ms = 0;
    for (auto _ : state)
        ms = startOnce(assets);
    notes::finishStartup();
    state.counters["ms_to_first_frame"] = ms;
}

void BM_StartToFirstFrame_EmptyProfile(benchmark::State& state) {
    static const SupportFolder empty(0);
    startToFirstFrame(state, empty);
}

void BM_StartToFirstFrame_1000Notebooks(benchmark::State& state) {
    static const SupportFolder full(1000);
    startToFirstFrame(state, full);
}

}  // namespace

BENCHMARK(BM_StartToFirstFrame_FirstStart)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StartToFirstFrame_EmptyProfile)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_StartToFirstFrame_1000Notebooks)->Unit(benchmark::kMillisecond)->Iterations(20);

