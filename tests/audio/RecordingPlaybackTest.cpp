#include "SessionFixture.h"

#include <QSignalSpy>

using namespace notes;
using namespace audio_testing;
using testing_support::waitFor;

namespace {

class RecordingPlaybackTest : public SessionTest {
protected:
    void SetUp() override {
        const QString a = notebook->pages[0]->id;
        const QString b = notebook->pages[1]->id;
        const std::string pages = R"([{"ms":0,"pageId":")" + a.toStdString() + R"("},{"ms":5000,"pageId":")" +
                                  b.toStdString() + R"("},{"ms":12000,"pageId":")" + a.toStdString() + R"("}])";
        for (int i = 0; i < 3; ++i)
            notebook->recordings.append(savedRecord(QString::number(i + 1), QStringLiteral("2024-05-01T10:0%1:00.000").arg(i),
                                                    wav(std::vector<qint16>(1600 * (i + 1), qint16(i + 1))), pages.c_str()));
        session = newSession(notebook);
    }

    QString createdOf(int index) const { return notebook->recordings[index].textValue(u"created").value(); }

    std::unique_ptr<RecordingSession> session;
};

TEST_F(RecordingPlaybackTest, PlayAtStartsABitEarlierAndMovesToThePageShownThen) {
    waitFor(session->playAt(notebook->recordings[0], 1000));
    ASSERT_EQ(playerCalls(u"play"_qs).size(), 1);
    EXPECT_EQ(positionOf(playerCalls(u"play"_qs)[0]), 0);
    EXPECT_EQ(opened, QStringList{notebook->pages[0]->id});
    EXPECT_EQ(session->loadedCreated(), createdOf(0));
    EXPECT_EQ(playedBytes, wav(std::vector<qint16>(1600, 1))) << "the audio was written to playback.wav";
    const QString path = playerCalls(u"play"_qs)[0].arguments.toMap().value(u"path"_qs).toString();
    EXPECT_TRUE(path.endsWith(u"/playback.wav"_qs));
    EXPECT_TRUE(path.startsWith(session->tempFolderPath()));

    waitFor(session->playAt(notebook->recordings[1], 10000));
    ASSERT_EQ(playerCalls(u"play"_qs).size(), 2);
    EXPECT_EQ(positionOf(playerCalls(u"play"_qs)[1]), 8500);
    EXPECT_EQ(opened.last(), notebook->pages[1]->id);

    // The loaded recording is sought and resumed, not opened again.
    waitFor(session->playAt(notebook->recordings[1], 3000, false));
    EXPECT_EQ(playerCalls(u"play"_qs).size(), 2);
    ASSERT_EQ(playerCalls(u"seek"_qs).size(), 1);
    EXPECT_EQ(positionOf(playerCalls(u"seek"_qs)[0]), 1500);
    EXPECT_EQ(playerCalls(u"resume"_qs).size(), 1);
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(RecordingPlaybackTest, OfThreeQuickTapsOnlyTheLastPlaysWithoutMovingTheEditor) {
    QList<QFuture<void>> taps;
    for (int i = 0; i < 3; ++i) {
        const Ink stroke = Ink({{1, 1}, {2, 2}}, 0xFF000000u, 2.0, InkOptions{.audioId = QString::number(i + 1), .audioMs = 4000});
        taps.append(session->playInk(stroke));
    }
    for (const QFuture<void>& tap : taps)
        waitFor(tap);
    ASSERT_EQ(playerCalls(u"play"_qs).size(), 1);
    EXPECT_EQ(positionOf(playerCalls(u"play"_qs)[0]), 2500);
    EXPECT_EQ(session->loadedCreated(), createdOf(2));
    EXPECT_EQ(playedBytes, wav(std::vector<qint16>(4800, 3)));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RecordingPlaybackTest, AStrokeOfADeletedRecordingSaysSo) {
    const Ink stroke = Ink({{1, 1}, {2, 2}}, 0xFF000000u, 2.0, InkOptions{.audioId = u"gone"_qs});
    waitFor(session->playInk(stroke));
    EXPECT_EQ(session->status(), RecordingSession::kStatusNoRecording);
    EXPECT_TRUE(playerCalls(u"play"_qs).isEmpty());

    // A stroke without a recording plays nothing and says nothing.
    session->setNoiseStrength(0.4);
    const Ink plain = Ink({{1, 1}, {2, 2}}, 0xFF000000u, 2.0);
    waitFor(session->playInk(plain));
    EXPECT_TRUE(platform.calls(playerChannel()).isEmpty());
}

TEST_F(RecordingPlaybackTest, ResumingPlaysTheLoadedRecordingOnAndAnotherFromTheStart) {
    waitFor(session->play(notebook->recordings[0], 2000));
    waitFor(session->pausePlayback());
    EXPECT_TRUE(session->paused());
    waitFor(session->resumePlayback(notebook->recordings[0]));
    EXPECT_FALSE(session->paused());
    EXPECT_EQ(playerCalls(u"resume"_qs).size(), 1);

    waitFor(session->resumePlayback(notebook->recordings[1]));
    ASSERT_EQ(playerCalls(u"play"_qs).size(), 2);
    EXPECT_EQ(positionOf(playerCalls(u"play"_qs)[1]), 0);
    EXPECT_EQ(session->loadedCreated(), createdOf(1));
}

TEST_F(RecordingPlaybackTest, PlayerEventsSetTheSessionFields) {
    waitFor(session->play(notebook->recordings[0]));
    QSignalSpy changes(session.get(), &RecordingSession::changed);
    QSignalSpy positions(session.get(), &RecordingSession::positionChanged);

    sendEvent(*session, u"position"_qs, 1234);
    EXPECT_EQ(session->positionMs(), 1234);
    EXPECT_EQ(positions.size(), 1);
    EXPECT_EQ(changes.size(), 0) << "the position has its own signal";

    sendEvent(*session, u"duration"_qs, 3000);
    EXPECT_EQ(session->durationMs(), 3000);
    sendEvent(*session, u"state"_qs, u"paused"_qs);
    EXPECT_TRUE(session->paused());
    sendEvent(*session, u"state"_qs, u"playing"_qs);
    EXPECT_FALSE(session->paused());
    EXPECT_EQ(changes.size(), 3);

    sendEvent(*session, u"completed"_qs);
    EXPECT_FALSE(session->loadedCreated());
    EXPECT_EQ(session->positionMs(), 0);

    waitFor(session->play(notebook->recordings[0]));
    sendEvent(*session, u"state"_qs, u"stopped"_qs);
    EXPECT_FALSE(session->loadedCreated());

    sendEvent(*session, u"error"_qs, u"decoder"_qs);
    EXPECT_EQ(session->status(), RecordingSession::kStatusPlaybackFailed);

    // After dispose the events are not heard.
    session->dispose();
    const auto late = waitFor(platform.messenger().invoke(
        QString::fromLatin1(engine::channels::kAudioPlaybackEvents) + session->sessionKey(), u"position"_qs, 99));
    EXPECT_EQ(late.kind(), engine::MethodResult::Kind::MissingPlugin);
    EXPECT_EQ(session->positionMs(), 0);
}

TEST_F(RecordingPlaybackTest, AudioThatCannotPlayEndsInTheStatus) {
    // Not base64: nothing reaches the player.
    notebook->recordings[0].set(u"audio", u"UklGR@@@"_qs);
    waitFor(session->play(notebook->recordings[0]));
    EXPECT_EQ(session->status(), RecordingSession::kStatusPlaybackFailed);
    EXPECT_TRUE(playerCalls(u"play"_qs).isEmpty());

    // A file the player cannot open.
    playFails = true;
    session->setNoiseStrength(0.4);
    waitFor(session->play(notebook->recordings[1]));
    EXPECT_EQ(session->status(), RecordingSession::kStatusPlaybackFailed);
    EXPECT_FALSE(session->loadedCreated());

    // No player plug-in at all.
    playFails = false;
    platform.messenger().setMethodHandler(playerChannel(), {});
    waitFor(session->play(notebook->recordings[2]));
    EXPECT_FALSE(session->loadedCreated());
}

TEST_F(RecordingPlaybackTest, NothingPlaysWhileRecording) {
    waitFor(session->start());
    ASSERT_TRUE(session->recording());
    const qsizetype before = playerCalls(u"play"_qs).size();
    waitFor(session->playAt(notebook->recordings[0], 1000));
    waitFor(session->play(notebook->recordings[0]));
    EXPECT_EQ(playerCalls(u"play"_qs).size(), before);
    EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
