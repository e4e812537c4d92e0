// The selection component on its own: bounds, groups, sticky notes, deletion, the three
// transforms and the lasso filter, over a page with a counting view of the editor.

#include "editor/EditorSelection.h"
#include "editor/NoteDegrees.h"
#include "ink/InkRenderBounds.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace notes;

namespace {

// The sticky id defaults to none, so a stroke belongs to no note unless a test passes that note's
// id.
InkPtr stroke(QList<QPointF> points, double width = 3, std::optional<QString> sticky = {}, QList<QPointF> nibs = {}) {
    return std::make_shared<Ink>(std::move(points), 0xFF000000, width,
                                 InkOptions{.z = 5, .nibs = nibs, .stickyId = sticky});
}

// The options arrive by value and their width and height are overwritten, so a caller's braces set
// only the other fields, such as angle, lock or group.
NoteTextPtr object(double x, double y, double w, double h, NoteTextOptions options = {}) {
    options.width = w;
    options.height = h;
    return std::make_shared<NoteText>(QStringLiteral("テキスト"), 0xFF000000, x, y, options);
}

// Connects one selection to a page through callbacks that count their calls, so a test can tell a
// refused action from a completed one. The callbacks capture the fixture itself and read its
// members at call time.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = std::make_shared<NotePage>();
        EditorSelectionView view;
        // The page is fetched on each call, so tests can replace its strokes and texts after SetUp
        // without setting the view again.
        view.page = [this] { return page; };
        view.change = [this](const std::function<void()>& change) {
            ++changes;
            // The callback has to run what it is handed, since the state change itself is inside
            // that function.
            change();
        };
        view.checkpoint = [this] {
            ++checkpoints;
            // The copy must come before the sticky preparation, which may cut strokes at a note's
            // edge. Taken the other way round, the snapshot would already hold the cut pieces and
            // undo could not bring back the whole stroke.
            snapshot = page->copy();
            selection.prepareSelectedStickyMove();
        };
        view.persist = [this] { ++persists; };
        selection.setView(std::move(view));
    }

    NotePagePtr page;
    // Null until the first checkpoint, so read it only after an action that makes one.
    NotePagePtr snapshot;
    EditorSelection selection;
    int changes = 0;
    int checkpoints = 0;
    int persists = 0;
};

}  // namespace

TEST_F(SelectionTest, BoundsOfStrokesAndObjects) {
    EXPECT_FALSE(selection.selectedBounds()) << "nothing selected";
    // The side is the full edge of the expected square, and half of it is the reach beyond the
    // point.
    struct Case {
        double width;
        QList<QPointF> nibs;
        double side;
    };
    // The plain cases fit a reach of max(8, width + 4) on each side: width 3 gives 8 and side 16,
    // width 10 gives 14 and side 28, and width 1 stays at the minimum of 8. With nibs the expected
    // reach is 2 * 3 + 4 = 10, so the side is 20.
    for (const Case& c : {Case{3, {}, 16}, Case{10, {}, 28}, Case{1, {}, 16}, Case{2, {{0.5, 0}, {0, 0}}, 2 * (2 * 3 + 4)}}) {
        SCOPED_TRACE(c.width);
        // Both points coincide, so the box around them has no size and the measured bounds are
        // nothing but the margin.
        page->ink = {stroke({{100, 100}, {100, 100}}, c.width, {}, c.nibs)};
        selection.select({0}, {});
        EXPECT_EQ(*selection.selectedBounds(), QRectF(100 - c.side / 2, 100 - c.side / 2, c.side, c.side));
    }
    // A clipped stroke: its render bounds.
    const InkPtr clipped = stroke({{100, 100}, {200, 100}});
    clipped->setClips({GeometryClip({{90, 90}, {150, 90}, {150, 110}, {90, 110}}, false)});
    // Index 0 is still selected from the loop. Strokes are selected by their position in the
    // page's list, so the selection now means this new stroke without another select call.
    page->ink = {clipped};
    EXPECT_EQ(*selection.selectedBounds(), inkRenderBounds(clipped));

    // A rotated object reaches 8 beyond each of its turned corners.
    const NoteTextPtr box = object(100, 100, 100, 50, {.angle = std::numbers::pi / 2});
    page->ink.clear();
    page->texts = {box};
    selection.select({}, {box});
    // Turned a quarter about its centre (150, 125): 50 wide and 100 high.
    const QRectF bounds = *selection.selectedBounds();
    // A tolerance is needed because the cosine of a floating-point quarter turn is not exactly
    // zero.
    EXPECT_NEAR(bounds.left(), 125 - 8, 1e-9);
    EXPECT_NEAR(bounds.right(), 175 + 8, 1e-9);
    EXPECT_NEAR(bounds.top(), 75 - 8, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 175 + 8, 1e-9);
}

