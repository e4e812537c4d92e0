// What fingers do to the view, on the component alone: a small fake editor behind its view
// records the view matrix, the flings and settles, and the pages added or duplicated.

#include "editor/ViewGestures.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>

namespace notes {
namespace {

using Phase = series::PointerPhase;

struct FakeEditor {
    FakeEditor() {
        ViewGesturesView view;
        view.viewTransform = [this] { return &transform; };
        view.navigationDelta = [](QPointF delta) { return delta; };
        view.fling = [this](QPointF velocity) { flings.append(velocity); };
        view.settle = [this](bool choosePage) {
            settles.append(choosePage);
            return false;
        };
        view.duplicatePage = [this] { ++duplicated; };
        view.addPage = [this] { ++added; };
        view.change = [this](const std::function<void()>& change) {
            change();
            ++changes;
        };
        view.pullGeometry = [this] { return geometry; };
        gestures = std::make_unique<ViewGestures>(std::move(view));
    }

    ObservableTransform transform;
    QList<QPointF> flings;
    QList<bool> settles;
    int duplicated = 0;
    int added = 0;
    int changes = 0;
    std::optional<PullGeometry> geometry;
    std::unique_ptr<ViewGestures> gestures;
};

series::PointerEvent finger(Phase phase, QPointF at, double ms, qint64 pointer = 1, QPointF delta = {}) {
    series::PointerEvent event;
    event.pointer = pointer;
    event.kind = series::PointerKind::Touch;
    event.phase = phase;
    event.position = at;
    event.windowPosition = at;
    event.screenPosition = at;
    event.delta = delta;
    event.timestamp = qint64(ms * 1000);
    return event;
}

TEST(ViewGesturesTest, APanContactAndAOneFingerMoveMoveTheView) {
    FakeEditor editor;
    ViewGestures& view = *editor.gestures;

    // The pan contact follows its pointer from where it started and traces the path in page
    // units (two screen pixels to one).
    const series::PointerEvent down = finger(Phase::Down, {100, 100}, 0);
    view.pointerDown(down, true);
    view.beginPan(down, std::make_shared<Ink>(QList<QPointF>{{10, 10}}, 0xff000000, 2), 2.0);
    ASSERT_TRUE(view.panning());
    view.followPan(finger(Phase::Move, {130, 100}, 10), true);
    view.followPan(finger(Phase::Move, {160, 80}, 20), true);
    EXPECT_EQ(editor.transform.value(), QTransform::fromTranslate(60, -20));
    EXPECT_TRUE(view.panned());
    const std::optional<PanTrace> pan = view.panTrace();
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->trace->points.items(), (QList<QPointF>{{10, 10}, {25, 10}, {40, 0}}));
    EXPECT_EQ(pan->matrix, QTransform());
    view.dropPan();
    EXPECT_FALSE(view.panning());

