/*
 * Tests the study timer, NotesStudy, against a simulated study service and a clock that moves only
 * when a test moves it. A test usually signs in or stays a guest, runs start, pauseResume, finish,
 * poll or sync to its end with run(), then compares three places: the state in memory, the owner's
 * file on disk and the requests the room received. Sessions fall into three kinds that the tests
 * keep apart: local-only, offline with a remote id, and confirmed by the service. Finished ones go
 * to local_records, to pending, or straight to the service. Work that outlives the awaited call is
 * waited for with waitUntil before its outcome is read.
 */
#include "StudyFixture.h"

#include "support/ManualServiceClock.h"

#include <limits>

using namespace study_testing;
using notes::NotesStudy;

namespace {

// Owner under which state is kept while nobody is signed in; it also names the guest's file for
// studyFile().
const QString kGuest = QStringLiteral("__guest_timer__");

}  // namespace

// --- Local sessions ----------------------------------------------------------------------

TEST_F(StudyTest, ALocalOnlySessionSendsNothingAndFinishesIntoLocalRecords) {
    // run() reduces the outcome to text: "<success>", the message of a refusal, or "<other>", as
    // the failed write at the end of this suite gives.
    EXPECT_EQ(run(study()->start()), QStringLiteral("<success>"));
    ASSERT_TRUE(study()->hasUnfinishedTimer());
    EXPECT_EQ(study()->owner(), kGuest);
    // Taken as a copy, so the first client_id can still be compared after the second start.
    const boost::json::object active = study()->activeSession();
    // The comparison covers order as well as names, because boost::json::object keeps insertion
    // order. Adding or moving a field in the session record breaks this expectation.
    EXPECT_EQ(keysOf(active), (std::vector<std::string>{"client_id", "category_id", "category_name", "local_only",
                                                         "material_id", "material_kind", "material_title", "seconds",
                                                         "study_day", "started_at_ms", "running_since_ms"}));
    EXPECT_EQ(text(active.at("client_id")).size(), 32);
    // 2025-01-01 00:00 UTC is 09:00 in Tokyo, after the 03:00 reset.
    EXPECT_EQ(text(active.at("study_day")), QStringLiteral("2025-01-01"));

    // A second start while one runs does nothing.
    EXPECT_EQ(run(study()->start()), QStringLiteral("<success>"));
    EXPECT_EQ(text(study()->activeSession().at("client_id")), text(active.at("client_id")));

    clock.advance(400);
    EXPECT_EQ(run(study()->finish()), QStringLiteral("<success>"));
    // After a finish the session exists only as a record. That record drops running_since_ms and
    // gains ended_at_ms, so it can no longer be taken for a running timer.
    EXPECT_FALSE(study()->hasUnfinishedTimer());
    ASSERT_EQ(study()->localRecords().size(), 1u);
    const boost::json::object& record = study()->localRecords().front();
    EXPECT_EQ(record.at("seconds").as_int64(), 1);  // 0.4 s counts as 1 s
    EXPECT_FALSE(record.contains("running_since_ms"));
    EXPECT_EQ(record.at("ended_at_ms").as_int64(), clock.nowMs());
    EXPECT_EQ(study()->statusMessage(), QStringLiteral("端末に保存しました。"));
    EXPECT_EQ(server.requestCount(), 0);

    // The file holds the four parts in order; the unfinished-owner record names nobody.
    const std::optional<boost::json::object> file = studyFile(kGuest);
    ASSERT_TRUE(file);
    EXPECT_EQ(keysOf(*file), (std::vector<std::string>{"catalog", "active", "pending", "local_records"}));
    EXPECT_EQ(file->at("local_records").as_array().size(), 1u);
    EXPECT_TRUE(studyFile(NotesStudy::kUnfinishedOwner)->at("owner").is_null());
}

TEST_F(StudyTest, SignedOutOnlyLocalOnlySessionsStart) {
    // A category needs an account. The call still reports success, so only hasUnfinishedTimer()
    // shows that nothing started.
    EXPECT_EQ(run(study()->start(category())), QStringLiteral("<success>"));
    EXPECT_FALSE(study()->hasUnfinishedTimer());
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(run(study()->start()), QStringLiteral("<success>"));
    EXPECT_TRUE(study()->hasUnfinishedTimer());
}

