/*
 * Drives one page canvas the way an editor would. A whole build lays out a notebook page from an
 * input, contact builds take over single strokes between whole builds, and a bump of the live
 * counter redraws the stroke being written. The cases judge the outcome by node geometry, hit
 * tests, paint and build counts, node serials and grabbed pixels. Pages and strokes are shared
 * objects, so a case often changes one in place and then rebuilds, bumps a counter or hands over a
 * contact. Gesture timers are moved on by hand, after the pointer script has played.
 */
#include "editor/CommittedInkNode.h"
#include "editor/DraftingAidNodes.h"
#include "editor/InkPainterNode.h"
#include "editor/LiveInkLayer.h"
#include "editor/NoteObjectNode.h"
#include "editor/PageCanvas.h"
#include "editor/PageSurfaceNode.h"
#include "editor/StraightLineAngleNode.h"
#include "editor/EditorObservables.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "ink/CommittedInkLayer.h"
#include "ink/LiveInkCache.h"
#include "model/NoteText.h"
#include "corvelle_ui/support/PointerScript.h"
#include "support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>

using namespace notes;
using series::testing::ManualGestureTimers;
using series::testing::PointerScript;
using Kind = PointerScript::Kind;

namespace {

// Makes a wavy stroke of twelve points, four page units apart, so it reaches 44 units to the right
// of its origin and swings at most 6 above or below it. The origin thus decides where a stroke
// lies among the others, and z where it falls in the paint order.
InkPtr stroke(QPointF origin, int z, const QString& pen = u"pen"_qs, bool marker = false) {
    QList<QPointF> points;
    for (int k = 0; k < 12; ++k)
        points.append(origin + QPointF(k * 4, 6 * std::sin(k * 0.7)));
    return std::make_shared<Ink>(points, marker ? 0xffffd000 : 0xff202020, 3,
                                 InkOptions{.z = z, .penStyle = pen, .smooth = true, .marker = marker});
}

// A written A4 page with strokes below and above one text box.
NotePagePtr writtenPage() {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = u"dots"_qs});
    // Six rows of ten strokes from y 80 to 380 take z 0 to 59, all below the text box's 100.
    // Stroke 37, for example, starts at (530, 260).
    for (int i = 0; i < 60; ++i)
        page->ink.append(stroke(QPointF(40 + (i % 10) * 70, 80 + (i / 10) * 60), i));
    page->texts.append(std::make_shared<NoteText>(u"ようこそ"_qs, 0xff203040, 100, 600, NoteTextOptions{.z = 100}));
    // Two rows at y 900 and 960 take z 200 to 219, above the text box, so the ink is painted in
    // one part before it and one after it. Later cases build on these being the topmost strokes: a
    // new one at y 1000 lies below the rows, one at y 500 above them.
    for (int i = 0; i < 20; ++i)
        page->ink.append(stroke(QPointF(60 + (i % 10) * 70, 900 + (i / 10) * 60), 200 + i));
    return page;
}

// Holds a canvas together with what its input points at. The counter, the cache and the retainer
// are declared before the canvas, and members are destroyed in reverse order, so the canvas goes
// while they still exist. Keep that order when the input gets another pointer.
struct CanvasFixture {
    ManualGestureTimers timers;  // before any recogniser is made
    RepaintCounter liveRepaint;
    LiveInkCache liveCache;
    CommittedInkRetainer retainer;
    PageCanvas canvas;
    PageCanvasInput input;
    QStringList log;

    // The size is set before the first build, so the layout is fitted to it. At 1000 by 700 the
    // page of 800 by 1132 units is scaled by 692 / 1132, about 0.611. Its box then runs from about
    // x 255 to 745 and from y 4 to 696, and the positions tapped in the cases follow from that.
    // The second, empty page gives the first a neighbour.
    explicit CanvasFixture(QSize size = QSize(1000, 700)) {
        input.pages = {writtenPage(), std::make_shared<NotePage>()};
        input.tool = Tool::pen;
        input.penKind = PenKind::pen;
        input.liveRepaint = &liveRepaint;
        input.liveCache = &liveCache;
        input.committedInk = &retainer;
        canvas.resize(size);
        canvas.build(input);
    }
    // Changes to the fields of `input` reach the canvas with this call. The pages and strokes in
    // it are shared, so a change inside one of those can be noticed without it.
    void rebuild() { canvas.build(input); }
    // Shows the window and runs the events that follow, so the first paints are over before a case
    // notes its counts. Otherwise a later drain would add them to the paints under test.
    void showAndSettle() {
        canvas.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        testing_support::drainPostedEvents();
    }
    // Collects the paint counts of the paper, the shadow and the page's layer nodes, leaving out
    // the layers that draw the stroke being written. Comparing two such lists also catches a layer
    // node that came or went, since their lengths then differ.
    QList<int> otherPaints() {
        QList<int> counts{canvas.surfaceNode()->paintCount(), canvas.shadowNode()->paintCount()};
        for (series::CanvasNode* node : canvas.pageLayerNodes())
            counts.append(node->paintCount());
        return counts;
    }
};

}  // namespace

TEST(PageCanvas, LaysTheCurrentPageOutFittedAndCentred) {
    CanvasFixture f;
    // The height decides the fit: 700 less a margin of 4 above and below leaves 692 for 1132
    // units, while the width alone would allow more than full size.
    EXPECT_NEAR(f.canvas.layout().fitScale, 692.0 / 1132, 1e-12);
    const QRectF box = f.canvas.pageBox()->deviceTransform().mapRect(f.canvas.pageBox()->bounds());
    EXPECT_NEAR(box.center().x(), 500, 1e-9);
    EXPECT_NEAR(box.center().y(), 350, 1e-9);
    EXPECT_TRUE(f.canvas.shadowNode()->isVisible());
    // The paint order: committed ink, the text box, committed ink again.
    const QList<series::CanvasNode*> nodes = f.canvas.pageLayerNodes();
    // At least three rather than exactly three, as the ink on either side of the text box may be
    // divided into several batches.
    ASSERT_GE(nodes.size(), 3);
    EXPECT_NE(dynamic_cast<CommittedInkNode*>(nodes.first()), nullptr);
    EXPECT_NE(dynamic_cast<CommittedInkNode*>(nodes.last()), nullptr);
    int objects = 0;
    for (series::CanvasNode* node : nodes)
        objects += dynamic_cast<NoteObjectNode*>(node) != nullptr;
    EXPECT_EQ(objects, 1);

    // Two columns: no shadow, the even page ends on the centre line.
    f.input.twoColumns = true;
    f.rebuild();
    EXPECT_FALSE(f.canvas.shadowNode()->isVisible());
    EXPECT_NEAR(f.canvas.pageBox()->deviceTransform().mapRect(f.canvas.pageBox()->bounds()).right(), 500, 1e-9);
}

