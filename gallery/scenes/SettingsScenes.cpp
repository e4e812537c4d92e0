// The settings sheet (index, save mode with mixed notebooks, the writing section), the
// legal page with the shipped text, the experiments screen, the what's-new sheet and the
// required update preview, over a plain page with the application's theme.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "app/AppearanceSettings.h"
#include "app/NotesExperimentsScreen.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/LegalDocument.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesUpdateSheet.h"
#include "shell/SettingsFlow.h"
#include "shell/SettingsRows.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace {

// Builds every scene in two steps. The scene body makes a host with the theme, a navigator and a
// plain page, and returns the host at once; opening the sheet or page is left to the closure put
// in `scene.settle`. Each closure first fits the navigator to the host, then opens its content
// over the navigator's top page, advances the driver past the entrance and captures the glass
// last. The closures share no state but the pointers copied out of settingsScene(), which stay
// good only while the host lives.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), gallery::role(this, &series::ColorScheme::surface));
    }
};

// A store that writes nothing: the gallery never touches a real folder.
class MemoryStore : public notes::LocalStore {
public:
    // options() is static because it runs to make the base's argument, before this object is
    // constructed.
    MemoryStore() : LocalStore(options()) {}
    QFuture<void> save(const QString&, const QByteArray&) override { return engine::readyFuture(); }

private:
    static notes::LocalStoreOptions options() {
        notes::LocalStoreOptions made;
        made.supportFolder = [] { return QStringLiteral("/nonexistent/gallery"); };
        return made;
    }
};

struct SettingsScene {
    QWidget* host = nullptr;
    series::SeriesNavigator* navigator = nullptr;
    notes::NotesAppearance* store = nullptr;
};

// The navigator gets no geometry here, so a caller must set it in its settle step before opening
// anything.
SettingsScene settingsScene(gallery::SceneContext& scene) {
    SettingsScene s;
    s.host = new QWidget;
    s.host->resize(scene.size);
    series::SeriesTheme::install(s.host, notes::NotesAppearance::theme(scene.brightness));
    s.navigator = new series::SeriesNavigator(s.host);
    auto page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new Backdrop; });
    // Set before the push, so the page stands there from the start and the time advanced later
    // goes to what opens over it.
    page->settings().transitionMs = 0;
    s.navigator->push(page);
    s.store = new notes::NotesAppearance(s.host);
    // Nothing is saved from the gallery; the folder is never written.
    s.store->setSupportFolder(QStringLiteral("/nonexistent/gallery"));
    // The store holds its own mode beside the theme installed on the host; both follow the scene's
    // brightness, so the settings shown agree with the colours around them.
    s.store->themeMode =
        scene.brightness == series::Brightness::Dark ? notes::ThemeMode::Dark : notes::ThemeMode::Light;
    return s;
}

// The settings sheet, then `then` on its root page.
QWidget* settingsSheet(gallery::SceneContext& scene, std::shared_ptr<notes::Library> library,
                       std::function<void(notes::AppearanceSettings*)> then) {
    SettingsScene s = settingsScene(scene);
    // Everything is captured by value: `scene` is only a reference, and the shared pointer keeps
    // the library alive for as long as the closure exists.
    scene.settle = [s, library, then, driver = scene.driver] {
        s.navigator->setGeometry(s.host->rect());
        notes::showAppearanceSettings(s.navigator->top()->content(), library, s.store);
        driver->advanceBy(500);
        // The lookup comes after the sheet was opened and advanced. With no settings widget under
        // the host, or an empty `then`, the step is skipped and the sheet is captured as it
        // opened.
        if (auto* settings = s.host->findChild<notes::AppearanceSettings*>(); settings && then) {
            then(settings);
            driver->advanceInSteps(700);
        }
        // Comes after the last advance, so the capture holds the final state and not a frame of
        // the movement.
        gallery::settleGlass();
    };
    return s.host;
}

