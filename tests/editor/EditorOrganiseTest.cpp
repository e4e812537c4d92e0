// The organise menu in the editor: the menu over the selection, stamps kept in the
// preferences, copying or moving a selection to another page, and the long-press paste.

#include "EditorSavingFixture.h"

#include "corvelle_ui/controls/SeriesChoiceMenu.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "editor/PageCanvas.h"
#include "editor/ActionListRow.h"
#include "editor/LassoActionBar.h"
#include "editor/PageTargetMenu.h"
#include "editor/WritingObjectMenu.h"
#include "shell/AskText.h"
#include "shell/NotesAppearance.h"

#include <QDir>
#include <QFile>

namespace saving_testing {
namespace {

// Takes a selection through the organising actions and checks the pages, the undo history, the
// clipboard and what was stored. Tests put texts and ink straight onto a page, select them, and
// then call the editor or press a row in the menu it opens. Two pieces of shared state outlast a
// single editor: the preferences in NotesAppearance, which SetUp and TearDown redirect and
// restore, and the copied selection, which a test must reset if it needs it empty.
class EditorOrganiseTest : public EditorSavingTest {
protected:
    void SetUp() override {
        EditorSavingTest::SetUp();
        // The preferences object is shared by the whole program, so its folder is remembered here
        // and given back in TearDown.
        previousSupport = NotesAppearance::instance().supportFolder();
        NotesAppearance::instance().setSupportFolder(QDir(folder.path()).filePath(QStringLiteral("prefs")));
    }
    void TearDown() override {
        // The name handler may capture a test's local variables by reference, so it is removed as
        // soon as the test is over.
        setNameEntrySheet({});
        // A preference write may still be running. It has to end before the stamps are cleared and
        // the folder is switched back.
        testing_support::waitFor(NotesAppearance::instance().whenIdle());
        NotesAppearance::instance().stamps.clear();
        NotesAppearance::instance().setSupportFolder(previousSupport);
        EditorSavingTest::TearDown();
    }
    // The first drain lets posted events start their animations, and the second handles what the
    // advance set off.
    void animate() {
        testing_support::drainPostedEvents();
        driver.advanceInSteps(600);
        testing_support::drainPostedEvents();
    }
    // Only a visible menu counts. A hidden one that is still a child of the window is passed over,
    // and null means that none is showing.
    template <typename Menu>
    Menu* shown() const {
        for (Menu* menu : window->findChildren<Menu*>())
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
    // The size is fixed at 60 by 40, whatever the options say, so a box at (100, 100) reaches to
    // (160, 140).
    static NoteTextPtr box(double x, double y, NoteTextOptions options = {}) {
        options.width = 60;
        options.height = 40;
        return std::make_shared<NoteText>(QStringLiteral("テキスト"), 0xFF000000, x, y, options);
    }
    // The first pages of the notebook as a fresh program reads them.
    NotebookPtr stored(const QString& id) const {
        // A new Library knows only what the store holds, so a change that was never saved does not
        // appear here.
        auto fresh = std::make_shared<Library>(LibraryOptions{.store = store});
        testing_support::waitFor(fresh->load());
        for (const NotebookPtr& notebook : fresh->notebooks())
            if (notebook->id() == id) {
                testing_support::waitFor(fresh->ensureLoaded(notebook));
                return notebook;
            }
        return {};
    }

    QString previousSupport;
    testing_support::ManualAnimationDriver driver;
};

TEST_F(EditorOrganiseTest, TheMenuAlignsTheSelectedObjects) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    const NoteTextPtr a = box(100, 100);
    const NoteTextPtr b = box(220, 300);
    // Assigned directly to the page instead of through an editing action, so the boxes add nothing
    // to the undo history.
    editor.page()->texts = {a, b};

    // Nothing selected and no object given: a notice and no menu.
    testing_support::waitFor(editor.writingObjectMenu());
    EXPECT_TRUE(notices().contains(WritingObjectMenu::kNothingSelected));

    editor.selection().select({}, {a, b});
    QFuture<void> done = editor.writingObjectMenu();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown<WritingObjectMenu>() != nullptr; }));
    animate();
    WritingObjectMenu* menu = shown<WritingObjectMenu>();
    EXPECT_EQ(menu->row(QStringLiteral("math")), nullptr) << "no formula editor in this build";
    // Counted just before the press, so the difference below belongs to the alignment alone.
    const qsizetype undo = editor.undoHistory().undoEntries().size();
    // Aligning left uses the smallest x of the selection: a stands at 100 and b at 220, so only b
    // moves, by 120 to the left.
    menu->row(QStringLiteral("left"))->press();
    animate();
    testing_support::waitFor(done);
    ASSERT_TRUE(done.isFinished());
    EXPECT_EQ(b->x, 100);
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 1);
    editor.history(true);
    // The box is read from the page again, because undo may put back another object than the one b
    // points to.
    EXPECT_EQ(editor.page()->texts[1]->x, 220);
}

TEST_F(EditorOrganiseTest, AStampIsKeptOrTakenBackWhenThePreferencesCannotBeWritten) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    QStringList asked;
    // The handler answers at once, with blanks around the name. The stored stamp must carry the
    // trimmed name.
    setNameEntrySheet([&](QWidget*, const QString& title, const QString& hint, const QString&) {
        asked << title << hint;
        return engine::readyFuture(std::optional<QString>(QStringLiteral("  表 ")));
    });
    const NoteTextPtr a = box(100, 100);
    editor.page()->texts = {a};
    editor.selection().select({}, {a});
    // A copy of the selection map, so both saves below work from the same data whatever happens to
    // the selection.
    const SelectionMap map = *editor.selection().writingSelection();
    const qsizetype undo = editor.undoHistory().undoEntries().size();

    testing_support::waitFor(editor.saveStamp(map));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("スタンプの名前"), QStringLiteral("よく使う図・表")}));
    ASSERT_EQ(NotesAppearance::instance().stamps.size(), 1u);
    EXPECT_EQ(NotesAppearance::instance().stamps[0].at("name").as_string(), "表");
    EXPECT_EQ(NotesAppearance::instance().stamps[0].at("data").as_object(), map);
    EXPECT_TRUE(notices().contains(EditorScreenState::kStampSaved));
    // The file is read as well, because an entry in memory does not show that the preferences were
    // written.
    QFile file(NotesAppearance::instance().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("表")));

    // A folder that cannot be made: its parent is a file.
    QFile blocker(QDir(folder.path()).filePath(QStringLiteral("blocker")));
    // Opening for writing creates the file. An ordinary file now stands where a folder would be
    // needed, so "blocker/prefs" cannot be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    NotesAppearance::instance().setSupportFolder(blocker.fileName() + QStringLiteral("/prefs"));
    testing_support::waitFor(editor.saveStamp(map));
    // The first stamp stays and only the second is removed, so the count is 1 and not 2 or 0.
    EXPECT_EQ(NotesAppearance::instance().stamps.size(), 1u) << "the new entry is taken back";
    EXPECT_TRUE(notices().contains(EditorScreenState::kStampFailed));
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo) << "stamps take no undo step";
}

TEST_F(EditorOrganiseTest, MovingAStickyNoteTakesItsInnerPieceAndOneUndoRestoresBoth) {
    // Auto-save is switched off here, so the stored result further down can only come from a save
    // that the move itself asks for.
    const NotebookPtr note = notebook(2, false);
    EditorScreenState& editor = openOnNavigator(note);
    const NotePagePtr source = note->pages[0];
    const NotePagePtr target = note->pages[1];
    // The note covers x from 100 to 160 and y from 100 to 140.
    const NoteTextPtr sticky = box(100, 100, {.id = QStringLiteral("s"), .z = 1, .sticky = true});
    QList<QPointF> points;
    // Fifteen points from x = 120 to 260 at y = 120: the stroke starts on the note and leaves it
    // at the right edge, x = 160, so the move has to cut it in two.
    for (double x = 120; x <= 260; x += 10)
        points << QPointF(x, 120);
    // A z of 2 puts the stroke above the note, whose z is 1.
    const InkPtr crossing = std::make_shared<Ink>(points, 0xFF000000u, 2.0, InkOptions{.z = 2});
    source->texts = {sticky};
    source->ink = {crossing};
    // Only the note is selected. The stroke is not, so its inner piece travels because it lies on
    // the note.
    editor.selection().select({}, {sticky});
    editor.selection().setSelectionRect(editor.selection().selectedBounds());

    // The first argument is the page index. The second chooses moving over copying: with true the
    // source loses the objects, with false it keeps them.
    ASSERT_TRUE(editor.sendSelectionToPage(1, true));
    EXPECT_EQ(editor.page(), target);
    // The note with the piece on it moved; the piece beyond its edge stayed.
    ASSERT_EQ(target->texts.size(), 1);
    const NoteTextPtr moved = target->texts[0];
    EXPECT_TRUE(moved->isStickyNote());
    EXPECT_EQ(QPointF(moved->x, moved->y), QPointF(100, 100));
    ASSERT_EQ(target->ink.size(), 1);
    // The piece names its note by id, so it must match the id the note has on the target page,
    // whether or not that id changed in the move.
    EXPECT_EQ(target->ink[0]->stickyId(), std::optional<QString>(moved->id()));
    EXPECT_TRUE(source->texts.isEmpty());
    ASSERT_EQ(source->ink.size(), 1);
    // The outer piece belongs to no note, so moving or removing the note later must not affect it.
    EXPECT_FALSE(source->ink[0]->stickyId().has_value());
    EXPECT_FALSE(source->ink[0]->clips().isEmpty()) << "the outer piece";
    // The selection follows the note to the new page and refers to the object there.
    EXPECT_TRUE(editor.selection().selectedTexts().contains(moved));
    // Moving fills the clipboard too, so the same selection can still be pasted afterwards.
    ASSERT_TRUE(EditorSelection::copiedSelection().has_value());

    // Saved at once although auto-save is off.
    settle();
    const NotebookPtr saved = stored(note->id());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pages[1]->texts.size(), 1);
    EXPECT_TRUE(saved->pages[0]->texts.isEmpty());

    // A single undo has to change both pages: it empties the target and joins the two pieces on
    // the source into one stroke again.
    editor.history(true);
    EXPECT_TRUE(note->pages[1]->texts.isEmpty());
    EXPECT_TRUE(note->pages[1]->ink.isEmpty());
    ASSERT_EQ(note->pages[0]->texts.size(), 1);
    EXPECT_EQ(note->pages[0]->texts[0]->id(), QStringLiteral("s"));
    ASSERT_EQ(note->pages[0]->ink.size(), 1);
    EXPECT_TRUE(note->pages[0]->ink[0]->clips().isEmpty()) << "the whole stroke as it was";
    EXPECT_EQ(note->pages[0]->ink[0]->points.size(), points.size());
}

TEST_F(EditorOrganiseTest, CopyingKeepsTheSourceAndAnUnwritableTargetRefuses) {
    const NotebookPtr note = notebook(3);
    // Locking the layer makes page three unwritable, while pages one and two stay open for the
    // rest of the test.
    note->pages[2]->drawingLayers[0].locked = true;
    EditorScreenState& editor = openOnNavigator(note);
    const NoteTextPtr a = box(150, 80);
    note->pages[0]->texts = {a};
    editor.selection().select({}, {a});
    editor.selection().setSelectionRect(editor.selection().selectedBounds());

    // A refused target returns false, and the editor stays on the source page.
    EXPECT_FALSE(editor.sendSelectionToPage(2, false));
    EXPECT_TRUE(notices().contains(PageTargetMenu::kNotWritable));
    EXPECT_EQ(editor.page(), note->pages[0]);

    // The selection is not set again, so the refusal above must have left it in place.
    ASSERT_TRUE(editor.sendSelectionToPage(1, false));
    EXPECT_EQ(editor.page(), note->pages[1]);
    // The lists compare pointers, so the source must keep the very same box and not an equal one.
    EXPECT_EQ(note->pages[0]->texts, QList<NoteTextPtr>{a});
    ASSERT_EQ(note->pages[1]->texts.size(), 1);
    EXPECT_EQ(QPointF(note->pages[1]->texts[0]->x, note->pages[1]->texts[0]->y), QPointF(150, 80));
    // The copy gets an id of its own, so the two boxes in the notebook can be told apart.
    EXPECT_NE(note->pages[1]->texts[0]->id(), a->id());
}

TEST_F(EditorOrganiseTest, ThePageListSendsToTheTappedPage) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = openOnNavigator(note);
    const NoteTextPtr a = box(150, 80);
    note->pages[0]->texts = {a};
    editor.selection().select({}, {a});
    editor.selection().setSelectionRect(editor.selection().selectedBounds());
    QFuture<void> done = editor.sendSelectionToPageMenu(true);
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown<PageTargetMenu>() != nullptr; }));
    animate();
    PageTargetMenu* menu = shown<PageTargetMenu>();
    // The page being shown is listed but cannot be chosen, as sending the selection there would
    // change nothing.
    EXPECT_FALSE(menu->row(0)->isEnabled());
    EXPECT_EQ(menu->row(0)->subtitle(), PageTargetMenu::kCurrent);
    menu->row(1)->press();
    animate();
    // The menu's future ends only after the choice has been carried out, so the pages can be
    // checked straight after it.
    testing_support::waitFor(done);
    EXPECT_EQ(editor.page(), note->pages[1]);
    EXPECT_TRUE(note->pages[0]->texts.isEmpty());
    EXPECT_EQ(note->pages[1]->texts.size(), 1);
}

TEST_F(EditorOrganiseTest, ALongPressWithTheHandPastesTheCopiedSelectionAtThePress) {
    const NotebookPtr note = notebook(2);
    // Locked for the last part of the test, where a page that cannot be written has to refuse the
    // paste.
    note->pages[1]->drawingLayers[0].locked = true;
    EditorScreenState& editor = openOnNavigator(note);
    // The copied selection is static and may still hold something from an earlier test.
    EditorSelection::copiedSelection().reset();
    editor.chooseTool(Tool::hand);
    // The canvas receives its handlers when the editor is built, so a change of tool or clipboard
    // shows in them only after setState.
    editor.setState();
    EXPECT_FALSE(editor.canvas()->handlers().longPress) << "nothing copied: no long press";

    const NoteTextPtr a = box(150, 80);
    note->pages[0]->texts = {a};
    editor.selection().select({}, {a});
    editor.selection().setSelectionRect(editor.selection().selectedBounds());
    EditorSelection::copiedSelection() = editor.selection().selectionMap();
    // Cleared so that the selection found after the paste can only be the pasted box.
    editor.selection().clear();
    editor.chooseTool(Tool::pen);
    editor.setState();
    EXPECT_FALSE(editor.canvas()->handlers().longPress) << "only with the hand";
    editor.chooseTool(Tool::hand);
    editor.setState();
    ASSERT_TRUE(editor.canvas()->handlers().longPress);

    // Turns the page point (300, 400) into canvas coordinates: first scaled, then shifted by
    // fromPageBox. At a scale of 0.5 the scaled point would be (150, 200).
    const QPointF at = editor.canvas()->fromPageBox(QPointF(300, 400) * editor.viewport().pageScale());
    editor.canvas()->handlers().longPress(at);
    animate();
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return window->findChild<series::SeriesChoiceMenuPanel*>() != nullptr; }));
    animate();
    shown<series::SeriesChoiceMenuPanel>()->choose(0);
    animate();
    ASSERT_TRUE(testing_support::waitUntil([&] { return note->pages[0]->texts.size() == 2; }));
    const NoteTextPtr pasted = note->pages[0]->texts[1];
    // The map's reference point lands on the pressed page point.
    const SelectionMap& copied = *EditorSelection::copiedSelection();
    // The box keeps its distance from the map's reference point. If that point were at x = 140,
    // the box at 150 would land at 300 + 150 - 140 = 310. The tolerance allows for rounding in the
    // coordinate conversion.
    EXPECT_NEAR(pasted->x, 300 + a->x - copied.at("x").to_number<double>(), 0.5);
    EXPECT_NEAR(pasted->y, 400 + a->y - copied.at("y").to_number<double>(), 0.5);
    EXPECT_NE(pasted->id(), a->id());
    EXPECT_EQ(editor.selection().selectedTexts(), QSet<NoteTextPtr>{pasted});
    EXPECT_TRUE(EditorSelection::copiedSelection().has_value()) << "a paste keeps the clipboard";

    // A page that cannot be written opens no menu.
    editor.changePage(1);
    editor.chooseTool(Tool::hand);
    editor.setState();
    // Called directly, since no menu appears through which a press could be followed. The future
    // is already finished when the call returns.
    QFuture<void> refused = editor.longPressPaste(at);
    EXPECT_TRUE(refused.isFinished());
    animate();
    EXPECT_FALSE(shown<series::SeriesChoiceMenuPanel>());
    EXPECT_TRUE(note->pages[1]->texts.isEmpty());
    // Emptied again so that later tests do not start with a filled clipboard.
    EditorSelection::copiedSelection().reset();
}