// Checks the stacking in two ways: by the order of the children, where a later one paints over an
// earlier one, and by a pixel of the finished picture. Plain paper without strokes keeps anything
// else away from that pixel, so it can be compared with exact white.
TEST(PageCanvas, ThePaperLiesAboveItsShadowAndTheNeighbouringPages) {
    CanvasFixture f;
    f.input.pages = {std::make_shared<NotePage>(NotePageOptions{.paper = u"plain"_qs}),
                     std::make_shared<NotePage>(NotePageOptions{.paper = u"plain"_qs})};
    f.rebuild();
    f.showAndSettle();
    const QList<series::CanvasNode*> order = [&] {
        QList<series::CanvasNode*> nodes;
        for (const auto& child : f.canvas.surfaceNode()->parent()->children())
            nodes.append(child.get());
        return nodes;
    }();
    EXPECT_LT(order.indexOf(f.canvas.neighboursNode()), order.indexOf(f.canvas.shadowNode()));
    EXPECT_LT(order.indexOf(f.canvas.shadowNode()), order.indexOf(f.canvas.surfaceNode()));
    // The middle of the page is the paper's white, not the shadow's grey.
    const QImage shot = f.canvas.grab().toImage();
    const QRectF box = f.canvas.pageBox()->deviceTransform().mapRect(f.canvas.pageBox()->bounds());
    // The grabbed image counts device pixels. At a ratio of 2 the centre (500, 350) is read at
    // (1000, 700).
    const QPoint middle = (box.center() * shot.devicePixelRatio()).toPoint();
    EXPECT_EQ(shot.pixelColor(middle), QColor(Qt::white)) << shot.pixelColor(middle).name().toStdString();
}

TEST(PageCanvas, ThePageNestsAlignBoxAndStackAndAControlHangingBelowThePageIsHit) {
    CanvasFixture f;
    ASSERT_EQ(f.canvas.boxNode()->parent(), f.canvas.alignNode());
    ASSERT_EQ(f.canvas.pageBox()->parent(), f.canvas.boxNode());
    EXPECT_EQ(f.canvas.alignNode()->parent(), f.canvas.root());
    EXPECT_EQ(f.canvas.surfaceNode()->parent(), f.canvas.pageBox());
    const QRectF box = f.canvas.layout().pageBox;
    EXPECT_EQ(f.canvas.boxNode()->size(), box.size());

    // A control of the page hanging 20 px below its bottom edge is reached there.
    class Control : public series::CanvasNode {
    public:
        Control() {
            setBounds(QRectF(0, 0, 80, 30));
            setPointerPolicy(series::PointerPolicy::Opaque);
        }
    };
    auto* control = f.canvas.pageBox()->addChild(std::make_unique<Control>());
    // The control now covers x 40 to 120 and y 5 to 35, counted from the page's lower left corner.
    // The point tested, 60 to the right of that corner and 20 below it, falls inside the control
    // but outside the page box. The search must therefore go down into children even where the
    // parent's own bounds do not hold the point.
    control->setTransform(QTransform::fromTranslate(40, box.height() + 5));
    const QPointF below = box.bottomLeft() + QPointF(60, 20);
    const QList<series::CanvasNode*> path = f.canvas.hitTest(below);
    ASSERT_FALSE(path.isEmpty());
    // The path starts with the innermost node hit, so its first entry tells which node gets the
    // pointer.
    EXPECT_EQ(path.first(), control);
    EXPECT_FALSE(path.contains(f.canvas.boxNode())) << "the box passes hits on without joining";
    // On the page the surface is hit through the same nesting; the canvas's own page
    // coordinates follow the nesting under zoom.
    EXPECT_EQ(f.canvas.hitTest(box.center()).first(), f.canvas.surfaceNode());
    // Scaling by 2 from the canvas's corner doubles each position, so the control is found at
    // twice the earlier point, and twice the page box's corner still maps back to (0, 0) on the
    // page.
    f.canvas.setViewTransform(QTransform::fromScale(2, 2));
    EXPECT_EQ(f.canvas.hitTest(2 * below).first(), control);
    EXPECT_NEAR(f.canvas.toPageBox(2 * box.topLeft()).x(), 0, 1e-9);
    EXPECT_NEAR(f.canvas.toPageBox(2 * box.topLeft()).y(), 0, 1e-9);
}

// With a size, nearness goes by what the view shows. At zoom 8 from the top left corner that is
// 125 by 87.5 units of the layout, so the page's lower edge at 696 and the page after it are far
// out of view. Without a size there is no view to go by, and the indices on either side count if
// they exist: for index 0 that leaves page 1.
TEST(PageCanvas, NearbyPagesAreTheVisibleNeighboursOrTheAdjacentOnesWithoutASize) {
    CanvasFixture f;
    f.input.pages = {std::make_shared<NotePage>(), std::make_shared<NotePage>(), std::make_shared<NotePage>(),
                     std::make_shared<NotePage>(), std::make_shared<NotePage>()};
    f.input.index = 2;
    f.rebuild();
    EXPECT_EQ(f.canvas.nearbyPages(), (QList<int>{1, 3}));
    f.canvas.setViewTransform(QTransform::fromScale(8, 8));
    EXPECT_EQ(f.canvas.nearbyPages(), (QList<int>{1})) << "zoomed into the top left, the page above is near";
    f.canvas.setViewTransform(QTransform());
    f.input.index = 0;
    f.rebuild();
    f.canvas.resize(0, 0);
    EXPECT_EQ(f.canvas.nearbyPages(), (QList<int>{1})) << "no size: the adjacent valid indices";
}

TEST(PageCanvas, AnchoredControlsKeepToTheMediasViewport) {
    ManualGestureTimers timers;
    QWidget window;
    window.resize(800, 600);
    series::SeriesMedia initial;
    initial.padding = QMarginsF(0, 20, 0, 0);
    // The media value sits on the window, and the canvas made as its child is handed none of its
    // own. It has to take the padding and the insets from the window.
    auto* media = series::SeriesMedia::track(&window, initial);
    auto* canvas = new PageCanvas(&window);
    canvas->setGeometry(0, 0, 800, 600);
    PageCanvasInput input;
    input.pages = {std::make_shared<NotePage>()};
    canvas->build(input);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A margin of 12 is kept inside the padded window: 20 + 12 = 32 at the top, 800 - 12 = 788 at
    // the right and 600 - 12 = 588 at the bottom.
    EXPECT_EQ(canvas->controlViewport(), QRectF(QPointF(12, 32), QPointF(788, 588)));
    // The keyboard comes up: controls stay 12 above its edge, without a build.
    series::SeriesMedia withKeyboard = media->value();
    withKeyboard.viewInsets = QMarginsF(0, 0, 0, 250);
    media->setValue(withKeyboard);
    // The keyboard takes 250 from the bottom: 600 - 250 - 12 = 338. The other three edges stay as
    // they were.
    EXPECT_EQ(canvas->controlViewport(), QRectF(QPointF(12, 32), QPointF(788, 338)));
}

