// The recorder panel, the level meter, the detail dialog and the transcript view over a
// session with fake recorder and player plug-ins.

#include "engine/MediaChannels.h"
#include "SessionFixture.h"

#include "audio/RecorderPanel.h"
#include "audio/RecordingDetail.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotesHapticSlider.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesAppearance.h"

#include <QApplication>
#include <QCborArray>
#include <QClipboard>
#include <QScrollArea>
#include <QLabel>

#include <limits>

namespace audio_testing {
namespace {

using testing_support::waitFor;
using testing_support::waitUntil;

// Answers isAvailable from a flag that is read at call time, so a test can unplug the input under
// a living session; other recorder calls go on to the session fixture. The handler is installed in
// the constructor, before a test can make a session that asks.
class PanelTest : public SessionTest {
protected:
    PanelTest() {
        platform.answer(recorderChannel(), [this](const engine::MethodCall& call) {
            if (call.method == QLatin1String("isAvailable"))
                return engine::MethodResult::success(inputAvailable);
            return answerRecorder(call);
        });
    }

    // `count` saved recordings, one a minute from 2024-05-01 09:05.
    void fill(int count) {
        // The remainder keeps the minutes between 05 and 54, so the time stays valid for large
        // counts. From the 51st record on the times repeat, while the ids r0, r1 and so on stay
        // unique.
        for (int i = 0; i < count; ++i)
            notebook->recordings.append(savedRecord(QStringLiteral("r%1").arg(i),
                                                    QStringLiteral("2024-05-01T09:%1:00.000").arg(5 + i % 50, 2, 10, QLatin1Char('0')),
                                                    captured));
    }

    // The session learns about its input asynchronously, so this waits until its answer matches
    // the flag. Set inputAvailable and fill the notebook before calling it if the panel should
    // start from that state.
    std::unique_ptr<RecordingSession> readySession() {
        auto made = newSession(notebook);
        EXPECT_TRUE(waitUntil([&] { return made->inputAvailable() == inputAvailable; }, 5000));
        return made;
    }

    // Lists the cards in child order. A card marked dying is still a child of the list, so it is
    // left out here to keep a removed recording from being counted.
    static QStringList cardNames(const RecorderPanel& panel) {
        QStringList out;
        for (const SavedRecordingCard* card : panel.list()->findChildren<SavedRecordingCard*>())
            if (!card->property("dying").toBool())
                out << card->objectName();
        return out;
    }

    bool inputAvailable = true;
};

TEST_F(PanelTest, TheStartButtonFollowsTheLimitTheInputAndAPendingSave) {
    {
        // The input is available in this block, so the limit of 30 is the one thing that disables
        // the button.
        fill(30);
        auto session = readySession();
        RecorderPanel panel(session.get());
        EXPECT_FALSE(panel.mainButton()->isEnabled()) << "30 recordings";
        EXPECT_EQ(panel.mainButton()->text(), QStringLiteral("録音を始める"));
        EXPECT_TRUE(panel.platformLine()->isHidden());
    }
    {
        notebook->recordings.clear();
        // One below the limit: a start is allowed, and the button must stay enabled while
        // recording because it is now the way to stop.
        fill(29);
        auto session = readySession();
        RecorderPanel panel(session.get());
        ASSERT_TRUE(panel.mainButton()->isEnabled());
        panel.mainButton()->click();
        ASSERT_TRUE(waitUntil([&] { return session->recording(); }));
        EXPECT_EQ(panel.mainButton()->text(), QStringLiteral("停止して保存"));
        EXPECT_TRUE(panel.mainButton()->isEnabled()) << "29 and recording";
        EXPECT_TRUE(panel.list()->isHidden());
        clock.advance(1000);
        // Makes the save that follows the stop fail. The record then stays pending in the session,
        // which blocks a new start and brings up the retry button; the retry saves it.
        library->results = {false};
        panel.mainButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !session->busy() && session->pendingRecord(); }));
        EXPECT_FALSE(panel.mainButton()->isEnabled()) << "a save waits";
        EXPECT_FALSE(panel.retryButton()->isHidden());
        EXPECT_EQ(panel.retryButton()->text(), QStringLiteral("保存を再試行"));
        panel.retryButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !session->pendingRecord() && !session->busy(); }));
        // The session still holds the id after the retry. The wait covers the list's own refresh,
        // and the new card must come first.
        const QString newest = QStringLiteral("audio-record-") + *session->recordingId();
        ASSERT_TRUE(waitUntil([&] { return !cardNames(panel).isEmpty() && cardNames(panel).first() == newest; }));
    }
    {
        // Set before the session is made, so that its first query already reports no input. The
        // list is empty too, which rules out the limit as the cause.
        inputAvailable = false;
        notebook->recordings.clear();
        auto session = readySession();
        RecorderPanel panel(session.get());
        EXPECT_FALSE(panel.mainButton()->isEnabled());
        EXPECT_FALSE(panel.platformLine()->isHidden());
        EXPECT_EQ(panel.platformLine()->text(), QStringLiteral("録音はiOS・Androidで利用できます。"));
    }
}

