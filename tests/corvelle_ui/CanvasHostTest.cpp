/*
 * Checks what a canvas repaints and what ends up on screen, by counting node paints, recording
 * update rects and comparing pixels. The repaint tests show a host, let the posted events run so
 * that the first frame is done, take the counts as a baseline, change something, let the events
 * run again and compare. Several pixel tests build a second scene that is not shown, bring it to
 * the same end state and grab it, so a frame reached step by step is held against one drawn in one
 * go.
 */
#include "corvelle_ui/canvas/CanvasHost.h"

#include "CanvasTestNodes.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <memory>

using namespace series;
using namespace canvas_test;

namespace {

// A page of paper, committed strokes and a stroke being written, laid out in the page
// box at (50, 40) of a 600 x 800 canvas.
struct PageFixture {
    CanvasHost host;
    // The host's tree owns the nodes, as addChild takes a unique_ptr and hands back a plain
    // pointer. These pointers hold for as long as the nodes stay in the tree.
    BoxNode* paper = nullptr;
    StrokesNode* ink = nullptr;
    LiveNode* live = nullptr;

    // The order of the addChild calls is the drawing order: paper is child 0, ink child 1 and the
    // live stroke child 2. Tests that insert a node at index 2 rely on this to put it over the ink
    // and under the stroke. Paper and ink keep a raster, the live node does not.
    PageFixture() {
        host.resize(600, 800);
        host.setBackground(QColor(230, 230, 230));
        host.root()->setTransform(QTransform::fromTranslate(50, 40));
        const QRectF page(0, 0, 500, 700);
        paper = host.root()->addChild(std::make_unique<BoxNode>(page, Qt::white));
        paper->setRetained(true);
        ink = host.root()->addChild(std::make_unique<StrokesNode>(page, 1200));
        ink->setRetained(true);
        live = host.root()->addChild(std::make_unique<LiveNode>(page));
    }
    // Kept out of the constructor because some tests grab a fixture without showing it. The drain
    // after the expose lets the first frame finish, so paint counts read afterwards are a steady
    // baseline.
    void showAndSettle() {
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        testing_support::drainPostedEvents();
    }
};

}  // namespace

TEST(CanvasHost, NewLiveSegmentsRepaintOnlyTheLiveNodeAndAskForTheSegmentRects) {
    PageFixture page;
    page.showAndSettle();
    const int paperPaints = page.paper->paintCount();
    const int inkPaints = page.ink->paintCount();
    EXPECT_EQ(paperPaints, 1);
    EXPECT_EQ(inkPaints, 1);

    // A node painted directly, away from the stroke: skipped as the region misses it.
    auto* corner = page.host.root()->addChild(std::make_unique<BoxNode>(QRectF(400, 600, 50, 30), Qt::yellow), 2);
    testing_support::drainPostedEvents();
    const int cornerPaints = corner->paintCount();
    EXPECT_EQ(cornerPaints, 1);

    // Recording starts after the corner box has been painted, so the list holds no update from the
    // setup.
    page.host.setRecordUpdates(true);
    const int livePaintsBefore = page.live->paintCount();
    QList<QRect> expected;
    // The samples run from x 40 to 438 and y 260 to 340 in page units, well above the corner box,
    // which starts at y 600. The first sample has no segment and marks nothing, so 200 samples
    // give 199 expected rects.
    for (int i = 0; i < 200; ++i) {
        const QPointF p(40 + i * 2.0, 300 + 40 * std::sin(i / 9.0));
        // The rect is worked out before addPoint, while the last point is still the start of the
        // new segment. For i = 1 the segment runs from (40, 300) to about (42, 304.4). Grown by
        // 2.5 on each side and moved by the page offset (50, 40), it spans (87.5, 337.5) to (94.5,
        // 346.9), which aligns outward to x 87, y 337, 8 wide and 10 high.
        if (!page.live->points().isEmpty())
            expected.append(page.live->deviceTransform().mapRect(page.live->segmentRect(page.live->points().last(), p))
                                .toAlignedRect());
        page.live->addPoint(p);
        // Draining after each sample gives every segment its own turn. Without it, marks could be
        // merged and the recorded list would no longer match one rect per segment.
        testing_support::drainPostedEvents();
    }
    EXPECT_EQ(page.host.recordedUpdates(), expected);
    EXPECT_EQ(page.paper->paintCount(), paperPaints);
    EXPECT_EQ(page.ink->paintCount(), inkPaints);
    EXPECT_EQ(corner->paintCount(), cornerPaints);
    EXPECT_EQ(page.paper->retainedLayer()->rasterizations(), 1);
    EXPECT_EQ(page.ink->retainedLayer()->partialRedraws(), 0);
    EXPECT_GT(page.live->paintCount(), livePaintsBefore);
    // At most one paint per sample. The lower bound above it guards against a pass in which the
    // live node was never repainted.
    EXPECT_LE(page.live->paintCount() - livePaintsBefore, 200);
}

