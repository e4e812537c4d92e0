// The playback plug-in plays a WAV file with Qt Multimedia into a null sound sink of the
// test's own and reports the player's events on the player's events channel.

#include "NullSoundServer.h"

#include "audio/RecordingSession.h"
#include "engine/Engine.h"
#include "engine/MethodChannel.h"
#include "runner/plugins/Plugins.h"
#include "support/TestSupport.h"

#include <QCborMap>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>

namespace quillvane {
namespace {

// The media back end and the sound server share the machine with the rest of the suite:
// playing a few seconds of sound may take far longer than the sound lasts.
constexpr int kMediaWaitMs = 30000;

using testing_support::waitFor;
using testing_support::waitUntil;

// A 16-bit mono WAV of a quiet 440 Hz tone.
QByteArray toneWav(int seconds, int rate = 16000) {
    // One sample per frame and two bytes per sample: 3 seconds at 16000 Hz give 48000 samples,
    // 96000 bytes of sound and a file of 96044 bytes.
    const int count = seconds * rate;
    QByteArray out("RIFF");
    // WAV numbers are little-endian whatever the host's own byte order is, hence the conversion
    // before the bytes are appended.
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    // The RIFF size leaves out its own first 8 bytes: 36 remaining header bytes plus the sound, so
    // 96036 for 3 seconds.
    u32(quint32(36 + count * 2));
    out += "WAVEfmt ";
    // The format block in its fixed order: its length of 16, format 1 for PCM, one channel, the
    // sample rate, the bytes per second, the 2 bytes of a frame and the 16 bits of a sample. A
    // field out of place would shift all those after it.
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(rate));
    u32(quint32(rate * 2));
    u16(2);
    u16(16);
    out += "data";
    u32(quint32(count * 2));
    for (int i = 0; i < count; ++i)
        u16(quint16(qint16(std::lround(2000 * std::sin(2 * M_PI * 440 * i / rate)))));
    return out;
}

// Runs the plug-in in a real engine and takes the application's end of the events channel. Tests
// send commands with call(), which waits for the reply, and then wait until last() shows the event
// they expect, because events arrive separately from the replies.
class AudioPlaybackPluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        NullSoundServer& sound = NullSoundServer::shared();
        // A failed assertion in SetUp keeps the test body from running, so a missing sound server
        // shows up as its own error and not as a media timeout.
        ASSERT_TRUE(sound.running()) << sound.error().toStdString();
        engine = std::make_unique<engine::Engine>(engine::EngineProject(folder.path()));
        RegisterAudioPlaybackPlugin(engine->registrarForPlugin(QStringLiteral("AudioPlaybackPlugin")));
        // The events channel is named per player, the common name followed by the player's id. The
        // handler must be in place before the first play, or early events would find nobody to
        // take them.
        engine->messenger().setMethodHandler(
            QString::fromLatin1(engine::channels::kAudioPlaybackEvents) + kPlayer,
            [this](const engine::MethodCall& call, engine::MethodResultCallback reply) {
                events.append(call);
                reply(engine::MethodResult::success());
            });
    }

    // Adds the player's id to every command, so all the commands of a test reach the player whose
    // events are collected here.
    engine::MethodResult call(const QString& method, QCborMap arguments = {}) {
        arguments.insert(QStringLiteral("playerId"), kPlayer);
        return waitFor(engine->messenger().invoke(QString::fromLatin1(engine::channels::kAudioPlayback), method, arguments),
                       20000);
    }

    // The value of the last event of a kind, or none.
    std::optional<QCborValue> last(const QString& event) const {
        // Searches from the newest event back, so a state that changed from playing to paused
        // reads as paused.
        for (qsizetype i = events.size() - 1; i >= 0; --i)
            if (events[i].method == event)
                return events[i].arguments;
        return std::nullopt;
    }

    static inline const QString kPlayer = QStringLiteral("player-1");
    // Declared before the engine and so destroyed after it: the folder with the sound files
    // outlasts the player that reads them.
    QTemporaryDir folder;
    std::unique_ptr<engine::Engine> engine;
    QList<engine::MethodCall> events;
};

