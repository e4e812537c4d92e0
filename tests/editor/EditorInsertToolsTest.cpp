// The insert tools popover at the toolbar's insert cell: its tiles, the shapes and sticky
// notes it puts in the middle of the page, and the straight-line and fill tools it chooses.

#include "EditorSavingFixture.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"
#include "design/GlassButton.h"
#include "design/NotesCardHeader.h"
#include "design/ToolBubble.h"
#include "editor/EditorPhotos.h"
#include "editor/InsertToolsMenu.h"
#include "editor/PageCanvas.h"

#include <QAbstractButton>
#include <QScrollArea>

namespace saving_testing {
namespace {

// Drives the popover as a user would, from the toolbar cell to a tile, and can read a notebook
// back from the store to check what was really written.
class EditorInsertToolsTest : public EditorSavingTest {
protected:
    // Posted events are drained before the steps, as they may start an animation, and again after
    // them, as its end may post more work.
    void animate() {
        testing_support::drainPostedEvents();
        driver.advanceInSteps(600);
        testing_support::drainPostedEvents();
    }
    // A popover that is hidden can still be a child of the window, so only a visible one counts.
    // Null means that none is shown, which choose() waits for.
    InsertToolsMenu* shownMenu() const {
        for (InsertToolsMenu* menu : window->findChildren<InsertToolsMenu*>())
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
    // The insert cell of the toolbar pressed, the popover shown.
    InsertToolsMenu* openMenu(EditorScreenState& editor) {
        auto* cell = qobject_cast<GlassButton*>(editor.chromeState().chromeKeys().value(QStringLiteral("insert-tools")));
        EXPECT_TRUE(cell);
        // A cell without a press handler gives null as well, so callers have to check the result
        // before they use it.
        if (!cell || !cell->options().onPressed)
            return nullptr;
        cell->options().onPressed();
        // The popover need not be there as soon as the press returns, so this waits for it before
        // its opening animation is run to the end.
        EXPECT_TRUE(testing_support::waitUntil([&] { return shownMenu() != nullptr; }));
        animate();
        return shownMenu();
    }
    // The tile of this value tapped and the popover closed.
    void choose(EditorScreenState& editor, const QString& value) {
        InsertToolsMenu* menu = openMenu(editor);
        // A failed ASSERT leaves only this helper, not the test that called it; the test goes on,
        // so its own checks must hold up without the popover.
        ASSERT_TRUE(menu);
        InsertToolTile* tile = menu->tile(value);
        ASSERT_TRUE(tile) << value.toStdString();
        tile->click();
        animate();
        EXPECT_TRUE(testing_support::waitUntil([&] { return shownMenu() == nullptr; }));
    }
    NotebookPtr stored(const QString& id) const {
        // A new library over the same store knows nothing of the editor's objects, so what it
        // returns was read from the store.
        auto fresh = std::make_shared<Library>(LibraryOptions{.store = store});
        testing_support::waitFor(fresh->load());
        for (const NotebookPtr& notebook : fresh->notebooks())
            if (notebook->id() == id) {
                // Loading the library does not yet promise the notebook's pages, so they are
                // loaded here before a caller looks at them.
                testing_support::waitFor(fresh->ensureLoaded(notebook));
                return notebook;
            }
        // Null when the store holds no notebook with this id; callers assert on it.
        return {};
    }

    testing_support::ManualAnimationDriver driver;
};

TEST(InsertToolsMenuTest, TwentySevenTilesInThreeColumnsUnderTheHeader) {
    QWidget host;
    host.resize(420, 720);
    QString chosen;
    bool closed = false;
    auto* menu = new InsertToolsMenu([&](const QString& value) { chosen = value; }, [&] { closed = true; }, &host);
    menu->setGeometry(host.rect());
    host.show();
    // The sizes and positions read below are valid only after the layout has run, so the host is
    // shown and its posted events are handled first.
    testing_support::drainPostedEvents();

    EXPECT_EQ(menu->maximumSize(), QSize(420, 720));
    QStringList keys, labels;
    for (InsertToolTile* tile : menu->tiles()) {
        keys << tile->objectName();
        labels << tile->label();
    }
    // An ASSERT, since keys.last() and the tile indexes below need a filled list. The count is 3
    // tools and notes plus 24 shapes.
    ASSERT_EQ(keys.size(), 27);
    // The values that begin with @ are the tiles that are not shapes; the rest are shape names and
    // go into the new object's shape as they are.
    EXPECT_EQ(keys.mid(0, 4), (QStringList{u"shape-choice-@line"_qs, u"shape-choice-@sticky"_qs,
                                           u"shape-choice-@fill"_qs, u"shape-choice-rectangle"_qs}));
    EXPECT_EQ(keys.last(), u"shape-choice-star6"_qs);
    EXPECT_EQ(labels.mid(0, 3), (QStringList{u"直線"_qs, u"付箋"_qs, u"塗りつぶし"_qs}));
    EXPECT_EQ(labels.mid(3), (QStringList{u"四角形"_qs, u"丸・楕円"_qs, u"三角形"_qs, u"ひし形"_qs, u"五角形"_qs,
                                          u"六角形"_qs, u"星"_qs, u"矢印"_qs, u"角丸四角形"_qs, u"直角三角形"_qs,
                                          u"台形"_qs, u"平行四辺形"_qs, u"七角形"_qs, u"八角形"_qs, u"ハート"_qs,
                                          u"十字"_qs, u"両矢印"_qs, u"山形矢印"_qs, u"吹き出し"_qs, u"雲"_qs,
                                          u"円柱"_qs, u"書類"_qs, u"四芒星"_qs, u"六芒星"_qs}));

    // Three to a row, 8 apart, 0.88 times as wide as high.
    const QList<InsertToolTile*> tiles = menu->tiles();
    const QRect a = tiles[0]->geometry(), b = tiles[1]->geometry(), d = tiles[3]->geometry();
    EXPECT_EQ(tiles[2]->geometry().top(), a.top());
    EXPECT_EQ(d.left(), a.left()) << "the fourth tile starts the second row";
    // QRect::right() is the last pixel inside, hence the extra 1: a tile from 0 to 99 and the next
    // at 108 are 108 - 99 - 1 = 8 apart. The tolerance allows for rounded tile sizes.
    EXPECT_NEAR(b.left() - a.right() - 1, 8, 1);
    EXPECT_NEAR(d.top() - a.bottom() - 1, 8, 1);
    EXPECT_NEAR(double(a.width()) / a.height(), 0.88, 0.01);
    EXPECT_EQ(tiles[5]->previewRect().height(), 54);

    // A shape's preview is its outline in the theme's text colour, its inside left empty.
    const QRgb text = series::SeriesTheme::of(menu).colorScheme.onSurface;
    InsertToolTile* square = menu->tile(u"rectangle"_qs);
    const QImage image = square->grab().toImage();
    const QRectF preview = square->previewRect();
    const qreal ratio = image.devicePixelRatio();
    // The grabbed image is in device pixels, so a widget point is multiplied by the ratio: (10, 4)
    // is pixel (20, 8) at a ratio of 2. The mask drops the alpha, leaving only the colour to
    // compare.
    auto at = [&](QPointF p) { return QColor(image.pixel((p * ratio).toPoint())).rgb() & 0xFFFFFF; };
    EXPECT_EQ(at({preview.center().x(), preview.top() + 2.5}), text & 0xFFFFFF) << "the top edge";
    EXPECT_NE(at(preview.center()), text & 0xFFFFFF) << "not filled";

    menu->tile(u"star"_qs)->click();
    EXPECT_EQ(chosen, u"star"_qs);
    // A choice does not call the close callback, so the closing that choose() waits for has to
    // come from the side that opened the popover.
    EXPECT_FALSE(closed);
}

TEST_F(EditorInsertToolsTest, AShapeOrStickyNoteLiesInTheMiddleOfThePageActiveUnderTheHandTool) {
    // The boxes are centred on the 800 x 1132 page, whose middle is (400, 566): a 200 x 200 shape
    // starts at (400 - 100, 566 - 100) = (300, 466), and a 240 x 220 sticky note at (280, 456).
    const struct {
        const char* value;
        QRectF box;
        bool sticky;
    } cases[] = {
        {"star", {300, 466, 200, 200}, false},
        {"cloud", {300, 466, 200, 200}, false},
        {"@sticky", {280, 456, 240, 220}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const NotebookPtr note = notebook(1);
        EditorScreenState& editor = openOnNavigator(note);
        NotePage& page = *editor.page();
        ASSERT_EQ(QSizeF(page.width, page.height), QSizeF(800, 1132));
        // An older stroke is selected first, to show that the insert drops the selection. It is
        // added to the page directly, so it is no undo step and does not disturb the count below.
        const InkPtr old = stroke(10);
        page.ink << old;
        editor.selection().select({0}, {});
        ASSERT_TRUE(editor.selection().hasItems());
        editor.tools().setPenColor(0xFF243C37);
        editor.chooseTool(Tool::pen);

        choose(editor, QString::fromLatin1(c.value));
        // An ASSERT, because texts[0] is read on the next line.
        ASSERT_EQ(page.texts.size(), 1);
        const NoteText& made = *page.texts[0];
        EXPECT_EQ(QRectF(made.x, made.y, made.width, made.height), c.box);
        // The pen's colour goes to a sticky note as well; its paper has a colour of its own,
        // checked below.
        EXPECT_EQ(made.color, 0xFF243C37u);
        EXPECT_TRUE(made.text.isEmpty());
        EXPECT_EQ(made.isStickyNote(), c.sticky);
        EXPECT_EQ(made.isShape(), !c.sticky);
        if (!c.sticky) {
            EXPECT_EQ(made.shape, std::optional<QString>(QString::fromLatin1(c.value)));
            EXPECT_FALSE(made.filled);
            EXPECT_EQ(made.strokeWidth, 3);
        } else {
            EXPECT_EQ(made.paperColor, 0xFFFFE887u);
        }
        EXPECT_EQ(made.layerId(), page.activeLayerId);
        // The pointers are compared, so the active object is the one on the page and not a copy of
        // it.
        EXPECT_EQ(editor.textEdit().editedText(), page.texts[0]) << "the new object alone is active";
        // Being active is not the same as being typed into: the object has its box, but no text
        // entry has begun.
        EXPECT_FALSE(editor.textEdit().textEditing());
        EXPECT_FALSE(editor.selection().hasItems());
        EXPECT_EQ(editor.tools().tool(), Tool::hand);
        ASSERT_TRUE(editor.canvas()->activeBox()) << "its box is shown";

        // One undo step; the page written.
        ASSERT_EQ(editor.undoHistory().undoEntries().size(), 1);
        // Saving runs on after the insert returns, so the store is read only when nothing is left
        // to save; an earlier read could still find the page without the object.
        EXPECT_TRUE(testing_support::waitUntil([&] { return editor.saves().allSaved(); }));
        const NotebookPtr read = stored(note->id());
        ASSERT_TRUE(read);
        ASSERT_EQ(read->pages[0]->texts.size(), 1);
        EXPECT_EQ(read->pages[0]->texts[0]->isStickyNote(), c.sticky);
        editor.history(true);
        // The page is asked for again here, so the check holds even if undo puts another page
        // object in place of the one referred to above.
        EXPECT_TRUE(editor.page()->texts.isEmpty());
        // The next round opens an editor of its own, so this one is popped and its leaving
        // animation finished first.
        navigator->pop();
        animate();
    }
}

TEST_F(EditorInsertToolsTest, ASecondInsertLiesAboveTheFirst) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    // The insert methods are called directly here, as the popover plays no part in the order of
    // the objects.
    editor.addShape(u"rectangle"_qs);
    editor.addSticky();
    const QList<NoteTextPtr>& texts = editor.page()->texts;
    ASSERT_EQ(texts.size(), 2);
    // The place in the list and the z value agree: the later object comes second and also has the
    // greater z.
    EXPECT_GT(texts[1]->z(), texts[0]->z());
    EXPECT_EQ(editor.textEdit().editedText(), texts[1]);
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), 2);
}

TEST_F(EditorInsertToolsTest, ALockedLayerGetsANoticeForAShapeAndNothingForAStickyNote) {
    const struct {
        const char* value;
        bool notice;
    } cases[] = {
        {"@sticky", false},
        {"rectangle", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EditorScreenState& editor = openOnNavigator(notebook(1));
        // The lock is set on the page directly and so makes no undo step; the empty undo list
        // below then shows that the refused insert made none either.
        editor.page()->drawingLayers[0].locked = true;
        editor.chooseTool(Tool::pen);
        choose(editor, QString::fromLatin1(c.value));
        EXPECT_TRUE(editor.page()->texts.isEmpty());
        EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
        // A successful insert would have switched to the hand tool, so a refused one must leave
        // the pen chosen.
        EXPECT_EQ(editor.tools().tool(), Tool::pen);
        // The whole list is compared, so a second notice or a different one would fail too. It is
        // read while the editor is still open.
        EXPECT_EQ(notices(), c.notice ? QStringList{EditorPhotos::kNoWritableLayer} : QStringList{});
        navigator->pop();
        animate();
    }
}

TEST_F(EditorInsertToolsTest, TheLineAndFillTilesOnlyChooseTheirTool) {
    const struct {
        const char* value;
        Tool tool;
    } cases[] = {
        {"@line", Tool::line},
        {"@fill", Tool::fill},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EditorScreenState& editor = openOnNavigator(notebook(1));
        // The text tool is neither of the two expected tools, so the check below can pass only if
        // the tile made the change.
        editor.chooseTool(Tool::text);
        choose(editor, QString::fromLatin1(c.value));
        EXPECT_EQ(editor.tools().tool(), c.tool);
        EXPECT_TRUE(editor.page()->texts.isEmpty());
        EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
        EXPECT_FALSE(editor.textEdit().editedText());
        navigator->pop();
        animate();
    }
}

TEST_F(EditorInsertToolsTest, ThePopoverHangsFromTheInsertCellAndADismissalChoosesNothing) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    editor.chooseTool(Tool::pen);
    InsertToolsMenu* menu = openMenu(editor);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->header()->title(), u"挿入ツール"_qs);
    EXPECT_LE(menu->width(), 420);
    EXPECT_LE(menu->height(), 720);
    QWidget* cell = editor.chromeState().chromeKeys().value(QStringLiteral("insert-tools"));
    // The cell and the popover have different parents, so both are mapped to the window before
    // they are compared.
    const QRect cellRect(cell->mapTo(window.get(), QPoint()), cell->size());
    const QRect menuRect(menu->mapTo(window.get(), QPoint()), menu->size());
    EXPECT_LT(menuRect.bottom(), cellRect.top()) << "above the toolbar's cell";
    // The cell's centre has to lie within the popover's width, not at its middle: a popover 400
    // wide centred at 500 may hang from a cell centred anywhere from 300 to 700.
    EXPECT_LT(std::abs(menuRect.center().x() - cellRect.center().x()), menuRect.width() / 2 + 1);
    // The tiles scroll when they do not fit.
    auto* scroll = menu->findChild<QScrollArea*>(QStringLiteral("insert-tools-grid"));
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->widget()->height(), scroll->viewport()->height());

    // Closes the popover without a tile being clicked, so the tool, the page and the undo list
    // must be as they were before it opened.
    popToolBubble(menu);
    animate();
    EXPECT_TRUE(testing_support::waitUntil([&] { return shownMenu() == nullptr; }));
    EXPECT_EQ(editor.tools().tool(), Tool::pen);
    EXPECT_TRUE(editor.page()->texts.isEmpty());
    EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty());
}