TEST_F(StudyTest, ALocalPauseKeepsWholeSecondsAndResumesFromThem) {
    ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));
    // The pause cuts 10.8 s down to 10 s and drops the rest. If the 0.8 s were kept, the later 0.3
    // s would make 11.1 s and the last expectation would read 11,000 instead of 10,000.
    clock.advance(10'800);
    ASSERT_EQ(run(study()->pauseResume()), QStringLiteral("<success>"));
    EXPECT_FALSE(study()->running());
    EXPECT_EQ(study()->elapsed(), 10);
    EXPECT_EQ(study()->timeText(), QStringLiteral("0:00:10"));
    // A paused timer stands on a whole second, so a full 1000 ms is reported.
    EXPECT_EQ(study()->nextSecondTick(), 1000);
    clock.advance(60'000);  // paused time does not count
    ASSERT_EQ(run(study()->pauseResume()), QStringLiteral("<success>"));
    clock.advance(300);
    ASSERT_EQ(run(study()->pauseResume()), QStringLiteral("<success>"));
    EXPECT_EQ(study()->elapsedMilliseconds(), 10'000);  // paused again at 10.3 s
}

TEST_F(StudyTest, DerivedValuesOfTheActiveRecord) {
    struct Case {
        const char* name;
        boost::json::object record;
        qint64 display;
        bool overtime;
        const char* label;
        const char* text;
    };
    const qint64 now = clock.nowMs();
    // Elapsed time comes from base_ms or, without it, from seconds, plus the time since
    // running_since_ms: 2000 + 1500 ms is 3.5 s and shows as 3. A countdown with 15.5 s gone has
    // 44.5 s left and shows 45. Past its target it stays at 0 unless plan_task_id is set; then 90
    // - 60 gives 30 s of overtime. In the last case the text target and text base_ms are ignored,
    // leaving no target and 5 s elapsed, so the display is 0.
    const Case cases[] = {
        {"stopwatch", {{"seconds", 3723}}, 3723, false, "ストップウォッチ", "1:02:03"},
        {"countdown", {{"mode", "timer"}, {"timer_target_seconds", 60}, {"base_ms", 15'500}}, 45, false, "タイマー",
         "0:00:45"},
        {"countdown past zero", {{"mode", "timer"}, {"timer_target_seconds", 60}, {"seconds", 90}}, 0, false,
         "タイマー", "0:00:00"},
        {"planned past target",
         {{"mode", "timer"}, {"timer_target_seconds", 60}, {"plan_task_id", "t1"}, {"seconds", 90}},
         30,
         true,
         "タイマー",
         "+0:00:30"},
        {"pomodoro study", {{"mode", "pomodoro"}, {"pomodoro_study_seconds", 1500}, {"seconds", 100}}, 1400, false,
         "ポモドーロ", "0:23:20"},
        {"pomodoro break",
         {{"mode", "pomodoro"}, {"pomodoro_rest", true}, {"pomodoro_break_seconds", 300}, {"seconds", 100}},
         200,
         false,
         "休憩",
         "0:03:20"},
        {"running", {{"base_ms", 2000}, {"running_since_ms", now - 1500}}, 3, false, "ストップウォッチ", "0:00:03"},
        {"fields of another type count as absent",
         {{"mode", "timer"}, {"timer_target_seconds", "60"}, {"base_ms", "9"}, {"seconds", 5}},
         0,
         false,
         "タイマー",
         "0:00:00"},
    };
    for (const Case& c : cases) {
        // Replaces the whole record without a start or a request, so no field of the previous case
        // carries over.
        study()->setActiveSession(c.record);
        EXPECT_EQ(study()->displaySeconds(), c.display) << c.name;
        EXPECT_EQ(study()->overtime(), c.overtime) << c.name;
        EXPECT_EQ(study()->modeLabel(), QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(study()->timeText(), QString::fromUtf8(c.text)) << c.name;
    }

    study()->setActiveSession({{"base_ms", 12'345 - 500}, {"running_since_ms", now - 500}});
    EXPECT_EQ(study()->elapsedMilliseconds(), 12'345);
    // The elapsed time is 345 ms into a second, which leaves 655 ms; one more makes 656, so a tick
    // scheduled with this value lands just after the displayed second has changed.
    EXPECT_EQ(study()->nextSecondTick(), 656);
    // An empty record means no session; the derived values must still answer, with zero elapsed
    // and a full second to the next tick.
    study()->setActiveSession({});
    EXPECT_EQ(study()->elapsedMilliseconds(), 0);
    EXPECT_EQ(study()->nextSecondTick(), 1000);
}

TEST_F(StudyTest, TheTimerDockBelongsToItsSession) {
    ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));
    // The dock is set while a session runs. It must go with that session, and the second start
    // below checks that the old position does not come back.
    study()->setTimerDock(notes::StudyTimerDock{true, 120});
    ASSERT_TRUE(study()->timerDock());
    EXPECT_EQ(study()->timerDock()->top, 120);
    ASSERT_EQ(run(study()->finish()), QStringLiteral("<success>"));
    EXPECT_FALSE(study()->timerDock());
    ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));
    EXPECT_FALSE(study()->timerDock());  // another session
}

// --- Sessions with the service --------------------------------------------------------------

TEST_F(StudyTest, AStartWithACategoryIsConfirmedByTheService) {
    signIn("u1");
    // The id is a number here but goes out as the text "5"; the request carries material ids as
    // strings.
    boost::json::object material{{"id", 5}, {"kind", "book"}, {"title", "青チャート"}};
    ASSERT_EQ(run(study()->start(category(), material, 90)), QStringLiteral("<success>"));
    const QList<boost::json::object> starts = room.bodies(QStringLiteral("start_session"));
    ASSERT_EQ(starts.size(), 1);
    const boost::json::object& body = starts.front();
    // The session record is sent whole, between the action and timer parts in front and the time
    // zone at the end. The 90 passed to start() adds mode and timer_target_seconds, and local_only
    // is absent because a category was given.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"action", "timer", "client_id", "category_id", "category_name",
                                                       "material_id", "material_kind", "material_title", "mode",
                                                       "timer_target_seconds", "seconds", "study_day", "started_at_ms",
                                                       "running_since_ms", "tz_offset_minutes"}));
    EXPECT_EQ(json(body.at("timer")), QByteArray("{\"mode\":\"timer\",\"timer_target_seconds\":90}"));
    EXPECT_EQ(text(body.at("category_id")), QStringLiteral("1"));
    EXPECT_EQ(text(body.at("material_id")), QStringLiteral("5"));
    // Tokyo is nine hours ahead of UTC: 9 * 60 = 540.
    EXPECT_EQ(body.at("tz_offset_minutes").as_int64(), 540);

    EXPECT_TRUE(study()->isRemote());
    // The client_id made here doubles as the service's session id, so one id identifies the
    // session in later requests, in the queue and in finishedIds.
    EXPECT_EQ(text(study()->activeSession().at("remote_session_id")), text(body.at("client_id")));
    EXPECT_EQ(room.bodies(QStringLiteral("timer_snapshot")).size(), 1);  // the start polls
    EXPECT_EQ(study()->timerRevision(), QStringLiteral("r2"));

    // Pausing and finishing go to the service with the session and its revision.
    clock.advance(5000);
    ASSERT_EQ(run(study()->pauseResume()), QStringLiteral("<success>"));
    const boost::json::object pause = room.bodies(QStringLiteral("pause_session")).front();
    EXPECT_EQ(keysOf(pause),
              (std::vector<std::string>{"action", "session_id", "expected_timer_revision", "tz_offset_minutes"}));
    EXPECT_FALSE(study()->running());
    EXPECT_EQ(study()->elapsed(), 5);
    ASSERT_EQ(run(study()->finish()), QStringLiteral("<success>"));
    EXPECT_FALSE(study()->hasUnfinishedTimer());
    EXPECT_EQ(room.finishedIds, QStringList{text(body.at("client_id"))});
    // The service took the finish directly, so there is nothing left to queue.
    EXPECT_TRUE(study()->pending().empty());
}

TEST_F(StudyTest, AServiceThatCannotBeReachedKeepsTheSessionOffline) {
    signIn("u1");
    room.down = true;
    QStringList messages;
    // The statuses are collected as they change, because the poll or sync after a step overwrites
    // the message that step had set. Reading statusMessage() afterwards would show only the last
    // one.
    QObject::connect(study(), &NotesStudy::changed, &server,
                     [&messages] { messages.append(study()->statusMessage().value_or(QString())); });
    ASSERT_EQ(run(study()->start(category())), QStringLiteral("<success>"));
    ASSERT_TRUE(study()->hasUnfinishedTimer());
    EXPECT_FALSE(study()->isRemote());
    // The start says so; the poll that follows it finds the service down as well.
    EXPECT_TRUE(messages.contains(QStringLiteral("オフラインの計測です。通信回復後に同期します。")));
    EXPECT_EQ(study()->statusMessage(), QStringLiteral("タイマーを同期できません。通信回復後に再試行します。"));
    const QString id = text(study()->activeSession().at("client_id"));
    // An offline session carries a remote_session_id too, so the presence of that field does not
    // mean the service knows the session; isRemote() is still false above.
    EXPECT_EQ(text(study()->activeSession().at("remote_session_id")), id);

    clock.advance(2000);
    ASSERT_EQ(run(study()->finish()), QStringLiteral("<success>"));
    // Said at the finish; the sync attempt that follows may already have answered.
    EXPECT_TRUE(messages.contains(QStringLiteral("端末に保存しました。オンライン時にCorvelleへ同期します。")));
    // finish() returns without waiting for the sync it sets off. The queue and the status are
    // settled only once syncing() is false.
    ASSERT_TRUE(testing_support::waitUntil([this] { return !study()->syncing(); }));
    ASSERT_EQ(study()->pending().size(), 1u);
    EXPECT_EQ(study()->pending().front().at("seconds").as_int64(), 2);
    EXPECT_EQ(study()->statusMessage(),
              QStringLiteral("未同期の記録は端末に保存されています。通信回復後に再試行します。"));

    // Back online, the 45-second timer sends it.
    room.down = false;
    // The retry comes from the study's own timer, with no future to run, so the wait below watches
    // the queue and the syncing flag instead.
    clock.advance(NotesStudy::kSyncIntervalMs);
    ASSERT_TRUE(testing_support::waitUntil([this] { return study()->pending().empty() && !study()->syncing(); }));
    // The service never confirmed this session, so it arrives as an offline record and not through
    // finish_session.
    EXPECT_EQ(room.acceptedOffline, QStringList{id});
    EXPECT_EQ(study()->statusMessage(), QStringLiteral("Corvelleと同期しました。"));
}

TEST_F(StudyTest, AnUnreadableSuccessOrAnExpiredLoginKeepsTheSessionOffline) {
    signIn("u1");
    // A 200 whose body is not JSON proves nothing about the session, and a 401 says nothing about
    // the session itself. Both are handled like an outage: the timer goes on unconfirmed, and
    // start() reports success.
    const HttpResponse answers[] = {HttpResponse::text(200, "<html>ok</html>"),
                                    HttpResponse::json(401, "{\"message\":\"expired\"}")};
    for (const HttpResponse& answer : answers) {
        room.answer = [answer](const QString& action, const boost::json::object&) -> std::optional<HttpResponse> {
            if (action == QLatin1String("start_session"))
                return answer;
            // Without a value, the room gives its usual reply, so only start_session is replaced.
            return std::nullopt;
        };
        ASSERT_EQ(run(study()->start(category())), QStringLiteral("<success>")) << answer.status;
        EXPECT_TRUE(study()->hasUnfinishedTimer()) << answer.status;
        EXPECT_FALSE(study()->isRemote());
        // Needed before the next answer is tried: a start while a session exists does nothing and
        // would still report success.
        ASSERT_EQ(run(study()->discard()), QStringLiteral("<success>"));
    }

    // A refusal discards the session and reaches the caller.
    room.answer = [](const QString& action, const boost::json::object&) -> std::optional<HttpResponse> {
        // Unlike the 401 above, a 403 is a decision by the service. Its message becomes the error
        // of start(), and neither memory nor the file may keep the session.
        if (action == QLatin1String("start_session"))
            return HttpResponse::json(403, "{\"message\":\"カテゴリーがありません。\"}");
        return std::nullopt;
    };
    EXPECT_EQ(run(study()->start(category())), QStringLiteral("カテゴリーがありません。"));
    EXPECT_FALSE(study()->hasUnfinishedTimer());
    EXPECT_TRUE(studyFile(QStringLiteral("u1"))->at("active").as_object().empty());
}

TEST_F(StudyTest, OfflineRecordsGoOutAHundredAtATime) {
    signIn("u1");
    boost::json::array pending;
    for (int i = 0; i < 150; ++i)
        pending.emplace_back(boost::json::object{{"client_id", "c" + std::to_string(i)}, {"seconds", 60}});
    pending.emplace_back(7);  // not a record: the file is damaged
    writeFile(notes::LocalStore::studyStateFileName(QStringLiteral("u1")),
              json(boost::json::object{{"pending", pending}}));
    // A damaged file is kept aside and the owner starts empty.
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    // One bad entry sets the whole file aside, not just that entry. The 150 good records are not
    // loaded either, but they survive in the renamed file.
    EXPECT_TRUE(study()->pending().empty());
    EXPECT_TRUE(QFile::exists(supportFolder() + QStringLiteral("/study_u1.unreadable.json")));
    EXPECT_FALSE(QFile::exists(studyFilePath(QStringLiteral("u1"))));

    pending.pop_back();
    // c3 falls in the first hundred, so its refusal shows up in the first sync.
    room.refusedClientIds = {QStringLiteral("c3")};
    // Forgets the state in memory, as a new process would, so that load() reads the file again.
    study()->resetForTesting();
    // Only pending is written; a file without the other three parts counts as readable.
    writeFile(notes::LocalStore::studyStateFileName(QStringLiteral("u1")),
              json(boost::json::object{{"pending", pending}}));
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    ASSERT_EQ(study()->pending().size(), 150u);

    ASSERT_EQ(run(study()->sync()), QStringLiteral("<success>"));
    QList<boost::json::object> sent = room.bodies(QStringLiteral("sync_offline_records"));
    ASSERT_EQ(sent.size(), 1);
    // One sync sends one batch and leaves the rest for the next call, so 50 records have not been
    // tried yet.
    EXPECT_EQ(sent[0].at("records").as_array().size(), 100u);
    // 150 - 100 sent + 1 refused = 51.
    EXPECT_EQ(study()->pending().size(), 51u);  // the refused one stays
    EXPECT_EQ(study()->statusMessage(), QStringLiteral("未同期の記録があります。カテゴリーの状態と通信を確認してください。"));

    ASSERT_EQ(run(study()->sync()), QStringLiteral("<success>"));
    sent = room.bodies(QStringLiteral("sync_offline_records"));
    ASSERT_EQ(sent.size(), 2);
    // The refused c3 goes out again together with c100 to c149. A refusal therefore does not block
    // the records behind it, and c3 alone is left afterwards.
    EXPECT_EQ(sent[1].at("records").as_array().size(), 51u);
    ASSERT_EQ(study()->pending().size(), 1u);
    EXPECT_EQ(text(study()->pending().front().at("client_id")), QStringLiteral("c3"));
    EXPECT_EQ(studyFile(QStringLiteral("u1"))->at("pending").as_array().size(), 1u);

    // A reply whose accepted ids are not a list removes nothing.
    room.answer = [](const QString& action, const boost::json::object&) -> std::optional<HttpResponse> {
        if (action == QLatin1String("sync_offline_records"))
            return HttpResponse::json(200, "{\"accepted_client_ids\":\"c3\"}");
        return std::nullopt;
    };
    // The reply names the very record that is queued, but as text instead of a list. Records leave
    // the queue only on a well-formed acceptance, or a malformed reply could lose them.
    ASSERT_EQ(run(study()->sync()), QStringLiteral("<success>"));
    EXPECT_EQ(study()->pending().size(), 1u);
}

TEST_F(StudyTest, NumbersTooLargeForADoubleReadAsNullAndTheFileWritesBackReadable) {
    // Overflowing literals read as infinity; kept, they would be written as "Infinity",
    // which the next start refuses, and every record of the owner would be set aside.
    writeFile(notes::LocalStore::studyStateFileName(kGuest),
              "{\"catalog\":{\"rate\":-1e400},\"active\":{},\"pending\":[],\"local_records\":["
              "{\"client_id\":\"a\",\"seconds\":1e400,\"marks\":[1,1e999]},"
              "{\"client_id\":\"b\",\"seconds\":60}]}");
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    // No file was set aside, so the oversized numbers did not make the file count as damaged.
    EXPECT_EQ(QDir(supportFolder()).entryList({QStringLiteral("*unreadable*")}, QDir::Files), QStringList());
    ASSERT_EQ(study()->localRecords().size(), 2u);
    EXPECT_TRUE(study()->localRecords()[0].at("seconds").is_null());
    // The replacement reaches into nested arrays and leaves the neighbouring values as they were.
    EXPECT_EQ(study()->localRecords()[0].at("marks"), (boost::json::array{1, nullptr}));
    EXPECT_EQ(study()->localRecords()[1].at("seconds").as_int64(), 60);

    // A session finished now writes the file again; it reads back, records and all.
    ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));
    clock.advance(2000);
    ASSERT_EQ(run(study()->finish()), QStringLiteral("<success>"));
    const std::optional<boost::json::object> file = studyFile(kGuest);
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->at("catalog").at("rate").is_null());
    // Dropping the memory state makes the next load depend on the rewritten file alone: two old
    // records and the new one give 3.
    study()->resetForTesting();
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    EXPECT_EQ(study()->localRecords().size(), 3u);

    // A writer never makes text that is not JSON.
    const double inf = std::numeric_limits<double>::infinity();
    // json() refuses infinity at the top level and inside nested arrays, whatever its sign.
    // Throwing here keeps a bad value from reaching the disk, where it would cost the owner the
    // whole file at the next load.
    EXPECT_THROW(json(boost::json::object{{"seconds", inf}}), notes::FormatError);
    EXPECT_THROW(json(boost::json::array{1, boost::json::array{-inf}}), notes::FormatError);
}