// Nodes below the first live node are composed once; a pen sample over them repaints none
// of them, and the canvas shows the same pixels as one painted from scratch, nodes above
// the live one still on top.
TEST(CanvasHost, LiveSamplesDrawOverTheComposedNodesBelowThemAndKeepTheOrder) {
    struct Scene {
        CanvasHost host;
        QList<BoxNode*> boxes;
        LiveNode* live = nullptr;
        BoxNode* above = nullptr;
        Scene() {
            // Forty boxes in four rows of ten lie below the stroke. Their hues step by 9 up to
            // 351, inside the 0 to 359 that fromHsv takes, so each box has its own colour and a
            // misplaced one shows up in the pixel comparison.
            host.resize(400, 300);
            host.setBackground(QColor(230, 230, 230));
            for (int i = 0; i < 40; ++i)
                boxes.append(host.root()->addChild(std::make_unique<BoxNode>(
                    QRectF(10 + (i % 10) * 38, 20 + (i / 10) * 60, 30, 50), QColor::fromHsv(i * 9, 120, 230))));
            live = host.root()->addChild(std::make_unique<LiveNode>(QRectF(0, 0, 400, 300), 4));
            above = host.root()->addChild(std::make_unique<BoxNode>(QRectF(150, 100, 40, 40), Qt::darkGreen));
        }
        // Takes a half-open range of sample numbers, so write(0, 60) followed by write(60, 95)
        // gives the same points as write(0, 95). The image comparison depends on that.
        void write(int from, int to) {
            for (int i = from; i < to; ++i) {
                live->addPoint(QPointF(5 + i * 4, 150 + 60 * std::sin(i / 7.0)));
                testing_support::drainPostedEvents();
            }
        }
    };
    Scene shown;
    shown.host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.host));
    testing_support::drainPostedEvents();
    // Counts are taken per box, as a sum could hide which box was painted again.
    QList<int> before;
    for (BoxNode* box : std::as_const(shown.boxes))
        before.append(box->paintCount());
    shown.write(0, 60);
    QList<int> after;
    for (BoxNode* box : std::as_const(shown.boxes))
        after.append(box->paintCount());
    EXPECT_EQ(after, before);

    // A change below the stroke is composed again where it lies.
    shown.boxes[12]->setBounds(QRectF(90, 70, 60, 60));
    // Lets the move reach the screen in a turn of its own, before more samples arrive. Box 12
    // started at (86, 80), 30 by 50, so both its old and its new place have to be composed again.
    testing_support::drainPostedEvents();
    shown.write(60, 95);

    // Reaches the same end state in another order: the box is moved before the first sample and
    // the host is not shown. grab() then draws the nodes without any earlier frame to lean on.
    Scene fresh;
    fresh.boxes[12]->setBounds(QRectF(90, 70, 60, 60));
    fresh.write(0, 95);
    const QImage expected = fresh.host.grab().toImage();
    EXPECT_EQ(shown.host.grab().toImage(), expected);
    // The equality above would also hold if both scenes had the order wrong, so one pixel is
    // checked by itself. It lies in the green box from (150, 100) to (190, 140), which the stroke
    // passes behind: sample 41 is at about (169, 125).
    EXPECT_EQ(expected.pixel(170, 120), QColor(Qt::darkGreen).rgb()) << "the node above stays above the stroke";
}