TEST_F(SelectionTest, GroupsWidenToWholeGroupsWithAttachedStrokes) {
    const NoteTextPtr a = object(0, 0, 50, 50, {.groupId = QStringLiteral("g")});
    const NoteTextPtr b = object(200, 0, 50, 50, {.groupId = QStringLiteral("g"), .sticky = true});
    // Shares the group id but is locked, so widening the selection must pass over it.
    const NoteTextPtr locked = object(400, 0, 50, 50, {.locked = true, .groupId = QStringLiteral("g")});
    const NoteTextPtr other = object(600, 0, 50, 50);
    page->texts = {a, b, locked, other};
    // Stroke 0 lies over object a but carries no sticky id, while stroke 1 carries the id of b.
    // Only the second may join, which shows that the id decides and not the position.
    page->ink = {stroke({{10, 10}}), stroke({{210, 10}}, 3, b->id())};

    selection.select({}, {a});
    selection.expandWritingGroup();
    EXPECT_EQ(selection.selectedTexts(), (QSet<NoteTextPtr>{a, b}));
    EXPECT_EQ(selection.selectedInks(), QSet<int>{1}) << "the stroke written on the grouped sticky note";

    // Without group ids nothing joins, not even a sticky note's strokes.
    const NoteTextPtr lone = object(0, 300, 50, 50, {.sticky = true});
    page->texts << lone;
    page->ink << stroke({{10, 310}}, 3, lone->id());
    selection.select({}, {lone});
    selection.expandWritingGroup();
    EXPECT_EQ(selection.selectedTexts(), QSet<NoteTextPtr>{lone});
    EXPECT_TRUE(selection.selectedInks().isEmpty());
}

TEST_F(SelectionTest, DeletingAStickyNoteTakesWhatIsWrittenOnIt) {
    const NoteTextPtr note = object(100, 100, 100, 100, {.id = QStringLiteral("n"), .z = 3, .sticky = true});
    const InkPtr onIt = stroke({{130, 130}, {170, 170}}, 2);
    // Runs from x 50 to 150 and so crosses the note's left edge at x 100. The part outside must
    // survive the deletion and the part inside must go.
    const InkPtr crossing = stroke({{50, 150}, {150, 150}}, 2);
    const InkPtr away = stroke({{500, 500}, {510, 510}}, 2);
    page->texts = {note};
    page->ink = {onIt, crossing, away};
    selection.select({}, {note});
    selection.setSelectionRect(QRectF(100, 100, 100, 100));
    // Deletion calls the checkpoint first, and the fixture's checkpoint prepares the sticky note,
    // so the crossing stroke is already cut when the selected items are removed.
    ASSERT_TRUE(selection.deleteSelection());
    EXPECT_EQ(checkpoints, 1);
    EXPECT_EQ(persists, 1);
    EXPECT_TRUE(page->texts.isEmpty());
    // The outer piece of the crossing stroke stays, unattached; the rest went.
    ASSERT_EQ(page->ink.size(), 2);
    EXPECT_FALSE(page->ink[0]->stickyId());
    // The remaining piece keeps the full point list of the original, so the cut does not show in
    // the points.
    EXPECT_EQ(page->ink[0]->points.items(), crossing->points.items());
    EXPECT_EQ(page->ink[1], away);
    EXPECT_FALSE(selection.selectionRect());
    EXPECT_FALSE(selection.hasItems());
    EXPECT_EQ(snapshot->ink.size(), 3) << "the undo step is the page before the cut";
}

TEST_F(SelectionTest, ALockedObjectBlocksDeletion) {
    const NoteTextPtr locked = object(0, 0, 50, 50, {.locked = true});
    page->texts = {locked};
    page->ink = {stroke({{10, 10}})};
    // One locked object among the selected items refuses the whole deletion, so the unlocked
    // stroke stays as well.
    selection.select({0}, {locked});
    EXPECT_FALSE(selection.deleteSelection());
    // The refusal has to come before the checkpoint, otherwise undo would gain a step that changes
    // nothing.
    EXPECT_EQ(checkpoints, 0) << "no undo entry";
    EXPECT_EQ(persists, 0);
    EXPECT_EQ(page->ink.size(), 1);
    EXPECT_EQ(page->texts.size(), 1);
    EXPECT_TRUE(selection.hasItems());
}

