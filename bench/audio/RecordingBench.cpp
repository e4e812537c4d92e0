// Recording costs. Ratios to watch:
// - BM_RecordingStopToSaved: the time from stop to the saved record, /30 (minutes)
//   against /3, at most 11; the counter peak_per_wav (peak resident memory of the stop
//   over the WAV's size) at most 4.
// - BM_PenSampleWhileRecording: a pen sample through the editor and its repaint while a
//   recording runs with the transcript card open (/1) against an idle editor (/0), at
//   most 1.1.

#include "audio/RecordingSession.h"
#include "editor/EditorRecording.h"
#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/PenSamples.h"
#include "editor/WrittenPage.h"
#include "engine/Messenger.h"
#include "engine/MethodChannel.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/Notebook.h"
#include "shell/NotesAppearance.h"

#include "BenchAwait.h"
#include "PeakMemory.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRegion>
#include <QTemporaryDir>
#include <QtEndian>
#include "SpeechLikeWav.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace notes;

// Answers a save at once with true and writes nothing, so the cost of storing a notebook stays out
// of the figures and the session still sees its save succeed.
class CountingLibrary : public Library {
public:
    using Library::Library;
    QFuture<bool> save(const NotebookPtr&) override { return engine::readyFuture(true); }
};

// The recorder and player plug-ins answered in the process: "stop" hands back a WAV of
// the chosen length, written when the recording starts.
struct FakeMedia {
    // Makes its own messenger the current one, so it has to exist before a session sends its first
    // call and outlive the last. The recording handler holds this object's address, so the object
    // must stay where it was built. The destructor puts the previous messenger back before
    // messenger_ is destroyed.
    explicit FakeMedia(QByteArray wav) : wav_(std::move(wav)) {
        previous_ = engine::Messenger::current();
        engine::Messenger::setCurrent(&messenger_);
        messenger_.setMethodHandler(QString::fromLatin1(engine::channels::kAudioRecording),
                                    [this](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                        if (call.method == QLatin1String("hasPermission") ||
                                            call.method == QLatin1String("isAvailable"))
                                            return reply(engine::MethodResult::success(true));
                                        // Writes the whole WAV to the path the caller chose, then
                                        // falls through to the plain success reply at the end. The
                                        // file is closed before that reply, and "stop" then has a
                                        // path to return and nothing left to write.
                                        if (call.method == QLatin1String("start")) {
                                            path_ = call.arguments.toMap().value(QStringLiteral("path")).toString();
                                            QFile file(path_);
                                            if (file.open(QIODevice::WriteOnly))
                                                file.write(wav_);
                                        }
                                        if (call.method == QLatin1String("stop"))
                                            return reply(engine::MethodResult::success(path_));
                                        reply(engine::MethodResult::success());
                                    });
        messenger_.setMethodHandler(QString::fromLatin1(engine::channels::kAudioPlayback),
                                    [](const engine::MethodCall&, engine::MethodResultCallback reply) {
                                        reply(engine::MethodResult::success());
                                    });
    }
    ~FakeMedia() { engine::Messenger::setCurrent(previous_); }

    QByteArray wav_;
    QString path_;
    engine::Messenger messenger_;
    engine::Messenger* previous_;
};

void BM_RecordingStopToSaved(benchmark::State& state) {
    const qsizetype seconds = state.range(0) * 60;
    QTemporaryDir support;
    CountingLibrary library(
        LibraryOptions{.store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [p = support.path()] { return p; }})});
    double peak = 0;
    double wavBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Making the WAV and starting the recording happen with the clock paused; the timed
        // stretch is the wait for stop().
        FakeMedia media(bench_support::speechLikeWav(seconds, 3000, 180, 7));
        wavBytes = double(media.wav_.size());
        auto notebook = std::make_shared<Notebook>(QStringLiteral("録音"));
        auto session = std::make_unique<RecordingSession>(notebook, &library);
        session->setNoiseStrength(0.4);  // the default strength
        bench_support::await(session->start());
        if (!session->recording())
            state.SkipWithError("the recording did not start");
        bench_support::PeakMemory memory;
        state.ResumeTiming();
        bench_support::await(session->stop());
        state.PauseTiming();
        // Keeps the highest peak of the passes, not their mean, so one costly stop is enough to
        // raise peak_per_wav.
        peak = std::max(peak, memory.peakBytes());
        // The notebook is new in each pass, so exactly one record must come from this stop.
        if (notebook->recordings.size() != 1)
            state.SkipWithError("the recording was not saved");
        // The session is torn down here, before the clock resumes. Left to the end of the loop
        // body, its destruction would count as part of the stop.
        session->dispose();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["peak_per_wav"] = wavBytes > 0 ? peak / wavBytes : 0;
    state.counters["wav_mb"] = wavBytes / 1e6;
}
BENCHMARK(BM_RecordingStopToSaved)->Arg(3)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(2);

// The editor's view of a session of the audio layer, as the application installs it.
class BenchRecording final : public EditorRecording {
public:
    // Passes the session's change signal on as the editor's own, so a listener on the
    // EditorRecording side hears of changes in the session.
    BenchRecording(const NotebookPtr& notebook, Library* library) : session(notebook, library) {
        connect(&session, &RecordingSession::changed, this, &EditorRecording::changed);
    }
    bool recording() const override { return session.recording(); }
    bool busy() const override { return session.busy(); }
    QString liveText() const override { return session.liveText(); }
    std::optional<QString> recordingId() const override { return session.recordingId(); }
    std::optional<qint64> elapsedMs() const override { return session.elapsedMs(); }
    void visitPage(const QString& pageId) override { session.visitPage(pageId); }
    void playInk(const Ink&) override {}
    void playReference(const QString&, qint64) override {}
    // Reports success without stopping the session; a running recording is left to dispose().
    QFuture<bool> finish() override { return engine::readyFuture(true); }
    void dispose() override { session.dispose(); }
    RecordingSession session;
};

