// The layers panel: opened from the toolbar, the lasso bar or an object box; adding,
// renaming, hiding, locking, choosing and reordering layers, each one undo step and one
// save; changes that come after the page changed underneath.

#include "EditorSavingFixture.h"

#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"
#include "design/GlassButton.h"
#include "editor/LayersPanel.h"
#include "editor/PageCanvas.h"
#include "model/NoteText.h"
#include "shell/AskText.h"

#include <QAbstractButton>
#include <QTest>

namespace saving_testing {
namespace {

using series::testing::PointerScript;

// Drives the layers panel through its own buttons and compares the panel's rows, the page's
// layers, the undo history and the stored notebook. A test opens the editor, then the panel, acts
// on a row, and lets animate() run before it reads the result. Animation time is moved by hand, so
// a result that depends on an animation shows up only after that call. Layers are stored from back
// to front while the panel lists them from front to back, so the two orders have to be kept apart.
class EditorLayersTest : public EditorSavingTest {
protected:
    void TearDown() override {
        setNameEntrySheet({});
        EditorSavingTest::TearDown();
    }
    // Events are drained first, so that animations they start are already there when time moves
    // on, and once more for what the finished animations have posted.
    void animate() {
        testing_support::drainPostedEvents();
        driver.advanceInSteps(600);
        testing_support::drainPostedEvents();
    }
    // Looks through the window anew on each call and passes over panels that exist but are hidden.
    // Null means that no panel is shown.
    LayersPanel* shownPanel() const {
        for (LayersPanel* panel : window->findChildren<LayersPanel*>())
            if (panel->isVisible())
                return panel;
        return nullptr;
    }
    // The toolbar's "レイヤー" pressed and the panel shown.
    LayersPanel* openPanel(EditorScreenState& editor) {
        // The button's callback is called directly, without a mouse event. A missing button gives
        // null after a failed EXPECT, as ASSERT cannot be used in a function that returns a value;
        // callers therefore assert the result.
        auto* cell = qobject_cast<GlassButton*>(editor.chromeState().chromeKeys().value(QStringLiteral("layers")));
        EXPECT_TRUE(cell && cell->isVisible());
        if (!cell || !cell->options().onPressed)
            return nullptr;
        cell->options().onPressed();
        EXPECT_TRUE(testing_support::waitUntil([&] { return shownPanel() != nullptr; }));
        animate();
        return shownPanel();
    }
    // Layer ids from front to back.
    static QStringList frontToBack(const NotePage& page) {
        QStringList ids;
        // The last layer in the list is the frontmost, so the walk starts at the end.
        for (qsizetype i = page.drawingLayers.size() - 1; i >= 0; --i)
            ids << page.drawingLayers[i].id;
        return ids;
    }
    // Reads the notebook through a second Library on the same store, so it shows what was written
    // and not what the editor holds in memory. The pages are loaded before it is returned; an
    // unknown id gives null.
    NotebookPtr stored(const QString& id) const {
        auto fresh = std::make_shared<Library>(LibraryOptions{.store = store});
        testing_support::waitFor(fresh->load());
        for (const NotebookPtr& notebook : fresh->notebooks())
            if (notebook->id() == id) {
                testing_support::waitFor(fresh->ensureLoaded(notebook));
                return notebook;
            }
        return {};
    }

    // As a member it exists before SetUp() and until after TearDown(), so it covers the editor's
    // whole time in a test.
    testing_support::ManualAnimationDriver driver;
};

TEST_F(EditorLayersTest, AnAddedLayerIsTheWriteTargetAndNewStrokesGoToIt) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    const NotePagePtr page = editor.page();
    // A selection made before: the toolbar's panel clears it.
    const auto box = std::make_shared<NoteText>(u"x"_qs, 0xFF000000, 100, 100, NoteTextOptions{.width = 60, .height = 40});
    page->texts = {box};
    // Makes the selection inside setState, so that the editor is rebuilt with it before the panel
    // opens.
    editor.setState([&] {
        editor.selection().select({}, {box});
        editor.selection().setSelectionRect(QRectF(100, 100, 60, 40));
    });
    LayersPanel* panel = openPanel(editor);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(editor.selection().selectionRect());
    EXPECT_EQ(panel->rowNames(), QStringList{u"レイヤー1"_qs});

    const qsizetype undo = editor.undoHistory().undoEntries().size();
    panel->addButton()->click();
    animate();
    ASSERT_EQ(page->drawingLayers.size(), 2);
    // A new layer is appended, which puts it in front: index 1 on the page, but the first row in
    // the panel.
    const QString added = page->drawingLayers[1].id;
    EXPECT_EQ(page->activeLayerId, added);
    EXPECT_EQ(panel->rowNames(), (QStringList{u"レイヤー2"_qs, u"レイヤー1"_qs}));
    EXPECT_EQ(panel->rows().first()->subtitle(), u"書き込み先"_qs);
    EXPECT_EQ(panel->rows().last()->subtitle(), u"長押しで移動"_qs);
    EXPECT_EQ(panel->rows().first()->objectName(), u"drawing-layer-"_qs + added);
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 1);
    // The saving has to finish before the store is read.
    settle();
    const NotebookPtr saved = stored(note->id());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pages[0]->drawingLayers.size(), 2) << "the change is saved";

    // Closed, a stroke lands on the new layer.
    panel->findChild<QAbstractButton*>(u"layers-close"_qs)->click();
    animate();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownPanel() == nullptr; }));
    PageCanvas* canvas = editor.canvas();
    // The drag is sent by way of the window, so it would not reach the canvas if the closed panel
    // still covered it.
    PointerScript script(canvas, PointerScript::Route::Window);
    const QPointF middle = QRectF(canvas->rect()).center();
    script.drag(PointerScript::Kind::Mouse, middle, middle + QPointF(60, 30), 8, 80);
    ASSERT_FALSE(page->ink.isEmpty());
    EXPECT_EQ(page->ink.last()->layerId(), added);
}

// The cases run in order and build on one another, since each ends with its change redone. Each
// condition is false before its own step: the added layer is still the write target when the base
// layer is chosen, for example.
TEST_F(EditorLayersTest, EachChangeIsOneUndoStep) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    // An undo puts a copy of the page in its place: the page is read anew each time.
    auto page = [&] { return editor.page(); };
    LayersPanel* panel = openPanel(editor);
    ASSERT_TRUE(panel);
    panel->addButton()->click();
    animate();
    // Answers the name sheet at once with blanks around the name. The rename case expects them to
    // be trimmed.
    setNameEntrySheet([](QWidget*, const QString& title, const QString&, const QString& initial) {
        EXPECT_EQ(title, u"レイヤー名"_qs);
        EXPECT_EQ(initial, u"レイヤー2"_qs);
        return engine::readyFuture(std::optional<QString>(u" メモ "_qs));
    });
    // Ids are kept instead of layers, because they stay the same in the copy that an undo puts in
    // place.
    const QString base = page()->drawingLayers[0].id;
    const QString second = page()->drawingLayers[1].id;
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> changed;
    };
    // Finds the row anew for each case, so no row is held across a rebuild of the panel.
    auto rowOf = [&](const QString& id) { return shownPanel()->row(id); };
    const Case cases[] = {
        {"hide", [&] { rowOf(second)->visibilityButton()->click(); },
         [&] { return !page()->drawingLayers[1].visible; }},
        {"lock", [&] { rowOf(second)->lockButton()->click(); }, [&] { return page()->drawingLayers[1].locked; }},
        {"rename", [&] { rowOf(second)->renameButton()->click(); },
         [&] { return page()->drawingLayers[1].name == u"メモ"_qs; }},
        {"choose", [&] { PointerScript(rowOf(base)).tap(PointerScript::Kind::Mouse, QPointF(120, 30)); },
         [&] { return page()->activeLayerId == base; }},
        // The last row's drag handle pressed and released above the first row.
        {"reorder", [&] {
             QWidget* handle = rowOf(base)->dragHandle();
             // The point lies 10 above the area of the rows. It is mapped into the handle, as
             // QTest expects positions in the coordinates of the widget it is given.
             const QPoint above = handle->mapFrom(shownPanel()->rowsArea(), QPoint(20, -10));
             QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 10));
             QTest::mouseMove(handle, above);
             QTest::mouseRelease(handle, Qt::LeftButton, {}, above);
         },
         [&] { return frontToBack(*page()) == QStringList{base, second}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype undo = editor.undoHistory().undoEntries().size();
        c.act();
        // The result of the wait is not used; the EXPECT after animate() decides, so a timeout is
        // reported there.
        testing_support::waitUntil(c.changed);
        animate();
        EXPECT_TRUE(c.changed());
        EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 1);
        EXPECT_EQ(shownPanel(), panel) << "the panel stays open";
        // True undoes and false redoes. The condition must turn false and then true again, which
        // shows that the single entry holds the whole change.
        editor.history(true);
        EXPECT_FALSE(c.changed()) << "one undo step takes it back";
        editor.history(false);
        EXPECT_TRUE(c.changed());
    }
    // The frontmost layer paints over the others.
    EXPECT_EQ(frontToBack(*editor.page()).first(), base);

    // After renaming レイヤー2 to メモ, adding again gives レイヤー3.
    shownPanel()->addButton()->click();
    animate();
    // Only メモ and レイヤー1 are left, so the lowest free number would be 2; the new layer is still
    // numbered 3.
    EXPECT_EQ(editor.page()->drawingLayers.last().name, u"レイヤー3"_qs);
}

TEST_F(EditorLayersTest, AHiddenWriteTargetMakesThePageUnwritableAndStaleChangesAreIgnored) {
    EditorScreenState& editor = openOnNavigator(notebook(2));
    const NotePagePtr first = editor.page();
    LayersPanel* panel = openPanel(editor);
    ASSERT_TRUE(panel);
    panel->row(first->activeLayerId)->visibilityButton()->click();
    animate();
    EXPECT_EQ(first->activeLayerId, u"base"_qs) << "hiding keeps the write target";
    EXPECT_FALSE(first->canWrite());

    // The page changed underneath: a change for the page shown is ignored.
    const qsizetype undo = editor.undoHistory().undoEntries().size();
    // Each of the four calls below has one thing that does not fit: a layer id not on the page
    // (twice), a position 3 for the base layer, and the id of another page. None may add an undo
    // step.
    const QString shownPage = panel->pageId();
    panel->actions().toggleLocked(shownPage, u"gone"_qs);
    panel->actions().reorder(shownPage, u"gone"_qs, 0, 1);
    panel->actions().reorder(shownPage, u"base"_qs, 3, 0);
    panel->actions().toggleLocked(u"other-page"_qs, u"base"_qs);
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo);
    // No undo runs in this test, so the page taken at the start is still the one shown.
    EXPECT_FALSE(first->drawingLayers[0].locked);

    // Nothing opens during a contact or while busy.
    panel->findChild<QAbstractButton*>(u"layers-close"_qs)->click();
    animate();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownPanel() == nullptr; }));
    editor.pointerRouter().holdContact(3);
    // A future that is finished at once means that the panel was refused, as it otherwise stays
    // open until closed. The contact is released before busy is set, so each of the two reasons is
    // tested alone.
    EXPECT_TRUE(editor.showLayers().isFinished());
    editor.pointerRouter().releaseContact();
    editor.setBusy(true);
    EXPECT_TRUE(editor.showLayers().isFinished());
    editor.setBusy(false);
    // Gives a panel opened by mistake the time to appear before the check that there is none.
    animate();
    EXPECT_EQ(shownPanel(), nullptr);
}

}  // namespace
}  // namespace saving_testing