// The canvas shares the stroke being written, so adding a point and bumping the counter is enough
// to redraw it. Which layer draws it depends on the live cache: a stroke it can split goes to the
// split layer, while a dashed one goes to the plain live layer and no split layer exists. In both
// cases the paper, the shadow and the committed layers must keep their counts.
TEST(PageCanvas, ALiveRepaintTickRepaintsOnlyTheLiveLayers) {
    CanvasFixture f;
    auto live = std::make_shared<Ink>(QList<QPointF>{{300, 300}}, 0xff203080, 3,
                                      InkOptions{.z = 500, .penStyle = u"pen"_qs, .smooth = true});
    f.input.liveInk = live;
    f.rebuild();
    f.showAndSettle();
    ASSERT_NE(f.canvas.splitLiveNode(), nullptr);
    const QList<int> before = f.otherPaints();
    const int liveLayerPaints = f.canvas.liveLayerNode()->paintCount();
    const int splitPaints = f.canvas.splitLiveNode()->paintCount();
    // Events are drained after each bump, since several bumps before one drain could merge into a
    // single paint. The loop ticks 119 times, hence the upper limit of 119 below: at most one
    // paint for each tick.
    for (int i = 1; i < 120; ++i) {
        live->points.add(QPointF(300 + i * 3, 300 + 40 * std::sin(i / 8.0)));
        f.liveRepaint.bump();
        testing_support::drainPostedEvents();
    }
    EXPECT_EQ(f.otherPaints(), before);
    // The live layer of unsplit strokes does not listen while the split layer draws.
    EXPECT_EQ(f.canvas.liveLayerNode()->paintCount(), liveLayerPaints);
    EXPECT_GT(f.canvas.splitLiveNode()->paintCount(), splitPaints);
    EXPECT_LE(f.canvas.splitLiveNode()->paintCount() - splitPaints, 119);

    // A stroke the split cache refuses is drawn by the live layer, which then listens.
    auto dashed = std::make_shared<Ink>(QList<QPointF>{{100, 100}}, 0xff203080, 3,
                                        InkOptions{.z = 501, .penStyle = u"pen"_qs, .smooth = true,
                                                   .linePattern = u"dash"_qs});
    ASSERT_FALSE(LiveInkCache::supportsSplit(*dashed));
    f.input.liveInk = dashed;
    // A build decides whether there is a split layer, so the dashed stroke needs one before the
    // new counts are noted.
    f.rebuild();
    testing_support::drainPostedEvents();
    EXPECT_EQ(f.canvas.splitLiveNode(), nullptr);
    const QList<int> settled = f.otherPaints();
    const int unsplitPaints = f.canvas.liveLayerNode()->paintCount();
    for (int i = 1; i < 30; ++i) {
        dashed->points.add(QPointF(100 + i * 5, 100));
        f.liveRepaint.bump();
        testing_support::drainPostedEvents();
    }
    EXPECT_EQ(f.otherPaints(), settled);
    EXPECT_GT(f.canvas.liveLayerNode()->paintCount(), unsplitPaints);
}

// Whether the paper is drawn again goes by a hash of its look, not by the build. Ink stays out of
// that hash and the rule colour is part of it, so the first change leaves the count and the second
// raises it by exactly one.
TEST(PageCanvas, ThePaperRepaintsOnlyWhenItsHashChanges) {
    CanvasFixture f;
    f.showAndSettle();
    PageSurfaceNode* surface = f.canvas.surfaceNode();
    const int paints = surface->paintCount();
    ASSERT_GE(paints, 1);
    // A rebuild with a new stroke on the page keeps the paper's raster.
    f.input.pages[0]->ink.append(stroke(QPointF(500, 500), 900));
    f.rebuild();
    testing_support::drainPostedEvents();
    EXPECT_EQ(surface->paintCount(), paints);
    // Another rule colour draws it again.
    f.input.pages[0]->ruleColor = 0xff102030;
    f.rebuild();
    testing_support::drainPostedEvents();
    EXPECT_EQ(surface->paintCount(), paints + 1);
    EXPECT_NE(paperHash(*f.input.pages[0]), paperHash(*f.input.pages[1]));
}

namespace {

// Serials, not addresses: a node made after another was deleted may get its address.
QList<quint64> serials(const QList<series::CanvasNode*>& nodes) {
    QList<quint64> out;
    for (const series::CanvasNode* node : nodes)
        out.append(node->serial());
    return out;
}

}  // namespace

TEST(PageCanvas, UnchangedInkKeepsItsNodesAcrossBuilds) {
    CanvasFixture f;
    const QList<quint64> first = serials(f.canvas.pageLayerNodes());
    f.rebuild();
    EXPECT_EQ(serials(f.canvas.pageLayerNodes()), first);
    // A stroke added on top changes only the last batch.
    f.input.pages[0]->ink.append(stroke(QPointF(500, 500), 900));
    f.rebuild();
    const QList<quint64> after = serials(f.canvas.pageLayerNodes());
    ASSERT_EQ(after.size(), first.size());
    // The loop stops short of the last node, which has to differ. The new stroke at y 500 lies
    // above the last batch's rows at 900 and 960, and the batch gets a new node. In the pen-up
    // case further down, a stroke at y 1000 leaves the node in place.
    for (int i = 0; i + 1 < after.size(); ++i)
        EXPECT_EQ(after[i], first[i]) << i;
    EXPECT_NE(after.last(), first.last());
}

