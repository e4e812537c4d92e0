// The Google Drive page: what it shows in each state of the controller, its buttons,
// the one-of-two rule with iCloud, and the card's layout.

#include "DriveSyncFixture.h"

#include "design/NotesFormSheet.h"
#include "library/NotesSyncCard.h"
#include "shell/SettingsRows.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QTest>

using namespace notes;
using namespace library_testing;
using testing_support::waitFor;
using testing_support::waitUntil;

namespace {

// Adds the page and an iCloud controller to the Drive fixture. A test calls makeSync before open,
// because the page is given the controller's raw pointer. Widgets are looked up by object name
// each time, since the page rebuilds its card when the controller changes and an old pointer may
// be gone.
class DriveSyncPageTest : public DriveSyncFixture {
public:
    std::unique_ptr<NotesICloud> icloud;
    std::unique_ptr<NotesDriveSyncPage> page;

    void open() {
        icloud = std::make_unique<NotesICloud>();
        waitFor(icloud->load(*library));
        page = std::make_unique<NotesDriveSyncPage>(sync.get(), library.get());
        page->resize(540, 660);
        page->show();
        testing_support::drainPostedEvents();
    }
    void TearDown() override {
        // The page holds raw pointers to the controller and the library, so it has to go before
        // the base class destroys them.
        page.reset();
        icloud.reset();
        DriveSyncFixture::TearDown();
    }

    template <typename T = QWidget>
    T* named(const QString& name) const {
        // Returns null when the card has no such widget, which is how the tests check that
        // something is not shown.
        return page->card()->findChild<T*>(name);
    }
    QString statusText() const { return named<SettingsText>(QStringLiteral("sync-status-label"))->text(); }
    SyncServiceMark* mark() const { return named<SyncServiceMark>(QStringLiteral("google-drive-service-mark")); }
    NotesSyncAction* action(const QString& name) const { return named<NotesSyncAction>(name); }
};

TEST_F(DriveSyncPageTest, WithoutAnOAuthClientThePageOffersOnlyTheConnectionThatFails) {
    // Replaces the client from SetUp with an empty one. This happens before makeSync, so the
    // controller does not see the configured client.
    DriveClient::setForTesting(DriveClient{});
    GoogleDriveAuth::instance().resetForTesting();
    makeSync();
    open();
    ASSERT_NE(mark(), nullptr);
    EXPECT_EQ(mark()->label(), QStringLiteral("Google Driveを連携"));
    EXPECT_TRUE(mark()->hasAction());
    EXPECT_EQ(statusText(), QStringLiteral("Google Drive同期はオフです"));
    EXPECT_EQ(named(QStringLiteral("sync-email")), nullptr);
    EXPECT_EQ(page->card()->findChild<SettingsSwitchRow*>(), nullptr);
    EXPECT_EQ(named(QStringLiteral("sync-last-synced")), nullptr);
    EXPECT_NE(named(QStringLiteral("sync-about")), nullptr);
    ASSERT_NE(action(QStringLiteral("sync-connect")), nullptr);
    EXPECT_EQ(action(QStringLiteral("sync-connect"))->label(), QStringLiteral("Google Driveを連携"));

    // The progress shows while the attempt runs (the page has rebuilt when the
    // controller's notice reaches this listener), then the failure.
    int progressShown = 0;
    // Qt calls slots in the order they were connected, so connecting after open puts this listener
    // behind the page's own.
    QObject::connect(sync.get(), &NotesDriveSync::changed, page.get(), [&] {
        if (sync->syncing() && named(QStringLiteral("sync-progress")))
            ++progressShown;
    });
    // The mark and the button have to start the same attempt. The second round also shows that a
    // failed attempt leaves the page ready for another.
    for (const bool viaMark : {true, false}) {
        const int before = progressShown;
        if (viaMark)
            mark()->press();
        else
            action(QStringLiteral("sync-connect"))->press();
        ASSERT_TRUE(waitUntil([&] { return !sync->syncing(); }));
        testing_support::drainPostedEvents();
        EXPECT_EQ(statusText(), QStringLiteral("Google Driveに接続できませんでした。もう一度お試しください"));
        EXPECT_EQ(named(QStringLiteral("sync-reconnect")), nullptr);
        EXPECT_EQ(named(QStringLiteral("sync-disconnect")), nullptr);
        // Exactly one more notice with the progress showing, so each press starts one attempt.
        EXPECT_EQ(progressShown, before + 1);
    }
}

TEST_F(DriveSyncPageTest, ConnectedAndOffTheSyncButtonIsDisabledAndTheSwitchTurnsICloudOffFirst) {
    makeSync();
    open();
    action(QStringLiteral("sync-connect"))->press();
    ASSERT_TRUE(waitUntil([&] { return sync->account().has_value() && !sync->syncing(); }));
    // Connecting schedules a first pass, which has to finish before there is a last sync time to
    // show.
    settle();
    testing_support::drainPostedEvents();
    EXPECT_EQ(named<SettingsText>(QStringLiteral("sync-email"))->text(), QStringLiteral("writer@example.com"));
    EXPECT_EQ(mark()->label(), QStringLiteral("Google Driveに同期"));
    // The manual clock has only been advanced by 0 ms, so the expected text ends in 2025-03-01
    // 09:05.
    EXPECT_EQ(named<SettingsText>(QStringLiteral("sync-last-synced"))->text(),
              QStringLiteral("最終同期 ") + clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));