TEST_F(StudyTest, ARefusedFinishStaysQueuedAndTheRestGoesOn) {
    signIn("u1");
    // The queue holds two sorts of record. Those with remote_finish belong to sessions the service
    // already knows and go out one by one as finish_session; the third was never confirmed and
    // goes out with sync_offline_records.
    boost::json::array pending{
        boost::json::object{{"client_id", "a"}, {"remote_session_id", "a"}, {"seconds", 30}, {"remote_finish", true}},
        boost::json::object{{"client_id", "b"}, {"remote_session_id", "b"}, {"seconds", 40}, {"remote_finish", true}},
        boost::json::object{{"client_id", "c"}, {"seconds", 50}},
    };
    writeFile(notes::LocalStore::studyStateFileName(QStringLiteral("u1")),
              json(boost::json::object{{"pending", pending}}));
    room.refusedFinishIds = {QStringLiteral("a")};
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    ASSERT_EQ(run(study()->sync()), QStringLiteral("<success>"));
    EXPECT_EQ(room.finishedIds, QStringList{QStringLiteral("b")});
    EXPECT_EQ(room.acceptedOffline, QStringList{QStringLiteral("c")});
    const QList<boost::json::object> finishes = room.bodies(QStringLiteral("finish_session"));
    // Both finishes were tried, a first and then b, so the refusal of a did not stop the loop.
    // Index 1 is therefore b with its 40 seconds.
    ASSERT_EQ(finishes.size(), 2);
    // A queued finish sends elapsed_seconds and no expected_timer_revision, unlike a live pause:
    // the length was fixed when the session ended here.
    EXPECT_EQ(keysOf(finishes[1]),
              (std::vector<std::string>{"action", "session_id", "elapsed_seconds", "tz_offset_minutes"}));
    EXPECT_EQ(finishes[1].at("elapsed_seconds").as_int64(), 40);
    ASSERT_EQ(study()->pending().size(), 1u);
    EXPECT_EQ(text(study()->pending().front().at("client_id")), QStringLiteral("a"));

    // A network failure ends the sync; the records stay.
    room.down = true;
    ASSERT_EQ(run(study()->sync()), QStringLiteral("<success>"));
    EXPECT_EQ(study()->pending().size(), 1u);
    EXPECT_EQ(study()->statusMessage(),
              QStringLiteral("未同期の記録は端末に保存されています。通信回復後に再試行します。"));
}