// The handler gets the event in canvas positions and, if it falls on the page while editing, a
// page part in positions of the page box. A pen put down 100 to the right of and 50 below the
// box's corner reads (100, 50) in the page part and about (355, 54) in the event. The log gains
// one entry for each call, so a second delivery would show up as an extra one.
TEST(PageCanvas, EachPointerEventReachesTheHandlerOnceWithItsPagePartInPageBoxPositions) {
    CanvasFixture f;
    QList<QPointF> positions;
    QList<QPointF> canvasPositions;
    QList<double> widths;
    PageCanvasHandlers handlers;
    handlers.pointer = [&](series::PointerEvent& e, PagePointer* page) {
        const QString phase = e.phase == series::PointerPhase::Down ? u"down"_qs
                              : e.phase == series::PointerPhase::Move ? u"move"_qs
                                                                      : u"up"_qs;
        f.log << (page ? phase + u" on the page"_qs : phase);
        if (page && e.phase == series::PointerPhase::Down) {
            positions << page->event.position;
            canvasPositions << e.position;
            widths << page->laidOutWidth;
        }
    };
    f.canvas.setHandlers(handlers);
    const QRectF box = f.canvas.layout().pageBox;
    PointerScript script(&f.canvas);
    script.penDown(box.topLeft() + QPointF(100, 50));
    script.penMove(box.topLeft() + QPointF(110, 55));
    script.penUp(box.topLeft() + QPointF(110, 55));
    EXPECT_EQ(f.log, (QStringList{u"down on the page"_qs, u"move on the page"_qs, u"up on the page"_qs}));
    ASSERT_EQ(positions.size(), 1);
    EXPECT_NEAR(positions[0].x(), 100, 1e-6);
    EXPECT_NEAR(positions[0].y(), 50, 1e-6);
    EXPECT_NEAR(canvasPositions[0].x(), box.left() + 100, 1e-6) << "the event itself keeps canvas positions";
    // Page box positions are laid-out pixels, not page units. The width handed over is 800 times
    // 0.611, about 489, and its ratio to 800 is what converts between the two.
    EXPECT_NEAR(widths[0], 800 * f.canvas.layout().fitScale, 1e-9);

    // Outside the page box the event has no page part; in reading mode neither.
    f.log.clear();
    // The point (5, 5) is left of the box, which starts at about x 255. The second tap is in the
    // middle of the page and still gets no page part, because editing is off by then.
    script.penDown(QPointF(5, 5));
    script.penUp(QPointF(5, 5));
    f.input.editing = false;
    f.rebuild();
    script.penDown(box.center());
    script.penUp(box.center());
    EXPECT_EQ(f.log, (QStringList{u"down"_qs, u"up"_qs, u"down"_qs, u"up"_qs}));
}

// The zoom doubles the scale and brings the tapped point to the middle of the canvas: an x becomes
// 2x + 500 - 2 tap.x, which is 500 for the tap itself, and y likewise becomes 350.
TEST(PageCanvas, DoubleTapZoomsToTwoAboutTheTappedPointAndBack) {
    CanvasFixture f;
    const QPointF tap = f.canvas.layout().pageBox.center() + QPointF(-60, 40);
    // Plays two taps with a pause of 120 between them, then moves the timers on by 1000, so a
    // recogniser still waiting for more input has decided before the checks run.
    auto doubleTap = [&](QPointF at) {
        PointerScript script(&f.canvas);
        script.tap(Kind::Touch, at, 40);
        script.wait(120);
        script.tap(Kind::Touch, at, 40);
        f.timers.advance(1000);
    };
    doubleTap(tap);
    EXPECT_EQ(f.canvas.doubleTapPoint(), tap);
    EXPECT_EQ(f.canvas.viewTransform(), QTransform(2, 0, 0, 2, 500 - 2 * tap.x(), 350 - 2 * tap.y()));
    EXPECT_EQ(f.canvas.viewTransform().map(tap), QPointF(500, 350));
    // Zoomed in: the next one goes back to the fitted view.
    doubleTap(QPointF(500, 350));
    EXPECT_TRUE(f.canvas.viewTransform().isIdentity());

    struct Case {
        const char* name;
        Tool tool;
        PenKind penKind;
        bool laser;
    };
    const Case refused[] = {
        {"marker", Tool::marker, PenKind::pen, false},
        {"permanent pen", Tool::pen, PenKind::permanent, false},
        {"laser", Tool::pen, PenKind::pen, true},
    };
    // The view is back at the identity when this loop starts, so a refused zoom leaves it there
    // and any zoom let through would show. Each case rebuilds first, as the tool is part of the
    // input.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        f.input.tool = c.tool;
        f.input.penKind = c.penKind;
        f.input.laserOn = c.laser;
        f.rebuild();
        doubleTap(tap);
        EXPECT_TRUE(f.canvas.viewTransform().isIdentity());
    }
}

// Calls zoomAt directly, without a gesture. While beforeZoom answers no, there is no target, yet
// the point is noted and the skip that was set is used up. Once it answers yes, the target goes to
// animateZoom and the canvas leaves its own view alone, so moving it is up to that handler. The
// target takes (100, 100) to 2 * 100 + 300 = 500 and 2 * 100 + 150 = 350.
TEST(PageCanvas, TheEditorCanStopADoubleTapZoomAndAnimateIt) {
    CanvasFixture f;
    QList<QTransform> targets;
    bool allow = false;
    PageCanvasHandlers handlers;
    handlers.beforeZoom = [&](QPointF) { return allow; };
    handlers.animateZoom = [&](const QTransform& t) { targets << t; };
    f.canvas.setHandlers(handlers);
    f.canvas.setSkipNextTap(true);
    f.canvas.zoomAt(QPointF(100, 100));
    EXPECT_TRUE(targets.isEmpty());
    EXPECT_FALSE(f.canvas.skipNextTap());
    EXPECT_EQ(f.canvas.doubleTapPoint(), QPointF(100, 100));
    allow = true;
    f.canvas.zoomAt(QPointF(100, 100));
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets[0].map(QPointF(100, 100)), QPointF(500, 350));
    EXPECT_TRUE(f.canvas.viewTransform().isIdentity());
}

TEST(PageCanvas, TapsOutsideThePageShowThePageActionsButNotBetweenPages) {
    CanvasFixture f;
    int actions = 0;
    PageCanvasHandlers handlers;
    handlers.showPageActions = [&] { ++actions; };
    f.canvas.setHandlers(handlers);
    const QRectF box = f.canvas.layout().pageBox;
    // Counts from zero for each tap and returns after the timers have moved on, since a single tap
    // may be held back until no second one can follow. A result of 1 therefore belongs to this tap
    // alone.
    auto tapAt = [&](QPointF at) {
        actions = 0;
        PointerScript script(&f.canvas);
        script.tap(Kind::Touch, at, 40);
        f.timers.advance(1000);
        return actions;
    };
    // Page 0 of 2: nothing above it, a next page below.
    EXPECT_EQ(tapAt(QPointF(box.left() - 40, box.center().y())), 1) << "side margin";
    EXPECT_EQ(tapAt(box.center()), 0) << "inside the page";
    EXPECT_EQ(tapAt(QPointF(box.center().x(), box.bottom() + 5)), 0) << "band to the next page";
    // The 4-pixel margin above a 692-pixel page in a 700-pixel canvas.
    EXPECT_EQ(tapAt(QPointF(box.center().x(), box.top() - 2)), 1) << "above the first page";
    f.input.index = 1;
    f.rebuild();
    EXPECT_EQ(tapAt(QPointF(box.center().x(), box.top() - 2)), 0) << "band to the previous page";
    EXPECT_EQ(tapAt(QPointF(box.center().x(), box.bottom() + 2)), 1) << "below the last page";
    // In reading mode taps do not show them.
    f.input.editing = false;
    f.rebuild();
    EXPECT_EQ(tapAt(QPointF(box.left() - 40, box.center().y())), 0);
}