TEST_F(SelectionTest, StaleStrokeIndexesAreSkipped) {
    page->ink = {stroke({{10, 10}, {20, 20}}), stroke({{30, 30}, {40, 40}})};
    // Another pane or an undo shortened the list under the selection.
    selection.select({0, 1, 5, 9}, {});
    selection.setSelectionRect(QRectF(0, 0, 50, 50));
    // Only strokes 0 and 1 exist. Their points span 10 to 40, and the reach of 8 on each side
    // makes that 2 to 48, hence a size of 46.
    EXPECT_EQ(*selection.selectedBounds(), QRectF(2, 2, 46, 46));
    // The frame doubles from 50 to 100 with its corner at the origin, so (10, 10) becomes (20,
    // 20).
    selection.transformSelection(QRectF(0, 0, 100, 100));
    EXPECT_EQ(page->ink[0]->points.first(), QPointF(20, 20));
    selection.rotateSelection(std::numbers::pi);
    EXPECT_TRUE(selection.deleteSelection());
    EXPECT_TRUE(page->ink.isEmpty());

    // Sticky preparation skips them too.
    const NoteTextPtr note = object(0, 0, 100, 100, {.sticky = true});
    page->texts = {note};
    page->ink = {stroke({{40, 40}, {50, 50}})};
    selection.select({0, 7}, {note});
    selection.prepareSelectedStickyMove();
    // Index 7 is removed from the selection itself here, not merely passed over.
    EXPECT_EQ(selection.selectedInks(), QSet<int>{0});
}

TEST_F(SelectionTest, ResizingMovesPointsAndBoxesNotWidths) {
    const InkPtr line = stroke({{100, 100}, {200, 200}}, 4);
    line->setClips({GeometryClip({{100, 100}, {200, 100}, {200, 200}}, true)});
    const NoteTextPtr text = object(150, 150, 50, 50, {.angle = 0.3, .fontSize = 20});
    // Long enough that the resized box needs another font size, which the check for a changed size
    // below depends on.
    text->text = QStringLiteral("ぎっしり詰まった長い文章を書いておく");
    page->ink = {line};
    page->texts = {text};
    selection.select({0}, {text});
    selection.setSelectionRect(QRectF(100, 100, 100, 100));
    selection.setLassoPath({{100, 100}, {200, 200}});
    const qint64 revision = line->revision();
    // Points map from the old frame to the new one: x doubles its distance from 100 and y halves
    // it. So (200, 200) becomes (300, 150), and the box at (150, 150) sized 50 by 50 becomes (200,
    // 125) sized 100 by 25. Clips and the lasso path follow the same mapping.
    selection.transformSelection(QRectF(100, 100, 200, 50));
    EXPECT_EQ(line->points.items(), (QList<QPointF>{{100, 100}, {300, 150}}));
    EXPECT_EQ(line->width(), 4) << "widths stay";
    EXPECT_GT(line->revision(), revision);
    EXPECT_EQ(line->clips().first().points(), (QList<QPointF>{{100, 100}, {300, 100}, {300, 150}}));
    EXPECT_TRUE(line->clips().first().exclude());
    EXPECT_EQ(QRectF(text->x, text->y, text->width, text->height), QRectF(200, 125, 100, 25));
    EXPECT_DOUBLE_EQ(text->angle, 0.3) << "the angle stays";
    EXPECT_NE(text->fontSize, 20) << "the text is refitted to its box";
    EXPECT_EQ(selection.lassoPath(), (QList<QPointF>{{100, 100}, {300, 150}}));
    EXPECT_EQ(*selection.selectionRect(), QRectF(100, 100, 200, 50));
    // A move keeps the text's size.
    const double fitted = text->fontSize;
    // The frame keeps its size and shifts by (30, 40), so the box goes from (200, 125) to (230,
    // 165) and the font size must not be fitted again.
    selection.transformSelection(QRectF(130, 140, 200, 50));
    EXPECT_EQ(text->fontSize, fitted);
    EXPECT_EQ(QPointF(text->x, text->y), QPointF(230, 165));
    // Puts everything back, so the last check can compare with the points from the first resize.
    selection.transformSelection(QRectF(100, 100, 200, 50));

    // A rectangle without area transforms nothing.
    selection.setSelectionRect(QRectF(100, 100, 0, 50));
    selection.transformSelection(QRectF(0, 0, 10, 10));
    EXPECT_EQ(line->points.items(), (QList<QPointF>{{100, 100}, {300, 150}}));
}