TEST_F(EditorInsertToolsTest, TheFillTileThenATapInsideARectanglePlacesOnePicture) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    NotePage& page = *editor.page();
    // The last point repeats the first, so the outline is closed and the fill has a border on all
    // sides. The stroke goes onto the page directly, which leaves the fill as the only undo step.
    page.ink << std::make_shared<Ink>(QList<QPointF>{{200, 200}, {600, 200}, {600, 600}, {200, 600}, {200, 200}},
                                      0xFF000000u, 4.0);
    choose(editor, InsertToolsMenu::kFill);
    ASSERT_EQ(editor.tools().tool(), Tool::fill);
    // The colour the fill takes, set once the tool is chosen: choosing a tool may bring
    // back the dock's pen.
    editor.tools().setPenColor(0xFF1565C0);

    PageCanvas& canvas = *editor.canvas();
    const CanvasLayout& layout = canvas.layout();
    // From page units to canvas coordinates: scaled, moved to the page box's corner, then put
    // through the view transform. The point (400, 400) is the middle of the rectangle, far from
    // its lines.
    const QPointF inside = canvas.viewTransform().map(layout.pageBox.topLeft() + QPointF(400, 400) * layout.pageScale);
    series::testing::PointerScript script(&canvas);
    script.setTime(1000);
    script.mousePress(inside);
    script.mouseRelease(inside);
    // The fill may go on after the release, so both conditions are needed: the editor may not be
    // busy yet when first asked, and the picture may be there before the work is over.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !editor.busy() && !page.texts.isEmpty(); }, 30000));
    ASSERT_EQ(page.texts.size(), 1);
    EXPECT_TRUE(page.texts[0]->isPhoto());
    EXPECT_EQ(page.texts[0]->color, 0xFF1565C0u);
    // The line is 4 wide and centred on x = 200, so it covers 198 to 202 and the inside starts at
    // 202. On the right it starts at 598, which leaves a width of 396; the tolerances allow for
    // the picture's pixels.
    EXPECT_NEAR(page.texts[0]->x, 202, 3);
    EXPECT_NEAR(page.texts[0]->width, 396, 4);
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), 1);
}

}  // namespace
}  // namespace saving_testing