// The split between the composed nodes and the live ones follows the tree: a node that
// joins or leaves it, turns live or is hidden after the first frame is drawn where a
// canvas painted from scratch draws it.
TEST(CanvasHost, TheLiveSplitFollowsNodesThatJoinLeaveTurnLiveOrHide) {
    struct Scene {
        CanvasHost host;
        QList<BoxNode*> boxes;
        LiveNode* live = nullptr;
        LiveNode* second = nullptr;
        // Holds the node that takeChild hands back. If the result were dropped, the unique_ptr
        // would destroy the stroke at once.
        std::unique_ptr<CanvasNode> taken;
        Scene() {
            host.resize(400, 300);
            host.setBackground(QColor(230, 230, 230));
            for (int i = 0; i < 20; ++i)
                boxes.append(host.root()->addChild(std::make_unique<BoxNode>(
                    QRectF(10 + (i % 10) * 38, 20 + (i / 10) * 60, 30, 50), QColor::fromHsv(i * 17, 120, 230))));
            live = host.root()->addChild(std::make_unique<LiveNode>(QRectF(0, 0, 400, 300), 4));
            host.root()->addChild(std::make_unique<BoxNode>(QRectF(150, 100, 40, 40), Qt::darkGreen));
        }
        // Takes the node as an argument so that a change can write on the second stroke as well as
        // on the first.
        void write(LiveNode* node, int from, int to) {
            for (int i = from; i < to; ++i) {
                node->addPoint(QPointF(5 + i * 4, 150 + 60 * std::sin(i / 7.0)));
                testing_support::drainPostedEvents();
            }
        }
    };
    // Each change works on the scene it is given and on nothing else, because it is applied twice:
    // once to a scene that already has frames on screen and once to a fresh one.
    const QList<std::pair<const char*, std::function<void(Scene&)>>> changes{
        {"a second stroke begins below the first",
         [](Scene& s) {
             // Index 5 puts the second stroke over boxes 0 to 4 and under boxes 5 to 19, so the
             // first live node is now further down the tree and those later boxes must be drawn
             // over it.
             s.second = s.host.root()->addChild(std::make_unique<LiveNode>(QRectF(0, 0, 400, 300), 6), 5);
             s.write(s.second, 10, 50);
         }},
        {"a node below the stroke turns live and moves",
         [](Scene& s) {
             // Child 3 becomes the first live node. The boxes after it, composed below the stroke
             // until now, have to be drawn above a live node instead.
             s.boxes[3]->setLive(true);
             s.boxes[3]->setBounds(QRectF(200, 150, 60, 60));
         }},
        {"the stroke leaves the canvas",
         [](Scene& s) {
             // With the stroke gone the canvas has no live node left. Moving box 12 afterwards
             // shows whether a change still reaches the screen in that state.
             s.taken = s.host.root()->takeChild(s.live);
             s.boxes[12]->setBounds(QRectF(90, 70, 60, 60));
         }},
        {"the stroke is hidden and a node below it moves",
         [](Scene& s) {
             // The hidden stroke stays in the tree and is still marked live, which sets this case
             // apart from the one where it is taken out.
             s.live->setVisible(false);
             s.boxes[12]->setBounds(QRectF(90, 70, 60, 60));
         }},
        {"the stroke stops being live and goes on",
         [](Scene& s) {
             // Samples 30 to 59 continue the curve after the switch, so the node goes on marking
             // segments while it is drawn as an ordinary one.
             s.live->setLive(false);
             s.write(s.live, 30, 60);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Scene shown;
        shown.host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.host));
        testing_support::drainPostedEvents();
        // Thirty samples are on screen before the change, so the split has already been used when
        // the tree alters.
        shown.write(shown.live, 0, 30);
        change(shown);
        testing_support::drainPostedEvents();

        Scene fresh;
        fresh.write(fresh.live, 0, 30);
        change(fresh);
        EXPECT_EQ(shown.host.grab().toImage(), fresh.host.grab().toImage());
    }
}