TEST_F(EditorOrganiseTest, TheBarOverASelectedBoxOrganisesCopiesAndDeletesAndHoldsItsPointers) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    const NoteTextPtr a = box(150, 300);
    note->pages[0]->texts = {a};
    // Selected inside setState so that the bar is built for this selection in the same step.
    editor.setState([&] {
        editor.selection().select({}, {a});
        editor.selection().setSelectionRect(editor.selection().selectedBounds());
    });
    animate();
    ASSERT_TRUE(editor.chromeState().lassoBar() && editor.chromeState().lassoBar()->isVisible());
    EXPECT_EQ(editor.chromeState().lassoBar()->shownLabels(),
              (QStringList{LassoActionBar::kOrganise, LassoActionBar::kCopy, LassoActionBar::kLayers,
                           LassoActionBar::kDelete}))
        << "no colour for a text box; the coach waits for its panel";
    // Each of the four actions is 44 wide, 176 in all, so a change in the number of labels changes
    // the width too.
    EXPECT_EQ(editor.chromeState().lassoBar()->width(), 4 * 44);
    EXPECT_EQ(editor.chromeState().lassoBar()->height(), 76);
    QWidget* bar = editor.chromeState().lassoBar();
    // The hit test takes window coordinates, so the centre of the bar is mapped to its window
    // first.
    const QPoint centre = bar->mapTo(bar->window(), bar->rect().center());
    EXPECT_TRUE(editor.selection().hitsSelectionControl(centre)) << "a press on the bar keeps the selection";
    // The bar is 76 high and reaches 38 below its centre, so a point 200 below lies well outside.
    EXPECT_FALSE(editor.selection().hitsSelectionControl(centre + QPoint(0, 200)));
    // A contact on the page hides it.
    editor.setState([&] { editor.pointerRouter().holdContact(3); });
    EXPECT_FALSE(editor.chromeState().lassoBar()->isVisible());
    // The contact only hides the bar. The selection remains, so the bar returns without selecting
    // again.
    editor.setState([&] { editor.pointerRouter().releaseContact(); });
    EXPECT_TRUE(editor.chromeState().lassoBar()->isVisible());
}

}  // namespace
}  // namespace saving_testing
