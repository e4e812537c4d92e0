/*
 * Checks that a pane, a workspace and the whole program go away only after the ink in their
 * editors is saved and written. The fixture opens real workspaces as routes of a navigator, over a
 * library whose store holds each notebook write until the test lets it go. A test writes a stroke,
 * starts a close, looks at the routes and the held writes, releases them and reads the folder
 * again through a second library. Other tests cover an editor that refuses, the engine's close
 * hook and the order in which a workspace is destroyed.
 */
#include "app/AppClosing.h"
#include "app/EditorOpening.h"
#include "app/LibraryServicesSetup.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "editor/EditorScreenState.h"
#include "engine/Engine.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "support/TestSupport.h"
#include "workspace/EditorWorkspace.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace notes;
using testing_support::drainPostedEvents;
using testing_support::waitFor;
using testing_support::waitUntil;

namespace {

// A file store whose notebook writes wait until the test lets them go, as a slow disk
// would keep them.
class SlowStore : public LocalStore {
public:
    using LocalStore::LocalStore;
    // Turning this off does not let held writes go by itself; the next save or a call of release
    // does.
    bool slow = true;
    QStringList landed;

    // The caller gets a future that stays open until the held write has run and its outcome is
    // passed on. Id and text are captured by value, because the write may run long after the
    // caller's references have ended.
    QFuture<void> save(const QString& id, const QByteArray& text) override {
        auto promise = engine::startedPromise<void>();
        held_.append([this, promise, id, text] {
            engine::whenDone(LocalStore::save(id, text), [this, promise, id](QFuture<void> done) {
                // Noted before the promise finishes, so whoever waited for the save already finds
                // the id here.
                landed << id;
                engine::forwardOutcome(done, *promise);
            });
        });
        // Even a fast write goes through the list, so writes held earlier run before it.
        if (!slow)
            release();
        return promise->future();
    }
    void release() {
        // The list is emptied before the writes run: a save started by one of them joins the new
        // list and does not change the one being walked.
        const auto held = std::exchange(held_, {});
        for (const auto& write : held)
            write();
    }
    int waiting() const { return int(held_.size()); }

private:
    QList<std::function<void()>> held_;
};

class AppClosing : public ::testing::Test {
protected:
    void SetUp() override {
        installEditorPanes();
        LocalStoreOptions options;
        options.supportFolder = [path = folder.path()] { return path; };
        store = std::make_shared<SlowStore>(std::move(options));
        library = std::make_shared<Library>(LibraryOptions{.store = store});
        navigator.resize(900, 700);
        // The home route stays at the bottom throughout, so one route means the workspace has left
        // and two mean it is still open. Without a transition no animation delays that count.
        auto* home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
        home->settings().transitionMs = 0;
        navigator.push(home);
        navigator.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    }
    // `slow` is cleared before the release, so a save that starts while the library comes to rest
    // passes straight through. Without that, the wait for the library could hang on a held write.
    void TearDown() override {
        store->slow = false;
        store->release();
        waitFor(library->whenIdle());
        while (navigator.routes().size() > 1)
            navigator.removeRoute(navigator.top());
        drainPostedEvents();
        EditorWorkspace::setPaneFactory({});
    }

    static NotebookPtr notebook() {
        return std::make_shared<Notebook>(QStringLiteral("ノート"),
                                          NotebookOptions{.pages = {std::make_shared<NotePage>()}});
    }

    // A workspace over the notebook, pushed like the library opens it.
    EditorScreenState& openWorkspace(const NotebookPtr& note) {
        const LibraryServices services = applicationLibraryServices();
        // The page builder refers to locals of this function, so it must run before the function
        // returns. The lines below rely on that too, as they take the content right after the
        // push.
        auto* route = new series::SeriesPageRoute(
            [&](series::SeriesRoute&) -> QWidget* { return services.editorPage(library, note, 0, false); });
        route->settings().transitionMs = 0;
        navigator.push(route);
        auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
        EXPECT_NE(workspace, nullptr);
        return *qobject_cast<EditorScreenState*>(workspace->pane(QString::fromLatin1(EditorWorkspace::kFirstPane)));
    }

    // A stroke written, its save waiting for the pen-up delay.
    static void writeStroke(EditorScreenState& editor) {
        editor.checkpoint();
        editor.page()->ink.append(
            std::make_shared<Ink>(QList<QPointF>{{10, 10}, {60, 80}}, 0xFF000000u, 2.0));
        editor.persist(EditorScreenState::PersistOptions{.defer = true});
    }

    // The notebook as another program reads it from the folder.
    NotebookPtr reread(const QString& id) {
        LocalStoreOptions options;
        options.supportFolder = [path = folder.path()] { return path; };
        // A second library with a plain store sees only what reached the folder, not the objects
        // in memory. An unknown id gives null, so callers assert the result before they read its
        // pages.
        Library other(LibraryOptions{.store = std::make_shared<LocalStore>(std::move(options))});
        waitFor(other.load());
        for (const NotebookPtr& each : other.notebooks())
            if (each->id() == id) {
                waitFor(other.ensureLoaded(each));
                return each;
            }
        return nullptr;
    }

    // Declared first and so destroyed last, after the store, the library and the navigator that
    // work in it.
    QTemporaryDir folder;
    std::shared_ptr<SlowStore> store;
    std::shared_ptr<Library> library;
    series::SeriesNavigator navigator;
};

}  // namespace

TEST_F(AppClosing, ThePaneClosesOnlyAfterItsEditorSaved) {
    const NotebookPtr note = notebook();
    EditorScreenState& editor = openWorkspace(note);
    writeStroke(editor);
    auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
    workspace->closeAll();
    EXPECT_TRUE(waitUntil([&] { return store->waiting() == 1; }));
    // Gives the pane every chance to close too early before the routes are counted.
    drainPostedEvents();
    EXPECT_EQ(navigator.routes().size(), 2) << "still writing";
    store->release();
    EXPECT_TRUE(waitUntil([&] { return navigator.routes().size() == 1; }));
    const NotebookPtr stored = reread(note->id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pages[0]->ink.size(), 1);
}

TEST_F(AppClosing, TheProgramEndsOnlyAfterEveryEditorSavedAndTheWritesLanded) {
    const NotebookPtr note = notebook();
    EditorScreenState& editor = openWorkspace(note);
    QPointer<EditorScreenState> watched(&editor);
    writeStroke(editor);
    const QFuture<bool> closing = prepareApplicationClose();
    EXPECT_TRUE(waitUntil([&] { return store->waiting() == 1; }));
    drainPostedEvents();
    EXPECT_FALSE(closing.isFinished()) << "the write has not landed";
    store->release();
    EXPECT_TRUE(waitFor(closing));
    EXPECT_TRUE(store->landed.contains(note->id()));
    EXPECT_EQ(navigator.routes().size(), 1) << "the workspace saved and left";
    // The left route's widgets go by deleteLater, which a slow run may not have reached.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
    const NotebookPtr stored = reread(note->id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->pages[0]->ink.size(), 1);
}

TEST_F(AppClosing, TheFirstEditorThatRefusesKeepsTheProgramOpen) {
    const NotebookPtr first = notebook();
    const NotebookPtr second = notebook();
    // Without auto-save the stroke stays unsaved however slowly the test runs, and an
    // editor that were asked would put its save prompt on the navigator.
    second->autoSave = false;
    EditorScreenState& refusing = openWorkspace(first);
    EditorScreenState& later = openWorkspace(second);
    // A busy editor refuses the close. It was opened first and is asked first.
    refusing.setBusy(true);
    writeStroke(later);
    // Three routes here: home and two workspaces. A save prompt from the later editor would make
    // it four.
    const qsizetype routes = navigator.routes().size();
    EXPECT_FALSE(waitFor(prepareApplicationClose()));
    drainPostedEvents();
    EXPECT_EQ(navigator.routes().size(), routes) << "the editors after it are not asked";
    EXPECT_EQ(store->waiting(), 0);
    EXPECT_FALSE(later.saves().allSaved());
    refusing.setBusy(false);
}

TEST_F(AppClosing, TheEnginesCloseRequestsShareOneAnswerOfTheHook) {
    engine::Engine engine{engine::EngineProject(folder.path())};
    EXPECT_TRUE(waitFor(engine.requestClose())) << "no hook: granted";
    // The answer stays open while both requests are made, so the second finds the first still
    // waiting. The hook runs once, and its single false reaches both.
    auto answer = engine::startedPromise<bool>();
    int asked = 0;
    engine.setCloseHook([&] {
        ++asked;
        return answer->future();
    });
    const QFuture<bool> first = engine.requestClose();
    const QFuture<bool> second = engine.requestClose();
    EXPECT_EQ(asked, 1);
    engine::finishWith(answer, false);
    EXPECT_FALSE(waitFor(first));
    EXPECT_FALSE(waitFor(second));
}

TEST_F(AppClosing, AWorkspaceHoldingTheLastReferenceToItsCatalogueClosesItsEditorFirst) {
    const LibraryServices services = applicationLibraryServices();
    LocalStoreOptions options;
    options.supportFolder = [path = folder.path()] { return path; };
    auto own = std::make_shared<Library>(LibraryOptions{.store = std::make_shared<LocalStore>(std::move(options))});
    std::unique_ptr<QWidget> page(services.editorPage(own, notebook(), 0, false));
    QPointer<QWidget> editor =
        qobject_cast<EditorWorkspace*>(page.get())->pane(QString::fromLatin1(EditorWorkspace::kFirstPane));
    ASSERT_TRUE(editor);
    // From here the page alone keeps the catalogue alive, so destroying the page also drops the
    // last reference to it.
    own.reset();
    page.reset();  // the editor lets go of the catalogue while it still lives
    EXPECT_FALSE(editor);
}

TEST_F(AppClosing, TheProgramClosesAWorkspaceOfSeveralPanesThroughItsClose) {
    // Writes land at once here, as this test is about which panes saved and not about when.
    store->slow = false;
    const NotebookPtr first = notebook();
    const NotebookPtr second = notebook();
    EditorScreenState& editor = openWorkspace(first);
    auto* workspace = qobject_cast<EditorWorkspace*>(navigator.top()->content());
    const QString id = workspace->attach(
        second, 0, DockProposal{QString::fromLatin1(EditorWorkspace::kFirstPane), DockAxis::Horizontal, false, {}});
    ASSERT_EQ(id, u"note-1"_qs);
    auto* other = qobject_cast<EditorScreenState*>(workspace->pane(id));
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(other->screen().hostedChrome);
    EXPECT_TRUE(editor.screen().hostedChrome) << "the first pane's chrome is hosted too now";
    writeStroke(editor);
    writeStroke(*other);

    // The second pane refuses: the program stays, and so does every pane.
    other->setBusy(true);
    // The first pane saves, then the second refuses. Both panes stay open, and the first does not
    // lose its saved state.
    EXPECT_FALSE(waitFor(prepareApplicationClose()));
    drainPostedEvents();
    EXPECT_EQ(navigator.routes().size(), 2);
    EXPECT_EQ(workspace->paneIds().size(), 2);
    EXPECT_TRUE(editor.saves().allSaved()) << "the pane saved before the refusal stays saved";

    other->setBusy(false);
    // The same close again, now that no pane is busy: both strokes must be in the folder
    // afterwards.
    EXPECT_TRUE(waitFor(prepareApplicationClose()));
    EXPECT_TRUE(waitUntil([&] { return navigator.routes().size() == 1; })) << "the workspace left";
    for (const NotebookPtr& note : {first, second}) {
        const NotebookPtr stored = reread(note->id());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->pages[0]->ink.size(), 1);
    }
}
