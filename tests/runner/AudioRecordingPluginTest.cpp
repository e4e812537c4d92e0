// The recorder plug-in records the default input of a sound server of the test's own,
// whose null sink the test plays a tone into, and reports the input level every 100 ms.

#include "NullSoundServer.h"

#include "audio/RecordingSession.h"
#include "engine/Engine.h"
#include "engine/MediaChannels.h"
#include "engine/MethodChannel.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "runner/plugins/Plugins.h"
#include "support/TestSupport.h"

#include <QAudioSink>
#include <QCborMap>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillvane {
namespace {

using testing_support::waitFor;
using testing_support::waitUntil;

// Used for the tone, for the recording that is asked for and for the expected sizes, so these
// always agree.
constexpr int kRate = 16000;
// The peak of the sine, not its loudness: the effective value is 8000 / sqrt(2), about 5657, which
// is about -15.3 dB below full scale.
constexpr double kAmplitude = 8000;

// An endless 440 Hz tone, 16-bit mono at 16 kHz.
class ToneDevice : public QIODevice {
public:
    // Opens itself because a sink can only pull from a device that is already open for reading.
    ToneDevice() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // A constant amount, however much has been read, so the sink never takes the tone to be at its
    // end.
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    // Fills the buffer with whole samples: a request for 5 bytes gives 2 samples and answers 4.
    // The sample counter runs on from one read to the next, so the wave has no jump where two
    // buffers meet.
    qint64 readData(char* data, qint64 size) override {
        const qint64 count = size / 2;
        for (qint64 i = 0; i < count; ++i, ++sample_) {
            const auto value = qint16(std::lround(kAmplitude * std::sin(2 * M_PI * 440 * double(sample_) / kRate)));
            qToLittleEndian(value, data + 2 * i);
        }
        return count * 2;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 sample_ = 0;
};

// The header fields of a WAV file. The zeros they start with also stand for bytes that could not
// be read as one.
struct Wav {
    quint16 format = 0, channels = 0, bits = 0;
    quint32 rate = 0, riffSize = 0, dataSize = 0;
    QByteArray data;
};

// Reads only the plain layout with a 44-byte header, where the sound block directly follows the
// format block. Anything shorter or different gives a Wav of zeros, so the length check also keeps
// the fixed offsets inside the array and a bad file fails the callers' expectations.
Wav readWav(const QByteArray& bytes) {
    Wav wav;
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "WAVEfmt " || bytes.mid(36, 4) != "data")
        return wav;
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    wav.riffSize = u32(4);
    wav.format = u16(20);
    wav.channels = u16(22);
    wav.rate = u32(24);
    wav.bits = u16(34);
    wav.dataSize = u32(40);
    // Takes everything up to the real end of the file instead of trusting dataSize, so a test can
    // compare the two.
    wav.data = bytes.mid(44);
    return wav;
}

// Gives the effective level of 16-bit samples in decibels, where 0 is a constant signal at full
// scale. For a sine of peak 8000 it comes to about -15.3. An empty array gives minus infinity,
// which avoids a division by zero.
double dbfs(const QByteArray& samples) {
    const auto* s = reinterpret_cast<const qint16*>(samples.constData());
    const qsizetype n = samples.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return n ? 20 * std::log10(std::sqrt(sum / double(n)) / 32768.0) : -INFINITY;
}

// Plays a tone into the default output while the plug-in records the default input of the same
// sound server. Level events are stamped with the fixture's clock as they arrive, so tests can
// check both their values and their spacing.
class AudioRecordingPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        NullSoundServer& sound = NullSoundServer::shared();
        ASSERT_TRUE(sound.running()) << sound.error().toStdString();
        engine = std::make_unique<engine::Engine>(engine::EngineProject(folder.path()));
        RegisterAudioRecordingPlugin(engine->registrarForPlugin(QStringLiteral("AudioRecordingPlugin")));
        RegisterAudioPlaybackPlugin(engine->registrarForPlugin(QStringLiteral("AudioPlaybackPlugin")));
        engine->messenger().setMethodHandler(QString::fromLatin1(engine::channels::kAudioRecordingEvents),
                                             [this](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                                                 // Only level events are kept, but every event gets a
                                                 // reply.
                                                 if (call.method == QLatin1String("level"))
                                                     levels.append({clock.elapsed(), call.arguments.toDouble()});
                                                 reply(engine::MethodResult::success());
                                             });
        clock.start();
    }
    // Runs after a failed test too, so no tone goes on into the next one.
    void TearDown() override { stopTone(); }

    engine::MethodResult call(const QString& method, const QCborValue& arguments = {}) {
        return waitFor(engine->messenger().invoke(QString::fromLatin1(engine::channels::kAudioRecording), method, arguments),
                       20000);
    }

    void playTone() {
        // Must match what ToneDevice produces, as the sink takes its bytes for samples of this
        // format.
        QAudioFormat format;
        format.setSampleRate(kRate);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
        sink->start(&tone);
        // The tone is under way once the sink has taken some of it.
        ASSERT_TRUE(waitUntil([&] { return sink->processedUSecs() > 200000; }, 20000));
    }
    void stopTone() {
        // There may be no sink, as when the silence test calls this or when a test never played a
        // tone.
        if (sink)
            sink->stop();
        sink.reset();
    }

    // Records for `ms` of wall time into capture.wav and answers the bytes written.
    QByteArray record(int ms) {
        // The same file name is used each time, so a second recording in one test replaces the
        // first.
        const QString path = folder.filePath(QStringLiteral("capture.wav"));
        const engine::MethodResult started =
            call(QStringLiteral("start"), QCborMap{{QStringLiteral("path"), path},
                                                   {QStringLiteral("sampleRate"), kRate},
                                                   {QStringLiteral("numChannels"), 1}});
        EXPECT_TRUE(started.isSuccess()) << started.errorMessage().toStdString();
        // Only levels that arrive after the start has been answered are counted.
        levels.clear();
        QElapsedTimer timer;
        timer.start();
        // The limit lies 20 seconds beyond the wanted time, so the elapsed time ends the wait and
        // not the limit, even on a busy machine.
        waitUntil([&] { return timer.elapsed() >= ms; }, ms + 20000);
        const engine::MethodResult stopped = call(QStringLiteral("stop"));
        EXPECT_TRUE(stopped.isSuccess());
        EXPECT_EQ(stopped.value().toString(), path);
        // The file is read as soon as stop has answered, so by then it must be complete. If it
        // cannot be opened, the empty array becomes a Wav of zeros.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir folder;
    std::unique_ptr<engine::Engine> engine;
    // Declared before the sink that pulls from it, so the sink is destroyed first.
    ToneDevice tone;
    std::unique_ptr<QAudioSink> sink;
    QElapsedTimer clock;
    // Pairs of arrival time in milliseconds on the clock and level in decibels.
    QList<std::pair<qint64, double>> levels;
};

