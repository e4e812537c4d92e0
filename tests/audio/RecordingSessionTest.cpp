/*
 * Exercises the recording side of a session, from start through stop to a stored record, and the
 * deletion of records. Recorder, player, clock and library are fakes from the shared fixture, so a
 * test sets what they answer, runs the asynchronous calls to their end and then inspects the
 * notebook, the status and the calls that were made. The capture file is followed as well: it is
 * kept while its record is unsaved and removed once the record is stored. Several tests issue a
 * second request before the first has finished, to fix how overlapping calls join, wait or lapse.
 */
#include "SessionFixture.h"

#include <QDir>
#include <QSignalSpy>

using namespace notes;
using namespace audio_testing;
using testing_support::waitFor;

namespace {

// boost::json::object iterates its members in the order of insertion, so the list shows the order
// in which the record was built. The key is a view with its own length, which is why its size is
// passed along.
QStringList keysOf(const JsonMap& record) {
    QStringList keys;
    for (const auto& member : record.object())
        keys.append(QString::fromUtf8(member.key().data(), qsizetype(member.key().size())));
    return keys;
}

// A record without audio gives empty bytes here, so comparing it with a capture fails as an
// ordinary expectation and does not throw.
QByteArray audioOf(const JsonMap& record) {
    return QByteArray::fromBase64(record.textValue(u"audio").value_or(QString()).toLatin1());
}

class RecordingSessionTest : public SessionTest {};

TEST_F(RecordingSessionTest, ARecordingBecomesARecordWithItsKeysInOrder) {
    auto session = newSession(notebook);
    // With strength 0 the noise reduction leaves the audio alone, which lets the stored audio be
    // compared byte for byte with the capture.
    session->setNoiseStrength(0);
    const QString a = notebook->pages[0]->id;
    const QString b = notebook->pages[1]->id;

    waitFor(session->start());
    EXPECT_EQ(session->status(), RecordingSession::kStatusRecording);
    EXPECT_EQ(RecordingSession::activeFor(*notebook), session.get());
    const QString tempFolder = session->tempFolderPath();
    EXPECT_TRUE(QDir(tempFolder).dirName().startsWith(QLatin1String("notes-audio-")));
    // The loop picks the start call out of whatever else was sent to the recorder, such as the
    // question for permission, and keeps its arguments.
    QCborMap startArguments;
    for (const engine::MethodCall& call : platform.calls(recorderChannel()))
        if (call.method == QLatin1String("start"))
            startArguments = call.arguments.toMap();
    EXPECT_EQ(startArguments.value(QStringLiteral("sampleRate")).toInteger(), 16000);
    EXPECT_EQ(startArguments.value(QStringLiteral("numChannels")).toInteger(), 1);

    clock.advance(1000);
    EXPECT_EQ(session->elapsedMs(), 1000);
    // visitPage() without an argument takes the page the editor shows, so that is switched to the
    // second page first. The explicit visit that follows names the same page and must not add
    // another entry.
    shown[session.get()] = b;
    session->visitPage();
    session->visitPage(b);
    EXPECT_TRUE(session->bookmark());
    clock.advance(1200);
    waitFor(session->stop());

    ASSERT_EQ(notebook->recordings.size(), 1);
    const JsonMap& record = notebook->recordings[0];
    // The order is part of what is checked: QStringList compares element by element, so a key that
    // moves fails the test just as a missing one does.
    EXPECT_EQ(keysOf(record), (QStringList{u"noiseReduction"_qs, u"id"_qs, u"bookmarks"_qs, u"pages"_qs, u"segments"_qs,
                                           u"audio"_qs, u"text"_qs, u"created"_qs, u"seconds"_qs}));
    EXPECT_EQ(record.numberValue(u"noiseReduction"), 0.0);
    EXPECT_EQ(record.textValue(u"id"), session->recordingId());
    EXPECT_EQ(audioOf(record), captured) << "strength 0 stores the capture as it is";
    EXPECT_EQ(record.integerValue(u"seconds"), 3) << "2.2 s rounds up";
    EXPECT_TRUE(LocalDateTime::parse(record.textValue(u"created").value_or(QString())));
    const std::string pages = boost::json::serialize(record.object().at("pages"));
    // The first visit is entered by the start itself at 0 ms, the second by visitPage() after the
    // clock moved to 1000 ms. The repeated visit left no trace.
    EXPECT_EQ(pages, R"([{"ms":0,"pageId":")" + a.toStdString() + R"("},{"ms":1000,"pageId":")" + b.toStdString() + R"("}])");
    const std::string bookmarks = boost::json::serialize(record.object().at("bookmarks"));
    EXPECT_EQ(bookmarks, R"([{"ms":1000,"pageId":")" + b.toStdString() + R"(","label":"ここ重要"}])");

    EXPECT_EQ(session->status(), RecordingSession::kStatusSaved);
    EXPECT_FALSE(session->recording());
    EXPECT_FALSE(session->busy());
    // The stopwatch value is optional and empty while nothing is being recorded, which differs
    // from a recording that has just begun at 0.
    EXPECT_FALSE(session->elapsedMs());
    EXPECT_EQ(RecordingSession::activeFor(*notebook), nullptr);
    EXPECT_FALSE(QFile::exists(capturePath)) << "a saved capture is deleted";

    session->dispose();
    // The folder's path was kept in a local variable earlier, because the check runs after the
    // session has given the folder up.
    EXPECT_FALSE(QDir(tempFolder).exists()) << "dispose removes the temporary folder";
}

// Whole seconds stay as they are, so 2000 ms gives 2, while any remainder counts as a full second:
// 2200 ms gives 3 and a single millisecond gives 1, never 0.
TEST_F(RecordingSessionTest, SecondsAreTheStopwatchRoundedUp) {
    for (const auto& [ms, seconds] : {std::pair{2000, 2}, std::pair{2200, 3}, std::pair{1, 1}}) {
        auto session = newSession(notebook);
        recordFor(*session, ms);
        EXPECT_EQ(notebook->recordings.last().integerValue(u"seconds"), seconds) << ms;
    }
}

TEST_F(RecordingSessionTest, VisitsSkipRepeatsAndBookmarksStopAtTwoHundred) {
    auto session = newSession(notebook);
    const QString a = notebook->pages[0]->id;
    const QString b = notebook->pages[1]->id;
    // This visit comes before the start and must be dropped. If it were kept, the count of 1 below
    // would be 2.
    session->visitPage(b);
    EXPECT_FALSE(session->bookmark()) << "nothing is noted before a recording";

    waitFor(session->start());
    session->visitPage(a);  // the start already visited A
    EXPECT_EQ(session->pageVisits().size(), 1);
    session->visitPage(b);
    session->visitPage(a);
    // Only a visit equal to the one just before it is skipped. A, B, A is three visits, because
    // the return to A has to be known when the recording is played back.
    EXPECT_EQ(session->pageVisits().size(), 3);

    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(session->bookmark()) << i;
    EXPECT_FALSE(session->bookmark());
    EXPECT_EQ(session->bookmarks().size(), 200);
}

TEST_F(RecordingSessionTest, NoiseReductionRunsAtStopAndAFailedOneKeepsTheCapture) {
    // Half a second of quiet tone followed by half a second at ten times its level gives the
    // reduction a floor to lower, so the stored audio differs from the raw capture.
    captured = wav(tone(16000, 1000, 16000, [](int i) { return i < 8000 ? 300.0 : 3000.0; }));
    auto session = newSession(notebook);
    session->setNoiseStrength(0.4);
    recordFor(*session, 1000);
    ASSERT_EQ(notebook->recordings.size(), 1);
    EXPECT_EQ(notebook->recordings[0].numberValue(u"noiseReduction"), 0.4);
    EXPECT_EQ(audioOf(notebook->recordings[0]), reduceRecordingNoise({captured, 0.4}));

    // The worker is handed the only reference to the capture, so the reduction rewrites it
    // in place and the stop never holds the recording twice.
    bool alone = false;
    session->reduceNoise = [&alone](NoiseReductionRequest&& request) {
        // isDetached is true when no other QByteArray shares the data. A copy kept anywhere in the
        // stop would make the first write duplicate the entire recording.
        alone = request.bytes.isDetached();
        return reduceRecordingNoise(std::move(request));
    };
    recordFor(*session, 1000);
    EXPECT_TRUE(alone);
    ASSERT_EQ(notebook->recordings.size(), 2);
    EXPECT_EQ(audioOf(notebook->recordings[1]), audioOf(notebook->recordings[0]));
    // The extra record is taken out again so that the next recording lands at index 1.
    notebook->recordings.removeLast();

    session->reduceNoise = [](const NoiseReductionRequest&) -> QByteArray { throw std::runtime_error("no memory"); };
    recordFor(*session, 1000);
    ASSERT_EQ(notebook->recordings.size(), 2);
    // The record states the strength that was really applied. Storing 0.4 beside the untouched
    // capture would claim a reduction that never took place.
    EXPECT_EQ(notebook->recordings[1].numberValue(u"noiseReduction"), 0.0);
    EXPECT_EQ(audioOf(notebook->recordings[1]), captured);
    // A failing reduction costs only the reduction: the recording is still saved, and the status
    // reports the ordinary success.
    EXPECT_EQ(session->status(), RecordingSession::kStatusSaved);
}

TEST_F(RecordingSessionTest, AStopWithoutUsableAudioSavesNothing) {
    auto session = newSession(notebook);
    stopGivesPath = false;
    recordFor(*session, 500);
    EXPECT_EQ(session->status(), RecordingSession::kStatusStopFailed);
    stopGivesPath = true;
    // A plain WAV header takes 44 bytes, so 43 cannot hold any audio. It is handled like a
    // recorder that returned no path.
    captured = QByteArray(43, '\0');
    // That this second recording can run at all shows that the failed stop before it left the
    // session ready to start again.
    recordFor(*session, 500);
    EXPECT_EQ(session->status(), RecordingSession::kStatusStopFailed);
    EXPECT_TRUE(notebook->recordings.isEmpty());
    EXPECT_EQ(library->saves, 0);
    EXPECT_FALSE(session->busy());
}

// Both calls are made before either has finished. The recorder may see one start and one stop, yet
// every caller receives a future that completes, and the notebook gains a single record.
TEST_F(RecordingSessionTest, ASecondStartOrStopJoinsTheFirst) {
    auto session = newSession(notebook);
    QFuture<void> first = session->start();
    QFuture<void> second = session->start();
    waitFor(first);
    waitFor(second);
    EXPECT_EQ(methods(recorderChannel()).count(u"start"_qs), 1);

    QFuture<void> stopping = session->stop();
    QFuture<void> again = session->stop();
    waitFor(again);
    waitFor(stopping);
    EXPECT_EQ(methods(recorderChannel()).count(u"stop"_qs), 1);
    EXPECT_EQ(notebook->recordings.size(), 1);
}

TEST_F(RecordingSessionTest, OnlyOneRecordingRunsInTheApplication) {
    auto recordingOne = newSession(notebook);
    const NotebookPtr other = newNotebook();
    auto idleOne = newSession(other);
    waitFor(recordingOne->start());
    const qsizetype calls = platform.calls(recorderChannel()).size();

    waitFor(idleOne->start());
    EXPECT_FALSE(idleOne->recording());
    // The refusal is silent: the idle session keeps an empty status and sends the recorder
    // nothing, so the running recording is not disturbed.
    EXPECT_EQ(idleOne->status(), QString());
    EXPECT_EQ(platform.calls(recorderChannel()).size(), calls);
    EXPECT_EQ(RecordingSession::activeFor(*other), nullptr);

    // A second pane of the recording notebook finds the running session.
    auto secondPane = newSession(notebook);
    // The lookup goes by notebook and returns the session that is recording, not the one created
    // last, so a new pane can show and stop the recording that is already under way.
    EXPECT_EQ(RecordingSession::activeFor(*notebook), recordingOne.get());
}

TEST_F(RecordingSessionTest, ARefusedMicrophoneOrRecorderLeavesTheSessionIdle) {
    auto session = newSession(notebook);
    permission = false;
    waitFor(session->start());
    EXPECT_EQ(session->status(), RecordingSession::kStatusPermission);
    EXPECT_FALSE(session->recording());
    // A refused start has to clear the busy state as well, or the second start in this test could
    // not get through.
    EXPECT_FALSE(session->busy());

    // Where nothing answers the recording channel, a start fails quietly into its status.
    platform.messenger().setMethodHandler(recorderChannel(), {});
    permission = true;
    waitFor(session->start());
    EXPECT_EQ(session->status(), RecordingSession::kStatusStartFailed);
    EXPECT_FALSE(session->recording());
}

TEST_F(RecordingSessionTest, AFailedSaveKeepsTheRecordPendingAndFinishRetriesOnce) {
    auto session = newSession(notebook);
    // The list holds the answers for the coming saves. When it is used up, saves succeed, which is
    // what the retry at the end of this test relies on.
    library->results = {false};
    recordFor(*session, 1000);
    // The record is not left in the notebook after a failed save; it waits in pendingRecord, so
    // the notebook in memory does not show a recording that was never stored.
    EXPECT_TRUE(notebook->recordings.isEmpty());
    ASSERT_TRUE(session->pendingRecord());
    EXPECT_EQ(session->status(), RecordingSession::kStatusSaveFailed);
    EXPECT_TRUE(QFile::exists(capturePath)) << "the capture stays until the record is saved";

    library->results = {false};
    const int saves = library->saves;
    EXPECT_FALSE(waitFor(session->finish()));
    // Exactly one more attempt is made. The false result tells the caller that a record is still
    // unsaved, and closing now would lose it.
    EXPECT_EQ(library->saves, saves + 1);
    EXPECT_TRUE(notebook->recordings.isEmpty());
    ASSERT_TRUE(session->pendingRecord());

    waitFor(session->retrySave());
    EXPECT_EQ(notebook->recordings.size(), 1);
    EXPECT_FALSE(session->pendingRecord());
    EXPECT_FALSE(QFile::exists(capturePath));
    // With nothing running and nothing pending there is no work left, and finish answers true.
    EXPECT_TRUE(waitFor(session->finish()));
}

// The record can reach the library by three ways: a stop, retrySave and finish. This covers the
// last of them, which has to delete the capture file just as the others do.
TEST_F(RecordingSessionTest, ARecordSavedByFinishRetryingLeavesNoCaptureBehind) {
    auto session = newSession(notebook);
    library->results = {false};
    recordFor(*session, 1000);
    ASSERT_TRUE(session->pendingRecord());
    ASSERT_TRUE(QFile::exists(capturePath));

    EXPECT_TRUE(waitFor(session->finish()));
    EXPECT_EQ(notebook->recordings.size(), 1);
    EXPECT_FALSE(QFile::exists(capturePath));
}

TEST_F(RecordingSessionTest, FinishStopsARunningRecordingAndSavesIt) {
    auto session = newSession(notebook);
    QFuture<void> starting = session->start();
    // finish is called while the start is still under way. It has to wait for the recorder to be
    // running before it stops it; stopping at once would find no recording and leave the late
    // start running.
    QFuture<bool> finished = session->finish();
    EXPECT_TRUE(waitFor(finished));
    waitFor(starting);
    EXPECT_FALSE(session->recording());
    // The clock was not moved, so even a recording of 0 ms elapsed is kept as long as its capture
    // holds audio.
    EXPECT_EQ(notebook->recordings.size(), 1);
}

TEST_F(RecordingSessionTest, ADiscardThrowsTheRecordingAway) {
    auto session = newSession(notebook);
    waitFor(session->start());
    waitFor(session->discardRecording());
    EXPECT_EQ(session->status(), RecordingSession::kStatusDiscarded);
    EXPECT_FALSE(session->recording());
    // The id and the visits are cleared too, so nothing of the discarded recording can slip into
    // the next one.
    EXPECT_FALSE(session->recordingId());
    EXPECT_TRUE(session->pageVisits().isEmpty());
    EXPECT_TRUE(notebook->recordings.isEmpty());
    EXPECT_EQ(library->saves, 0);
}

TEST_F(RecordingSessionTest, DeletingTheLoadedRecordingStopsThePlayerAndLapsesQueuedRequests) {
    notebook->recordings = {savedRecord(u"1"_qs, u"2024-05-01T10:00:00.000"_qs, captured),
                            savedRecord(u"2"_qs, u"2024-05-01T11:00:00.000"_qs, captured)};
    auto session = newSession(notebook);
    waitFor(session->play(notebook->recordings[0]));
    ASSERT_EQ(session->loadedCreated(), u"2024-05-01T10:00:00.000"_qs);

    // Both requests are issued back to back: the play of the second recording is still waiting
    // when the deletion arrives. If it ran afterwards, audio would start just after the user had
    // deleted a recording.
    QFuture<void> queued = session->play(notebook->recordings[1]);
    QFuture<void> deleting = session->deleteRecording(0, u"2024-05-01T10:00:00.000"_qs);
    waitFor(deleting);
    waitFor(queued);
    EXPECT_EQ(playerCalls(u"play"_qs).size(), 1) << "the waiting request lapsed";
    const QList<engine::MethodCall> calls = platform.calls(playerChannel());
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.last().method, u"stop"_qs) << "deleting stops the player";
    EXPECT_FALSE(session->loadedCreated());
    ASSERT_EQ(notebook->recordings.size(), 1);
    EXPECT_EQ(notebook->recordings[0].textValue(u"id"), u"2"_qs);
    EXPECT_EQ(session->status(), RecordingSession::kStatusDiscarded);
}

// A deletion names the record by index and creation time together. The index says where to put it
// back after a failed save, and the creation time guards against a list that has shifted since the
// user chose.
TEST_F(RecordingSessionTest, AFailedDeleteSavePutsTheRecordBackAtItsIndex) {
    notebook->recordings = {savedRecord(u"1"_qs, u"c1"_qs, captured), savedRecord(u"2"_qs, u"c2"_qs, captured),
                            savedRecord(u"3"_qs, u"c3"_qs, captured)};
    auto session = newSession(notebook);
    library->results = {false};
    waitFor(session->deleteRecording(1, u"c2"_qs));
    EXPECT_EQ(session->status(), RecordingSession::kStatusDeleteSaveFailed);
    ASSERT_EQ(notebook->recordings.size(), 3);
    EXPECT_EQ(notebook->recordings[1].textValue(u"id"), u"2"_qs);

    // A record that is no longer at that index is not touched.
    waitFor(session->deleteRecording(0, u"c2"_qs));
    EXPECT_EQ(notebook->recordings.size(), 3);
    // The one save counted here is the failed one from above. The mismatched request returned
    // before it changed or saved anything.
    EXPECT_EQ(library->saves, 1);
}

}  // namespace
