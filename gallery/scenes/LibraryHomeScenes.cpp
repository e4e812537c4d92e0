// Scenes of the library's home screen over 12 generated notebooks: the card layout, the
// list layout, a narrow window, a search without results, the trash with its delete-all
// row, and a selection with its bar.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "design/PageCover.h"
#include "library/LibraryHome.h"
#include "library/LibraryScreen.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "shell/NotesAppearance.h"
#include "tests/library/LibrarySamples.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

using namespace gallery;
using namespace notes;

// What a scene asks of homeScene. The defaults give every note as cards across the whole scene,
// without a search or selection.
struct HomeSetup {
    bool listLayout = false;
    QString view = library_destination::kAllNotes;
    QString query{};
    // Counts from the start of the generated notebooks, which are indexed directly, so it must not
    // exceed the 12 samples.
    int selected = 0;
    int width = 0;  // 0: the whole scene
    bool covers = false;  // wait for the cards' page covers
    // Runs on the settled screen (with the animation driver) before the picture.
    std::function<void(LibraryScreen*, const QList<NotebookPtr>&)> after{};
};

// Stores the samples, puts a screen over them and returns the root widget. View, search and
// selection are set in the settle step, once the library is ready. Unlike the folder scenes, the
// screen sits in no navigator.
QWidget* homeScene(SceneContext& scene, HomeSetup setup) {
    auto* data = new SceneData;
    const QString support = data->dir.filePath(QStringLiteral("support"));
    data->appearance.setSupportFolder(support);
    LocalStoreOptions storeOptions;
    storeOptions.supportFolder = [support] { return support; };
    auto store = std::make_shared<LocalStore>(storeOptions);
    // Opening the trash view also asks for samples with trash, so the view has something to list.
    const QList<NotebookPtr> notebooks = library_samples::notebooks({.count = 12, .trash = setup.view == library_destination::kTrash});
    for (const NotebookPtr& notebook : notebooks)
        settleFuture(store->save(notebook->id(), notebook->toJsonText()));
    auto library = std::make_shared<Library>(LibraryOptions{.store = store});

    LibraryScreenOptions options;
    options.library = library;
    options.appearance = &data->appearance;
    options.services = LibraryServices{};
    // An empty optional, as there is no route around the screen that could be current or not.
    options.routeCurrent = [] { return std::optional<bool>(); };
    options.reviewVisit = [](const QDateTime&, std::function<bool()>) { return QtFuture::makeReadyFuture(); };
    auto* screen = new LibraryScreen(std::move(options));
    // Keeps the appearance that the options point at, and the directory of the store, alive as
    // long as the screen, also when the screen is wrapped below.
    data->setParent(screen);
    QWidget* root = screen;
    // A fixed width needs a wrapper, since the root itself fills the scene. The equal stretches on
    // both sides centre the screen.
    if (setup.width > 0) {
        root = new QWidget;
        auto* row = new QHBoxLayout(root);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        screen->setFixedWidth(setup.width);
        row->addWidget(screen);
        row->addStretch(1);
    }
    QPointer<LibraryScreen> guard(screen);
    testing_support::ManualAnimationDriver* driver = scene.driver;
    scene.settle = [guard, setup, notebooks, driver] {
        if (!guard)
            return;
        LibraryScreenState& state = guard->state();
        waitFor([&] { return state.ready; });
        state.listLayout = setup.listLayout;
        state.view = setup.view;
        state.query = setup.query;
        // Keeps the text in the field in step with `state.query`. The pointer is checked because
        // the field may not be there.
        if (state.searchField)
            state.searchField->setText(setup.query);
        // Selects by id, because these are the generated objects and the library has loaded its
        // own from the store.
        if (setup.selected > 0) {
            state.selecting = true;
            for (int i = 0; i < setup.selected; ++i)
                state.selection.insert(notebooks[i]->id());
        }
        state.build();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Let the grid's moves into place finish.
        if (driver)
            for (int i = 0; i < 60; ++i) {
                // 60 steps of 16 ms make 960 ms of driver time, with events handled after each
                // step so that widgets can react to it.
                driver->advanceBy(16);
                QCoreApplication::processEvents();
            }
        if (setup.covers)
            waitFor(
                [guard] {
                    // Ends the wait if the screen is gone, as there is nothing left to wait for.
                    if (!guard)
                        return true;
                    // One visible cover without its picture keeps the wait going. Hidden covers
                    // don't count, and a screen without covers passes at once.
                    for (PageCover* cover : guard->findChildren<PageCover*>())
                        if (cover->isVisible() && cover->shows() != PageCover::Shows::Picture)
                            return false;
                    return true;
                },
                20000);
        // Comes after the grid and the covers have settled, so that what it opens lies over a
        // finished screen.
        if (setup.after)
            setup.after(guard, notebooks);
        settleGlass();
    };
    return root;
}

}  // namespace

