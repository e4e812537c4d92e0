// Google Drive sync from the library, in a build configured with an OAuth client (set
// in-process for the test) against the fake of Google's services: "同期", "Google Drive",
// "Google Driveを連携"; the browser (faked, through the application's URL launcher)
// follows the authorization address back to the loopback listener; the e-mail shows and
// "自動で同期" is on; a notebook is opened, written in with the pen and closed, and 2 s
// later a pass sends it, "最終同期 …"; "連携を解除". With QV_JOURNEY_SHOTS naming a folder, the steps leave
// pictures of the window there.

#include "LaunchFixture.h"

#include "app/EditorOpening.h"
#include "app/EditorServices.h"
#include "app/LibraryServicesSetup.h"
#include "corvelle_ui/support/PointerScript.h"
#include "editor/PageCanvas.h"
#include "workspace/EditorWorkspace.h"
#include "library/FakeGoogleDrive.h"
#include "library/GoogleDriveAuth.h"
#include "library/LibraryCloud.h"
#include "library/LibraryScreenState.h"
#include "library/LibraryServices.h"
#include "library/NotesSyncCard.h"
#include "shell/SettingsRows.h"
#include "support/FakeSecureStorage.h"

#include <QCborMap>
#include <QDir>
#include <QTest>

namespace notes {
namespace {

using testing_support::waitUntil;

// Waits up to 30000 ms and returns whether the condition came true. The callers wrap it in
// ASSERT_TRUE, so the test stops there and does not go on to use a widget that never appeared.
bool waitLong(const std::function<bool()>& condition) { return waitUntil(condition, 30000); }

// Puts the fake Drive, secure storage and browser in place before the launch screen is shown. The
// client, the address base, the auth instance, the library services and the pane factory are
// process-wide, so TearDown clears them again; otherwise the next test in the same process would
// start with this one's setup.
class DriveSyncJourney : public testing::LaunchFixture {
protected:
    void SetUp() override {
        LaunchFixture::SetUp();
        shots = qEnvironmentVariable("QV_JOURNEY_SHOTS");
        DriveClient::setForTesting(DriveClient{QStringLiteral("journey-client"), QStringLiteral("journey-secret")});
        DriveAddress::setBaseForTesting(drive.base());
        GoogleDriveAuth::instance().resetForTesting();
        // The system browser: it follows the authorization address and its redirect.
        platform.answer(QString::fromLatin1(engine::channels::kUrlLauncher), [this](const engine::MethodCall& call) {
            const QUrl url(call.arguments.toMap().value(QStringLiteral("url")).toString());
            // Recorded before the redirect is followed, so that the test can check that connecting
            // opened the browser exactly once.
            browsed << url;
            // The outcome is ignored here and the launcher reports success whatever it is; the
            // test judges the sign-in later, by the e-mail on the page and by
            // drive.verifierMatched.
            drive.followInBrowser(url, [](bool) {});
            return engine::MethodResult::success(true);
        });
        installEditorPanes();
        installEditorServices();
        installLibraryServices();
    }
    void TearDown() override {
        // The navigator is null when a test stops before the launch screen is made. The limit of 4
        // ends the loop even if a route does not go away when asked.
        if (navigator)
            for (int i = 0; i < 4 && navigator->routes().size() > 1; ++i)
                navigator->maybePop();
        // Work posted by the closing routes runs while the navigator and window still exist. The
        // second drain, after the delete, handles what the deletion itself posted, before the
        // services and the fake address are taken away.
        testing_support::drainPostedEvents();
        window.close();
        delete navigator;
        testing_support::drainPostedEvents();
        LibraryServices::install({});
        EditorWorkspace::setPaneFactory({});
        GoogleDriveAuth::instance().resetForTesting();
        DriveAddress::setBaseForTesting({});
        DriveClient::setForTesting(std::nullopt);
        LaunchFixture::TearDown();
    }

