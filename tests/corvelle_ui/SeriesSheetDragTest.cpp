/*
 * Checks when a dragged bottom sheet is dismissed, how it moves under the finger, and how the
 * keyboard and scrolling affect it. The fixture pushes a page and then a sheet whose drag surface
 * is driven either directly, through drag(), or by scripted pointer events on a header. A
 * dismissing release pops the sheet's route unless a dismiss action is set, so the tests look at
 * the navigator's stack as well as at the surface. The last test builds a scroll surface of its
 * own, without a navigator.
 */
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/routes/SeriesSheetDrag.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace series;

namespace {

using testing_support::turnEventLoop;

// A window with a page and a bottom sheet whose content is a drag surface.
class Sheet : public series::testing::NavigatorFixture {
protected:
    Sheet() : NavigatorFixture(QSize(400, 600)) {}

    void SetUp() override {
        NavigatorFixture::SetUp();
        // A fatal assertion in the base SetUp() only leaves that function, so it has to be checked
        // here before the navigator is used.
        if (HasFatalFailure())
            return;
        auto page = new SeriesPageRoute([](SeriesRoute&) { return new QWidget; });
        page->settings().transitionMs = 0;
        navigator->push(page);
        route = new SeriesBottomSheetRoute([this](SeriesRoute&) {
            surface = new SeriesSheetDragSurface;
            surface->setChild(new QWidget);
            return surface.data();
        });
        // With no transition time the sheet is in its place as soon as it is pushed, and popping
        // it does not wait for an animation.
        route->settings().transitionMs = 0;
        route->settings().reverseTransitionMs = 0;
        route->setTopGap(100);
        result = navigator->push(route);
    }
    // Feeds the surface one whole gesture without any recognizer: a single move of distance, then
    // a release at a velocity the caller picks freely, so speed and distance can be tested
    // independently.
    void drag(qreal distance, qreal velocity) {
        surface->dragStart();
        surface->dragUpdate(distance);
        surface->dragEnd(velocity);
    }

    SeriesBottomSheetRoute* route = nullptr;
    // A QPointer, because the surface is built by the route's builder and becomes null here if the
    // widget is destroyed.
    QPointer<SeriesSheetDragSurface> surface;
    QFuture<QVariant> result;
};

}  // namespace

using SeriesSheetDragTest = Sheet;

struct Release {
    qreal distance;
    qreal velocity;
    bool dismisses;
};

TEST_F(SeriesSheetDragTest, ReleaseThresholds) {
    // The cases sit on either side of each limit. At rest 73 px dismisses and 72 px does not; a 13
    // px drag needs more than 700 px/s, with 700 itself not enough; 12 px fails even at 5000 px/s.
    const Release cases[] = {
        {72, 0, false}, {73, 0, true},       // by distance alone
        {13, 701, true}, {13, 700, false},   // a fast short drag
        {12, 5000, false}, {13, -900, false}, // too short whatever the speed; upward speed
    };
    for (const Release& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 px at %2 px/s").arg(c.distance).arg(c.velocity).toStdString());
        SeriesRoute* sheet = nullptr;
        int dismissed = 0;
        // Counting instead of popping keeps the same sheet open for all the cases. The action is
        // set again each time because it refers to this iteration's counter.
        surface->setDismissAction([&] { ++dismissed; });
        sheet = route;
        drag(c.distance, c.velocity);
        EXPECT_EQ(dismissed, c.dismisses ? 1 : 0);
        EXPECT_EQ(navigator->top(), sheet);  // the action replaced the pop
        EXPECT_FALSE(surface->dragging());
        EXPECT_EQ(surface->offset(), 0.0);
    }
}