TEST(PageCanvas, InReadingModeATapTogglesOnlyTheTopmostCoverNearIt) {
    CanvasFixture f;
    const NotePagePtr page = f.input.pages[0];
    auto cover = [&](int z) {
        return std::make_shared<Ink>(QList<QPointF>{{200, 300}, {400, 300}}, 0xff000000, 20,
                                     InkOptions{.z = z, .penStyle = u"pen"_qs, .cover = true});
    };
    // Both covers have the same points and width, so a tap meets both and z alone decides: 701 is
    // toggled and 700 is left.
    const InkPtr lower = cover(700);
    const InkPtr upper = cover(701);
    page->ink.append(lower);
    page->ink.append(upper);
    f.input.editing = false;
    f.rebuild();
    // A page point becomes a canvas position by scaling it and adding the box's corner. The point
    // (300, 301) is 1 unit off the middle line of a cover 20 wide. The later tap at y 340 is 40
    // units off, well beyond the half width of 10.
    const QPointF onCover = f.canvas.layout().pageBox.topLeft() + QPointF(300, 301) * f.canvas.layout().pageScale;
    PointerScript script(&f.canvas);
    script.tap(Kind::Touch, onCover, 40);
    f.timers.advance(1000);
    EXPECT_TRUE(upper->revealed());
    EXPECT_FALSE(lower->revealed());
    // Away from every cover nothing changes.
    script.wait(500);
    script.tap(Kind::Touch, f.canvas.layout().pageBox.topLeft() + QPointF(300, 340) * f.canvas.layout().pageScale, 40);
    f.timers.advance(1000);
    EXPECT_TRUE(upper->revealed());
    EXPECT_FALSE(lower->revealed());
}

// Angles are taken with y running down the page, so a line to (400, 500) reads 90° and one to
// (400, 300) reads -90°. Each round starts a new line of one point, which has no direction and so
// no label. The second point is added in place, and the bump sets the label at once, without a
// build or a turn of the event loop.
TEST(PageCanvas, TheLineToolShowsItsAngleAboveTheLine) {
    CanvasFixture f;
    f.input.tool = Tool::line;
    struct Case {
        QPointF to;
        const char* label;
    };
    const Case cases[] = {{{500, 400}, "0°"}, {{400, 500}, "90°"}, {{400, 300}, "-90°"}, {{300, 400}, "180°"},
                          {{500, 500}, "45°"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto line = std::make_shared<Ink>(QList<QPointF>{{400, 400}}, 0xff000000, 3, InkOptions{.z = 800});
        f.input.liveInk = line;
        f.rebuild();
        StraightLineAngleNode* angle = f.canvas.angleNode();
        ASSERT_NE(angle, nullptr);
        EXPECT_TRUE(angle->label().isEmpty()) << "one point: no angle yet";
        line->points.add(c.to);
        f.liveRepaint.bump();
        EXPECT_EQ(angle->label(), QString::fromUtf8(c.label));
    }
    // 44 screen pixels above the upper end, centred over the middle, at every zoom.
    f.canvas.setViewTransform(QTransform::fromScale(2, 2));
    // The last round left a line from (400, 400) to (500, 500), with its upper end at y 400 and
    // its middle at x 450. The label is 64 wide, so its left edge lies 32 to the left of that
    // middle. The last check shows that it still measures 64 screen pixels at zoom 2.
    const double scale = f.canvas.layout().pageScale;
    const QTransform toCanvas = f.canvas.angleNode()->deviceTransform();
    const QPointF topLeft = toCanvas.map(QPointF(0, 0));
    const QPointF expected = f.canvas.pageBox()->deviceTransform().map(QPointF(450 * scale, 400 * scale));
    EXPECT_NEAR(topLeft.x(), expected.x() - 32, 1e-6);
    EXPECT_NEAR(topLeft.y(), expected.y() - 44, 1e-6);
    EXPECT_NEAR(toCanvas.map(QPointF(64, 36)).x() - topLeft.x(), 64, 1e-6);
    // Another tool: no label.
    f.input.tool = Tool::pen;
    // The input still holds the live line, so it is the change of tool that empties the label.
    f.rebuild();
    EXPECT_TRUE(f.canvas.angleNode()->label().isEmpty());
}

// With coversTakePointers set, a press on a cover is the cover's own gesture: 7 pixels of travel
// still make a tap and toggle it, 20 make a drag and do not. The handler gets a page part for
// these events all the same. downOnCover follows the latest press, so the third touch, which goes
// through to the page, turns it back to false.
TEST(PageCanvas, CoversThatTakePointersToggleOnATapButNotOnADrag) {
    CanvasFixture f;
    const InkPtr cover = std::make_shared<Ink>(QList<QPointF>{{200, 300}, {400, 300}}, 0xff000000, 20,
                                               InkOptions{.z = 700, .penStyle = u"pen"_qs, .cover = true});
    f.input.pages[0]->ink.append(cover);
    f.input.coversTakePointers = true;
    f.rebuild();
    QStringList pageLevel;
    PageCanvasHandlers handlers;
    handlers.pointer = [&](series::PointerEvent& e, PagePointer* page) {
        if (page && e.phase == series::PointerPhase::Down)
            pageLevel << u"down"_qs;
        if (page && e.phase == series::PointerPhase::Up)
            pageLevel << u"up"_qs;
    };
    f.canvas.setHandlers(handlers);
    const double scale = f.canvas.layout().pageScale;
    const QPointF at = f.canvas.layout().pageBox.topLeft() + QPointF(300, 300) * scale;
    PointerScript script(&f.canvas);
    script.touchDown(1, at);
    script.touchMove(1, at + QPointF(7, 0));
    script.touchUp(1, at + QPointF(7, 0));
    f.timers.advance(1000);
    EXPECT_TRUE(cover->revealed());
    EXPECT_TRUE(f.canvas.downOnCover());
    EXPECT_EQ(pageLevel, (QStringList{u"down"_qs, u"up"_qs})) << "the cover's pointers have a page part";

    script.wait(1000);
    script.touchDown(2, at);
    script.touchMove(2, at + QPointF(20, 0));
    script.touchUp(2, at + QPointF(20, 0));
    f.timers.advance(1000);
    // The first tap has already revealed the cover, so a toggle here would turn the value to
    // false. The same goes for the check after the third touch.
    EXPECT_TRUE(cover->revealed()) << "a drag does not toggle";

    // Covers that take no pointers let them through to the page surface.
    f.input.coversTakePointers = false;
    f.rebuild();
    script.wait(1000);
    script.touchDown(3, at);
    script.touchUp(3, at);
    f.timers.advance(1000);
    EXPECT_TRUE(cover->revealed());
    EXPECT_FALSE(f.canvas.downOnCover());
}

// The canvas gets the aids through a function and reads it again when the revision is bumped, so
// the case can change its own list and bump without a build. The nodes follow the order of the
// list, with the last aid on top.
TEST(PageCanvas, DrawsEachAidOfTheStackInItsOwnNodeAndRepaintsOnlyAMovedOne) {
    CanvasFixture f;
    RepaintCounter revision;
    QList<DraftingAid> stack(2);
    stack[0].id = 2;
    stack[0].kind = u"protractor"_qs;
    stack[1].id = 1;  // the active aid, on top
    stack[1].x = 200;
    f.input.aidStack = [&] { return stack; };
    f.input.aidRevision = &revision;
    f.rebuild();
    f.showAndSettle();
    DraftingAidLayer* layer = f.canvas.aidLayer();
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->pointerPolicy(), series::PointerPolicy::Ignore);
    QList<DraftingAidNode*> nodes = layer->aidNodes();
    ASSERT_EQ(nodes.size(), 2);
    EXPECT_EQ(nodes[0]->painter().kind, u"protractor"_qs);
    EXPECT_EQ(nodes[1]->painter().kind, u"ruler"_qs);
    // Above the page's strokes and objects.
    const auto& children = layer->parent()->children();
    qsizetype at = -1, layers = -1;
    for (qsizetype i = 0; i < qsizetype(children.size()); ++i) {
        if (children[size_t(i)].get() == layer)
            at = i;
        if (children[size_t(i)].get() == f.canvas.pageLayersNode())
            layers = i;
    }
    EXPECT_GT(at, layers);
    const double scale = f.canvas.layout().pageScale;
    const QRectF bounds = WritingAidGeometry::of(stack[1]).bounds();
    // A node is placed and sized by its aid's bounds times the page scale. At a scale of about
    // 0.611, a left bound of 200 page units would put it at about 122 in the page box.
    EXPECT_NEAR(nodes[1]->transform().dx(), bounds.left() * scale, 1e-9);
    EXPECT_NEAR(nodes[1]->bounds().width(), bounds.width() * scale, 1e-9);

    // A moved ruler repaints alone; the revision is enough, no build.
    const quint64 protractorRevision = nodes[0]->paintRevision();
    const quint64 rulerRevision = nodes[1]->paintRevision();
    stack[1].x += 30;
    revision.bump();
    nodes = layer->aidNodes();
    EXPECT_EQ(nodes[0]->paintRevision(), protractorRevision);
    EXPECT_GT(nodes[1]->paintRevision(), rulerRevision);
    const quint64 moved = nodes[1]->paintRevision();
    f.rebuild();
    EXPECT_EQ(f.canvas.aidLayer()->aidNodes()[1]->paintRevision(), moved) << "an equal painter does not repaint";

    // The last aid removed: no node left.
    stack.clear();
    revision.bump();
    EXPECT_TRUE(f.canvas.aidLayer()->aidNodes().isEmpty());
}

