/*
 * Exercises how a recording session plays saved recordings, with a player simulated by the shared
 * fixture. The fixture below gives a notebook three recordings whose samples differ, so the bytes
 * handed to the player tell which one was chosen. Tests start playback from a time, from an ink
 * stroke or from a resume, then read the recorded player calls, the pages the editor was asked to
 * open and the session's own fields. Player events are pushed back the other way to see those
 * fields follow. The last test sends a notebook through encoding and two imports, and checks that
 * each copy plays against its own pages.
 */
#include "SessionFixture.h"

#include "audio/AudioTimeline.h"
#include "documents/CvLeafCodec.h"
#include "documents/CvLeafImport.h"

#include <QBuffer>
#include <QImage>
#include <QSet>

#include <QSignalSpy>

using namespace notes;
using namespace audio_testing;
using testing_support::waitFor;

namespace {

// The class adds recordings to the notebook before the session is built over it, so each test
// starts with three playable records and nothing loaded.
class RecordingPlaybackTest : public SessionTest {
protected:
    // All three recordings share one list of page visits: the first page from 0 ms, the second
    // from 5000 ms, the first again from 12000 ms. A time such as 10000 therefore belongs to the
    // second page, and 3000 to the first.
    void SetUp() override {
        const QString a = notebook->pages[0]->id;
        const QString b = notebook->pages[1]->id;
        const std::string pages = R"([{"ms":0,"pageId":")" + a.toStdString() + R"("},{"ms":5000,"pageId":")" +
                                  b.toStdString() + R"("},{"ms":12000,"pageId":")" + a.toStdString() + R"("}])";
        // Recording i gets id i + 1, a creation time in minute i, and 1600 * (i + 1) samples that
        // all hold the value i + 1. The third is thus 4800 samples of 3, which makes a mix-up
        // visible in both the length and the content of the played bytes.
        for (int i = 0; i < 3; ++i)
            notebook->recordings.append(savedRecord(QString::number(i + 1), QStringLiteral("2024-05-01T10:0%1:00.000").arg(i),
                                                    wav(std::vector<qint16>(1600 * (i + 1), qint16(i + 1))), pages.c_str()));
        session = newSession(notebook);
    }

    // The creation time is what the session reports for the loaded recording, so the tests compare
    // against it rather than against an index. A record without one makes value() throw, which
    // fails the test.
    QString createdOf(int index) const { return notebook->recordings[index].textValue(u"created").value(); }

    std::unique_ptr<RecordingSession> session;
};

TEST_F(RecordingPlaybackTest, PlayAtStartsABitEarlierAndMovesToThePageShownThen) {
    waitFor(session->playAt(notebook->recordings[0], 1000));
    ASSERT_EQ(playerCalls(u"play"_qs).size(), 1);
    // Playback starts 1500 ms before the time asked for and is held at zero: 1000 - 1500 would be
    // negative, so the position is 0. The later calls show the plain subtraction, 10000 to 8500
    // and 3000 to 1500.
    EXPECT_EQ(positionOf(playerCalls(u"play"_qs)[0]), 0);
    EXPECT_EQ(opened, QStringList{notebook->pages[0]->id});
    EXPECT_EQ(session->loadedCreated(), createdOf(0));
    EXPECT_EQ(playedBytes, wav(std::vector<qint16>(1600, 1))) << "the audio was written to playback.wav";
    const QString path = playerCalls(u"play"_qs)[0].arguments.toMap().value(u"path"_qs).toString();
    EXPECT_TRUE(path.endsWith(u"/playback.wav"_qs));
    // The path has to lie in this session's temporary folder, the one that dispose removes along
    // with its contents.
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
    // The first page was the one shown at 3000 ms while the second was opened last, so a move
    // would have added a third entry. The count staying at 2 shows that passing false keeps the
    // editor where it is.
    EXPECT_EQ(opened.size(), 2);
}