TEST_F(StudyTest, ASessionLeftRunningSurvivesLogoutAndIsFinishedForItsAccount) {
    signIn("u1");
    ASSERT_EQ(run(study()->start(category())), QStringLiteral("<success>"));
    ASSERT_TRUE(study()->isRemote());
    const QString id = text(study()->activeSession().at("client_id"));
    // Written while the session runs, this record tells the next process whose file to open, even
    // if nobody is signed in by then.
    EXPECT_EQ(text(studyFile(NotesStudy::kUnfinishedOwner)->at("owner")), QStringLiteral("u1"));

    // A new process, signed out: the unfinished-owner record brings the session back.
    signOut();
    study()->resetForTesting();
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    // The owner comes from the unfinished-owner record, not from the login; otherwise the guest's
    // state would be loaded and the session of u1 would be out of sight.
    EXPECT_EQ(study()->owner(), QStringLiteral("u1"));
    ASSERT_TRUE(study()->hasUnfinishedTimer());
    // Signed out, nothing else starts and the service is not asked.
    EXPECT_EQ(run(study()->start()), QStringLiteral("<success>"));
    EXPECT_EQ(text(study()->activeSession().at("client_id")), id);

    clock.advance(7000);
    // Clears the earlier requests, so that an empty list below proves the signed-out finish sent
    // nothing.
    room.received.clear();
    ASSERT_EQ(run(study()->finish()), QStringLiteral("<success>"));
    ASSERT_EQ(study()->pending().size(), 1u);
    // The service had confirmed this session, so it still has to be told of the end. The flag
    // sends the record through finish_session later instead of uploading it as a new offline
    // record.
    EXPECT_TRUE(study()->pending().front().at("remote_finish").as_bool());
    EXPECT_TRUE(room.received.isEmpty());
    EXPECT_TRUE(studyFile(NotesStudy::kUnfinishedOwner)->at("owner").is_null());

    // Another account signing in does not send it; its own account does.
    signIn("u2", "access-2");
    // Queues are kept per owner. Refreshing as u2 works on the state of u2, and the record of u1
    // must not go out under another login.
    ASSERT_EQ(run(study()->refresh()), QStringLiteral("<success>"));
    EXPECT_TRUE(room.bodies(QStringLiteral("finish_session")).isEmpty());
    signIn("u1");
    ASSERT_EQ(run(study()->refresh()), QStringLiteral("<success>"));
    const QList<boost::json::object> finishes = room.bodies(QStringLiteral("finish_session"));
    ASSERT_EQ(finishes.size(), 1);
    EXPECT_EQ(text(finishes[0].at("session_id")), id);
    // The 7 s were fixed at the finish and do not depend on when the record is sent.
    EXPECT_EQ(finishes[0].at("elapsed_seconds").as_int64(), 7);
    EXPECT_TRUE(study()->pending().empty());
    EXPECT_EQ(study()->categories().size(), 2);  // the catalog's map entries only
    EXPECT_EQ(study()->materials().size(), 1);
}