TEST_F(SeriesSheetDragTest, TheSheetFollowsAtThreeQuartersAndNeverRisesAboveItsPlace) {
    testing_support::ManualAnimationDriver driver;
    QWidget* content = surface->child();
    surface->dragStart();
    // Upward movement at the top is dropped, not stored: after -30 a move of 40 gives an offset of
    // 40, not 10.
    surface->dragUpdate(-30);
    EXPECT_EQ(surface->offset(), 0.0);
    surface->dragUpdate(40);
    EXPECT_EQ(surface->offset(), 40.0);
    EXPECT_EQ(content->y(), 30);
    surface->dragUpdate(-10);
    EXPECT_EQ(content->y(), 23);  // 0.75 × 30, rounded

    surface->dragEnd(0);  // springs back over 280 ms
    // The release alone moves nothing; the content stays at 23 until the manual driver advances
    // time.
    EXPECT_EQ(content->y(), 23);
    driver.advanceBy(140);
    // Halfway through, only a position strictly between start and end is required, so the test
    // does not depend on the easing curve.
    EXPECT_GT(content->y(), 0);
    EXPECT_LT(content->y(), 23);
    driver.advanceBy(140);
    EXPECT_EQ(content->y(), 0);
}

TEST_F(SeriesSheetDragTest, ADismissingDragPopsTheSheetsRouteUnlessItRefuses) {
    int refusals = 0;
    // A guard that returns false keeps the route on top and runs the refusal callback once, and
    // the surface goes back to offset 0 as after a drag that was too short.
    route->setPopGuard([] { return false; }, [&] { ++refusals; });
    drag(100, 0);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(navigator->top(), route);
    EXPECT_EQ(surface->offset(), 0.0);

    // With an empty guard the same drag pops the sheet and leaves only the page on the stack.
    route->setPopGuard({});
    drag(100, 0);
    EXPECT_EQ(navigator->routes().size(), 1);
    turnEventLoop();
    // Fatal, because QFuture::result() would block on a future that has not finished.
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().isValid());
}

TEST_F(SeriesSheetDragTest, AHeaderDragsOnlyADismissibleSurface) {
    auto header = new QWidget(surface->child());
    SeriesSheetDragHeader* drag = SeriesSheetDragHeader::attach(header);
    // Attaching twice to one widget returns the existing header, so a widget does not collect
    // several recognizers.
    EXPECT_EQ(SeriesSheetDragHeader::attach(header), drag);
    EXPECT_EQ(SeriesSheetDragSurface::of(header), surface);
    PointerEvent down;
    down.kind = PointerKind::Touch;
    down.phase = PointerPhase::Down;
    EXPECT_TRUE(drag->recognizer()->isPointerAllowed(down));
    surface->setDismissible(false);
    EXPECT_FALSE(drag->recognizer()->isPointerAllowed(down));

    // A widget outside any sheet can still get a header, but its recognizer turns pointers away.
    // The widget has no parent, so the unique_ptr deletes it.
    auto loose = std::make_unique<QWidget>();
    EXPECT_FALSE(SeriesSheetDragHeader::attach(loose.get())->recognizer()->isPointerAllowed(down));
}

struct ScriptedDrag {
    qreal distance;
    qint64 ms;       // time the move takes
    qint64 restMs;   // still before the release
    bool dismisses;
};

TEST_F(SeriesSheetDragTest, HeaderDragsWithScriptedTimestamps) {
    // The speed follows from distance and time: 13 px in 13 ms is 1000 px/s and dismisses, while
    // 13 px in 26 ms is 500 px/s and does not. A 60 ms rest before the release cancels the effect
    // of the fast move.
    const ScriptedDrag cases[] = {
        {72, 720, 60, false}, {73, 730, 60, true},  // slow: by distance
        {13, 13, 0, true},                          // 13 px at 1000 px/s
        {12, 12, 0, false},                         // too short at any speed
        {13, 26, 0, false},                         // 500 px/s is too slow
        {13, 13, 60, false},                        // fast but held still before the release
    };
    auto header = new QWidget(surface->child());
    header->setGeometry(0, 0, 400, 48);
    header->show();
    SeriesSheetDragHeader::attach(header);
    int dismissed = 0;
    surface->setDismissAction([&] { ++dismissed; });
    for (const ScriptedDrag& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 px in %2 ms, rest %3 ms").arg(c.distance).arg(c.ms).arg(c.restMs).toStdString());
        // The action is installed once for all the cases, so the shared counter has to start from
        // zero in each.
        dismissed = 0;
        // The finger moves in window coordinates while the header moves with the sheet.
        const auto finger = [&](qreal dy) { return QPointF(header->mapFrom(window.get(), QPoint(200, 110)) + QPointF(0, dy)); };
        using Kind = series::testing::PointerScript::Kind;
        series::testing::PointerScript script(header);
        script.press(Kind::Touch, finger(0));
        const int steps = 8;
        const qint64 start = script.time();
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing makes the last step land exactly on c.ms; for 13 ms the
            // steps fall at 1, 3, 4, 6, 8, 9, 11 and 13.
            script.setTime(start + c.ms * i / steps);
            script.moveTo(Kind::Touch, finger(c.distance * i / steps));
        }
        // The offset equals the finger's full travel, so nothing is lost to the distance needed to
        // recognize the drag.
        EXPECT_EQ(surface->offset(), c.distance);
        script.wait(c.restMs);
        script.release(Kind::Touch, finger(c.distance));
        EXPECT_EQ(dismissed, c.dismisses ? 1 : 0);
        EXPECT_FALSE(surface->dragging());
    }
}

