// Scenes of the Google Drive page as the library opens it: before an account is
// connected, connected with automatic sync on, while a pass runs, and after a pass failed.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/NotesFormSheet.h"
#include "library/LibraryCloud.h"
#include "library/NotesSyncCard.h"
#include "shell/NotesAppearance.h"
#include "shell/SettingsFlow.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QApplication>
#include <QPainter>
#include <QThread>

namespace {

// Plain ground under the settings page. The colour is looked up at each paint, so it follows the
// theme installed on the host.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), gallery::role(this, &series::ColorScheme::surface));
    }
};

// Moves the driver in steps of 20 ms, handling events and sleeping 2 ms after each, so that work
// waiting on events or real time can keep up. 500 gives 25 steps; a remainder is dropped, so
// anything below 20 does nothing.
void runFor(gallery::SceneContext& scene, int ms) {
    for (int step = 0; step < ms / 20; ++step) {
        scene.driver->advanceBy(20);
        QApplication::processEvents();
        QThread::msleep(2);
    }
}

QWidget* drivePage(gallery::SceneContext& scene, notes::DriveSyncView view) {
    auto* host = new QWidget;
    host->resize(scene.size);
    series::SeriesTheme::install(host, notes::NotesAppearance::theme(scene.brightness));
    auto* navigator = new series::SeriesNavigator(host);
    auto* page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new Backdrop; });
    // Set before the push, so that the route stands at once and top() has no transition to wait
    // for.
    page->settings().transitionMs = 0;
    navigator->push(page);
    // The view is copied, but the scene is held by reference because runFor needs it, so the
    // context must outlive this step.
    scene.settle = [host, navigator, view, &scene] {
        navigator->setGeometry(host->rect());
        (void)notes::showNotesSettingsPage(
            navigator->top()->content(),
            [view]() -> QWidget* {
                // Every action is an empty function: pressing a control changes nothing, and the
                // card shows just what the view says.
                notes::DriveSyncPageActions actions;
                actions.connect = [] {};
                actions.sync = [] {};
                actions.disconnect = [] {};
                actions.setEnabled = [](bool) {};
                actions.close = [] {};
                return new notes::NotesSettingsCardSize(notes::NotesDriveSyncPage::cardFor(view, actions));
            },
            notes::NotesSettingsPageOptions{.fullPage = true});
        runFor(scene, 500);
        gallery::settleGlass();
    };
    return host;
}

// The shared base of the connected scenes, which differ by status. The last sync is a fixed
// moment, not the current time, so the picture stays the same from run to run.
notes::DriveSyncView connected(const QString& status) {
    notes::DriveSyncView view;
    view.connected = true;
    view.enabled = true;
    view.status = status;
    view.email = QStringLiteral("aoi.writer@example.jp");
    view.lastSynced = QDateTime(QDate(2025, 3, 1), QTime(9, 5));
    return view;
}

}  // namespace

GALLERY_SCENE("drive-sync-unconnected") {
    notes::DriveSyncView view;
    view.status = notes::NotesDriveSync::kOff;
    return drivePage(scene, view);
}

GALLERY_SCENE("drive-sync-connected") { return drivePage(scene, connected(notes::NotesDriveSync::kSynced)); }

// The status text and the syncing flag are separate fields, so a running pass has to set both.
GALLERY_SCENE("drive-sync-running") {
    notes::DriveSyncView view = connected(notes::NotesDriveSync::kSyncing);
    view.syncing = true;
    return drivePage(scene, view);
}

GALLERY_SCENE("drive-sync-failed") { return drivePage(scene, connected(notes::NotesDriveSync::kFailed)); }