TEST_F(StudyTest, ASessionOverSevenDaysCannotBeQueuedButCanBeDiscarded) {
    ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));
    boost::json::object offline = study()->activeSession();
    // Turns the local session into the shape of an offline one, with a remote id and no
    // local_only, so that finish() takes the path into the pending queue without a login.
    offline.erase("local_only");
    offline["remote_session_id"] = offline.at("client_id");
    study()->setActiveSession(offline);
    // One second over the longest length allowed, the smallest step in whole seconds that must be
    // refused.
    clock.setNowMs(clock.nowMs() + (NotesStudy::kLongestRecordSeconds + 1) * 1000);
    EXPECT_EQ(run(study()->finish()), QStringLiteral("記録時間は1秒〜7日で保存してください。"));
    // The refused finish keeps the session. Otherwise the measured time would vanish without the
    // user having chosen to discard it.
    EXPECT_TRUE(study()->hasUnfinishedTimer());
    EXPECT_TRUE(study()->pending().empty());

    EXPECT_EQ(run(study()->discard()), QStringLiteral("<success>"));
    EXPECT_FALSE(study()->hasUnfinishedTimer());
    EXPECT_TRUE(study()->pending().empty());
    EXPECT_TRUE(studyFile(kGuest)->at("active").as_object().empty());
    EXPECT_TRUE(studyFile(NotesStudy::kUnfinishedOwner)->at("owner").is_null());
}

