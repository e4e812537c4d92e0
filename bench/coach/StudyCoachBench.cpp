#include "BenchAwait.h"

#include "coach/StudyCoachHistory.h"
#include "coach/StudyCoachPanel.h"
#include "engine/Futures.h"
#include "model/LocalStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>

// The study coach: an answer appended to a thread of 40 messages against one of 1, from
// the reply to the painted card (the counter "ratio", at most 1.5: the other cards are
// kept by id), and the panel opened over a full history of 30 threads of 40 messages
// against an empty one, to its first painted frame (the counter "ratio", at most 3; the
// counter "ready_ratio" is the same to the frame that shows the loaded thread).

namespace {

using namespace notes;

QByteArray png() {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

boost::json::object message(int i) {
    return boost::json::object{{"id", std::to_string(1000 + i)},
                               {"question", "この資料から学習を助けてください。"},
                               {"mode", "ask"},
                               {"hintStep", 0},
                               {"source", {{"noteId", "n"}, {"pageId", "p"}, {"label", "数学 · 1ページ"}, {"text", ""}}},
                               {"imageQuestion", true},
                               {"text", "答えは \\(x^2+1\\) です。\n- 手順 **一**\n- 手順 二"},
                               {"citations", boost::json::array{"P1"}},
                               {"questions", boost::json::array()},
                               {"wrong", boost::json::array()},
                               {"correct", boost::json::array()}};
}

boost::json::object thread(int id, int messages) {
    boost::json::array list;
    for (int i = 0; i < messages; ++i)
        list.emplace_back(message(i));
    return boost::json::object{{"id", std::to_string(id)}, {"noteId", "n"}, {"title", "数学 · 1ページ"}, {"messages", std::move(list)}};
}

// A store over a folder holding the guest's threads file (none for an empty history).
std::shared_ptr<LocalStore> storeWith(const QString& folder, int threads, int messages) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (threads > 0) {
        boost::json::array list;
        for (int t = 0; t < threads; ++t)
            list.emplace_back(thread(threads - t, messages));
        QFile file(folder + QStringLiteral("/notes_coach_guest.json"));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray::fromStdString(boost::json::serialize(list)));
    }
    LocalStoreOptions options;
    options.supportFolder = [folder] { return folder; };
    return std::make_shared<LocalStore>(options);
}

StudyCoachPanelOptions optionsFor(std::shared_ptr<LocalStore> store) {
    CoachPage page;
    page.source = CoachSource{QStringLiteral("n"), QStringLiteral("p"), QStringLiteral("数学 · 1ページ"), QString()};
    const QByteArray picture = png();
    page.loadImage = [picture] { return engine::readyFuture(picture); };
    page.wholePage = true;  // the stored thread of the note continues
    StudyCoachPanelOptions options;
    options.pages = {page};
    options.store = std::move(store);
    return options;
}

void paint(QWidget& widget, QImage& canvas) {
    QPainter painter(&canvas);
    widget.render(&painter);
}

void waitUntilReady(StudyCoachPanel& panel) {
    while (panel.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Seconds to append one answer to a thread of `messages` and paint the panel.
double appendAndPaint(const QString& folder, int messages, int rounds) {
    StudyCoachPanel panel(optionsFor(storeWith(folder, 1, messages)));
    panel.resize(620, 760);
    waitUntilReady(panel);
    QImage canvas(panel.size(), QImage::Format_ARGB32_Premultiplied);
    paint(panel, canvas);
    double total = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        boost::json::object& record = panel.history().threads()[0];
        boost::json::array& list = record["messages"].as_array();
        list.emplace_back(message(5000 + r));
        if (list.size() > 40)
            list.erase(list.begin());
        panel.rebuild();
        // The layout the change asked for, then the frame.
        QCoreApplication::processEvents();
        paint(panel, canvas);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    return total;
}

void BM_StudyCoachAppendAnswer(benchmark::State& state) {
    QTemporaryDir dir;
    const int messages = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(appendAndPaint(dir.path() + QStringLiteral("/a"), messages, 1));
    if (messages == 40)
        state.counters["ratio"] = appendAndPaint(dir.path() + QStringLiteral("/b"), 40, 5) /
                                  std::max(1e-9, appendAndPaint(dir.path() + QStringLiteral("/c"), 1, 5));
}
BENCHMARK(BM_StudyCoachAppendAnswer)->Arg(1)->Arg(40)->Unit(benchmark::kMillisecond);

// Seconds from creation to the first painted frame over a history of threads x
// messages (the history is read in a worker, so the frame does not wait for it), and,
// when asked, to the frame that shows the loaded thread.
double openToFirstFrame(const QString& folder, int threads, int messages, double* ready = nullptr) {
    std::shared_ptr<LocalStore> store = storeWith(folder, threads, messages);
    const auto start = std::chrono::steady_clock::now();
    StudyCoachPanel panel(optionsFor(store));
    panel.resize(620, 760);
    QImage canvas(panel.size(), QImage::Format_ARGB32_Premultiplied);
    paint(panel, canvas);
    const double first = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    waitUntilReady(panel);
    paint(panel, canvas);
    if (ready)
        *ready = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return first;
}

void BM_StudyCoachOpenOverHistory(benchmark::State& state) {
    QTemporaryDir dir;
    const int threads = int(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(openToFirstFrame(dir.path() + QStringLiteral("/a"), threads, 40));
    if (threads == 30) {
        double full = 0;
        double none = 0;
        double fullReady = 0;
        double noneReady = 0;
        for (int i = 0; i < 3; ++i) {
            double ready = 0;
            full += openToFirstFrame(dir.path() + QStringLiteral("/b"), 30, 40, &ready);
            fullReady += ready;
            none += openToFirstFrame(dir.path() + QStringLiteral("/c"), 0, 40, &ready);
            noneReady += ready;
        }
        state.counters["ratio"] = full / std::max(1e-9, none);
        // For the record: the frame that shows the loaded thread of 40 answers.
        state.counters["ready_ratio"] = fullReady / std::max(1e-9, noneReady);
    }
}
BENCHMARK(BM_StudyCoachOpenOverHistory)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace
