// Scenes of the library's folders and bulk operations over 12 generated notebooks and
// three folders: the sidebar with its folder rows (also short and without folders), the
// folder cards in both layouts, the folder menu and its delete question, the move
// chooser, the share choice, the purge question and a slide in the sidebar.

#include "gallery/GalleryScene.h"
#include "gallery/scenes/SceneKit.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/SlideNavigation.h"
#include "library/LibraryHome.h"
#include "library/LibraryScreen.h"
#include "library/LibrarySidebar.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesAppearance.h"
#include "tests/library/LibrarySamples.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace {

using namespace gallery;
using namespace notes;

// What a scene asks of folderScene. The defaults give all notes as cards, with the folders made
// and nothing selected. `folders` and `trash` shape what seed stores; the other fields take effect
// in the settle step. `view` also accepts "top", the first folder itself, and any other text
// leaves the screen's own view alone.
struct FolderSetup {
    bool folders = true;
    bool listLayout = false;
    // The view: empty for all notes; "sub" for the subfolder of the first folder.
    QString view{};
    // Acts in three places: the samples are generated with trash, the trash view is opened, and
    // the selection takes deleted notebooks instead of live ones.
    bool trash = false;
    int selected = 0;
    // What opens over the screen once it is shown.
    std::function<void(LibraryScreenState&)> then{};
    // Driver time played after `then`, in steps of 16 ms: the default 400 gives 25 steps.
    int animateMs = 400;
};

// The folders made for a scene, by title.
struct Made {
    // Positions matter: 0 to 2 are the top-level folders in the order they are made, 3 and 4 the
    // subfolders of the first. A creation that yields no id still adds an empty string, so later
    // positions don't shift. The list is empty when the scene has no folders.
    QStringList folders;
    QList<NotebookPtr> notebooks;
};

// Fills the store under `support` before the scene's screen exists. The samples are written
// straight to the store as JSON; the folders are then made through a temporary Library on that
// store, so that they are saved the way the library itself saves them. Each write is settled
// before the next begins.
Made seed(const QString& support, const FolderSetup& setup) {
    LocalStoreOptions storeOptions;
    storeOptions.supportFolder = [support] { return support; };
    auto store = std::make_shared<LocalStore>(storeOptions);
    Made made;
    made.notebooks = library_samples::notebooks({.count = 12, .trash = setup.trash});
    for (const NotebookPtr& notebook : made.notebooks)
        settleFuture(store->save(notebook->id(), notebook->toJsonText()));
    // Returns with `made.folders` empty, which is why folderScene checks the list before it
    // indexes it.
    if (!setup.folders)
        return made;
    Library earlier(LibraryOptions{.store = store});
    settleFuture(earlier.load());
    const QList<QPair<QString, quint32>> tops{{QStringLiteral("数学"), 0xFF5B8DEF},
                                              {QStringLiteral("英語"), 0xFFE3A33B},
                                              {QStringLiteral("学校のプリント"), 0xFF85A99C}};
    for (const auto& [title, color] : tops) {
        // The empty parent id puts the folder at the top level, where the menu scenes look it up
        // with childrenOf(QString()).
        QFuture<std::optional<QString>> creating = earlier.createFolderWithId(title, color, QString());
        settleFuture(creating);
        made.folders << creating.result().value_or(QString());
    }
    // Comes after the loop because it needs the first folder's id as its parent.
    QFuture<std::optional<QString>> sub = earlier.createFolderWithId(QStringLiteral("演習"), 0xFFB07CC6, made.folders[0]);
    settleFuture(sub);
    made.folders << sub.result().value_or(QString());
    QFuture<std::optional<QString>> quiz = earlier.createFolderWithId(QStringLiteral("小テスト"), 0xFFE57373, made.folders[0]);
    settleFuture(quiz);
    made.folders << quiz.result().value_or(QString());
    settleFuture(earlier.updateFolder(made.folders[1], FolderUpdate{.favorite = true}));
    settleFuture(earlier.updateFolder(made.folders[3], FolderUpdate{.favorite = true}));
    // Files by position: with 12 notebooks and none purged, 0, 4 and 8 go to the first folder, 1,
    // 5 and 9 to the second, and the other six stay outside. A purged notebook is skipped but
    // still uses up its position. Only the notebooks that were changed are saved again.
    for (int i = 0; i < earlier.notebooks().size(); ++i) {
        const NotebookPtr& notebook = earlier.notebooks()[i];
        if (notebook->purged)
            continue;
        if (i % 4 == 0)
            notebook->folder = made.folders[0];
        else if (i % 4 == 1)
            notebook->folder = made.folders[1];
        else
            continue;
        settleFuture(earlier.save(notebook));
    }
    // Lets the temporary library finish its work before it goes out of scope and another library
    // opens the same folder.
    settleFuture(earlier.whenIdle());
    return made;
}

// Builds the host, navigator and screen at once, but leaves everything that needs a loaded library
// to `scene.settle`. That closure holds its own copies of the setup and pointers, since it runs
// after this function has returned.
QWidget* folderScene(SceneContext& scene, FolderSetup setup) {
    auto* data = new SceneData;
    const QString support = data->dir.filePath(QStringLiteral("support"));
    data->appearance.setSupportFolder(support);
    // Must run before the scene's own library reads the folder, so that it finds the notebooks and
    // folders already stored.
    const Made made = seed(support, setup);
    LocalStoreOptions storeOptions;
    storeOptions.supportFolder = [support] { return support; };
    auto library = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(storeOptions)});

    LibraryScreenOptions options;
    options.library = library;
    options.appearance = &data->appearance;
    LibraryServices services;
    services.openSettings = [](QWidget*, const std::shared_ptr<Library>&) {};
    services.openExperiments = [](QWidget*) {};
    options.services = services;
    // Completes at once and never calls the function it is given.
    options.reviewVisit = [](const QDateTime&, std::function<bool()>) { return QtFuture::makeReadyFuture(); };
    auto* host = new QWidget;
    host->resize(scene.size);
    // The screen's options point at the appearance inside `data`, and the store lies in its
    // directory, so both have to live as long as the host.
    data->setParent(host);
    auto* navigator = new series::SeriesNavigator(host);
    // A shared slot between the route's builder, which fills it when the page is made, and the
    // settle step, which reads it later. The QPointer inside turns null if the screen is deleted.
    auto screen = std::make_shared<QPointer<LibraryScreen>>();
    auto* page = new series::SeriesPageRoute([screen, options](series::SeriesRoute&) {
        *screen = new LibraryScreen(options);
        return screen->data();
    });
    page->settings().transitionMs = 0;
    navigator->push(page);
    testing_support::ManualAnimationDriver* driver = scene.driver;
    scene.settle = [host, navigator, screen, setup, made, driver] {
        navigator->setGeometry(host->rect());
        QPointer<LibraryScreen> guard = *screen;
        if (!guard)
            return;
        LibraryScreenState& state = guard->state();
        // The selection below is picked from the library's notes, so loading has to be over first.
        waitFor([&] { return state.ready; });
        state.listLayout = setup.listLayout;
        if (setup.trash)
            state.view = library_destination::kTrash;
        // The later assignment wins, so a folder view would replace the trash view. The size check
        // protects index 3, the first subfolder.
        if (setup.view == QLatin1String("sub") && made.folders.size() > 3)
            state.view = made.folders[3];
        if (setup.view == QLatin1String("top") && !made.folders.isEmpty())
            state.view = made.folders[0];
        if (setup.selected > 0) {
            state.selecting = true;
            // Takes notes in display order whose deleted state fits the view. With 3 wanted, the
            // loop stops on the pass after the third insert; with fewer matches the selection is
            // just smaller.
            for (const NotebookPtr& notebook : state.library->orderedNotes()) {
                if (state.selection.size() >= setup.selected)
                    break;
                if (notebook->deleted == setup.trash)
                    state.selection.insert(notebook->id());
            }
        }
        state.build();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Runs before the driver is advanced, so that the opening animation of whatever it shows
        // is played by the loop below.
        if (setup.then)
            setup.then(state);
        if (driver)
            for (int i = 0; i < setup.animateMs / 16; ++i) {
                driver->advanceBy(16);
                QCoreApplication::processEvents();
            }
        settleGlass();
    };
    return host;
}

// The sidebar alone, `height` high.
QWidget* sidebarScene(SceneContext& scene, bool folders, int height) {
    // Sets up a complete library screen as the source of the state, then shows only a sidebar made
    // from it.
    auto* host = new QWidget;
    host->resize(scene.size);
    QWidget* inner = folderScene(scene, {.folders = folders});
    inner->setParent(host);
    inner->setGeometry(host->rect());
    inner->lower();
    // folderScene has just stored its settle step here. It is kept and called first, because
    // replacing it outright would leave the screen without its view and data.
    auto settleHome = scene.settle;
    scene.settle = [host, inner, settleHome, height] {
        settleHome();
        auto* screen = inner->findChild<LibraryScreen*>();
        if (!screen)
            return;
        QWidget* sidebar = screen->state().sidebar(false);
        // Moved to the host so that it stays visible when `inner` is hidden.
        sidebar->setParent(host);
        sidebar->setAutoFillBackground(true);
        QPalette palette = sidebar->palette();
        palette.setColor(QPalette::Window, series::SeriesTheme::isDark(host) ? QColor(0x16, 0x16, 0x16)
                                                                               : QColor(0xF6, 0xF7, 0xF9));
        sidebar->setPalette(palette);
        sidebar->setGeometry(40, 40, 284, height);
        sidebar->show();
        sidebar->raise();
        // Hidden, not deleted: the sidebar was made from this screen's state.
        inner->hide();
        settleGlass();
    };
    return host;
}

}  // namespace

GALLERY_SCENE("library-sidebar-folders") { return folderScene(scene, {.view = QStringLiteral("sub")}); }

GALLERY_SCENE("library-sidebar-short") { return sidebarScene(scene, true, 300); }

GALLERY_SCENE("library-sidebar-no-folders") { return sidebarScene(scene, false, 600); }

// The first folder holds both kinds of content: two subfolders and the notebooks filed at every
// fourth position.
GALLERY_SCENE("folder-cards") { return folderScene(scene, {.view = QStringLiteral("top")}); }

GALLERY_SCENE("folder-cards-list") { return folderScene(scene, {.listLayout = true, .view = QStringLiteral("top")}); }

GALLERY_SCENE("folder-menu") {
    return folderScene(scene, {.then = [](LibraryScreenState& state) {
                                   const QStringList top = state.library->childrenOf(QString());
                                   if (!top.isEmpty())
                                       state.sidebarFolderMenu(top.first());
                               }});
}

GALLERY_SCENE("folder-delete-dialog") {
    return folderScene(scene, {.then = [](LibraryScreenState& state) {
                                   const QStringList top = state.library->childrenOf(QString());
                                   if (!top.isEmpty())
                                       state.deleteFolder(top.first());
                               }});
}

GALLERY_SCENE("move-picker") {
    return folderScene(scene, {.selected = 3, .then = [](LibraryScreenState& state) { state.bulkMove(); }});
}

GALLERY_SCENE("bulk-share-choice") {
    return folderScene(scene, {.selected = 3, .then = [](LibraryScreenState& state) { state.bulkShare(); }});
}

// `trash` and `selected` work together here: the three selected notebooks are ones already
// deleted.
GALLERY_SCENE("bulk-delete-purge") {
    return folderScene(scene,
                       {.trash = true, .selected = 3, .then = [](LibraryScreenState& state) { state.bulkDelete(false); }});
}

GALLERY_SCENE("slide-navigation-highlight") {
    return folderScene(scene, {.then = [](LibraryScreenState& state) {
                                   // A finger slid from the first destination down to the second folder.
                                   auto* sidebar = state.screen()->findChild<QWidget*>(QStringLiteral("library-sidebar"));
                                   auto* navigation = sidebar ? SlideNavigation::of(sidebar) : nullptr;
                                   // The slide ends on index 5, so at least six targets are
                                   // needed; with fewer, the scene shows the plain screen.
                                   if (!navigation || navigation->targets().size() < 6)
                                       return;
                                   const QList<SlideNavigationTarget*> targets = navigation->targets();
                                   auto centre = [](QWidget* w) { return QPointF(w->mapToGlobal(w->rect().center())); };
                                   // The same pointer id, 7, ties the moves to the press. No
                                   // release follows, so the slide is still under way when the
                                   // picture is taken.
                                   navigation->pointerDown(7, centre(targets[0]));
                                   navigation->pointerMove(7, centre(targets[2]));
                                   navigation->pointerMove(7, centre(targets[5]));
                               }});
}