// --- The service's timer ------------------------------------------------------------------------

TEST_F(StudyTest, ATimerStartedElsewhereBecomesTheConfirmedSession) {
    signIn("u1");
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    FakeStudyRoom::Timer timer;
    timer.id = QStringLiteral("elsewhere");
    // 65,000 ms measured before the poll; the adopted record must show them as 65 s and go on
    // counting from there.
    timer.baseMs = 65'000;
    timer.runningSince = clock.nowMs();
    room.startElsewhere(timer);
    ASSERT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    ASSERT_TRUE(study()->isRemote());
    const boost::json::object& active = study()->activeSession();
    EXPECT_EQ(text(active.at("client_id")), QStringLiteral("elsewhere"));
    EXPECT_EQ(text(active.at("category_name")), QStringLiteral("数学"));
    EXPECT_EQ(text(active.at("material_title")), QStringLiteral("青チャート"));
    EXPECT_EQ(active.at("seconds").as_int64(), 65);
    EXPECT_TRUE(study()->running());
    EXPECT_EQ(study()->displaySeconds(), 65);
    EXPECT_EQ(study()->statusMessage(), std::nullopt);
    // The confirmation is written to the file too, so it is not lost when the process ends.
    EXPECT_TRUE(studyFile(QStringLiteral("u1"))->at("active").as_object().contains("remote_confirmed"));

    // Fields of another type count as absent: text elapsed time, a numeric running flag.
    room.answer = [](const QString& action, const boost::json::object&) -> std::optional<HttpResponse> {
        if (action == QLatin1String("timer_snapshot"))
            return HttpResponse::json(200, "{\"timer\":{\"session_id\":\"elsewhere\",\"revision\":\"r9\","
                                           "\"timer_active\":true,\"elapsed_ms\":\"5000\",\"running\":1}}");
        return std::nullopt;
    };
    ASSERT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    // The text "5000" is not converted, and the earlier 65 s are not kept either: the snapshot
    // replaces the record, and a missing elapsed time counts as 0. Likewise a running flag of 1 is
    // not true.
    EXPECT_EQ(study()->elapsedMilliseconds(), 0);
    EXPECT_FALSE(study()->running());

    // The service no longer has it: the session ends here too.
    room.answer = nullptr;
    room.current.reset();
    // Only a confirmed session may end this way. An offline one is unknown to the service, so its
    // absence there means nothing.
    ASSERT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    EXPECT_FALSE(study()->hasUnfinishedTimer());
}