namespace {

// What a contact's pen-down or pen-up hands the canvas, from the last build's input.
PageCanvasContact contactOf(const PageCanvasInput& input, InkPtr live = nullptr) {
    // Fills a contact with the pages, the stroke being written, the zoom region and the `updated`
    // value. The region and the value repeat the input's, so the contact differs from the last
    // build in its strokes alone, unless a case alters it. Without a live stroke it stands for a
    // pen-up.
    PageCanvasContact contact;
    contact.pages = input.pages;
    contact.liveInk = std::move(live);
    contact.writingZoomRegion = input.writingZoomRegion;
    contact.updated = input.updated;
    return contact;
}

// Takes one stroke along the whole path of a contact: live at the pen-down, on the page at the
// pen-up, then the settling after the events. Serials tell which nodes were kept, and the counters
// tell which kind of build ran. The text box is removed first, so the page's layers hold ink
// alone.
TEST(PageCanvas, AContactBuildsOnlyTheStrokesItChangedAndLeavesTheRestAsItIs) {
    CanvasFixture f;
    f.input.pages[0]->texts.clear();
    f.rebuild();
    const int builds = f.canvas.buildCount();
    const QList<quint64> layers = serials(f.canvas.pageLayerNodes());
    const int comments = f.canvas.commentViews()->buildCount();

    // The pen-down: a pen stroke being written is the live layer's, the page's layers stay.
    const InkPtr live = stroke(QPointF(500, 500), 900);
    ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input, live)));
    // The canvas notes the live stroke in its own input. The fixture's input stays without one
    // throughout, so the whole build at the end describes the same state as the last contact.
    EXPECT_EQ(f.canvas.input().liveInk, live);
    EXPECT_EQ(serials(f.canvas.pageLayerNodes()), layers);
    // The pen-up: the committed stroke joins the last batch; the other batches stay.
    f.input.pages[0]->ink.append(live);
    ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input)));
    EXPECT_FALSE(f.canvas.input().liveInk);
    const QList<quint64> committed = serials(f.canvas.pageLayerNodes());
    ASSERT_EQ(committed.size(), layers.size());
    EXPECT_EQ(committed.mid(0, layers.size() - 1), layers.mid(0, layers.size() - 1));
    EXPECT_NE(committed.last(), layers.last());
    EXPECT_EQ(f.canvas.buildCount(), builds) << "no whole build";
    EXPECT_EQ(f.canvas.contactBuildCount(), 2);
    EXPECT_EQ(f.canvas.commentViews()->buildCount(), comments);
    // The settling after the events finds the comment views as they are.
    PageCanvasContact settled = contactOf(f.input);
    settled.strokesOnly = true;
    ASSERT_TRUE(f.canvas.settleContact(settled));
    EXPECT_EQ(serials(f.canvas.pageLayerNodes()), committed);
    EXPECT_EQ(f.canvas.commentViews()->buildCount(), comments);
    EXPECT_EQ(f.canvas.buildCount(), builds);
    // What a whole build makes of the same state.
    f.rebuild();
    // A whole build keeps what the contacts made, because it finds the same strokes in each batch.
    // If the two ways divided the ink differently, nodes would be replaced here and their serials
    // would change.
    EXPECT_EQ(serials(f.canvas.pageLayerNodes()), committed);
}