    // A finger that may not write moves the view by each event's delta.
    view.moveView(finger(Phase::Move, {160, 50}, 30, 1, {0, -30}));
    EXPECT_EQ(editor.transform.value(), QTransform::fromTranslate(60, -50));
}

TEST(ViewGesturesTest, APinchScalesAboutItsMidpointWithinTheZoomLimits) {
    const struct {
        double spread;  // the fingers' distance at the end; 100 at the start
        double zoom;
    } cases[] = {{200, 2.0}, {50, 0.5}, {1000, 5.0}, {10, 0.5}, {150, 1.5}};
    for (const auto& c : cases) {
        FakeEditor editor;
        ViewGestures& view = *editor.gestures;
        view.beginPinch({100, 300}, {200, 300});
        EXPECT_TRUE(view.pinching());
        EXPECT_EQ(view.pinchCenter(), QPointF(150, 300));
        // The fingers spread about a midpoint that moved 40 to the right and 20 up.
        const QPointF middle(190, 280);
        view.pinchTo(middle - QPointF(c.spread / 2, 0), middle + QPointF(c.spread / 2, 0));
        const QTransform matrix = editor.transform.value();
        EXPECT_DOUBLE_EQ(matrix.m11(), c.zoom) << c.spread;
        EXPECT_DOUBLE_EQ(matrix.m22(), c.zoom) << c.spread;
        // What lay under the pinch's start lies under its midpoint now.
        const QPointF moved = matrix.map(QPointF(150, 300));
        EXPECT_NEAR(moved.x(), middle.x(), 1e-9) << c.spread;
        EXPECT_NEAR(moved.y(), middle.y(), 1e-9) << c.spread;
        EXPECT_TRUE(view.pinched());
        // The last pointer's end ends the pinch whole: no centre of it is left to read, and
        // a later move pinches nothing.
        view.lastPointerEnded(finger(Phase::Up, middle, 100), false);
        EXPECT_FALSE(view.pinching());
        EXPECT_EQ(view.pinchCenter(), std::nullopt) << c.spread;
        view.pinchTo({0, 0}, {400, 0});
        EXPECT_EQ(editor.transform.value(), matrix) << c.spread;
    }
}

TEST(ViewGesturesTest, TheLastLiftFlingsAfterAFastPanAndSettlesOtherwise) {
    const struct {
        const char* name;
        bool moves;
        double liftMs;  // the last move is at 50 ms
        bool pinch;
        bool flings;
        bool choosesPage;  // of the settle
    } cases[] = {
        {"a lift while the finger still moves", true, 100, false, true, false},
        {"a lift after the finger rested", true, 200, false, false, true},
        {"a tap that moved nothing", false, 100, false, false, false},
        {"the end of a pinch", true, 100, true, false, true},
    };
    for (const auto& c : cases) {
        FakeEditor editor;
        ViewGestures& view = *editor.gestures;
        view.pointerDown(finger(Phase::Down, {200, 400}, 0), true);
        if (c.pinch)
            view.beginPinch({200, 400}, {300, 400});
        if (c.moves)
            for (int i = 1; i <= 5; ++i)
                view.moveView(finger(Phase::Move, {200, 400 - 20.0 * i}, 10 * i, 1, {0, -20}));
        view.lastPointerEnded(finger(Phase::Up, {200, 300}, c.liftMs), false);
        ASSERT_EQ(editor.flings.size(), c.flings ? 1 : 0) << c.name;
        if (c.flings) {
            EXPECT_LT(editor.flings.first().y(), -1000) << c.name << ": upward, at about 2000 px/s";
            EXPECT_TRUE(editor.settles.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(editor.settles, QList<bool>{c.choosesPage}) << c.name;
        }
        EXPECT_FALSE(view.panned()) << c.name;
        EXPECT_FALSE(view.pinched()) << c.name;
        EXPECT_FALSE(view.pinching()) << c.name;
    }
}

TEST(ViewGesturesTest, AThreeFingerSwipeUpwardDuplicatesThePageOnce) {
    const struct {
        QPointF rise;
        int duplicated;
    } cases[] = {{{0, -70}, 1}, {{0, -60}, 0}, {{-46, -66}, 0}, {{0, 70}, 0}};
    for (const auto& c : cases) {
        FakeEditor editor;
        ViewGestures& view = *editor.gestures;
        view.beginSwipe({360, 500});
        EXPECT_TRUE(view.swiping());
        view.endSwipe(QPointF(360, 500) + c.rise);
        view.endSwipe(QPointF(360, 500) + c.rise);
        EXPECT_EQ(editor.duplicated, c.duplicated) << c.rise.x() << " " << c.rise.y();
        view.lastPointerEnded(finger(Phase::Up, {360, 500}, 100), false);
        EXPECT_FALSE(view.swiping());
    }
}

TEST(ViewGesturesTest, AFullPullOnTheLastPageAddsOnePage) {
    FakeEditor editor;
    ViewGestures& view = *editor.gestures;
    // The page ends 40 below the pull line, 100 above the canvas's bottom (at 700 in the window).
    editor.geometry = PullGeometry{.pageBox = QRectF(0, 50, 400, 570), .height = 680, .top = 20};
    const QPointF start(200, 650);
    view.beginPull(finger(Phase::Down, start, 0));
    ASSERT_EQ(view.pullStart(), start);
    EXPECT_DOUBLE_EQ(view.pullSlack(), 40);

    view.followPull(finger(Phase::Move, start - QPointF(0, 100), 10));
    EXPECT_DOUBLE_EQ(view.pullProgress(), 0.5);
    view.followPull(finger(Phase::Move, start + QPointF(200, -160), 20));
    EXPECT_EQ(view.pullProgress(), 0.0) << "sideways more than upward";
    view.followPull(finger(Phase::Move, start - QPointF(0, 200), 30));
    EXPECT_EQ(view.pullProgress(), 1.0);
    EXPECT_EQ(editor.changes, 3) << "each change of the progress is shown";

    // The full pull adds a page at the last lift, and nothing flings meanwhile.
    const bool add = view.endPull(true);
    EXPECT_TRUE(add);
    EXPECT_EQ(view.pullProgress(), 0.0);
    EXPECT_FALSE(view.pullStart());
    view.lastPointerEnded(finger(Phase::Up, start - QPointF(0, 200), 40), add);
    EXPECT_EQ(editor.added, 1);
    EXPECT_TRUE(editor.flings.isEmpty());

    // A full pull whose pointer is not the last to lift, or a pull without a canvas, adds
    // nothing.
    view.beginPull(finger(Phase::Down, start, 100));
    view.followPull(finger(Phase::Move, start - QPointF(0, 200), 110));
    EXPECT_FALSE(view.endPull(false));
    editor.geometry.reset();
    view.beginPull(finger(Phase::Down, start, 200));
    EXPECT_FALSE(view.pullStart());
    EXPECT_EQ(editor.added, 1);
}

// The view gestures claim while they hold anything a pointer may go on with, and withdraw
// when they let go of it; a pen holds nothing.
TEST(ViewGesturesTest, TheyClaimWhileTheyHoldAFlingAPanAPinchASwipeOrAPull) {
    const series::PointerEvent lift = finger(Phase::Up, {200, 300}, 500);
    struct Case {
        const char* name;
        std::function<void(ViewGestures&)> hold;
        std::function<void(ViewGestures&)> release;
    };
    const Case cases[] = {
        {"a first finger that may fling",
         [](ViewGestures& v) { v.pointerDown(finger(Phase::Down, {200, 400}, 0), true); },
         [](ViewGestures& v) { v.forgetFling(); }},
        {"a pan contact",
         [](ViewGestures& v) {
             const InkPtr trace = std::make_shared<Ink>(QList<QPointF>{{1, 1}}, 0xff000000, 2);
             v.beginPan(finger(Phase::Down, {200, 400}, 0), trace, 1);
         },
         [](ViewGestures& v) { v.dropPan(); }},
        {"a view moved by one finger",
         [](ViewGestures& v) { v.moveView(finger(Phase::Move, {200, 370}, 10, 1, {0, -30})); },
         [&](ViewGestures& v) { v.lastPointerEnded(lift, false); }},
        {"a pinch", [](ViewGestures& v) { v.beginPinch({100, 300}, {200, 300}); },
         [&](ViewGestures& v) { v.lastPointerEnded(lift, false); }},
        {"a swipe", [](ViewGestures& v) { v.beginSwipe({360, 500}); },
         [&](ViewGestures& v) { v.lastPointerEnded(lift, false); }},
        {"a pull", [](ViewGestures& v) { v.beginPull(finger(Phase::Down, {200, 650}, 0)); },
         [](ViewGestures& v) { (void)v.endPull(false); }},
    };
    for (const Case& c : cases) {
        FakeEditor editor;
        editor.geometry = PullGeometry{.pageBox = QRectF(0, 50, 400, 570), .height = 680, .top = 20};
        ViewGestures& view = *editor.gestures;
        QList<bool> told;
        view.setClaimWatch([&](bool held) { told.append(held); });
        c.hold(view);
        EXPECT_TRUE(view.holds()) << c.name;
        EXPECT_EQ(told, (QList<bool>{false, true})) << c.name;
        c.release(view);
        EXPECT_FALSE(view.holds()) << c.name;
        EXPECT_EQ(told, (QList<bool>{false, true, false})) << c.name;
    }

    FakeEditor editor;
    ViewGestures& view = *editor.gestures;
    series::PointerEvent pen = finger(Phase::Down, {200, 400}, 0);
    pen.kind = series::PointerKind::Stylus;
    view.pointerDown(pen, true);
    view.stylusAlone();
    EXPECT_FALSE(view.holds()) << "a pen";
}

}  // namespace
}  // namespace notes