TEST_F(StudyTest, AnOfflineSessionIgnoresTheServicesTimer) {
    signIn("u1");
    room.down = true;
    // Started while the service is down, so the session stays unconfirmed even after the
    // connection returns.
    ASSERT_EQ(run(study()->start(category(), std::nullopt, 60)), QStringLiteral("<success>"));
    room.down = false;
    FakeStudyRoom::Timer other;
    other.id = QStringLiteral("other");
    other.runningSince = clock.nowMs();
    room.startElsewhere(other);
    ASSERT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    // Taking over the other timer would overwrite the time measured here, so the offline session
    // stays until it is finished.
    EXPECT_NE(text(study()->activeSession().at("client_id")), QStringLiteral("other"));
    EXPECT_EQ(study()->statusMessage(), QStringLiteral("オフラインの計測です。終了後に記録を同期します。"));
}

TEST_F(StudyTest, AConfirmedCountdownAtZeroIsFinishedByPoll) {
    signIn("u1");
    ASSERT_EQ(run(study()->start(category(), std::nullopt, 60)), QStringLiteral("<success>"));
    clock.advance(61'000);
    ASSERT_EQ(study()->displaySeconds(), 0);
    ASSERT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    // poll() only sets the finish off. The test waits until the session is gone and busy() is
    // false before it reads the requests.
    ASSERT_TRUE(testing_support::waitUntil([this] { return !study()->hasUnfinishedTimer() && !study()->busy(); }));
    const QList<boost::json::object> finishes = room.bodies(QStringLiteral("finish_session"));
    ASSERT_EQ(finishes.size(), 1);
    // Marks an end reached by the countdown, as opposed to one the user asked for.
    EXPECT_TRUE(finishes[0].at("timed_completion").as_bool());
    EXPECT_TRUE(room.bodies(QStringLiteral("timer_context")).isEmpty());

    // A pomodoro study phase at zero asks for its break.
    FakeStudyRoom::Timer pomodoro;
    pomodoro.id = QStringLiteral("pomo");
    pomodoro.mode = QStringLiteral("pomodoro");
    pomodoro.studySeconds = 1500;
    // Equal to studySeconds, so the phase already stands at zero when the first poll sees it.
    pomodoro.baseMs = 1500 * 1000;
    pomodoro.runningSince = clock.nowMs();
    room.startElsewhere(pomodoro);
    ASSERT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    ASSERT_TRUE(testing_support::waitUntil(
        [this] { return !room.bodies(QStringLiteral("timer_context")).isEmpty() && !study()->busy(); }));
    const boost::json::object context = room.bodies(QStringLiteral("timer_context")).front();
    const boost::json::object& rest = context.at("timer").as_object();
    EXPECT_TRUE(rest.at("pomodoro_rest").as_bool());
    // Ties the break to the study session it follows.
    EXPECT_EQ(text(rest.at("rest_parent_session_id")), QStringLiteral("pomo"));
    EXPECT_FALSE(rest.contains("running_since_ms"));
    // The break the service started becomes the session; it is not ended at zero.
    ASSERT_TRUE(testing_support::waitUntil([this] { return study()->hasUnfinishedTimer() && !study()->polling(); }));
    EXPECT_EQ(study()->modeLabel(), QStringLiteral("休憩"));
    // Moves the time on the service's side, so the next poll brings a break that is used up. A
    // study phase in that state would be ended; the break must stay.
    room.current->baseMs = 301'000;
    ASSERT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    EXPECT_TRUE(study()->hasUnfinishedTimer());

    // During the break, pausing is a rest control.
    ASSERT_EQ(run(study()->pauseResume()), QStringLiteral("<success>"));
    const boost::json::object control = room.bodies(QStringLiteral("timer_rest_control")).back();
    EXPECT_EQ(text(control.at("command")), QStringLiteral("pause"));
    // A break is controlled by a command alone, so a pause during it must not go through
    // pause_session, which needs a session id.
    EXPECT_FALSE(control.contains("session_id"));
}

TEST_F(StudyTest, APlannedTimerCountsOnPastItsTarget) {
    signIn("u1");
    FakeStudyRoom::Timer planned;
    planned.id = QStringLiteral("plan");
    planned.mode = QStringLiteral("timer");
    planned.target = 60;
    planned.planTaskId = QStringLiteral("task-1");
    planned.baseMs = 90'000;
    planned.runningSince = clock.nowMs();
    room.startElsewhere(planned);
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    ASSERT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    // Lets queued work run first. Without it, a finish wrongly set off by the poll might not have
    // been sent yet, and the empty list below would prove nothing.
    testing_support::drainPostedEvents();
    EXPECT_TRUE(study()->hasUnfinishedTimer());
    EXPECT_TRUE(room.bodies(QStringLiteral("finish_session")).isEmpty());
    // 90 s elapsed against a target of 60 s leaves 30 s of overtime, which timeText() marks with a
    // plus sign.
    EXPECT_EQ(study()->displaySeconds(), 30);
    EXPECT_TRUE(study()->overtime());
    EXPECT_EQ(study()->timeText(), QStringLiteral("+0:00:30"));
}

TEST_F(StudyTest, StaleSnapshotsAreDropped) {
    signIn("u1");
    ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));  // local-only: never polled
    EXPECT_EQ(run(study()->poll()), QStringLiteral("<success>"));
    EXPECT_TRUE(room.received.isEmpty());
    // The local-only session has to go first, since poll() sends no request while one is active.
    ASSERT_EQ(run(study()->discard()), QStringLiteral("<success>"));

    FakeStudyRoom::Timer elsewhere;
    elsewhere.id = QStringLiteral("elsewhere");
    elsewhere.runningSince = clock.nowMs();
    room.startElsewhere(elsewhere);
    room.answer = [](const QString& action, const boost::json::object&) -> std::optional<HttpResponse> {
        if (action != QLatin1String("timer_snapshot"))
            return std::nullopt;
        HttpResponse held = HttpResponse::json(200, "{}");
        held.hold = true;
        return held;
    };

    // A local change during the request: the snapshot is dropped and asked for again.
    QFuture<void> polling = study()->poll();
    // Waits until the request has reached the server, so the local start below falls inside it and
    // not before it.
    ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
    ASSERT_EQ(run(study()->start()), QStringLiteral("<success>"));
    // The hook goes before the release; a request sent afterwards would otherwise be held too, and
    // the future would not finish.
    room.answer = nullptr;
    server.releaseHeld();
    ASSERT_EQ(run(polling), QStringLiteral("<success>"));
    EXPECT_EQ(study()->activeSession().count("local_only"), 1u);
    ASSERT_EQ(run(study()->discard()), QStringLiteral("<success>"));

    // Another account signing in during the request: nothing changes.
    room.answer = [](const QString& action, const boost::json::object&) -> std::optional<HttpResponse> {
        if (action != QLatin1String("timer_snapshot"))
            return std::nullopt;
        HttpResponse held = HttpResponse::json(200, "{}");
        held.hold = true;
        return held;
    };
    polling = study()->poll();
    ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
    signIn("u2", "access-2");
    room.answer = nullptr;
    server.releaseHeld();
    ASSERT_EQ(run(polling), QStringLiteral("<success>"));
    // The reply belongs to the login of u1. Applying it, or reporting a failure for it, would show
    // one account's timer state to another, so neither a session nor a message appears.
    EXPECT_FALSE(study()->hasUnfinishedTimer());
    EXPECT_EQ(study()->statusMessage(), std::nullopt);
}

