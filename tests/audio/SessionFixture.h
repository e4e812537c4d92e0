/*
 * Runs a RecordingSession without audio hardware by answering its two method channels from memory.
 * The constructor hooks the recorder and player answers to the fake platform, and newSession wires
 * a session to the shared library and to per-session page callbacks. A recording then passes
 * through the fixture: the start answer remembers the path, the stop answer writes the prepared
 * bytes there, and a play answer reads the named file back for comparison. sendEvent goes the
 * other way, from plug-in to session. The answers look at the flag members when a call arrives, so
 * a test may flip them midway.
 */
#pragma once

// A recording session over fakes: the recorder and the player plug-ins answered on their
// channels, a catalogue whose saves answer as told, and a hand-moved clock.

#include "audio/RecordingSession.h"
#include "model/Library.h"
#include "model/LocalStore.h"

#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "support/FakeChannel.h"
#include "support/ManualAppClock.h"
#include "support/TestSupport.h"

#include "WavFixture.h"

#include <QCborMap>
#include <QFile>
#include <QTemporaryDir>

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace audio_testing {

using namespace notes;

// Saves answer with the queued results (true once they run out) and are counted.
class AnsweringLibrary : public Library {
public:
    using Library::Library;
    // Consumed from the front: with {false, true} the first save reports failure, and the second
    // and later ones success.
    QList<bool> results;
    int saves = 0;
    // The future is already finished when returned, so a save can't stay pending. Nothing is
    // written, and the count goes up even when the queued result is false.
    QFuture<bool> save(const NotebookPtr&) override {
        ++saves;
        return engine::readyFuture(results.isEmpty() ? true : results.takeFirst());
    }
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        // The lambda holds its own copy of the folder path. The temporary folder is declared
        // before the library, so on teardown the library goes first and the folder is removed
        // after it.
        library = std::make_unique<AnsweringLibrary>(LibraryOptions{
            .store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [path = support.path()] { return path; }})});
        notebook = newNotebook();
        // Both handlers capture this, so the fixture must outlive whatever can still call the
        // platform.
        platform.answer(recorderChannel(), [this](const engine::MethodCall& call) { return answerRecorder(call); });
        platform.answer(playerChannel(), [this](const engine::MethodCall& call) { return answerPlayer(call); });
    }

    static QString recorderChannel() { return QString::fromLatin1(engine::channels::kAudioRecording); }
    static QString playerChannel() { return QString::fromLatin1(engine::channels::kAudioPlayback); }

    static NotebookPtr newNotebook() {
        QList<NotePagePtr> pages;
        for (int i = 0; i < 3; ++i)
            pages.append(std::make_shared<NotePage>());
        return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = pages});
    }

    // The session gets a raw library pointer and callbacks into the fixture, so it must be
    // destroyed before the fixture. The note needs at least one page, because the first one
    // becomes the shown page.
    std::unique_ptr<RecordingSession> newSession(const NotebookPtr& note) {
        auto made = std::make_unique<RecordingSession>(note, library.get());
        // Looks the page up by session address, so two sessions in one test can show different
        // pages. The raw pointer serves as a key and is not dereferenced; a session without an
        // entry gets an empty id.
        made->currentPageId = [this, raw = made.get()] { return shown.value(raw); };
        made->openPage = [this](const QString& id) { opened.append(id); };
        shown[made.get()] = note->pages[0]->id;
        return made;
    }

    // The recorder: permission as told; "stop" writes `captured` to the started path.
    engine::MethodResult answerRecorder(const engine::MethodCall& call) {
        const QString& method = call.method;
        if (method == QLatin1String("hasPermission"))
            return engine::MethodResult::success(permission);
        if (method == QLatin1String("start")) {
            // Starting creates no file; the path is kept because the stop answer has to know where
            // to write.
            capturePath = call.arguments.toMap().value(QStringLiteral("path")).toString();
            return engine::MethodResult::success();
        }
        if (method == QLatin1String("stop")) {
            // A stop without a path answers null and leaves the disk untouched.
            if (!stopGivesPath)
                return engine::MethodResult::success(QCborValue(nullptr));
            // Opening for writing truncates, so a second recording to the same path replaces the
            // first. The local file object closes on return, which puts the bytes on disk before
            // the caller sees the path.
            QFile file(capturePath);
            file.open(QIODevice::WriteOnly);
            file.write(captured);
            return engine::MethodResult::success(capturePath);
        }
        return engine::MethodResult::success();
    }

    engine::MethodResult answerPlayer(const engine::MethodCall& call) {
        // Checked before the bytes are read, so a failed play leaves playedBytes from an earlier
        // play unchanged.
        if (call.method == QLatin1String("play") && playFails)
            return engine::MethodResult::error(QStringLiteral("open"), QStringLiteral("cannot open"));
        // The file is read at the moment of the call, so a test can still compare its content if
        // the file is deleted later. A file that can't be opened gives empty bytes.
        if (call.method == QLatin1String("play"))
            playedBytes = [&] {
                QFile file(call.arguments.toMap().value(QStringLiteral("path")).toString());
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            }();
        return engine::MethodResult::success();
    }

    QStringList methods(const QString& channel) const {
        QStringList out;
        for (const engine::MethodCall& call : platform.calls(channel))
            out.append(call.method);
        return out;
    }
    QList<engine::MethodCall> playerCalls(const QString& method) const {
        QList<engine::MethodCall> out;
        for (const engine::MethodCall& call : platform.calls(playerChannel()))
            if (call.method == method)
                out.append(call);
        return out;
    }
    // A call without the position reads as 0, the same as a real position of 0.
    static qint64 positionOf(const engine::MethodCall& call) {
        return call.arguments.toMap().value(QStringLiteral("positionMs")).toInteger();
    }

    // A player event as the plug-in sends it.
    void sendEvent(RecordingSession& session, const QString& event, const QCborValue& value = {}) {
        // The channel name ends in the session's own key, so the event is addressed to that one
        // session.
        testing_support::waitFor(platform.messenger().invoke(
            QString::fromLatin1(engine::channels::kAudioPlaybackEvents) + session.sessionKey(), event, value));
    }

    // Records `ms` milliseconds on the session and stops.
    void recordFor(RecordingSession& session, qint64 ms) {
        // The assertion below returns from this helper alone: if recording did not start, the stop
        // is skipped but the calling test runs on.
        testing_support::waitFor(session.start());
        ASSERT_TRUE(session.recording());
        // Time moves by hand and has no effect on the audio. After 5000 ms the stop answer still
        // writes the same captured bytes.
        clock.advance(ms);
        testing_support::waitFor(session.stop());
    }

    // A saved recording record with the given WAV.
    static JsonMap savedRecord(const QString& id, const QString& created, const QByteArray& wavBytes,
                               const char* pages = "[]") {
        boost::json::object o;
        o["noiseReduction"] = 0.0;
        o["id"] = id.toStdString();
        o["bookmarks"] = boost::json::array();
        // The page list must be valid JSON, since the parser throws otherwise.
        o["pages"] = boost::json::parse(pages);
        o["segments"] = boost::json::array();
        o["audio"] = wavBytes.toBase64().toStdString();
        o["text"] = "";
        o["created"] = created.toStdString();
        // Fixed at 1 whatever the length of the WAV passed in.
        o["seconds"] = 1;
        return JsonMap(std::move(o));
    }

    testing_support::ManualAppClock clock;
    testing_support::FakePlatform platform;
    QTemporaryDir support;
    std::unique_ptr<AnsweringLibrary> library;
    NotebookPtr notebook;
    QHash<RecordingSession*, QString> shown;
    QStringList opened;

    bool permission = true;
    bool stopGivesPath = true;
    bool playFails = false;
    QString capturePath;
    // One second at the default rate of 16000: 32000 data bytes after 44 header bytes, 32044 in
    // total.
    QByteArray captured = wav(std::vector<qint16>(16000, 1200));
    QByteArray playedBytes;
};

}  // namespace audio_testing
