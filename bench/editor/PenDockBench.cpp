// Preference writes while the current pen's width changes on every frame (a slider drag):
// one chrome rebuild per 16 ms frame hands the dock the new width, the dock saves after the
// frame. Reported: the writes that started per second of wall time, the saves asked for
// per second, and the UI thread's CPU time per write and per frame (the rebuild, the save
// and encoding the preferences run on the UI thread; the file write on the store's
// thread; the time per write also counts the frames between writes).

#include "editor/PenDock.h"
#include "shell/NotesAppearance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void BM_PenDockWidthEveryFrame(benchmark::State& state) {
    QTemporaryDir dir;
    notes::NotesAppearance& store = notes::NotesAppearance::instance();
    store.resetForTesting();
    const QString previous = store.supportFolder();
    store.setSupportFolder(dir.path());
    QWidget host;
    host.resize(1000, 700);
    notes::PenDockFields fields;
    notes::PenDock dock(fields, &host);
    dock.setGeometry(host.rect());
    constexpr int kFrames = 120;
    double wall = 0;
    double cpu = 0;
    int writes = 0;
    int saves = 0;
    for (auto _ : state) {
        const int writesBefore = dock.writeCount();
        const int savesBefore = dock.saveCount();
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = threadCpuSeconds();
        for (int frame = 0; frame < kFrames; ++frame) {
            fields.penWidth = 1 + (frame % 190) * 0.1;
            dock.setFields(fields);
            // The rest of the frame: the post-frame save and the write completions.
            while (clock.nsecsElapsed() < qint64(frame + 1) * 16'000'000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                QThread::usleep(200);
            }
        }
        cpu += threadCpuSeconds() - cpuStart;
        wall += double(clock.nsecsElapsed()) * 1e-9;
        writes += dock.writeCount() - writesBefore;
        saves += dock.saveCount() - savesBefore;
    }
    store.whenIdle().waitForFinished();
    QCoreApplication::processEvents();
    state.counters["writes_per_s"] = writes / wall;
    state.counters["saves_per_s"] = saves / wall;
    state.counters["ui_ms_per_write"] = writes > 0 ? cpu * 1000 / writes : 0;
    state.counters["ui_ms_per_frame"] = cpu * 1000 / (kFrames * double(state.iterations()));
    store.resetForTesting();
    store.setSupportFolder(previous);
}

}  // namespace

BENCHMARK(BM_PenDockWidthEveryFrame)->Iterations(2)->Unit(benchmark::kMillisecond);