TEST_F(SeriesSheetDragTest, TheKeyboardRaisesTheSheetOver200Milliseconds) {
    testing_support::ManualAnimationDriver driver;
    EXPECT_EQ(surface->geometry(), QRect(0, 100, 400, 500));
    // The inset comes off the height only: 500 - 200 leaves 300, with the top still at 100.
    route->setKeyboardInset(200);
    driver.advanceBy(100);
    EXPECT_GT(surface->height(), 300);
    EXPECT_LT(surface->height(), 500);
    EXPECT_EQ(surface->y(), 100);  // the top stays below the gap; the bottom rises
    driver.advanceBy(100);
    EXPECT_EQ(surface->geometry(), QRect(0, 100, 400, 300));

    // With reduced motion the full height is back at once, without advancing the driver.
    testing_support::ReducedMotionScope reduced;
    route->setKeyboardInset(0);
    EXPECT_EQ(surface->geometry(), QRect(0, 100, 400, 500));
}

TEST(SeriesSheetScrollSurfaceTest, OnlyTheDirectVerticalScrollerMovesTheFraction) {
    SeriesSheetScrollSurface surface;
    surface.resize(300, 400);
    auto column = new QWidget;
    auto layout = new QVBoxLayout(column);
    auto list = new QScrollArea;
    auto tall = new QWidget;
    // The content is far larger than its scroll area, since a scroll bar without a range would
    // clamp setValue() to 0 and the checks would prove nothing.
    tall->setFixedSize(200, 2000);
    auto nestedHost = new QWidget;
    nestedHost->setFixedSize(200, 600);
    auto nested = new QScrollArea(nestedHost);
    auto nestedTall = new QWidget;
    nestedTall->setFixedSize(100, 2000);
    nested->setWidget(nestedTall);
    nested->resize(150, 200);
    auto tallLayout = new QVBoxLayout(tall);
    tallLayout->addWidget(nestedHost);
    list->setWidget(tall);
    auto row = new QScrollArea;
    auto wide = new QWidget;
    wide->setFixedSize(2000, 40);
    row->setWidget(wide);
    layout->addWidget(row);
    layout->addWidget(list);
    surface.setChild(column);
    surface.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&surface));
    // Looking up from inside the list has to find the surface's own fraction object; the assertion
    // is fatal because the pointer is dereferenced below.
    ObservableReal* fraction = SeriesHeaderScroll::of(list->viewport());
    ASSERT_EQ(fraction, surface.fraction());

    // A scroll of 12 px gives half, and 40 px shows that the value stops at 1.
    list->verticalScrollBar()->setValue(12);
    EXPECT_DOUBLE_EQ(fraction->value(), 0.5);
    list->verticalScrollBar()->setValue(40);
    EXPECT_DOUBLE_EQ(fraction->value(), 1.0);
    // Both scrollers go to 5 while the list stays at 40. If either fed the fraction, it would drop
    // below 1, since 12 px already gives only 0.5.
    nested->verticalScrollBar()->setValue(5);
    row->horizontalScrollBar()->setValue(5);
    EXPECT_DOUBLE_EQ(fraction->value(), 1.0);
    list->verticalScrollBar()->setValue(0);
    EXPECT_DOUBLE_EQ(fraction->value(), 0.0);
}