TEST_F(SelectionTest, HandlesKeepTenUnitsAndTheirKeys) {
    const QRectF r(100, 100, 50, 40);
    // The signs name the dragged corner: -1 is left or top, 1 is right or bottom. The opposite
    // corner stays fixed.
    struct Case {
        int dx, dy;
        QPointF d;
        QRectF expected;
    };
    // The frame ends at (150, 140). Dragging its top left corner by 500 would pass the opposite
    // corner, so it stops 10 units short at (140, 130). The last two cases stay above the minimum
    // and follow the drag exactly.
    for (const Case& c : {Case{-1, -1, {500, 500}, QRectF(QPointF(140, 130), QPointF(150, 140))},
                          Case{1, 1, {-500, -500}, QRectF(QPointF(100, 100), QPointF(110, 110))},
                          Case{1, -1, {20, -20}, QRectF(QPointF(100, 80), QPointF(170, 140))},
                          Case{-1, 1, {-5, 5}, QRectF(QPointF(95, 100), QPointF(150, 145))}}) {
        SCOPED_TRACE(qPrintable(EditorSelection::resizeKey(c.dx, c.dy)));
        EXPECT_EQ(EditorSelection::resizedRect(r, c.dx, c.dy, c.d), c.expected);
    }
    EXPECT_TRUE(EditorSelection::resizeKey(-1, -1).endsWith(QStringLiteral("-1.0--1.0")));
    EXPECT_TRUE(EditorSelection::resizeKey(1, 1).endsWith(QStringLiteral("1.0-1.0")));
    // A hyphen separates the two numbers, so a negative second number shows as a double hyphen.
    EXPECT_EQ(EditorSelection::resizeKey(1, -1), QStringLiteral("selection-resize-1.0--1.0"));

    // Which control lies under a point, at a view scale of 2 (handles hit 22 page units).
    page->ink = {stroke({{120, 120}})};
    selection.select({0}, {});
    selection.setSelectionRect(r);
    EXPECT_EQ(selection.controlAt({90, 90}, 2), (SelectionControl{SelectionControl::Kind::resize, -1, -1}));
    EXPECT_EQ(selection.controlAt({160, 145}, 2), (SelectionControl{SelectionControl::Kind::resize, 1, 1}));
    // The centre is 25 units across from each corner, beyond the reach of the handles, so it means
    // a move.
    EXPECT_EQ(selection.controlAt({125, 120}, 2), SelectionControl{SelectionControl::Kind::move});
    EXPECT_FALSE(selection.controlAt({300, 300}, 2));
}

TEST_F(SelectionTest, ARotateDragSnapsNearNinetyDegrees) {
    const InkPtr line = stroke({{100, 100}, {140, 100}}, 2, {}, {{1, 0}, {1, 0}});
    page->ink = {line};
    selection.select({0}, {});
    selection.setSelectionRect(QRectF(100, 90, 40, 20));
    const QPointF centre(120, 100);
    // The drag starts straight to the right of the centre, at angle 0, so the pointer's angle in
    // the loop equals the angle dragged.
    selection.beginRotation(centre + QPointF(50, 0));
    EXPECT_EQ(selection.rotationCenter(), centre);
    struct Case {
        double raw;
        double shown;
    };
    // Through the snap and out again: the unsnapped angle keeps accumulating.
    for (const Case& c : {Case{60, 60}, Case{87, 87}, Case{88, 90}, Case{91, 90}, Case{92, 90}, Case{93, 93},
                          Case{88, 90}, Case{45.5, 45}}) {
        SCOPED_TRACE(c.raw);
        const double a = c.raw * std::numbers::pi / 180;
        selection.rotateToward(centre + QPointF(50 * std::cos(a), 50 * std::sin(a)));
        EXPECT_NEAR(selection.selectionAngle() * 180 / std::numbers::pi, c.shown, 1e-6);
    }
    // The stroke and its nib vectors turned by the shown angle (45°).
    const double q = std::numbers::pi / 4;
    // The point starts 20 units left of the centre, so 45 degrees take it to about (105.86,
    // 85.86).
    EXPECT_NEAR(line->points.first().x(), 120 - 20 * std::cos(q), 1e-6);
    EXPECT_NEAR(line->points.first().y(), 100 - 20 * std::sin(q), 1e-6);
    // Nibs are directions, so they turn without regard to the centre.
    EXPECT_NEAR(line->nibs.first().x(), std::cos(q), 1e-6);
    EXPECT_NEAR(line->nibs.first().y(), std::sin(q), 1e-6);
    // The frame is taken anew from the turned stroke and is not the old frame turned.
    EXPECT_EQ(*selection.selectionRect(), *selection.selectedBounds());

    // An object turns about the centre and adds the step to its angle.
    const NoteTextPtr box = object(200, 90, 40, 20);
    page->texts = {box};
    selection.select({}, {box});
    // The stroke's drag left the angle at 45 degrees, so it is cleared before the next rotation.
    selection.setSelectionAngle(0);
    selection.setSelectionRect(QRectF(200, 90, 40, 20));
    // Must follow the new frame, whose centre (220, 100) is also the box's own. The turn therefore
    // changes the angle and leaves the position alone.
    selection.beginRotation({300, 100});
    selection.rotateSelection(std::numbers::pi / 2);
    EXPECT_NEAR(box->x + 20, 220, 1e-9);
    EXPECT_NEAR(box->y + 10, 100, 1e-9);
    EXPECT_NEAR(box->angle, std::numbers::pi / 2, 1e-9);
}

