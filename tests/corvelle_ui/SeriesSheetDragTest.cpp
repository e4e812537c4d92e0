#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/routes/SeriesSheetDrag.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace series;

namespace {

void turnEventLoop() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A window with a page and a bottom sheet whose content is a drag surface.
class Sheet : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 600);
        navigator = new SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto page = new SeriesPageRoute([](SeriesRoute&) { return new QWidget; });
        page->settings().transitionMs = 0;
        navigator->push(page);
        route = new SeriesBottomSheetRoute([this](SeriesRoute&) {
            surface = new SeriesSheetDragSurface;
            surface->setChild(new QWidget);
            return surface.data();
        });
        route->settings().transitionMs = 0;
        route->settings().reverseTransitionMs = 0;
        route->setTopGap(100);
        result = navigator->push(route);
    }
    void TearDown() override {
        window.reset();
        turnEventLoop();
    }

    void drag(qreal distance, qreal velocity) {
        surface->dragStart();
        surface->dragUpdate(distance);
        surface->dragEnd(velocity);
    }

    std::unique_ptr<QWidget> window;
    SeriesNavigator* navigator = nullptr;
    SeriesBottomSheetRoute* route = nullptr;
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
    const Release cases[] = {
        {72, 0, false}, {73, 0, true},       // by distance alone
        {13, 701, true}, {13, 700, false},   // a fast short drag
        {12, 5000, false}, {13, -900, false}, // too short whatever the speed; upward speed
    };
    for (const Release& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 px at %2 px/s").arg(c.distance).arg(c.velocity).toStdString());
        SeriesRoute* sheet = nullptr;
        int dismissed = 0;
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
    surface->dragUpdate(-30);
    EXPECT_EQ(surface->offset(), 0.0);
    surface->dragUpdate(40);
    EXPECT_EQ(surface->offset(), 40.0);
    EXPECT_EQ(content->y(), 30);
    surface->dragUpdate(-10);
    EXPECT_EQ(content->y(), 23);  // 0.75 × 30, rounded

    surface->dragEnd(0);  // springs back over 280 ms
    EXPECT_EQ(content->y(), 23);
    driver.advanceBy(140);
    EXPECT_GT(content->y(), 0);
    EXPECT_LT(content->y(), 23);
    driver.advanceBy(140);
    EXPECT_EQ(content->y(), 0);
}

TEST_F(SeriesSheetDragTest, ADismissingDragPopsTheSheetsRouteUnlessItRefuses) {
    int refusals = 0;
    route->setPopGuard([] { return false; }, [&] { ++refusals; });
    drag(100, 0);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(navigator->top(), route);
    EXPECT_EQ(surface->offset(), 0.0);

    route->setPopGuard({});
    drag(100, 0);
    EXPECT_EQ(navigator->routes().size(), 1);
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().isValid());
}

TEST_F(SeriesSheetDragTest, AHeaderDragsOnlyADismissibleSurface) {
    auto header = new QWidget(surface->child());
    SeriesSheetDragHeader* drag = SeriesSheetDragHeader::attach(header);
    EXPECT_EQ(SeriesSheetDragHeader::attach(header), drag);
    EXPECT_EQ(SeriesSheetDragSurface::of(header), surface);
    PointerEvent down;
    down.kind = PointerKind::Touch;
    down.phase = PointerPhase::Down;
    EXPECT_TRUE(drag->recognizer()->isPointerAllowed(down));
    surface->setDismissible(false);
    EXPECT_FALSE(drag->recognizer()->isPointerAllowed(down));

    auto loose = std::make_unique<QWidget>();
    EXPECT_FALSE(SeriesSheetDragHeader::attach(loose.get())->recognizer()->isPointerAllowed(down));
}

TEST(SeriesSheetScrollSurfaceTest, OnlyTheDirectVerticalScrollerMovesTheFraction) {
    SeriesSheetScrollSurface surface;
    surface.resize(300, 400);
    auto column = new QWidget;
    auto layout = new QVBoxLayout(column);
    auto list = new QScrollArea;
    auto tall = new QWidget;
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
    ObservableReal* fraction = SeriesHeaderScroll::of(list->viewport());
    ASSERT_EQ(fraction, surface.fraction());

    list->verticalScrollBar()->setValue(12);
    EXPECT_DOUBLE_EQ(fraction->value(), 0.5);
    list->verticalScrollBar()->setValue(40);
    EXPECT_DOUBLE_EQ(fraction->value(), 1.0);
    nested->verticalScrollBar()->setValue(5);
    row->horizontalScrollBar()->setValue(5);
    EXPECT_DOUBLE_EQ(fraction->value(), 1.0);
    list->verticalScrollBar()->setValue(0);
    EXPECT_DOUBLE_EQ(fraction->value(), 0.0);
}