TEST_F(StudyTest, APollGivesUpAfterFourSeconds) {
    // A second clock that governs the request's time limit; the fixture's own clock does not move
    // in this test.
    testing_support::ManualServiceClock serviceClock;
    signIn("u1");
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    room.answer = [](const QString&, const boost::json::object&) -> std::optional<HttpResponse> {
        HttpResponse held = HttpResponse::json(200, "{}");
        held.hold = true;
        return held;
    };
    QFuture<void> polling = study()->poll();
    ASSERT_TRUE(testing_support::waitUntil([this] { return server.heldCount() == 1; }));
    serviceClock.advance(3999);
    // Gives a limit that fired too early the chance to finish the future, so the check at 3999 ms
    // means something.
    testing_support::drainPostedEvents();
    EXPECT_FALSE(polling.isFinished());
    serviceClock.advance(1);
    // Giving up is no error for the caller: the future succeeds, and only the status message tells
    // of it.
    ASSERT_EQ(run(polling), QStringLiteral("<success>"));
    EXPECT_EQ(study()->statusMessage(), QStringLiteral("タイマーを同期できません。通信回復後に再試行します。"));
}

// --- Watching and files ---------------------------------------------------------------------------

TEST_F(StudyTest, WatchingPollsEveryThreeSecondsWhileActive) {
    signIn("u1");
    study()->watch();
    // The refresh that watching starts polls once before the bootstrap and once after it,
    // with a write between in which nothing is polling: it has ended with the second poll.
    ASSERT_TRUE(testing_support::waitUntil([this] { return !room.bodies(QStringLiteral("bootstrap")).isEmpty(); }));
    ASSERT_TRUE(testing_support::waitUntil([this] {
        return room.bodies(QStringLiteral("timer_snapshot")).size() >= 2 && !study()->polling() && !study()->syncing();
    }));
    testing_support::drainPostedEvents();
    // Counted only after the initial refresh is over, since a late poll from it would upset the
    // exact counts below.
    const qsizetype before = room.bodies(QStringLiteral("timer_snapshot")).size();
    clock.advance(NotesStudy::kWatchIntervalMs);
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return room.bodies(QStringLiteral("timer_snapshot")).size() == before + 1 && !study()->polling(); }));

    study()->setApplicationActive(false);
    // Three intervals pass in the background without a poll, and the missed ones are not made up:
    // resuming adds exactly one.
    clock.advance(NotesStudy::kWatchIntervalMs * 3);
    testing_support::drainPostedEvents();
    EXPECT_EQ(room.bodies(QStringLiteral("timer_snapshot")).size(), before + 1);
    study()->setApplicationActive(true);  // resuming polls at once
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return room.bodies(QStringLiteral("timer_snapshot")).size() == before + 2 && !study()->polling(); }));

    study()->stopWatching();
    EXPECT_FALSE(study()->watching());
    // Stopping must leave no timer scheduled on the clock, or a later advance would still fire it.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(StudyTest, AFailedWriteRollsTheChangeBack) {
    // The support folder is a file: nothing can be written there.
    ASSERT_EQ(run(study()->load()), QStringLiteral("<success>"));
    const QString folder = supportFolder();
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(run(study()->start()), QStringLiteral("<other>"));
    // A session that is not on disk would be lost at the next start, so the change in memory is
    // undone as well.
    EXPECT_FALSE(study()->hasUnfinishedTimer());
}
