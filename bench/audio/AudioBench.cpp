#include "audio/RecordingNoiseReduction.h"
#include "audio/RecordingSession.h"
#include "engine/Messenger.h"
#include "engine/MethodChannel.h"
#include "model/Notebook.h"

#include "BenchAwait.h"

#include <QtEndian>
#include "SpeechLikeWav.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <cmath>
#include <numbers>

// Noise reduction of 1 and 10 minutes of 16 kHz speech-like audio (the counter
// "realtime" is audio seconds per second of work; the two times should stand about 10 to
// 1), and the time from playAt to the player plug-in's play call for a 30-minute
// recording: base64 decoding and writing playback.wav.

namespace {

using namespace notes;

void BM_ReduceRecordingNoise(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const QByteArray wav = bench_support::speechLikeWav(seconds);
    for (auto _ : state)
        benchmark::DoNotOptimize(reduceRecordingNoise({wav, 0.4}));
    state.counters["realtime"] =
        benchmark::Counter(double(seconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReduceRecordingNoise)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond);

JsonMap recordOf(const QByteArray& wav, const QString& created) {
    boost::json::object o;
    o["noiseReduction"] = 0.4;
    o["id"] = created.toStdString();
    o["bookmarks"] = boost::json::array();
    o["pages"] = boost::json::array();
    o["segments"] = boost::json::array();
    const QByteArray base64 = wav.toBase64();
    o["audio"] = boost::json::string(base64.constData(), std::size_t(base64.size()));
    o["text"] = "";
    o["created"] = created.toStdString();
    o["seconds"] = 1800;
    return JsonMap(std::move(o));
}

void BM_PlayAtToPlayerCall(benchmark::State& state) {
    engine::Messenger messenger;
    engine::Messenger* previous = engine::Messenger::current();
    engine::Messenger::setCurrent(&messenger);
    bool played = false;
    messenger.setMethodHandler(QString::fromLatin1(engine::channels::kAudioPlayback),
                               [&](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                   if (call.method == QLatin1String("play"))
                                       played = true;
                                   reply(engine::MethodResult::success());
                               });
    {
        const QByteArray wav = bench_support::speechLikeWav(30 * 60);
        auto notebook = std::make_shared<Notebook>(QStringLiteral("録音"));
        notebook->recordings = {recordOf(wav, QStringLiteral("2024-05-01T10:00:00.000")),
                                recordOf(wav, QStringLiteral("2024-05-01T11:00:00.000"))};
        RecordingSession session(notebook, nullptr);
        int turn = 0;
        for (auto _ : state) {
            played = false;
            // Alternating records: each request opens a recording the player does not hold.
            bench_support::await(session.playAt(notebook->recordings[turn++ % 2], 600000, false));
            if (!played)
                state.SkipWithError("the player was not asked to play");
        }
    }
    engine::Messenger::setCurrent(previous);
}
BENCHMARK(BM_PlayAtToPlayerCall)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