// A pen-up below the last strokes: the last batch's layer takes the stroke by recording it
// alone and its node stays; the canvas shows what a canvas built afresh shows, pixel for
// pixel, and a repaint of the committed ink reaches only where the stroke is.
TEST(PageCanvas, APenUpAppendsItsStrokeToTheLastLayerWithThePixelsOfAFreshBuild) {
    CanvasFixture f;
    f.input.pages[0]->texts.clear();
    f.rebuild();
    f.showAndSettle();
    (void)f.canvas.grab();
    const QList<quint64> layers = serials(f.canvas.pageLayerNodes());
    auto* last = dynamic_cast<CommittedInkNode*>(f.canvas.pageLayerNodes().last());
    ASSERT_NE(last, nullptr);
    // Holding the layer by shared pointer keeps it alive, so the later comparison cannot mistake a
    // new layer at a reused address for this one.
    const std::shared_ptr<CommittedInkLayer> layer = last->layer();
    const int recordings = layer->recordings();

    const int passes = f.canvas.pageLayersBuildCount();
    // At y 1000 the stroke lies below the rows at 900 and 960, and its z of 900 is above the
    // page's highest, 219. It can therefore go on the end of the last batch. The stroke at y 500
    // in the case before could not, and its batch got a new node.
    const InkPtr live = stroke(QPointF(300, 1000), 900);
    ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input, live)));
    EXPECT_EQ(serials(f.canvas.pageLayerNodes()), layers) << "the pen-down leaves the layers";
    f.input.pages[0]->ink.append(live);
    ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input)));
    EXPECT_EQ(f.canvas.pageLayersBuildCount(), passes) << "no pass over the page's paint order";
    EXPECT_EQ(serials(f.canvas.pageLayerNodes()), layers) << "every node kept";
    EXPECT_EQ(last->layer(), layer);
    // Adding to an existing recording raises appends, and recording the batch as a whole raises
    // recordings. A pen-up here must cost one of the first and none of the second, however many
    // strokes the batch already holds.
    EXPECT_EQ(layer->appends(), 1);
    EXPECT_EQ(layer->recordings(), recordings) << "nothing recorded again";
    EXPECT_TRUE(layer->batch().inks.contains(live));
    const QImage appended = f.canvas.grab().toImage();

    // The second canvas shares the page but has a cache and a retainer of its own, so it has to
    // record the layers itself. Equal pictures then show that appending draws the same as
    // recording the batch as a whole.
    CanvasFixture fresh;
    fresh.input.pages[0] = f.input.pages[0];
    fresh.rebuild();
    fresh.showAndSettle();
    const QImage built = fresh.canvas.grab().toImage();
    EXPECT_EQ(appended, built) << "pixel for pixel";
    // What a whole build makes of the same state: the same nodes.
    f.rebuild();
    EXPECT_EQ(serials(f.canvas.pageLayerNodes()), layers);
}

// Two strokes written before the loop runs: their events leave the page's layers as they
// were; whatever comes first (the frame the events asked for, a paint, a hit test, a look at
// the layer nodes) brings them up to date, once for both strokes.
TEST(PageCanvas, ThePagesLayersTakeTheStrokesOfTheContactsOnceBeforeTheyArePaintedOrRead) {
    struct Case {
        const char* name;
        std::function<void(CanvasFixture&)> read;
    };
    const Case cases[] = {
        {"the loop runs", [](CanvasFixture&) { testing_support::drainPostedEvents(); }},
        {"a paint", [](CanvasFixture& f) { (void)f.canvas.grab(); }},
        {"a hit test", [](CanvasFixture& f) { (void)f.canvas.hitTest(QPointF(500, 300)); }},
        {"the layer nodes", [](CanvasFixture& f) { (void)f.canvas.pageLayerNodes(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasFixture f;
        f.input.pages[0]->texts.clear();
        f.rebuild();
        f.showAndSettle();
        auto* last = dynamic_cast<CommittedInkNode*>(f.canvas.pageLayerNodes().last());
        ASSERT_NE(last, nullptr);
        const std::shared_ptr<CommittedInkLayer> layer = last->layer();
        const int appends = layer->appends();
        std::optional<int> atFrame;
        // Notes the append count at the first update request the canvas gets and keeps it through
        // later ones. If no request came, the optional would stay empty and the comparison at the
        // end would fail.
        testing_support::EventWatch frame(&f.canvas, QEvent::UpdateRequest, [&] {
            if (!atFrame)
                atFrame = layer->appends();
        });

        // Both lie below the last rows and above them in z, so a single append can take the two
        // together.
        const InkPtr strokes[] = {stroke(QPointF(300, 1000), 900), stroke(QPointF(420, 1000), 901)};
        for (const InkPtr& written : strokes) {
            ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input, written)));
            f.input.pages[0]->ink.append(written);
            ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input)));
        }
        // Read from the layer held since before the strokes. Asking the canvas for its layer nodes
        // would already carry out the update that is due, which is what the fourth case relies on.
        EXPECT_EQ(layer->appends(), appends) << "nothing inside the events";
        EXPECT_TRUE(f.canvas.nodeUpdateDue());
        c.read(f);
        EXPECT_FALSE(f.canvas.nodeUpdateDue());
        EXPECT_EQ(layer->appends(), appends + 1) << "both strokes at once";
        EXPECT_TRUE(layer->batch().inks.contains(strokes[0]) && layer->batch().inks.contains(strokes[1]));
        testing_support::drainPostedEvents();
        EXPECT_EQ(layer->appends(), appends + 1) << "and nothing after";
        EXPECT_EQ(atFrame, appends + 1) << "before the frame";

        CanvasFixture fresh;
        fresh.input.pages[0] = f.input.pages[0];
        fresh.rebuild();
        fresh.showAndSettle();
        EXPECT_EQ(f.canvas.grab().toImage(), fresh.canvas.grab().toImage()) << "pixel for pixel";
    }
}