TEST_F(SelectionTest, TurningAKindOffDropsTheWholeSelection) {
    EXPECT_EQ(selection.lassoFilter(), EditorSelection::allKinds());
    QStringList labels;
    for (const EditorSelection::Kind& kind : EditorSelection::kinds())
        labels << kind.label;
    EXPECT_EQ(labels, (QStringList{"ペン", "写真", "付箋", "テキスト", "図形"}));
    page->ink = {stroke({{10, 10}})};
    const NoteTextPtr text = object(0, 0, 10, 10);
    page->texts = {text};
    selection.select({0}, {text});
    selection.setSelectionRect(QRectF(0, 0, 20, 20));
    selection.setLassoPath({{0, 0}, {20, 0}, {20, 20}});
    // A non-zero angle makes the later reset visible.
    selection.setSelectionAngle(1);
    // Counted from here so that changes made by the setup calls above do not matter.
    const int before = changes;
    selection.setLassoKind(QStringLiteral("text"), false);
    EXPECT_EQ(changes, before + 1) << "one state change";
    EXPECT_FALSE(selection.lassoFilter().contains(QStringLiteral("text")));
    EXPECT_FALSE(selection.hasItems()) << "the strokes go too";
    EXPECT_TRUE(selection.lassoPath().isEmpty());
    EXPECT_FALSE(selection.selectionRect());
    EXPECT_EQ(selection.selectionAngle(), 0);
    selection.setLassoKind(QStringLiteral("text"), true);
    EXPECT_EQ(selection.lassoFilter(), EditorSelection::allKinds());

    // Kinds of objects, in the order of the tests.
    EXPECT_EQ(EditorSelection::kindOf(*object(0, 0, 1, 1, {.shape = QStringLiteral("rectangle"), .mathSource = QStringLiteral("x")})),
              QStringLiteral("text"));
    EXPECT_EQ(EditorSelection::kindOf(*object(0, 0, 1, 1, {.shape = QStringLiteral("rectangle"), .sticky = true})),
              QStringLiteral("shape"));
    EXPECT_EQ(EditorSelection::kindOf(*object(0, 0, 1, 1, {.sticky = true})), QStringLiteral("sticky"));
}

TEST_F(SelectionTest, ClaimedPointersHideTheFrameUntilTheLastEnds) {
    selection.beginSelectionDrag(1);
    selection.beginSelectionDrag(2);
    EXPECT_TRUE(selection.movingSelection());
    const int tick = selection.canvasTick();
    selection.endSelectionDrag(1);
    EXPECT_TRUE(selection.movingSelection());
    selection.endSelectionDrag(2);
    EXPECT_FALSE(selection.movingSelection());
    // Each of the two known pointers that ended added one tick, including the first, which left
    // the frame hidden.
    EXPECT_EQ(selection.canvasTick(), tick + 2);
    selection.endSelectionDrag(3);
    EXPECT_EQ(selection.canvasTick(), tick + 2) << "an unknown pointer changes nothing";
}
