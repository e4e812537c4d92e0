// Scenes of the application's start: the launch screen's first frame (the icon), the
// cross-fade to the library, and the name-entry sheet behind the shared text prompt.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "app/LaunchScreen.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "library/LibraryScreen.h"
#include "design/NotesFormSheet.h"
#include "library/NotesNameEntry.h"
#include "shell/NotesAppearance.h"

#include <QApplication>
#include <QLineEdit>

namespace {

using namespace gallery;

// A root in the application's theme of the scene's brightness, holding one home page.
series::SeriesNavigator* applicationRoot(QWidget* host, SceneContext& scene, std::function<QWidget*()> home) {
    series::SeriesTheme::install(host, notes::NotesAppearance::theme(scene.brightness));
    auto* navigator = new series::SeriesNavigator(host);
    navigator->resize(scene.size);
    auto* page = new series::SeriesPageRoute([home](series::SeriesRoute&) { return home(); });
    page->settings().transitionMs = 0;
    navigator->push(page);
    return navigator;
}

// The launch screen `ms` into its cross-fade (none: before its first frame).
QWidget* launchScene(SceneContext& scene, std::optional<int> ms) {
    auto* host = new QWidget;
    host->resize(scene.size);
    applicationRoot(host, scene, [] { return new notes::LaunchScreen(); });
    if (ms) {
        scene.settle = [host, ms, driver = scene.driver] {
            auto* launch = host->findChild<notes::LaunchScreen*>();
            if (launch && !launch->ready())
                QApplication::processEvents();
            driver->advanceBy(*ms);
        };
    }
    return host;
}

}  // namespace

// The icon page of the first frame: 124 by 124, radius 30, centred.
GALLERY_SCENE("launch-icon") { return launchScene(scene, std::nullopt); }

// Half way through the 120 ms cross-fade from the icon to the library.
GALLERY_SCENE("launch-cross-fade") { return launchScene(scene, 60); }

// The name-entry sheet of askText over the library, with a blank name refused.
GALLERY_SCENE("name-entry-refused") {
    auto* host = new QWidget;
    host->resize(scene.size);
    series::SeriesNavigator* navigator = applicationRoot(host, scene, [] { return new notes::LibraryScreen(); });
    scene.settle = [navigator, driver = scene.driver] {
        // Shown without waiting for its answer, which the gallery never gives.
        notes::showNotesFormSheet(navigator->top()->content(), [] {
            return notes::makeNameEntrySheet(QStringLiteral("フォルダ名"), {}, QStringLiteral("数学"));
        });
        driver->advanceBy(400);
        QApplication::processEvents();
        if (auto* field = navigator->findChild<notes::NameEntryField*>()) {
            field->field()->setText(QStringLiteral("  "));
            field->submit();
        }
        settleGlass();
    };
    return host;
}