TEST_F(AudioRecordingPluginTest, ATwoSecondToneIsRecordedAsSixteenKilohertzMonoPcmWithItsLevels) {
    EXPECT_EQ(call(QStringLiteral("isAvailable")).value(), QCborValue(true));
    EXPECT_EQ(call(QStringLiteral("hasPermission")).value(), QCborValue(true));
    // The tone is already running when recording starts, so the levels are not pulled down by a
    // silent beginning.
    playTone();
    const QByteArray bytes = record(2000);
    const Wav wav = readWav(bytes);
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.rate, quint32(kRate));
    // The two sizes can only be known at the end of a recording, so these lines check that the
    // header was completed to match the bytes in the file.
    EXPECT_EQ(wav.dataSize, quint32(wav.data.size()));
    EXPECT_EQ(wav.riffSize, quint32(bytes.size() - 8));
    // Two seconds are 64000 bytes; the tolerance admits 57600 to 70400.
    EXPECT_NEAR(double(wav.data.size()) / (2.0 * kRate), 2.0, 0.2);
    // The middle second, clear of the ends.
    const double recorded = dbfs(wav.data.mid(kRate, kRate));
    const double played = 20 * std::log10(kAmplitude / std::sqrt(2.0) / 32768.0);
    EXPECT_NEAR(recorded, played, 3.0);

    // Two seconds should bring about 20 levels; 12 leaves room for a slow start. The assertion
    // also guards the index into the gaps below.
    ASSERT_GE(levels.size(), 12) << "about one level every 100 ms";
    QList<qint64> gaps;
    for (qsizetype i = 1; i < levels.size(); ++i)
        gaps << levels[i].first - levels[i - 1].first;
    // The middle gap is compared, not the average, so a few events delivered late do not fail the
    // test.
    std::sort(gaps.begin(), gaps.end());
    EXPECT_NEAR(double(gaps[gaps.size() / 2]), 100.0, 30.0);
    // Past the first few, while the tone plays.
    for (qsizetype i = 3; i < levels.size(); ++i)
        EXPECT_GT(levels[i].second, -30.0) << "level " << i;
}