// The three requests are issued without waiting in between, so the later ones arrive while the
// first is still pending. Superseded requests must still complete their futures, or the waits
// below would hang.
TEST_F(RecordingPlaybackTest, OfThreeQuickTapsOnlyTheLastPlaysWithoutMovingTheEditor) {
    QList<QFuture<void>> taps;
    for (int i = 0; i < 3; ++i) {
        // The stroke's audioId matches a recording's id, and its audioMs of 4000 becomes a start
        // at 2500 ms through the same 1500 ms lead that playAt uses.
        const Ink stroke = Ink({{1, 1}, {2, 2}}, 0xFF000000u, 2.0, InkOptions{.audioId = QString::number(i + 1), .audioMs = 4000});
        taps.append(session->playInk(stroke));
    }
    for (const QFuture<void>& tap : taps)
        waitFor(tap);
    ASSERT_EQ(playerCalls(u"play"_qs).size(), 1);
    EXPECT_EQ(positionOf(playerCalls(u"play"_qs)[0]), 2500);
    EXPECT_EQ(session->loadedCreated(), createdOf(2));
    EXPECT_EQ(playedBytes, wav(std::vector<qint16>(4800, 3)));
    // Unlike playAt with its default argument, playing from a stroke leaves the page alone, since
    // the user is already looking at the stroke that was tapped.
    EXPECT_TRUE(opened.isEmpty());
}

// An id that matches no recording is reported in the status, while a stroke with no id at all is
// ignored. The two cases must stay apart, because most handwriting need not have any audio behind
// it.
TEST_F(RecordingPlaybackTest, AStrokeOfADeletedRecordingSaysSo) {
    const Ink stroke = Ink({{1, 1}, {2, 2}}, 0xFF000000u, 2.0, InkOptions{.audioId = u"gone"_qs});
    waitFor(session->playInk(stroke));
    EXPECT_EQ(session->status(), RecordingSession::kStatusNoRecording);
    EXPECT_TRUE(playerCalls(u"play"_qs).isEmpty());

    // A stroke without a recording plays nothing and says nothing.
    session->setNoiseStrength(0.4);
    const Ink plain = Ink({{1, 1}, {2, 2}}, 0xFF000000u, 2.0);
    waitFor(session->playInk(plain));
    // This looks at the whole player channel and not just at play, so neither of the two strokes
    // may have caused a stop, seek or resume either.
    EXPECT_TRUE(platform.calls(playerChannel()).isEmpty());
}

// Resuming depends on which recording is loaded. For the loaded one the player is only told to
// resume, which keeps its position; for another one it becomes a new play call from 0, not from
// the 2000 ms of the first.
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
    // The spies are attached after play has finished, so the signals of loading the recording do
    // not enter the counts below.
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
    // One change each for the duration, the pause and the return to playing. The position event
    // added none, so listeners of changed() are not woken for every tick of the player.
    EXPECT_EQ(changes.size(), 3);

    sendEvent(*session, u"completed"_qs);
    // The end of the audio unloads the recording, which means a later resume would start it anew
    // instead of resuming a finished player.
    EXPECT_FALSE(session->loadedCreated());
    EXPECT_EQ(session->positionMs(), 0);

    // Completion has just unloaded the recording, so it has to be loaded again before the stopped
    // event has anything to clear.
    waitFor(session->play(notebook->recordings[0]));
    sendEvent(*session, u"state"_qs, u"stopped"_qs);
    EXPECT_FALSE(session->loadedCreated());

    sendEvent(*session, u"error"_qs, u"decoder"_qs);
    EXPECT_EQ(session->status(), RecordingSession::kStatusPlaybackFailed);

    // After dispose the events are not heard.
    session->dispose();
    const auto late = waitFor(platform.messenger().invoke(
        QString::fromLatin1(engine::channels::kAudioPlaybackEvents) + session->sessionKey(), u"position"_qs, 99));
    // The event channel's name ends in the session's key, so each session has a channel of its
    // own. MissingPlugin is the answer of a channel with no handler, which proves that dispose
    // took the handler away rather than merely ignoring the event.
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
    // The file was written and play was called, but the failure must not leave the recording
    // marked as loaded; otherwise the next resume would address a player that holds nothing.
    EXPECT_FALSE(session->loadedCreated());

    // No player plug-in at all.
    playFails = false;
    // An empty handler unregisters the channel, so calls to the player find nobody to answer them.
    // The wait must still end normally, without an exception escaping from the future.
    platform.messenger().setMethodHandler(playerChannel(), {});
    waitFor(session->play(notebook->recordings[2]));
    EXPECT_FALSE(session->loadedCreated());
}