TEST_F(PanelTest, ListHeadingCardsAndNoiseTexts) {
    fill(3);
    // An unreadable time costs the card its dated title but not its place: the cards run in
    // reverse notebook order, so r1 stays in the middle.
    notebook->recordings[1].set(u"created", QStringLiteral("not a time"));
    notebook->recordings[2].set(u"seconds", qint64(185));
    notebook->recordings[2].set(u"text", QStringLiteral("ある"));
    auto session = readySession();
    RecorderPanel panel(session.get());
    auto* count = panel.findChild<QLabel*>(QStringLiteral("audio-recordings-count"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("3件"));
    EXPECT_EQ(cardNames(panel), (QStringList{QStringLiteral("audio-record-r2"), QStringLiteral("audio-record-r1"),
                                             QStringLiteral("audio-record-r0")}));

    EXPECT_EQ(SavedRecordingCard::titleOf(notebook->recordings[0]), QStringLiteral("5月1日  09:05"));
    EXPECT_EQ(SavedRecordingCard::titleOf(notebook->recordings[1]), QStringLiteral("録音"));
    // The title and subtitle are computed from the record passed in, so this change shows although
    // the panel was built earlier. 185 s is 3 min 5 s, and a stored text decides the wording after
    // the dot.
    notebook->recordings[0].set(u"seconds", qint64(185));
    EXPECT_EQ(SavedRecordingCard::subtitleOf(notebook->recordings[0]), QStringLiteral("3:05  ·  録音のみ"));
    EXPECT_EQ(SavedRecordingCard::subtitleOf(notebook->recordings[2]), QStringLiteral("3:05  ·  文字起こしあり"));

    EXPECT_EQ(RecorderPanel::noiseText(0), QStringLiteral("オフ"));
    EXPECT_EQ(RecorderPanel::noiseText(0.35), QStringLiteral("35%"));
    EXPECT_EQ(RecorderPanel::noiseText(0.4), QStringLiteral("40%"));
    EXPECT_EQ(panel.noiseSlider()->options().maximum, 1.0);
    EXPECT_EQ(panel.noiseSlider()->step(), 0.05);
    EXPECT_EQ(panel.noiseSlider()->valueText(), QStringLiteral("40%"));
}

TEST_F(PanelTest, ReleasingTheNoiseSliderStoresTheStrength) {
    // The preferences are one object shared by the whole process. The reset brings back the
    // default of 0.4, and the temporary folder receives what the slider stores.
    NotesAppearance::instance().resetForTesting();
    QTemporaryDir preferences;
    NotesAppearance::instance().setSupportFolder(preferences.path());
    auto session = readySession();
    RecorderPanel panel(session.get());
    NotesHapticSlider* slider = panel.noiseSlider();
    EXPECT_DOUBLE_EQ(slider->value(), 0.4) << "the default";
    slider->beginInteraction();
    // 0.362 lies 7.24 steps of 0.05 from zero, so it snaps to step 7, which is 0.35. The session
    // takes the new strength during the drag; the preferences wait for the release.
    slider->changeTo(0.362);  // snaps to the step
    EXPECT_DOUBLE_EQ(slider->value(), 0.35);
    EXPECT_DOUBLE_EQ(session->noiseStrength(), 0.35);
    EXPECT_DOUBLE_EQ(NotesAppearance::instance().recordingNoiseReduction, 0.4) << "stored only on release";
    slider->endInteraction();
    EXPECT_DOUBLE_EQ(NotesAppearance::instance().recordingNoiseReduction, 0.35);
    // The value changes in memory at release, but the write finishes later. Only after it has
    // finished does an empty status show that no failure was reported.
    waitFor(NotesAppearance::instance().whenIdle());
    EXPECT_EQ(session->status(), QString());

    // A preferences folder that cannot be written.
    NotesAppearance::instance().setSupportFolder(QStringLiteral("/proc/quillvane-no-such-folder"));
    // A release stores the value even when the slider has not moved, so this is enough to reach
    // the failing write. The error arrives later, through the session's status.
    slider->beginInteraction();
    slider->endInteraction();
    EXPECT_TRUE(waitUntil([&] { return session->status() == QStringLiteral("雑音軽減の設定を保存できませんでした。"); }));
    NotesAppearance::instance().resetForTesting();
}

TEST_F(PanelTest, AnInputThatGoesAwayDisablesTheStartWithTheDesktopLine) {
    auto session = readySession();
    ASSERT_TRUE(session->inputAvailable());
    // The device is unplugged while the session lives: the next panel asks again.
    inputAvailable = false;
    RecorderPanel panel(session.get());
    ASSERT_TRUE(waitUntil([&] { return !panel.mainButton()->isEnabled(); }));
    EXPECT_FALSE(panel.platformLine()->isHidden());
    EXPECT_EQ(panel.platformLine()->text(), QStringLiteral("録音はiOS・Androidで利用できます。"));
    panel.mainButton()->click();
    EXPECT_FALSE(session->busy() || session->recording()) << "a disabled start does nothing";
    // Plugged in again.
    inputAvailable = true;
    // Changing the flag sends no notice, so the session has to be told to ask again; the existing
    // panel then follows its answer.
    session->checkInput();
    ASSERT_TRUE(waitUntil([&] { return panel.mainButton()->isEnabled(); }));
    EXPECT_TRUE(panel.platformLine()->isHidden());
}

TEST_F(PanelTest, TheCircleAndTheBarsMoveToTheirNewSizes) {
    // The driver is created before the panel so that its animations run on manual time and the
    // sizes between two steps can be checked without real waiting.
    testing_support::ManualAnimationDriver driver;
    auto session = readySession();
    RecorderPanel panel(session.get());
    panel.resize(360, 600);
    panel.show();
    QWidget* circle = panel.recordCircle();
    EXPECT_EQ(circle->width(), 92);
    waitFor(session->start());
    ASSERT_TRUE(session->recording());
    // 125 ms lands inside the change from 92 to 52, so only a strict range is checked. A further
    // 200 ms must be enough to finish it.
    driver.advanceBy(125);
    EXPECT_GT(circle->width(), 52);
    EXPECT_LT(circle->width(), 92);
    driver.advanceInSteps(200);
    EXPECT_EQ(circle->width(), 52);
    EXPECT_EQ(circle->height(), 52);

    RecordingLevel* level = panel.level();
    ASSERT_TRUE(level->isVisible());
    // The level sets a target that the drawn bar approaches over time. The height is therefore
    // still 5 right after the signal, lies between 5 and 22.5 after 45 ms, and has arrived 60 ms
    // later.
    Q_EMIT session->recorder().level(-30);
    EXPECT_DOUBLE_EQ(level->shownHeight(4), 5) << "the bar starts where it was";
    driver.advanceBy(45);
    EXPECT_GT(level->shownHeight(4), 5);
    EXPECT_LT(level->shownHeight(4), 22.5);
    driver.advanceInSteps(60);
    EXPECT_DOUBLE_EQ(level->shownHeight(4), 22.5);
}

// A new level enters at index 4 and pushes the earlier ones toward index 0. A level of -30 is kept
// as 0.5 and drawn 22.5 high, 0 is kept as 1.0, and negative infinity must come out as the lowest
// bar, 5, not as an unusable number.
TEST_F(PanelTest, LevelBarsFollowTheRecorder) {
    auto session = readySession();
    RecordingLevel level(&session->recorder());
    Q_EMIT session->recorder().level(-30);
    EXPECT_DOUBLE_EQ(RecordingLevel::barHeight(level.levels()[4]), 22.5);
    Q_EMIT session->recorder().level(-std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(RecordingLevel::barHeight(level.levels()[4]), 5);
    EXPECT_DOUBLE_EQ(RecordingLevel::barHeight(level.levels()[3]), 22.5) << "the older level moved left";
    Q_EMIT session->recorder().level(0);
    EXPECT_DOUBLE_EQ(level.levels()[4], 1.0);
    Q_EMIT session->recorder().levelFailed();
    for (double value : level.levels())
        EXPECT_EQ(value, 0);
    // Through the events channel, as the plug-in sends them.
    waitFor(platform.messenger().invoke(QString::fromLatin1(engine::channels::kAudioRecordingEvents),
                                        QStringLiteral("level"), -30.0));
    EXPECT_DOUBLE_EQ(level.levels()[4], 0.5);
}

TEST_F(PanelTest, DeletingTheRunningRecordingAfterItWasSavedDeletesTheSavedOne) {
    auto session = readySession();
    waitFor(session->start());
    ASSERT_TRUE(session->recording());
    const QString id = *session->recordingId();
    // The chooser's answer is held back in this promise, which keeps the menu open while the
    // recording is stopped and saved. That produces the order under test: menu opened on a running
    // recording, choice made after the save.
    auto answer = engine::startedPromise<std::optional<QString>>();
    recordingActionsChooser() = [answer](QWidget*, QPoint) { return answer->future(); };
    QWidget context;
    // No saved record is passed, because none exists yet. The menu must find the one to delete
    // when the choice arrives.
    QFuture<void> menu = recordMenu(&context, {}, session.get(), std::nullopt);
    clock.advance(1000);
    waitFor(session->stop());
    ASSERT_EQ(notebook->recordings.size(), 1);
    engine::finishWith(answer, std::optional<QString>(QStringLiteral("delete")));
    waitFor(menu);
    EXPECT_TRUE(notebook->recordings.isEmpty()) << "the recording saved meanwhile is deleted";
    EXPECT_EQ(session->status(), QStringLiteral("録音を削除しました。"));
    // The chooser is a replaceable global, so the real one goes back for the tests that follow.
    recordingActionsChooser() = recordingActions;
}

// Detail dialog and transcript -----------------------------------------------------------

class DetailTest : public PanelTest {
protected:
    // A record with `count` segments of two seconds, each its own span.
    void withSegments(int count) {
        fill(1);
        boost::json::array segments;
        // Segment i runs from i * 2000 to i * 2000 + 1500. The 500 ms pauses alone would let
        // neighbours merge; the closing 。 is what keeps them separate spans.
        for (int i = 0; i < count; ++i)
            segments.push_back(boost::json::object{{"ms", i * 2000}, {"endMs", i * 2000 + 1500},
                                                   {"text", QStringLiteral("文%1。").arg(i).toStdString()}});
        notebook->recordings[0].mutableObject()["segments"] = segments;
        notebook->recordings[0].set(u"text", QStringLiteral("全文です"));
        notebook->recordings[0].set(u"seconds", qint64(count * 2));
        // The first page is open from 0 and the second from 9000 ms, so spans 0 to 4 belong to the
        // first page and span 5, at 10,000 ms, to the second.
        notebook->recordings[0].mutableObject()["pages"] =
            boost::json::parse(QStringLiteral(R"([{"ms":0,"pageId":"%1"},{"ms":9000,"pageId":"%2"}])")
                                   .arg(notebook->pages[0]->id, notebook->pages[1]->id)
                                   .toStdString());
    }
    // The session tells which recording is loaded by its creation time, so the tests compare with
    // this value. Needs a filled notebook.
    QString created() const { return *notebook->recordings[0].textValue(u"created"); }
};

// The last click adds just the 15 spans left, and the button goes away once nothing remains to
// show. In the start text, 65432 ms drops its fraction: 65 s, written 1:05.
TEST_F(DetailTest, SeventyFiveSpansShowThirtyAtATime) {
    withSegments(75);
    auto session = readySession();
    RecordingTranscript view(session.get(), 0);
    ASSERT_EQ(view.spans().size(), 75);
    EXPECT_EQ(view.rows().size(), 30);
    ASSERT_TRUE(view.moreButton());
    view.moreButton()->click();
    EXPECT_EQ(view.rows().size(), 60);
    view.moreButton()->click();
    EXPECT_EQ(view.rows().size(), 75);
    EXPECT_FALSE(view.moreButton());
    EXPECT_EQ(RecordingTranscript::startText(65432), QStringLiteral("1:05"));
}

TEST_F(DetailTest, TheHighlightFollowsOnlyThisRecordsPlaybackAndTapsPlayEarlier) {
    withSegments(10);
    // Has a creation time of its own, since that is what tells the loaded recordings apart.
    notebook->recordings.append(savedRecord(QStringLiteral("other"), QStringLiteral("2024-05-02T10:00:00.000"), captured));
    auto session = readySession();
    RecordingTranscript view(session.get(), 0);
    EXPECT_EQ(view.highlighted(), -1);

    waitFor(session->play(notebook->recordings[1]));
    // 4100 falls inside span 2 of the shown record, 4000 to 5500, so a view that looked at the
    // position alone would highlight it.
    sendEvent(*session, QStringLiteral("position"), 4100);
    EXPECT_EQ(view.highlighted(), -1) << "another recording plays";

    view.tapSpan(5);  // 10,000 ms
    ASSERT_TRUE(waitUntil([&] { return session->loadedCreated() == std::optional<QString>(created()); }));
    ASSERT_FALSE(playerCalls(QStringLiteral("play")).isEmpty());
    // Playback starts 1500 ms before the span: 10,000 - 1500 = 8500. The page is still looked up
    // for the span's own start, because at 8500 the first page would be the open one.
    EXPECT_EQ(positionOf(playerCalls(QStringLiteral("play")).last()), 8500);
    EXPECT_EQ(opened.last(), notebook->pages[1]->id);
    sendEvent(*session, QStringLiteral("position"), 4100);
    EXPECT_EQ(view.highlighted(), 2);
    // Span 1 ends at 3500 and span 2 begins at 4000, so 3700 belongs to neither and the highlight
    // is cleared.
    sendEvent(*session, QStringLiteral("position"), 3700);
    EXPECT_EQ(view.highlighted(), -1) << "between spans";

    // While recording a tap does nothing.
    const qsizetype plays = playerCalls(QStringLiteral("play")).size() + playerCalls(QStringLiteral("seek")).size();
    waitFor(session->start());
    ASSERT_TRUE(session->recording());
    view.tapSpan(1);
    // Gives work queued by the tap a chance to run before the calls are counted. Plays and seeks
    // are added up because a tap could reach the player by either.
    QCoreApplication::processEvents();
    EXPECT_EQ(playerCalls(QStringLiteral("play")).size() + playerCalls(QStringLiteral("seek")).size(), plays);
}

TEST_F(DetailTest, TheHighlightFadesInAndTheSliderSeeksOnRelease) {
    testing_support::ManualAnimationDriver driver;
    withSegments(10);
    auto session = readySession();
    RecordingDetail detail(session.get(), 0, {});
    detail.resize(600, 700);
    detail.show();
    RecordingTranscript* view = detail.transcript();
    // The tap is there to load this record into the player. The highlight itself comes from the
    // position event below, and its tint starts at 0 and is full after 220 ms.
    view->tapSpan(2);  // 4,000 ms
    ASSERT_TRUE(waitUntil([&] { return session->loadedCreated() == std::optional<QString>(created()); }));
    sendEvent(*session, QStringLiteral("position"), 4100);
    ASSERT_EQ(view->highlighted(), 2);
    EXPECT_EQ(view->rowTint(2), 0.0);
    driver.advanceBy(100);
    EXPECT_GT(view->rowTint(2), 0.0);
    EXPECT_LT(view->rowTint(2), 1.0);
    driver.advanceInSteps(120);
    EXPECT_EQ(view->rowTint(2), 1.0);

    NotesHapticSlider* slider = detail.positionSlider();
    ASSERT_TRUE(slider->isEnabled());
    // Compared as a difference, so that seeks made before the drag do not matter. The position is
    // in milliseconds and lies within the record's 20 s.
    const qsizetype seeks = playerCalls(QStringLiteral("seek")).size();
    slider->beginInteraction();
    slider->changeTo(12'345);
    EXPECT_EQ(playerCalls(QStringLiteral("seek")).size(), seeks) << "dragging only moves the shown position";
    slider->endInteraction();
    ASSERT_TRUE(waitUntil([&] { return playerCalls(QStringLiteral("seek")).size() > seeks; }));
    EXPECT_EQ(positionOf(playerCalls(QStringLiteral("seek")).last()), 12'345);
}

TEST_F(DetailTest, TheDialogShowsDateStatusAndCopiesTheText) {
    withSegments(3);
    auto session = readySession();
    RecordingDetail detail(session.get(), 0, {});
    EXPECT_EQ(detail.dateLabel()->text(), QStringLiteral("2024/05/01 09:05"));
    JsonMap broken = notebook->recordings[0];
    broken.set(u"created", QStringLiteral("x"));
    EXPECT_EQ(RecordingDetail::dateText(broken), QStringLiteral("録音の詳細"));

    EXPECT_TRUE(detail.regenerateButton()->isHidden()) << "no recogniser here";
    // The copy is the record's stored text, not the spans joined, which would begin with 文0。.
    detail.copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("全文です"));

    waitFor(session->start());
    EXPECT_EQ(session->status(), QStringLiteral("録音中"));
    EXPECT_TRUE(detail.statusLabel()->isHidden()) << "録音中 is never shown";
    EXPECT_FALSE(detail.playButton()->isEnabled());
}

TEST_F(DetailTest, WithoutTextTheEmptyStateNamesTheCapabilityOrOffersGeneration) {
    fill(1);
    {
        auto session = readySession();
        RecordingDetail detail(session.get(), 0, {});
        EXPECT_EQ(detail.emptyTitle()->text(), QStringLiteral("ご使用の端末では文字起こしができません"));
        EXPECT_TRUE(detail.generateButton()->isHidden());
    }
    // Stands in for a device with speech recognition: one answer for the capability, one for the
    // transcription with a single segment. Other methods are reported as not implemented.
    platform.answer(QString::fromLatin1(engine::channels::kSpeech), [](const engine::MethodCall& call) {
        if (call.method == QLatin1String("capability"))
            return engine::MethodResult::success(QStringLiteral("supported"));
        if (call.method == QLatin1String("transcribeTimed"))
            return engine::MethodResult::success(QCborMap{
                {QStringLiteral("text"), QStringLiteral("生成された")},
                {QStringLiteral("segments"), QCborArray{QCborMap{{QStringLiteral("ms"), 0}, {QStringLiteral("endMs"), 800},
                                                                 {QStringLiteral("text"), QStringLiteral("生成された")}}}}});
        return engine::MethodResult::notImplemented();
    });
    auto session = readySession();
    // The capability is fetched by this check, so it has to finish before the dialog is built for
    // the empty state to offer generation.
    waitFor(session->check());
    RecordingDetail detail(session.get(), 0, {});
    EXPECT_EQ(detail.emptyTitle()->text(), QStringLiteral("録音を、読み返せる文章に"));
    ASSERT_FALSE(detail.generateButton()->isHidden());
    EXPECT_EQ(detail.generateButton()->size(), QSize(320, 52));
    detail.generateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !session->busy() && detail.transcript()->spans().size() == 1; }))
        << "the new segments refresh the transcript view";
    EXPECT_FALSE(detail.regenerateButton()->isHidden());
}

TEST_F(DetailTest, BelowThreeHundredHighTheContentScrollsAtThreeHundredTwenty) {
    withSegments(3);
    auto session = readySession();
    RecordingDetail detail(session.get(), 0, {});
    detail.resize(400, 250);
    detail.show();
    // The new size reaches the content through the event loop, so the heights are read only after
    // events have run. At 250 high the content is held at 320 or more and scrolls; at 600 that
    // minimum must be lifted again.
    QCoreApplication::processEvents();
    EXPECT_GE(detail.outerScroll()->widget()->height(), 320);
    detail.resize(400, 600);
    QCoreApplication::processEvents();
    EXPECT_LE(detail.outerScroll()->widget()->minimumHeight(), 0);
}

}  // namespace
}  // namespace audio_testing
