// The first-run introduction's three steps (wide and phone) and the writing-hand sheet,
// over a plain library-coloured page, with the application's own theme.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/NavigatorScene.h"
#include "gallery/scenes/SceneKit.h"

#include "aids/WritingHandSetup.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "shell/IntroductionFlow.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesSnackBar.h"
#include "design/NotesIcon.h"

#include <QDir>

namespace {

struct IntroScene : gallery::NavigatorScene {
    notes::NotesAppearance* store = nullptr;
};

// A host with the application's theme and a navigator holding one page; the navigator
// fills the scene, or a phone-sized window in its middle.
IntroScene introScene(gallery::SceneContext& scene, std::optional<QSize> phone) {
    IntroScene s;
    static_cast<gallery::NavigatorScene&>(s) = gallery::navigatorScene(scene, phone);
    s.store = new notes::NotesAppearance(s.host);
    // Nothing is saved from the gallery; the folder is never written.
    s.store->setSupportFolder(QStringLiteral("/nonexistent/gallery"));
    notes::WritingHandSetup::install();
    return s;
}

QWidget* introductionScene(gallery::SceneContext& scene, int step, std::optional<QSize> phone = std::nullopt) {
    IntroScene s = introScene(scene, phone);
    scene.settle = [s, step, driver = scene.driver] {
        s.navigator->setGeometry(s.frame->rect());
        notes::showNotesIntroduction(s.navigator->top()->content(), false, s.store);
        driver->advanceBy(400);
        if (auto* flow = s.host->findChild<notes::IntroductionFlow*>()) {
            flow->next(step);
            driver->advanceInSteps(800);
        }
        gallery::settleGlass();
    };
    return s.host;
}

}  // namespace

GALLERY_SCENE("introduction-welcome") { return introductionScene(scene, 0); }

GALLERY_SCENE("introduction-login") { return introductionScene(scene, 1); }

GALLERY_SCENE("introduction-hand") { return introductionScene(scene, 2); }

GALLERY_SCENE("introduction-welcome-phone") { return introductionScene(scene, 0, QSize(390, 760)); }

GALLERY_SCENE("introduction-hand-phone") { return introductionScene(scene, 2, QSize(390, 760)); }

// On a short phone the illustration gives way to the texts and buttons.
GALLERY_SCENE("introduction-login-short-phone") { return introductionScene(scene, 1, QSize(390, 560)); }

// The hand setup from the settings, the right hand chosen, with its "キャンセル".
GALLERY_SCENE("writing-hand-sheet") {
    IntroScene s = introScene(scene, std::nullopt);
    s.store->handedness = QStringLiteral("right");
    scene.settle = [s, driver = scene.driver] {
        s.navigator->setGeometry(s.frame->rect());
        notes::chooseWritingHand(s.navigator->top()->content(), false, s.store);
        driver->advanceBy(700);
        gallery::settleGlass();
    };
    return s.host;
}

// The message of a completion that could not be saved.
GALLERY_SCENE("introduction-save-failed") {
    IntroScene s = introScene(scene, std::nullopt);
    scene.settle = [s] {
        s.navigator->setGeometry(s.frame->rect());
        s.navigator->overlay();  // the root's overlay hosts the bar
        notes::showNotesSnackBar(s.navigator->top()->content(), notes::introduction_text::kCompletionFailed);
        gallery::settleGlass();
    };
    return s.host;
}