// Adds the notebooks one at a time, waiting up to waitFor's ten seconds for each before the next
// is made.
std::shared_ptr<notes::Library> mixedLibrary() {
    auto library = std::make_shared<notes::Library>(notes::LibraryOptions{.store = std::make_shared<MemoryStore>()});
    for (int i = 0; i < 4; ++i) {
        auto notebook = std::make_shared<notes::Notebook>(QStringLiteral("ノート%1").arg(i + 1));
        // Even `i` saves automatically: ノート1 and ノート3 do, ノート2 and ノート4 do not, which gives the
        // mixed state.
        notebook->autoSave = i % 2 == 0;
        QFuture<bool> created = library->createNotebook(notebook);
        gallery::waitFor([&] { return created.isFinished(); });
    }
    return library;
}

}  // namespace

GALLERY_SCENE("settings-index") {
    return settingsSheet(scene, nullptr, [](notes::AppearanceSettings* s) { s->toggle(QStringLiteral("表示モード")); });
}

GALLERY_SCENE("settings-save-mode-mixed") {
    return settingsSheet(scene, mixedLibrary(), [](notes::AppearanceSettings* s) { s->toggle(QStringLiteral("保存")); });
}

GALLERY_SCENE("settings-writing") {
    return settingsSheet(scene, nullptr,
                         [](notes::AppearanceSettings* s) { s->openSection(QStringLiteral("筆記と操作")); });
}

// The terms with the shipped text: the site is a closed local port.
GALLERY_SCENE("legal-document") {
    SettingsScene s = settingsScene(scene);
    scene.settle = [s, driver = scene.driver] {
        s.navigator->setGeometry(s.host->rect());
        // Set before the page is built, so its load already goes to this address.
        notes::NotesSite::setRootForTesting(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        notes::showNotesSettingsPage(
            s.navigator->top()->content(), [] { return new notes::LegalDocumentPage(notes::LegalDocument::Terms); },
            {.fullPage = true});
        driver->advanceBy(500);
        // The load needs the real event loop, not the driver's time. A page not found yet counts
        // as not done, and after ten seconds the scene goes on regardless.
        gallery::waitFor([&] {
            auto* page = s.host->findChild<notes::LegalDocumentPage*>();
            return page && !page->loading();
        });
        // The setter is static and would reach beyond this scene, so the address is cleared, but
        // only once the wait for the load is over.
        notes::NotesSite::setRootForTesting(QUrl());
        driver->advanceInSteps(200);
        gallery::settleGlass();
    };
    return s.host;
}

// A scene whose page opens over the settings backdrop's top page, settled for 700 ms.
QWidget* openedOverBackdrop(gallery::SceneContext& scene, std::function<void(QWidget* top)> open) {
    SettingsScene s = settingsScene(scene);
    scene.settle = [s, driver = scene.driver, open = std::move(open)] {
        s.navigator->setGeometry(s.host->rect());
        open(s.navigator->top()->content());
        driver->advanceInSteps(700);
        gallery::settleGlass();
    };
    return s.host;
}

GALLERY_SCENE("experiments") { return openedOverBackdrop(scene, notes::NotesExperimentsScreen::open); }

GALLERY_SCENE("whats-new") {
    return openedOverBackdrop(scene, [](QWidget* top) { notes::showNotesWhatsNew(top); });
}

GALLERY_SCENE("update-preview-required") {
    SettingsScene s = settingsScene(scene);
    scene.settle = [s, driver = scene.driver] {
        s.navigator->setGeometry(s.host->rect());
        auto* navigator = s.navigator;
        (void)navigator->push(new series::SeriesPageRoute([](series::SeriesRoute&) {
            auto* preview = new notes::NotesUpdatePreview;
            // Flipped before the page is handed to the route, so it is already in this state when
            // it first appears.
            preview->requiredSwitch()->toggle();
            return preview;
        }));
        // Two advances in order: this one lets the page arrive, the one after showSheet() is for
        // the sheet over it.
        driver->advanceInSteps(700);
        if (auto* preview = s.host->findChild<notes::NotesUpdatePreview*>())
            preview->showSheet();
        driver->advanceInSteps(700);
        gallery::settleGlass();
    };
    return s.host;
}