QPointF writingPoint(int i) {
    const int perLine = 1400;
    const int line = (i / perLine) % 26;
    const double t = i % perLine;
    return QPointF(40 + t * 0.5 + 6 * std::cos(t * 0.21), 80 + line * 40 + 9 * std::sin(t * 0.21));
}

void BM_PenSampleWhileRecording(benchmark::State& state) {
    const bool recording = state.range(0) != 0;
    FakeMedia media(bench_support::speechLikeWav(1, 3000, 180, 7));
    QTemporaryDir support;
    CountingLibrary library(
        LibraryOptions{.store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [p = support.path()] { return p; }})});
    BenchRecording* session = nullptr;
    // Set for both arguments, so the idle run has a session object too, just not a started one.
    // The raw pointer is noted before ownership passes to the caller; it is valid for as long as
    // that caller keeps the object.
    EditorRecording::setFactory([&](const NotebookPtr& notebook, Library* lib, EditorRecording::Callbacks callbacks) {
        auto made = std::make_unique<BenchRecording>(notebook, lib);
        made->session.currentPageId = std::move(callbacks.currentPageId);
        session = made.get();
        return made;
    });
    auto notebook =
        std::make_shared<Notebook>(QStringLiteral("bench"), NotebookOptions{.pages = {bench_support::writtenPage(10)}});
    // Keeps the page's list of strokes as it was before the pen touched it, to be put back after
    // each pass.
    const QList<InkPtr> committed = notebook->pages.first()->ink;
    NotesAppearance::instance().scribbleErase = false;
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 800);
    auto* editor = new EditorScreenState(EditorScreen{.notebook = notebook, .library = &library}, window.get());
    // The factory's lambda refers to local variables of this function, so it must not stay
    // installed after they are gone.
    EditorRecording::setFactory({});
    editor->setGeometry(window->rect());
    window->show();
    editor->setState();
    if (recording && session) {
        bench_support::await(session->session.start());
        QCoreApplication::processEvents();
        editor->setState([&] { editor->chromeState().setTranscriptOpen(true); });
    }
    PageCanvas* canvas = editor->canvas();
    canvas->setRecordUpdates(true);
    QCoreApplication::processEvents();
    QImage screen(QSize(1280, 800), QImage::Format_ARGB32_Premultiplied);
    canvas->render(&screen);
    qint64 clock = 1'000'000;
    qint64 pointer = 1;
    int next = 0;
    // Reads clock, pointer and next by reference: the caller moves the clock on before the call,
    // and the point index goes up by one afterwards.
    auto feed = [&](series::PointerPhase phase) {
        bench_support::feedEditor(*editor, bench_support::penSample(canvas, window.get(), pointer, phase,
                                                                    writingPoint(next), clock, next));
        ++next;
    };
    // Paints just what the canvas asked to have repainted since the last call, then forgets those
    // rectangles. Passing the region's own top left corner as the target offset keeps the pixels
    // in place on the image. An empty region must be skipped, because render() takes it to mean
    // the whole widget.
    auto repaint = [&] {
        QRegion dirty;
        for (const QRect& rect : canvas->recordedUpdates())
            dirty += rect;
        canvas->clearRecordedUpdates();
        if (!dirty.isEmpty())
            canvas->render(&screen, dirty.boundingRect().topLeft(), dirty);
        benchmark::DoNotOptimize(screen.constBits());
    };
    feed(series::PointerPhase::Down);
    // Gives the stroke 301 samples before timing starts, so the timed ones extend a long stroke.
    // The repaint after the loop clears their rectangles, which would otherwise fall on the first
    // timed sample.
    for (int i = 0; i < 300; ++i) {
        clock += 4000;
        feed(series::PointerPhase::Move);
    }
    repaint();
    for (auto _ : state) {
        // One pass times 32 samples, so the time per pass covers 32 of them; the items count set
        // at the end gives the rate per sample.
        for (int k = 0; k < 32; ++k) {
            clock += 4000;
            feed(series::PointerPhase::Move);
            repaint();
        }
        state.PauseTiming();
        clock += 4000;
        feed(series::PointerPhase::Up);
        // Raised after the Up, which has to carry the same pointer number as its Down; the next
        // stroke gets a new one.
        ++pointer;
        // Puts the original strokes back so that the page doesn't grow from pass to pass. The
        // recorded rectangles are then dropped and the canvas drawn in full, which brings the
        // image in line with the restored page.
        editor->setState([&] { editor->page()->ink = committed; });
        canvas->clearRecordedUpdates();
        canvas->render(&screen);
        next = 0;
        clock += 1'000'000;
        feed(series::PointerPhase::Down);
        for (int i = 0; i < 300; ++i) {
            clock += 4000;
            feed(series::PointerPhase::Move);
        }
        repaint();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 32);
    // Deletes the editor along with its parent window while the library and the fake plug-ins
    // still exist; the editor pointer must not be used after this.
    window.reset();
    NotesAppearance::instance().scribbleErase = true;
}
BENCHMARK(BM_PenSampleWhileRecording)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