GALLERY_SCENE("library-home-cards") { return homeScene(scene, {}); }

// The cards with the covers of their first pages, rendered and stored.
GALLERY_SCENE("library-home-covers") { return homeScene(scene, {.covers = true}); }

GALLERY_SCENE("library-home-list") { return homeScene(scene, {.listLayout = true}); }

// Only the screen gets 480; the scene keeps its size and leaves empty space on both sides.
GALLERY_SCENE("library-home-narrow") { return homeScene(scene, {.width = 480}); }

GALLERY_SCENE("library-home-empty-search") { return homeScene(scene, {.query = QStringLiteral("見つからない言葉")}); }

GALLERY_SCENE("library-home-trash") { return homeScene(scene, {.view = library_destination::kTrash}); }

// A long press on the first card: the note peek with the note menu's choices under it.
GALLERY_SCENE("note-peek-library") {
    // Copied out here because the `after` callback receives only the screen and the notebooks, and
    // runs long after this body has returned.
    testing_support::ManualAnimationDriver* driver = scene.driver;
    return homeScene(scene, {.after = [driver](LibraryScreen* screen, const QList<NotebookPtr>& notebooks) {
                                 // The peek is shown over the page, and homeScene sets up no
                                 // overlay of its own, so one is attached unless a root is already
                                 // found.
                                 if (!series::SeriesOverlay::root(screen))
                                     series::SeriesOverlay::attach(screen);
                                 NotebookPtr shown;
                                 // Looks up the library's own object for the first sample. The
                                 // generated one has the same id but is a separate object that the
                                 // screen doesn't hold.
                                 for (const NotebookPtr& notebook : screen->state().library->notebooks())
                                     if (notebook->id() == notebooks.first()->id())
                                         shown = notebook;
                                 (void)screen->state().peekNote(screen, shown);
                                 // 30 steps of 16 ms, 480 ms in all, play the opening of the peek.
                                 // Events are handled even when there is no driver.
                                 for (int i = 0; i < 30; ++i) {
                                     if (driver)
                                         driver->advanceBy(16);
                                     QCoreApplication::processEvents();
                                 }
                                 // Waits for the peek's cover alone: a visible, unnamed cover
                                 // whose grandparent is the "note-peek-card" widget. Covers of the
                                 // cards behind it are ignored. The condition also holds when no
                                 // such cover is found, so it depends on the peek having been
                                 // opened by the steps above.
                                 waitFor([screen] {
                                     for (PageCover* cover : screen->window()->findChildren<PageCover*>())
                                         if (cover->isVisible() && cover->objectName().isEmpty() &&
                                             cover->parentWidget() &&
                                             cover->parentWidget()->parentWidget() &&
                                             cover->parentWidget()->parentWidget()->objectName() ==
                                                 QStringLiteral("note-peek-card") &&
                                             cover->shows() != PageCover::Shows::Picture)
                                             return false;
                                     return true;
                                 },
                                         10000);
                             }});
}

// Selects the first three generated notebooks, whatever place the screen's sorting gives them.
GALLERY_SCENE("library-home-selection") { return homeScene(scene, {.selected = 3}); }