    page->switchAction(false);
    ASSERT_TRUE(waitUntil([&] { return sync->status() == NotesDriveSync::kTurnedOff; }));
    testing_support::drainPostedEvents();
    EXPECT_FALSE(action(QStringLiteral("sync-now"))->hasAction());
    EXPECT_FALSE(mark()->hasAction());
    // Turning sync off keeps the account connected, so reconnecting and disconnecting stay on
    // offer.
    EXPECT_NE(named(QStringLiteral("sync-reconnect")), nullptr);
    EXPECT_NE(named(QStringLiteral("sync-disconnect")), nullptr);

    // Turned on directly through its controller while Drive is off, so that the switch below has
    // something to turn off.
    waitFor(icloud->setEnabled(true, *library));
    ASSERT_TRUE(icloud->enabled());
    auto* row = page->card()->findChild<SettingsSwitchRow*>();
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->value());
    row->toggle();
    ASSERT_TRUE(waitUntil([&] { return sync->enabled(); }));
    // Checked without a further wait: iCloud has to be off by the time Drive reports itself
    // enabled, so the two do not run together.
    EXPECT_FALSE(icloud->enabled());
}

TEST_F(DriveSyncPageTest, AFailedConnectionTurnsICloudBackOn) {
    makeSync();
    open();
    waitFor(icloud->setEnabled(true, *library));
    // The fake now refuses consent, so the attempt fails after iCloud has been turned off for it.
    drive.decline = true;
    page->connectAction();
    // Both conditions are needed. iCloud is still on before the attempt takes hold, and it may
    // come back a little after syncing ends.
    EXPECT_TRUE(waitUntil([&] { return !sync->syncing() && icloud->enabled(); }));
    EXPECT_EQ(sync->status(), QStringLiteral("Googleアカウントにログインし、同期を許可してください"));
}

TEST_F(DriveSyncPageTest, APassDisablesEveryControl) {
    makeSync();
    // Connects before the page is opened, so the page is built in its connected state.
    connectAccount();
    open();
    drive.holdListing = true;
    // Not awaited: the listing request is held by the server, so waiting for this pass would block
    // until releaseHeld runs further down.
    engine::startDetached(sync->sync());
    // One held request proves that the pass is under way and stuck at a known point while the
    // controls are checked.
    ASSERT_TRUE(waitUntil([&] { return drive.server.heldCount() == 1; }));
    testing_support::drainPostedEvents();
    EXPECT_TRUE(sync->syncing());
    EXPECT_NE(named(QStringLiteral("sync-progress")), nullptr);
    EXPECT_FALSE(mark()->hasAction());
    EXPECT_FALSE(action(QStringLiteral("sync-now"))->hasAction());
    EXPECT_FALSE(page->card()->findChild<SettingsSwitchRow*>()->isEnabled());
    EXPECT_FALSE(named(QStringLiteral("sync-reconnect"))->isEnabled());
    EXPECT_FALSE(named(QStringLiteral("sync-disconnect"))->isEnabled());
    drive.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !sync->syncing(); }));
    testing_support::drainPostedEvents();
    EXPECT_TRUE(action(QStringLiteral("sync-now"))->hasAction());
    EXPECT_EQ(named(QStringLiteral("sync-progress")), nullptr);
}