TEST(CanvasHost, PanningBlitsRetainedNodesAndANewRevisionDrawsThemAgain) {
    PageFixture page;
    page.showAndSettle();
    // A shift by whole pixels: the kept rasters can be drawn at the new place as they are, and the
    // paint counts stay at 1.
    page.host.setViewTransform(QTransform::fromTranslate(-30, 25));
    testing_support::drainPostedEvents();
    EXPECT_EQ(page.paper->paintCount(), 1);
    EXPECT_EQ(page.ink->paintCount(), 1);

    // A new revision number is what tells the host that the kept raster is out of date. The
    // paper's revision is untouched, so its raster goes on being used.
    page.ink->setPaintRevision(7);
    testing_support::drainPostedEvents();
    EXPECT_EQ(page.ink->paintCount(), 2);
    EXPECT_EQ(page.paper->paintCount(), 1);

    page.host.setViewTransform(QTransform::fromScale(2, 2));
    testing_support::drainPostedEvents();
    // Three rasters of the ink so far: the first frame, the new revision and zoom 2.
    EXPECT_EQ(page.ink->retainedLayer()->rasterizations(), 3);
    page.host.setViewTransform(QTransform());
    testing_support::drainPostedEvents();
    EXPECT_EQ(page.ink->retainedLayer()->rasterizations(), 3) << "the raster of zoom 1 is still kept";
}

TEST(CanvasHost, AChildOfARetainedNodeRedrawsOnlyItsPartOfTheRaster) {
    CanvasHost host;
    host.resize(300, 300);
    auto* group = host.root()->addChild(std::make_unique<BoxNode>(QRectF(0, 0, 300, 300), Qt::white));
    group->setRetained(true);
    auto* left = group->addChild(std::make_unique<BoxNode>(QRectF(10, 10, 50, 50), Qt::red));
    auto* right = group->addChild(std::make_unique<BoxNode>(QRectF(200, 200, 50, 50), Qt::green));
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    testing_support::drainPostedEvents();
    const int groupPaints = group->paintCount();
    const int rightPaints = right->paintCount();

    left->markNeedsPaint();
    // The group's one raster holds its children too, so marking the left child redraws the group's
    // background and the left box inside that part. The right box starts 140 units away in both
    // directions and is left alone.
    testing_support::drainPostedEvents();
    EXPECT_EQ(group->retainedLayer()->partialRedraws(), 1);
    EXPECT_EQ(group->retainedLayer()->rasterizations(), 1);
    EXPECT_EQ(right->paintCount(), rightPaints) << "outside the marked part";
    EXPECT_EQ(group->paintCount(), groupPaints + 1) << "the background under the part";
}

TEST(CanvasHost, RendersNodesUnderTheViewTransformAndSkipsLiveNodesInTheBackdrop) {
    PageFixture page;
    // The page points (100, 100) and (300, 100) are (150, 140) and (350, 140) with the root's
    // offset. Halved by the view, the stroke runs from (75, 70) to (175, 70) on the host.
    page.live->addPoint(QPointF(100, 100));
    page.live->addPoint(QPointF(300, 100));
    page.host.setViewTransform(QTransform::fromScale(0.5, 0.5));
    const QImage shown = page.host.grab().toImage();
    // The paper at half size: (25, 20) to (275, 370); the live stroke at y = 70.
    EXPECT_EQ(shown.pixel(30, 360), qRgb(255, 255, 255));
    EXPECT_EQ(shown.pixel(280, 380), qRgb(230, 230, 230));
    // The stroke is centred on y = 70 and covers 69.25 to 70.75, three quarters of pixel row 70.
    // Blue over white leaves red at about 64 there while blue stays near 255, so the bounds 128
    // and 200 leave room for rounding.
    EXPECT_LT(qRed(shown.pixel(100, 70)), 128);  // the anti-aliased stroke, 1.5 px wide
    EXPECT_GT(qBlue(shown.pixel(100, 70)), 200);

    QImage backdrop(600, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&backdrop);
    page.host.paintBackdrop(painter, QRectF(0, 0, 600, 800));
    painter.end();
    // The same pixel without the live stroke. Host (100, 70) is page point (150, 100), which falls
    // in the gap between two ink marks starting at x 142 and 154, so the white of the paper shows.
    EXPECT_EQ(backdrop.pixel(100, 70), qRgb(255, 255, 255));
}