    // Does nothing unless a folder was given. Pending events are handled first so that the picture
    // shows the current state, and the result of the save is ignored, so a missing folder never
    // fails the test.
    void shot(const QString& name) {
        if (shots.isEmpty())
            return;
        testing_support::drainPostedEvents();
        window.grab().save(QDir(shots).filePath(name + QStringLiteral(".png")));
    }
    // The first visible widget with this name and type. Hidden ones are passed over, so null can
    // mean absent, hidden or of another type. The waits use it both ways: for a page to appear and
    // for one to go.
    template <typename T = QWidget>
    T* named(const QString& name) const {
        for (T* widget : window.findChildren<T*>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }
    // A null widget is a fatal failure, but ASSERT returns only from this function and the test
    // body continues, so waits come before most clicks. Events posted by the click are handled
    // before returning; slower results still need a wait.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        testing_support::drainPostedEvents();
    }
    // Empty when no status label is visible, which lets a wait poll it while pages change.
    QString pageStatus() const {
        auto* status = named<SettingsText>(QStringLiteral("sync-status-label"));
        return status ? status->text() : QString();
    }

    library_testing::FakeGoogleDrive drive;
    // Base class members are built first and destroyed last, so platform is ready here and
    // outlives this storage.
    testing_support::FakeSecureStorage secure{platform};
    QList<QUrl> browsed;
    QString shots;
};

TEST_F(DriveSyncJourney, ConnectWriteSyncAndDisconnect) {
    loadPreferences();
    showLaunchScreen(QSize(1280, 800));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    LibraryScreen* library = nullptr;
    // Each condition guards the next: the screen exists, then its library, then that library is
    // loaded, then its sync object exists. The code below dereferences all of them without further
    // checks.
    ASSERT_TRUE(waitLong([&] {
        library = window.findChild<LibraryScreen*>();
        return library && library->state().library && library->state().library->loaded() &&
               NotesDriveSync::of(library->state().library.get());
    }));
    NotesDriveSync* sync = NotesDriveSync::of(library->state().library.get());
    ASSERT_TRUE(waitLong([&] { return named(QStringLiteral("library-cloud-sync")) != nullptr; }));
    shot(QStringLiteral("drive-1-library"));

    click(named(QStringLiteral("library-cloud-sync")));
    ASSERT_TRUE(waitLong([&] { return named(QStringLiteral("library-sync-drive")) != nullptr; }));
    shot(QStringLiteral("drive-2-choices"));
    click(named(QStringLiteral("library-sync-drive")));
    ASSERT_TRUE(waitLong([&] { return named<NotesSyncAction>(QStringLiteral("sync-connect")) != nullptr; }));
    EXPECT_EQ(named<NotesSyncAction>(QStringLiteral("sync-connect"))->label(), QStringLiteral("Google Driveを連携"));
    EXPECT_EQ(pageStatus(), QStringLiteral("Google Drive同期はオフです"));
    QTest::qWait(400);
    shot(QStringLiteral("drive-3-unconnected"));

    click(named(QStringLiteral("sync-connect")));
    // Both conditions are needed, since a pass may still be running when the e-mail appears.
    ASSERT_TRUE(waitLong([&] { return named(QStringLiteral("sync-email")) != nullptr && !sync->syncing(); }));
    ASSERT_EQ(browsed.size(), 1);
    EXPECT_TRUE(drive.verifierMatched);
    EXPECT_EQ(named<SettingsText>(QStringLiteral("sync-email"))->text(), QStringLiteral("writer@example.com"));
    auto* autoSync = named<SettingsSwitchRow>(QStringLiteral("sync-auto"));
    ASSERT_NE(autoSync, nullptr);
    EXPECT_EQ(autoSync->title(), QStringLiteral("自動で同期"));
    EXPECT_TRUE(autoSync->value());
    // syncing() is also false before a pass begins, so only a value in lastSynced shows that one
    // finished. That first pass puts on Drive the notebook file read further down.
    ASSERT_TRUE(waitLong([&] { return sync->lastSynced().has_value() && !sync->syncing(); }));
    shot(QStringLiteral("drive-4-connected"));

    // The page closes; a notebook is opened from the library, written in and closed,
    // and the pass follows 2 s after the notice.
    click(named(QStringLiteral("sync-done")));
    ASSERT_TRUE(waitLong([&] { return named<NotesDriveSyncPage>(QStringLiteral("drive-sync-page")) == nullptr; }));
    NotebookPtr welcome;
    // There is no break, so the last notebook that is neither deleted nor hidden wins: with two
    // such notebooks, the second is opened.
    for (const NotebookPtr& each : library->state().library->orderedNotes())
        if (!each->deleted && !each->hidden)
            welcome = each;
    ASSERT_TRUE(welcome);
    const QString file = welcome->id() + QStringLiteral(".json");
    ASSERT_NE(drive.fileNamed(file), nullptr);
    // The stroke count comes from the copy on Drive, not from the local notebook, so a later rise
    // proves that the new ink was sent.
    const qsizetype inkBefore = Notebook::fromJsonText(drive.fileNamed(file)->bytes)->pages[0]->ink.size();
    // Nothing waits for the result of opening; the visible canvas below is the sign that it
    // worked.
    engine::startDetached(library->state().open(welcome));
    PageCanvas* canvas = nullptr;
    ASSERT_TRUE(waitLong([&] {
        canvas = window.findChild<PageCanvas*>();
        return canvas && canvas->isVisible();
    }));
    QTest::qWait(600);
    {
        // The block ends the pen script while its canvas still exists; closing the notebook
        // removes the canvas.
        series::testing::PointerScript pen(canvas);
        pen.wait(500);
        const QPointF middle = QRectF(canvas->rect()).center();
        pen.penDown(middle);
        // Twelve moves 8 ms apart draw a zigzag: i = 1 gives (10, 6), i = 2 gives (20, 12), i = 3
        // gives (30, 0). The last, i = 12, gives (120, 0), the very point where the pen lifts.
        for (int i = 1; i <= 12; ++i) {
            pen.wait(8);
            pen.penMove(middle + QPointF(i * 10, (i % 3) * 6));
        }
        pen.wait(8);
        pen.penUp(middle + QPointF(120, 0));
    }
    QTest::qWait(400);
    shot(QStringLiteral("drive-5-written"));
    // Read after the writing and just before closing, so that an earlier upload cannot satisfy the
    // wait below.
    const int before = drive.uploadsStarted;
    navigator->maybePop();
    ASSERT_TRUE(waitLong([&] { return window.findChild<PageCanvas*>() == nullptr; }));
    // A higher count alone could come from another file, so the notebook's own ink must have grown
    // too. The file is looked up again at each poll, because the upload may replace it.
    ASSERT_TRUE(waitLong([&] {
        const library_testing::FakeGoogleDrive::File* sent = drive.fileNamed(file);
        return drive.uploadsStarted > before && sent &&
               Notebook::fromJsonText(sent->bytes)->pages[0]->ink.size() > inkBefore;
    }));
    ASSERT_TRUE(waitLong([&] { return !sync->syncing(); }));
    testing_support::drainPostedEvents();
    click(named(QStringLiteral("library-cloud-sync")));
    ASSERT_TRUE(waitLong([&] { return named(QStringLiteral("library-sync-drive")) != nullptr; }));
    click(named(QStringLiteral("library-sync-drive")));
    ASSERT_TRUE(waitLong([&] { return named(QStringLiteral("sync-email")) != nullptr; }));
    auto* last = named<SettingsText>(QStringLiteral("sync-last-synced"));
    ASSERT_NE(last, nullptr);
    // Only the prefix is compared, since the rest depends on when the pass ran.
    EXPECT_TRUE(last->text().startsWith(QStringLiteral("最終同期 ")));
    QTest::qWait(300);
    shot(QStringLiteral("drive-6-synced"));

    click(named(QStringLiteral("sync-disconnect")));
    ASSERT_TRUE(waitLong([&] { return pageStatus() == NotesDriveSync::kDisconnected; }));
    // Disconnecting removes the account from the page but leaves the notebook's file on Drive.
    EXPECT_NE(drive.fileNamed(file), nullptr);
    EXPECT_EQ(named(QStringLiteral("sync-email")), nullptr);
    QTest::qWait(300);
    shot(QStringLiteral("drive-7-disconnected"));
}

}  // namespace
}  // namespace notes