TEST_F(AudioRecordingPluginTest, SilenceReadsLowAndACancelLeavesNoFile) {
    stopTone();
    const QByteArray bytes = record(800);
    // Ends the test when too few levels came, since the loop below starts at the third and would
    // otherwise check little or nothing.
    ASSERT_GE(levels.size(), 4);
    for (qsizetype i = 2; i < levels.size(); ++i)
        EXPECT_LE(levels[i].second, -55.0) << "level " << i;
    // A silent recording still has its full 44-byte header.
    EXPECT_GE(bytes.size(), 44);

    const QString path = folder.filePath(QStringLiteral("cancelled.wav"));
    // No rate or channel count is given here, so this start relies on the plug-in accepting their
    // absence.
    ASSERT_TRUE(call(QStringLiteral("start"), QCborMap{{QStringLiteral("path"), path}}).isSuccess());
    EXPECT_TRUE(waitUntil([&] { return !levels.isEmpty(); }, 10000));
    ASSERT_TRUE(call(QStringLiteral("cancel")).isSuccess());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(call(QStringLiteral("stop")).value().isNull()) << "nothing records any more";
}

TEST_F(AudioRecordingPluginTest, BadStartsAreRefused) {
    EXPECT_TRUE(call(QStringLiteral("start"), QCborMap{{QStringLiteral("path"), QStringLiteral("relative.wav")}}).isError());
    // The path is a good one, so only the rate can be the reason for the refusal, and the refusal
    // must come before a file is created.
    EXPECT_TRUE(call(QStringLiteral("start"), QCborMap{{QStringLiteral("path"), folder.filePath(QStringLiteral("a.wav"))},
                                                       {QStringLiteral("sampleRate"), 44100}})
                    .isError());
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("a.wav"))));
}

// A session's stop saves a record of the recorded format.
class SavingLibrary : public notes::Library {
public:
    using Library::Library;
    // Answers at once that the save succeeded and writes nothing, so the test sees what the
    // session put into the notebook and does not depend on the store.
    QFuture<bool> save(const notes::NotebookPtr&) override { return engine::readyFuture(true); }
};

TEST_F(AudioRecordingPluginTest, ASessionStopSavesARecordOfTheRecordedWav) {
    playTone();
    QTemporaryDir support;
    // The store is pointed at a temporary folder, so nothing is kept in the user's own data.
    SavingLibrary library(notes::LibraryOptions{.store = std::make_shared<notes::LocalStore>(
                                                    notes::LocalStoreOptions{.supportFolder = [p = support.path()] { return p; }})});
    auto notebook = std::make_shared<notes::Notebook>(QStringLiteral("ノート"));
    notes::RecordingSession session(notebook, &library);
    session.setNoiseStrength(0);
    // Whether an input exists becomes known only some time after the session is made, so the start
    // has to wait for it.
    EXPECT_TRUE(waitUntil([&] { return session.inputAvailable(); }, 10000));
    waitFor(session.start(), 20000);
    ASSERT_TRUE(session.recording()) << session.status().toStdString();
    QElapsedTimer timer;
    timer.start();
    waitUntil([&] { return timer.elapsed() >= 1200; }, 30000);
    waitFor(session.stop(), 30000);
    ASSERT_EQ(notebook->recordings.size(), 1) << session.status().toStdString();
    // The record holds the whole WAV file as base64 text. A missing entry gives an empty array,
    // then a Wav of zeros, and the checks below fail.
    const QByteArray audio =
        QByteArray::fromBase64(notebook->recordings[0].textValue(u"audio").value_or(QString()).toLatin1());
    const Wav wav = readWav(audio);
    EXPECT_EQ(wav.rate, quint32(kRate));
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.bits, 16);
    // Accepts 0.9 to 1.5 seconds of sound for the 1.2 seconds waited.
    EXPECT_NEAR(double(wav.data.size()) / (2.0 * kRate), 1.2, 0.3);
    // Whole seconds, of which 1.2 must count as at least 2, so a started second is not dropped. A
    // missing value reads as 0 and fails.
    const qint64 seconds = notebook->recordings[0].integerValue(u"seconds").value_or(0);
    EXPECT_TRUE(seconds >= 2 && seconds <= 3) << seconds;
    session.dispose();
}

}  // namespace
}  // namespace quillvane