// Strokes added at pen-ups until the last batch is full and a new one starts, one of them
// a cover (alone in the paint order) and one above the batch's strokes (recorded again):
// after each pen-up the canvas has the nodes and layers of a whole build, pixel for pixel.
TEST(PageCanvas, PenUpsThatFillTheLastBatchOrStandAloneLeaveTheLayersOfAWholeBuild) {
    CanvasFixture f;
    f.input.pages[0]->texts.clear();
    f.rebuild();
    f.showAndSettle();
    const NotePagePtr page = f.input.pages[0];
    int appendedPenUps = 0;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // The strokes run in rows of eight from y 1030 downwards, below the ink already there;
        // number 9 starts at (140, 1070). The cover takes over that stroke's points, and number 14
        // is moved up to (300, 60), above its batch.
        InkPtr added = stroke(QPointF(60 + (i % 8) * 80, 1030 + (i / 8) * 40), 1000 + i);
        if (i == 9)
            added = std::make_shared<Ink>(added->points.items(), 0xff808080, 12,
                                          InkOptions{.z = 1000 + i, .penStyle = u"marker"_qs, .cover = true});
        if (i == 14)
            added = stroke(QPointF(300, 60), 1000 + i);
        ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input, added)));
        // A frame comes between the pen-down and the lift.
        const int passes = f.canvas.pageLayersBuildCount();
        page->ink.append(added);
        ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input)));
        // An unchanged count means that the pen-up did without a pass over the paint order. Number
        // 14 counts here too, although its layer is recorded again, so 20 pen-ups less numbers 9
        // and 10 make the 18 expected at the end.
        if (f.canvas.pageLayersBuildCount() == passes)
            ++appendedPenUps;
        const QList<quint64> nodes = serials(f.canvas.pageLayerNodes());
        QList<const void*> layers;
        for (series::CanvasNode* node : f.canvas.pageLayerNodes())
            if (auto* committed = dynamic_cast<CommittedInkNode*>(node))
                layers.append(committed->layer().get());
        const QImage appended = f.canvas.grab().toImage();

        CanvasFixture fresh;
        fresh.input.pages[0] = page;
        fresh.rebuild();
        // Stops the case if the numbers differ, since the loop below indexes both lists with the
        // same n.
        ASSERT_EQ(fresh.canvas.pageLayerNodes().size(), nodes.size());
        for (qsizetype n = 0; n < nodes.size(); ++n) {
            auto* mine = dynamic_cast<CommittedInkNode*>(f.canvas.pageLayerNodes()[n]);
            auto* theirs = dynamic_cast<CommittedInkNode*>(fresh.canvas.pageLayerNodes()[n]);
            // Both nodes must be ink or neither, as the checks below test `mine` alone before they
            // use `theirs`.
            ASSERT_EQ(bool(mine), bool(theirs)) << n;
            if (mine) {
                EXPECT_EQ(mine->layer()->batch().inks, theirs->layer()->batch().inks) << n;
                EXPECT_EQ(mine->bounds(), theirs->bounds()) << n;
            }
        }
        fresh.showAndSettle();
        EXPECT_EQ(appended, fresh.canvas.grab().toImage()) << "pixel for pixel";
        // And the canvas's own whole build keeps what the pen-up made.
        f.rebuild();
        QList<const void*> rebuilt;
        for (series::CanvasNode* node : f.canvas.pageLayerNodes())
            if (auto* committed = dynamic_cast<CommittedInkNode*>(node))
                rebuilt.append(committed->layer().get());
        EXPECT_EQ(rebuilt, layers);
    }
    // All but the cover and the stroke right after it (the last node then is the cover's)
    // were added without a pass over the paint order.
    EXPECT_EQ(appendedPenUps, 18);
}

// A contact is handled in two steps, buildContact within the pointer event and settleContact after
// it, and the angle belongs to the second. After the pen-down the label is empty although the line
// already has two points, and after the lift the old label stays until the settling clears it.
TEST(PageCanvas, TheStraightLinesAngleFollowsTheContactInItsSettlingNotInItsEvent) {
    CanvasFixture f;
    f.input.tool = Tool::line;
    f.rebuild();
    const InkPtr line = std::make_shared<Ink>(QList<QPointF>{QPointF(200, 200), QPointF(400, 200)}, 0xff202020, 3,
                                              InkOptions{.z = 900});
    ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input, line)));
    EXPECT_TRUE(f.canvas.angleNode()->label().isEmpty()) << "the pen-down's event leaves the angle alone";
    PageCanvasContact contact = contactOf(f.input, line);
    contact.strokesOnly = true;
    ASSERT_TRUE(f.canvas.settleContact(contact));
    EXPECT_EQ(f.canvas.angleNode()->label(), QStringLiteral("0°")) << "its settling gives it the line";
    // The lift: the angle goes in the settling.
    ASSERT_TRUE(f.canvas.buildContact(contactOf(f.input)));
    EXPECT_FALSE(f.canvas.angleNode()->label().isEmpty());
    contact.liveInk = nullptr;
    ASSERT_TRUE(f.canvas.settleContact(contact));
    EXPECT_TRUE(f.canvas.angleNode()->label().isEmpty());
}

TEST(PageCanvas, AContactThatReachesBeyondItsStrokesAsksForAWholeBuild) {
    // The event's contact build reads the pages and the strokes alone: what it cannot see
    // (the zoom region) the settling after the event refuses.
    struct Case {
        const char* name;
        std::function<void(CanvasFixture&, PageCanvasContact&)> change;
        // True where buildContact itself must refuse, false where it accepts the contact and the
        // refusal comes from settleContact.
        bool inEvent;
    };
    // The grown page is the very object the canvas was built with, so comparing pointers would
    // find nothing. The refusal has to come from the size noted at the last build, and the same
    // holds for any other property of a page that a contact build must notice.
    const Case cases[] = {
        {"a page added", [](CanvasFixture&, PageCanvasContact& c) { c.pages.append(std::make_shared<NotePage>()); }, true},
        {"a page grown", [](CanvasFixture& f, PageCanvasContact&) { f.input.pages[0]->height += 100; }, true},
        {"the zoom region", [](CanvasFixture&, PageCanvasContact& c) { c.writingZoomRegion = QRectF(10, 10, 200, 80); },
         false},
        {"an active object", [](CanvasFixture& f, PageCanvasContact&) {
             f.input.activeObject = f.input.pages[0]->texts.first();
             f.rebuild();
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasFixture f;
        PageCanvasContact contact = contactOf(f.input);
        c.change(f, contact);
        // Noted after the change, because one of the cases runs a build of its own first.
        const int contacts = f.canvas.contactBuildCount();
        EXPECT_EQ(f.canvas.buildContact(contact), !c.inEvent);
        EXPECT_EQ(f.canvas.contactBuildCount(), contacts + (c.inEvent ? 0 : 1)) << "nothing done where refused";
        // The settling refuses in all four cases, including the one whose contact build was
        // accepted, and its false is what asks the caller for a whole build.
        EXPECT_FALSE(f.canvas.settleContact(contact));
    }
}

}  // namespace
