// The UI thread's share of writing the study state: an owner with 100 finished local
// records against one with 10,000 (local records are never pruned). The time is the UI
// thread's CPU time from the call to persist() until its future finished (the event loop
// sleeps while the worker writes): the texts of the study file are built on the UI
// thread at the call, so the ratio of the rows is the cost of a growing history.

#include "account/ServiceJson.h"
#include "coach/NotesStudy.h"
#include "engine/Async.h"
#include "model/LocalStore.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <ctime>

namespace {

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

template <typename T>
void sleepUntilDone(QFuture<T> future) {
    if (future.isFinished())
        return;
    QEventLoop loop;
    engine::whenDone(future, [&loop](QFuture<T>) { loop.quit(); });
    loop.exec();
}

boost::json::object localRecord(int i) {
    const qint64 start = 1735689600000LL + qint64(i) * 3'600'000;
    return {{"client_id", QByteArray::number(i, 16).rightJustified(32, '0').toStdString()},
            {"category_id", ""},
            {"category_name", ""},
            {"local_only", true},
            {"material_id", ""},
            {"material_kind", ""},
            {"material_title", ""},
            {"seconds", 1500 + i % 600},
            {"study_day", "2025-01-01"},
            {"started_at_ms", start},
            {"ended_at_ms", start + 1'500'000}};
}

void BM_StudyPersist(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.path().toUtf8());
    notes::NotesStudy* study = notes::NotesStudy::instance();
    study->resetForTesting();

    boost::json::array records;
    for (int i = 0; i < int(state.range(0)); ++i)
        records.emplace_back(localRecord(i));
    const QString support = notes::LocalStore().supportFolder();
    QDir().mkpath(support);
    QFile file(support + QLatin1Char('/') + notes::LocalStore::studyStateFileName(notes::NotesStudy::kGuestOwner));
    file.open(QIODevice::WriteOnly);
    file.write(notes::servicejson::encode(boost::json::object{{"local_records", records}}));
    file.close();
    sleepUntilDone(study->load());
    if (study->localRecords().size() != std::size_t(state.range(0)))
        state.SkipWithError("the records were not loaded");

    double cpu = 0;
    for (auto _ : state) {
        const double before = threadCpuSeconds();
        QFuture<void> writing = study->persist();
        sleepUntilDone(writing);
        cpu += threadCpuSeconds() - before;
    }
    state.counters["uiCpuMs"] = benchmark::Counter(cpu * 1000.0 / double(state.iterations()));
    study->resetForTesting();
    qputenv("XDG_DATA_HOME", previous);
}

}  // namespace

BENCHMARK(BM_StudyPersist)->Arg(100)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();