TEST_F(AudioPlaybackPluginTest, AThreeSecondWavLoadsReportsItsLengthAndSeeks) {
    const QString path = folder.filePath(QStringLiteral("playback.wav"));
    {
        // The inner scope closes the file, which flushes it, before the player opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toneWav(3));
    }
    const engine::MethodResult played = call(QStringLiteral("play"), {{QStringLiteral("path"), path}, {QStringLiteral("positionMs"), 0}});
    ASSERT_TRUE(played.isSuccess()) << played.errorMessage().toStdString();

    // A length of zero does not count yet; the wait goes on until a positive one is reported.
    ASSERT_TRUE(waitUntil([&] { return last(QStringLiteral("duration")) && last(QStringLiteral("duration"))->toInteger() > 0; }, kMediaWaitMs));
    EXPECT_NEAR(double(last(QStringLiteral("duration"))->toInteger()), 3000.0, 50.0);
    EXPECT_TRUE(waitUntil([&] { return last(QStringLiteral("state")) == QCborValue(QStringLiteral("playing")); }, kMediaWaitMs));

    ASSERT_TRUE(call(QStringLiteral("pause")).isSuccess());
    EXPECT_TRUE(waitUntil([&] { return last(QStringLiteral("state")) == QCborValue(QStringLiteral("paused")); }, kMediaWaitMs));
    // Drops the positions and states seen so far. Without this, a position reported during normal
    // play could pass for the result of the seek.
    events.clear();
    ASSERT_TRUE(call(QStringLiteral("seek"), {{QStringLiteral("positionMs"), 1500}}).isSuccess());
    EXPECT_TRUE(waitUntil([&] {
        const auto position = last(QStringLiteral("position"));
        // Accepts 1400 to 1600 ms. The player is paused, so the position does not run away from
        // the target during the wait.
        return position && std::abs(position->toInteger() - 1500) <= 100;
    }, kMediaWaitMs)) << "last position " << (last(QStringLiteral("position")) ? last(QStringLiteral("position"))->toInteger() : -1);

    // From about 1500 ms half of the file is left, and it must play out to the completed event.
    ASSERT_TRUE(call(QStringLiteral("resume")).isSuccess());
    EXPECT_TRUE(waitUntil([&] { return last(QStringLiteral("completed")).has_value(); }, kMediaWaitMs)) << "plays to the end";
    EXPECT_TRUE(call(QStringLiteral("dispose")).isSuccess());
}

TEST_F(AudioPlaybackPluginTest, AFileThatIsNotAudioOrNotThereIsRefused) {
    const QString path = folder.filePath(QStringLiteral("broken.wav"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the bytes contain zeros; without it the array would end at
        // the first one, after 5 bytes. The 16 bytes start like a WAV file but hold no format
        // block and no sound.
        file.write(QByteArray("RIFF\x04\x00\x00\x00WAVEjunk", 16));
    }
    EXPECT_TRUE(call(QStringLiteral("play"), {{QStringLiteral("path"), path}}).isError());
    EXPECT_TRUE(call(QStringLiteral("play"), {{QStringLiteral("path"), folder.filePath(QStringLiteral("none.wav"))}}).isError());
    EXPECT_TRUE(call(QStringLiteral("play"), {{QStringLiteral("path"), QStringLiteral("relative.wav")}}).isError());
    // The refused plays must leave no recording loaded, so a seek has no target. A stop in the
    // same state still succeeds.
    EXPECT_TRUE(call(QStringLiteral("seek"), {{QStringLiteral("positionMs"), 10}}).isError()) << "nothing is loaded";
    EXPECT_TRUE(call(QStringLiteral("stop")).isSuccess());

    // The same player then plays a good file.
    const QString good = folder.filePath(QStringLiteral("good.wav"));
    {
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toneWav(1));
    }
    // Starts halfway into a file of one second, so the end must also be reported when play did not
    // begin at zero.
    const engine::MethodResult played = call(QStringLiteral("play"), {{QStringLiteral("path"), good}, {QStringLiteral("positionMs"), 500}});
    EXPECT_TRUE(played.isSuccess()) << played.errorMessage().toStdString();
    EXPECT_TRUE(waitUntil([&] { return last(QStringLiteral("completed")).has_value(); }, kMediaWaitMs));
}

// The application's session and the plug-in speak the same protocol: a saved recording
// plays, its length comes back, and its end clears the loaded recording.
TEST_F(AudioPlaybackPluginTest, ARecordingSessionPlaysASavedRecordingThroughThePlugIn) {
    // A recording as a notebook keeps it: the whole WAV file as base64 text, with an id by which
    // it is asked for and a creation time by which the session names what it has loaded.
    boost::json::object record;
    record["id"] = "1";
    record["audio"] = toneWav(1).toBase64().toStdString();
    record["created"] = "2024-05-01T10:00:00.000";
    auto notebook = std::make_shared<notes::Notebook>(QStringLiteral("ノート"));
    notebook->recordings = {notes::JsonMap(std::move(record))};
    notes::RecordingSession session(notebook, nullptr);

    waitFor(session.playReference(QStringLiteral("1"), 0));
    // The session reports trouble as status text, so an empty status means that the play was
    // accepted.
    EXPECT_EQ(session.status(), QString());
    EXPECT_EQ(session.loadedCreated(), QStringLiteral("2024-05-01T10:00:00.000"));
    // The length arrives as an event after play has been answered, so it has to be waited for.
    EXPECT_TRUE(waitUntil([&] { return session.durationMs() > 0; }, kMediaWaitMs));
    EXPECT_NEAR(double(session.durationMs()), 1000.0, 50.0);
    EXPECT_TRUE(waitUntil([&] { return !session.loadedCreated(); }, kMediaWaitMs)) << "the end of the recording unloads it";
    session.dispose();
}

}  // namespace
}  // namespace quillvane