TEST_F(RecordingPlaybackTest, NothingPlaysWhileRecording) {
    waitFor(session->start());
    ASSERT_TRUE(session->recording());
    // The count is taken after the recording has started and compared afterwards, so the test does
    // not depend on what starting a recording does to the player.
    const qsizetype before = playerCalls(u"play"_qs).size();
    waitFor(session->playAt(notebook->recordings[0], 1000));
    waitFor(session->play(notebook->recordings[0]));
    EXPECT_EQ(playerCalls(u"play"_qs).size(), before);
    EXPECT_TRUE(opened.isEmpty());
}

}  // namespace

TEST_F(RecordingPlaybackTest, ANotebookImportedTwicePlaysAStrokesAudioOnItsOwnPages) {
    // The file's recording names its pages in visits, bookmarks and transcript segments.
    const QString a = notebook->pages[0]->id;
    const QString b = notebook->pages[1]->id;
    boost::json::object record = notebook->recordings[0].object();
    record["seconds"] = 20;  // the file's times stay within the recording
    record["bookmarks"] = boost::json::parse(R"([{"ms":6000,"pageId":")" + b.toStdString() + R"(","label":"ここ"}])");
    record["segments"] = boost::json::parse(R"([{"ms":0,"endMs":900,"text":"はじめ","pageId":")" + a.toStdString() +
                                            R"("},{"ms":5000,"endMs":5900,"text":"つぎ","pageId":")" + b.toStdString() +
                                            R"("}])");
    notebook->recordings = {JsonMap(record)};
    notebook->pages[1]->ink.append(std::make_shared<Ink>(QList<QPointF>{{1, 1}, {2, 2}}, 0xFF000000u, 2.0,
                                                         InkOptions{.audioId = QStringLiteral("1"), .audioMs = 6000}));
    // Encoding takes a PNG thumbnail beside the notebook's JSON, so a small white image is made in
    // memory to serve as one.
    QImage thumbnail(36, 48, QImage::Format_RGB32);
    thumbnail.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "PNG");
    const QByteArray file = CvLeafCodec::encode(notebook->toJson(), png, std::nullopt, QStringLiteral("icon"));

    QSet<QString> pageIds;
    for (int copy = 0; copy < 2; ++copy) {
        const NotebookPtr imported = waitFor(importCvLeaf({}, file, false));
        ASSERT_TRUE(imported);
        QStringList own;
        for (const NotePagePtr& page : imported->pages)
            own.append(page->id);
        // The ids are compared before they are added to the set. In the first round the set is
        // empty; in the second it holds the first copy's pages, and one shared id would let two
        // notebooks in the same library claim the same page.
        for (const QString& id : own)
            EXPECT_FALSE(pageIds.contains(id)) << "pages of one copy are the other's";
        pageIds.unite(QSet<QString>(own.begin(), own.end()));
        ASSERT_EQ(imported->recordings.size(), 1);
        const boost::json::object& recording = imported->recordings[0].object();
        // The page ids were renewed by the import, so each list inside the recording that names a
        // page has to be rewritten with the same mapping. A list left out would still point at the
        // pages of the encoded notebook.
        for (const char* list : {"pages", "bookmarks", "segments"})
            for (const boost::json::value& entry : recording.at(list).as_array())
                EXPECT_TRUE(own.contains(QString::fromStdString(std::string(entry.at("pageId").as_string()))))
                    << list;

        // Playing the stroke's audio plays the recording, and the page shown at that time
        // is a page of this copy.
        std::unique_ptr<RecordingSession> played = newSession(imported);
        // Player calls accumulate over both rounds of the loop, so the check is made against the
        // count before this stroke was played.
        const int plays = playerCalls(u"play"_qs).size();
        waitFor(played->playInk(*imported->pages[1]->ink.last()));
        EXPECT_EQ(playerCalls(u"play"_qs).size(), plays + 1);
        EXPECT_TRUE(played->status().isEmpty()) << played->status().toStdString();
        EXPECT_EQ(audioPageAt(imported->recordings[0], 6000), own[1]);
        // The second round would otherwise still hold the page that the first copy opened.
        opened.clear();
        waitFor(played->playAt(imported->recordings[0], 6000));
        // Playback begins at 6000 - 1500 = 4500 ms, when the first page was still shown, yet the
        // second page is opened. The page is looked up at the time asked for, not at the earlier
        // start.
        EXPECT_EQ(opened, QStringList{own[1]});
    }
}