TEST_F(DriveSyncPageTest, TheLastSyncReadsAsLocalMinutes) {
    // The 42 seconds are cut off and not rounded up, so 09:05:42 reads as 09:05.
    EXPECT_EQ(SyncSummary::lastSyncedText(QDateTime(QDate(2025, 3, 1), QTime(9, 5, 42))),
              QStringLiteral("最終同期 2025-03-01 09:05"));
}

TEST_F(DriveSyncPageTest, TheCardIs540WideAndBetween160And660High) {
    makeSync();
    struct Case {
        int windowHeight;
        int cardHeight;
    };
    // Below 160 and above 660 the height is clamped.
    EXPECT_EQ(notesSettingsSheetHeightFor(200, 0), 160);
    EXPECT_EQ(notesSettingsSheetHeightFor(1200, 0), 660);
    // The height is the window's less 96, within the limits: 700 gives 604, while 1000 would give
    // 904 and is held at 660.
    for (const Case each : {Case{1000, 660}, Case{700, 604}}) {
        series::SeriesNavigator navigator;
        navigator.resize(1280, each.windowHeight);
        navigator.overlay();
        navigator.show();
        QWidget* host = new QWidget;
        navigator.push(new series::SeriesPageRoute([host](series::SeriesRoute&) { return host; }));
        testing_support::drainPostedEvents();
        // The sheet has to stay open to be measured, so its future is not awaited.
        engine::startDetached(showNotesDriveSync(host, library.get()));
        ASSERT_TRUE(waitUntil([&] { return navigator.findChild<NotesSyncCard*>() != nullptr; }));
        testing_support::drainPostedEvents();
        auto* card = navigator.findChild<NotesSyncCard*>();
        EXPECT_EQ(card->width(), 540) << each.windowHeight;
        EXPECT_EQ(card->height(), each.cardHeight) << each.windowHeight;
    }
}

TEST_F(DriveSyncPageTest, TheStatusStaysCentredWhateverTheOptions) {
    // With no options and with thirty, the status has to sit at the same place: the options take
    // the room below it and must not push it up.
    for (const int options : {0, 30}) {
        SyncSummaryValues values;
        values.status = QStringLiteral("Google Drive同期はオフです");
        values.about = NotesDriveSyncPage::kAbout;
        QList<QWidget*> extra;
        for (int i = 0; i < options; ++i)
            extra << new SettingsText(QStringLiteral("option %1").arg(i), 14);
        NotesSyncCard card(QStringLiteral("Google Drive同期"), [] {}, values, {}, extra);
        card.resize(540, 1400);
        card.show();
        testing_support::drainPostedEvents();
        QWidget* status = card.findChild<QWidget*>(QStringLiteral("sync-status-label"));
        ASSERT_NE(status, nullptr);
        const QWidget* viewport = card.layoutBox();
        // The tolerance of 1.5 covers rounding, since the centre of a QRect is in whole pixels and
        // half the height may not be.
        EXPECT_NEAR(status->geometry().center().y(), viewport->height() / 2.0, 1.5) << options;
        EXPECT_LT(card.findChild<SyncServiceMark*>()->geometry().bottom(), status->geometry().top());
        // QRect::bottom is the last row inside the rectangle, so 1 is added to reach its edge
        // before the gap of 24.
        EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("sync-options-scroll"))->geometry().top(),
                  status->geometry().bottom() + 1 + 24);
    }
}

}  // namespace