TEST(CanvasHost, HitTestsReachNodesBeyondTheirContainerAndFollowPointerPolicies) {
    CanvasHost host;
    host.resize(400, 400);
    host.root()->setTransform(QTransform::fromTranslate(20, 20));
    // A page box of 200 x 200 holding a control that hangs 30 below it.
    auto* pageBox = host.root()->addChild(std::make_unique<CanvasNode>());
    // With the root's offset the page box covers (20, 20) to (220, 220) on the host, and the
    // control covers (70, 230) to (130, 260), wholly outside its parent. A search that gave up at
    // the parent's bounds would miss it.
    pageBox->setBounds(QRectF(0, 0, 200, 200));
    auto* hanging = pageBox->addChild(std::make_unique<BoxNode>(QRectF(0, 0, 60, 30), Qt::red));
    hanging->setTransform(QTransform::fromTranslate(50, 210));
    // Index 0 puts the paper under the control that was added before it. The two panes that follow
    // are appended and so lie over the paper.
    auto* paper = pageBox->addChild(std::make_unique<BoxNode>(QRectF(0, 0, 200, 200), Qt::white), 0);
    auto* glassPane = pageBox->addChild(
        std::make_unique<BoxNode>(QRectF(0, 0, 100, 100), Qt::transparent, PointerPolicy::Translucent));
    auto* ignored = pageBox->addChild(
        std::make_unique<BoxNode>(QRectF(150, 0, 50, 50), Qt::transparent, PointerPolicy::Ignore));
    (void)ignored;

    using Path = QList<CanvasNode*>;
    // The path lists the hit node first, then its ancestors up to the root. Where nothing is hit
    // the path is empty and does not even hold the root.
    struct Case {
        const char* what;
        QPointF at;  // host coordinates
        Path path;
    };
    const Case cases[] = {
        {"20 px below the page box, on the hanging control", QPointF(90, 240), {hanging, pageBox, host.root()}},
        {"below the page box beside the control", QPointF(20 + 150, 240), {}},
        {"on the paper", QPointF(170, 170), {paper, pageBox, host.root()}},
        {"a translucent pane lets the paper below be hit too", QPointF(50, 50),
         {glassPane, paper, pageBox, host.root()}},
        {"an ignoring node lets the paper be hit", QPointF(190, 30), {paper, pageBox, host.root()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host.hitTest(c.at), c.path) << c.what;

    // Zoomed: the same control, now hanging 60 px below the page box on screen.
    host.setViewTransform(QTransform::fromScale(2, 2));
    // Page point (60, 225) is (10, 15) inside the control. Adding the root's offset of 20 and
    // doubling gives the host point (160, 490).
    EXPECT_EQ(host.hitTest(QPointF(2 * (20 + 60), 2 * (20 + 225))), (Path{hanging, pageBox, host.root()}));

    // An outline hit shape is hit within 7 screen pixels plus half its stroke.
    hanging->setHitShape(QPainterPath(QPointF(0, 0)), true, 2);
    QPainterPath line(QPointF(0, 0));
    line.lineTo(60, 0);
    hanging->setHitShape(line, true, 2);
    // The outline takes the place of the bounds: 9.5 screen pixels below the line is 4.75 units
    // into a control 30 units high, and still no hit. The hit at 7.5 lies past the 7 pixels alone,
    // so it needs the stroke's share. Half the stroke is 1 unit, 2 pixels at this zoom, which puts
    // the reach at 9 pixels at most.
    const qreal y = 2 * (20 + 210);  // the line on screen
    EXPECT_TRUE(host.hitTest(QPointF(2 * (20 + 80), y + 7.5)).contains(hanging));
    EXPECT_FALSE(host.hitTest(QPointF(2 * (20 + 80), y + 9.5)).contains(hanging));
}

TEST(CanvasHost, BackdropGenerationMovesOncePerTurnAndNeverForLiveNodes) {
    PageFixture page;
    page.showAndSettle();
    // Compared by difference, since showing the page may already have moved the counter.
    const quint64 start = page.host.backdropGeneration();

    for (int i = 0; i < 50; ++i)
        page.live->addPoint(QPointF(100 + i, 200));
    testing_support::drainPostedEvents();
    EXPECT_EQ(page.host.backdropGeneration(), start) << "live samples";

    for (int i = 0; i < 10; ++i)
        page.host.setViewTransform(QTransform::fromTranslate(i, 0));
    testing_support::drainPostedEvents();
    // The counter is read after the events have run, when the ten translations have been folded
    // into one step.
    EXPECT_EQ(page.host.backdropGeneration(), start + 1) << "ten view changes in one turn";

    page.ink->setPaintRevision(3);
    testing_support::drainPostedEvents();
    EXPECT_EQ(page.host.backdropGeneration(), start + 2) << "a commit";
}

// While the frame is held, repaints from outside (a card moving over the canvas) reuse
// what the canvas painted; every change of its own shows as if it were painted afresh.
TEST(CanvasHost, AHeldFrameRepaintsFromWhatItKeptAndShowsEveryChangeOfItsOwn) {
    struct Case {
        const char* name;
        // Gets the box as well as the page because the box is not part of PageFixture, and must
        // touch nothing but these two, as it runs on the held page and on the fresh one.
        std::function<void(PageFixture&, BoxNode* box)> change;
    };
    const Case cases[] = {
        {"a node moves", [](PageFixture&, BoxNode* box) { box->setBounds(QRectF(120, 300, 80, 60)); }},
        {"ink is written", [](PageFixture& page, BoxNode*) { page.live->addPoint(QPointF(200, 200)); page.live->addPoint(QPointF(260, 240)); }},
        {"the view moves", [](PageFixture& page, BoxNode*) { page.host.setViewTransform(QTransform::fromTranslate(-12.5, 7.25)); }},
        {"the background changes", [](PageFixture& page, BoxNode*) { page.host.setBackground(QColor(40, 60, 80)); }},
    };
    for (const Case& c : cases) {
        PageFixture held;
        auto* box = held.host.root()->addChild(std::make_unique<BoxNode>(QRectF(300, 500, 40, 40), Qt::red), 2);
        held.showAndSettle();
        held.host.holdFrame(true);
        // repaint() paints at once, without waiting for the event loop. This full one gives the
        // held frame its content before the box's paint count is noted.
        held.host.repaint();
        const int boxPaints = box->paintCount();
        // The rects slide from x 250 to 266 and cover the box, which lies at (350, 540) on the
        // host. Without a kept frame each of the five repaints would paint it again.
        for (int i = 0; i < 5; ++i)
            held.host.repaint(QRect(250 + i * 4, 450, 200, 200));
        EXPECT_EQ(box->paintCount(), boxPaints) << c.name << ": repaints from outside reuse the kept frame";

        c.change(held, box);
        testing_support::drainPostedEvents();
        // Covers the box's first place but neither its new one at (170, 340) nor the new ink, so
        // the final image is right only if those areas were brought up to date through the
        // canvas's own updates.
        held.host.repaint(QRect(250, 450, 200, 200));

        PageFixture fresh;
        auto* freshBox = fresh.host.root()->addChild(std::make_unique<BoxNode>(QRectF(300, 500, 40, 40), Qt::red), 2);
        c.change(fresh, freshBox);
        const QImage expected = fresh.host.grab().toImage();
        EXPECT_EQ(held.host.grab().toImage(), expected) << c.name;

        // Letting go must not change the picture: the nodes drawn again have to match what was
        // kept.
        held.host.holdFrame(false);
        EXPECT_FALSE(held.host.frameHeld());
        EXPECT_EQ(held.host.grab().toImage(), expected) << c.name << ", let go";
    }
}

namespace {

// A host whose boxes follow a count, as a page's canvas follows its strokes.
class FollowingHost : public CanvasHost {
public:
    // Set by the test before it asks for an update; updateNodes reads it when it runs. Three asks
    // with 1, 2 and 3 therefore end in one update that adds three boxes.
    int wanted = 0;
    int updates = 0;
    QList<BoxNode*> boxes;

protected:
    // Adds boxes until the count is met and removes none, so a second run with the same count
    // changes nothing but the counter. The boxes start at x 20, 60 and 100.
    void updateNodes() override {
        ++updates;
        while (boxes.size() < wanted)
            boxes.append(root()->addChild(
                std::make_unique<BoxNode>(QRectF(20 + 40 * boxes.size(), 20, 30, 30), Qt::red)));
    }
};

}  // namespace

// Asks for a node update, three of them before the loop runs: one update, ahead of the
// frame already asked for, or sooner where the nodes are painted, hit or read first.
TEST(CanvasHost, ANodeUpdateRunsOnceBeforeTheNextFrameOrWhateverReadsTheNodesFirst) {
    struct Case {
        const char* name;
        std::function<void(FollowingHost&)> read;
    };
    const Case cases[] = {
        {"the loop runs", [](FollowingHost&) { testing_support::drainPostedEvents(); }},
        {"a paint", [](FollowingHost& host) { (void)host.grab(); }},
        {"a backdrop", [](FollowingHost& host) {
             QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
             QPainter painter(&image);
             host.paintBackdrop(painter, QRectF(host.rect()));
         }},
        {"a hit test", [](FollowingHost& host) {
             // The point lies in the third box, which spans x 100 to 130 and exists only once the
             // update has run. value() gives null for a missing entry instead of asserting, and
             // the number of boxes is checked after the read.
             const QList<CanvasNode*> path = host.hitTest(QPointF(115, 35));
             EXPECT_EQ(path.value(0), host.boxes.value(2)) << "the third box is hit";
         }},
        {"asked for", [](FollowingHost& host) { host.ensureNodesUpdated(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FollowingHost host;
        host.resize(200, 80);
        auto* paper = host.root()->addChild(std::make_unique<BoxNode>(QRectF(0, 0, 200, 80), Qt::white));
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        testing_support::drainPostedEvents();
        // Keeps the update count seen at the first frame request. It stays empty if no frame
        // comes, and an empty optional does not equal 1, so a missing frame fails the check too.
        std::optional<int> atFrame;
        testing_support::EventWatch frame(&host, QEvent::UpdateRequest, [&] {
            if (!atFrame)
                atFrame = host.updates;
        });

        // Asks for a frame before the node updates are scheduled. This is the order that matters:
        // the update is asked for later but has to run ahead of that frame.
        paper->markNeedsPaint();
        for (int i = 1; i <= 3; ++i) {
            host.wanted = i;
            host.scheduleNodeUpdate();
        }
        EXPECT_EQ(host.updates, 0) << "nothing while asked";
        EXPECT_TRUE(host.nodeUpdateDue());
        c.read(host);
        EXPECT_EQ(host.updates, 1);
        EXPECT_EQ(host.boxes.size(), 3);
        EXPECT_FALSE(host.nodeUpdateDue());
        testing_support::drainPostedEvents();
        EXPECT_EQ(host.updates, 1) << "once for the three asks";
        EXPECT_EQ(atFrame, 1) << "before the frame";
        const QImage shown = host.grab().toImage();
        // Pixels 35, 75 and 115 are the middles of the three boxes, which shows that the nodes
        // added by the update were also painted.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(shown.pixelColor(35 + 40 * i, 35), QColor(Qt::red)) << i;
    }
}
