/*
 * Checks the narrow handle beside a page rail: its size and touch area closed and open, the
 * callbacks that taps and drags lead to, and the painting of its grip. The callbacks write words
 * into one log string, so a single comparison shows their order and number, while drag steps are
 * summed apart. Gestures are scripted through the window, with gesture time under the test's
 * control.
 */
#include "corvelle_notes/design/PageRailHandle.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QAccessible>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

using notes::PageRailGrip;
using notes::PageRailHandle;
using series::testing::ManualGestureTimers;
using series::testing::PointerScript;
using Kind = PointerScript::Kind;

namespace {

// A 300 x 600 window with the handle placed against its left edge at full height.
class PageRailHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        top = std::make_unique<QWidget>();
        top->resize(300, 600);
        handle = new PageRailHandle(top.get());
        // Updates leave no word in the log, so its text does not depend on how many steps a drag
        // is split into.
        handle->setCallbacks({
            [this] { log += "tap;"; },
            [this](const series::DragDetails& d) { log += "start;"; startX = d.position.x(); },
            [this](const series::DragDetails& d) { dragged += d.delta.x(); },
            [this](const series::DragDetails&) { log += "end;"; },
            [this] { log += "cancel;"; },
        });
        place();
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    }
    // No layout looks after the handle. Its width comes from the size hint, which changes with the
    // open state, so this has to run again after setOpen().
    void place() { handle->setGeometry(0, 0, handle->sizeHint().width(), 600); }

    // Members are destroyed in reverse order, so the window and its handle go before the timers
    // they may be using.
    ManualGestureTimers timers;
    std::unique_ptr<QWidget> top;
    PageRailHandle* handle = nullptr;
    QString log;
    double startX = -1;
    double dragged = 0;
};

TEST_F(PageRailHandleTest, ClosedIs44WideWithAn88HighTouchAreaOpenIs12Point6AndReactsOverItsHeight) {
    struct Case {
        bool open;
        double width;
        int widgetWidth;
        QRect touch;
        QString label;
    };
    // The closed touch area is centred in the height: (600 - 88) / 2 = 256. Open, the exact width
    // of 12.6 takes 13 whole pixels of widget.
    const Case cases[] = {
        {false, 44, 44, QRect(0, 256, 44, 88), QStringLiteral("ページ一覧を開く")},
        {true, 12.6, 13, QRect(0, 0, 13, 600), QStringLiteral("ページ一覧を閉じる")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        handle->setOpen(c.open);
        place();
        EXPECT_DOUBLE_EQ(handle->handleWidth(), c.width);
        EXPECT_EQ(handle->width(), c.widgetWidth);
        EXPECT_EQ(handle->resizer()->objectName(), QStringLiteral("page-rail-resizer"));
        EXPECT_EQ(handle->resizer()->geometry(), c.touch);
        EXPECT_EQ(handle->resizer()->accessibleName(), c.label);
        // This is the object assistive tools get from Qt, so the role and the name are checked as
        // they are exposed.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(handle->resizer());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), c.label);
        // The grip fills the height and takes no input.
        EXPECT_EQ(handle->grip()->height(), 600);
        EXPECT_TRUE(handle->grip()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
}

TEST_F(PageRailHandleTest, OutsideTheClosedTouchAreaNothingReacts) {
    PointerScript script(handle, PointerScript::Route::Window);
    // The closed touch area runs from y = 256 to 344. Both taps fall inside the 44 wide widget, so
    // the area decides, not the widget's edge.
    script.tap(Kind::Mouse, {22, 100});
    // Time moves on before the log is read, so that a tap still waiting on a timer would show up;
    // an empty log would prove little otherwise.
    timers.advance(400);
    EXPECT_EQ(log, QString());
    script.tap(Kind::Mouse, {22, 300});
    timers.advance(400);
    EXPECT_EQ(log, QStringLiteral("tap;"));

    handle->setOpen(true);
    place();
    log.clear();
    PointerScript openScript(handle, PointerScript::Route::Window);
    openScript.tap(Kind::Mouse, {6, 20});
    timers.advance(400);
    EXPECT_EQ(log, QStringLiteral("tap;")) << "the whole height reacts while open";
}

TEST_F(PageRailHandleTest, HorizontalDragStartsAtTheDownPositionAndReportsItsSteps) {
    PointerScript script(handle->resizer(), PointerScript::Route::Window);
    script.press(Kind::Touch, {20, 40});
    script.moveTo(Kind::Touch, {50, 42});
    script.moveTo(Kind::Touch, {80, 44});
    script.release(Kind::Touch, {80, 44});
    EXPECT_EQ(log, QStringLiteral("start;end;"));
    EXPECT_DOUBLE_EQ(startX, 20) << "the drag starts where the pointer went down";
    // The steps add up to the whole way from 20 to 80, so travel made before the drag was
    // recognised is not lost.
    EXPECT_NEAR(dragged, 60, 1e-9);

    // A drag that the window loses midway is cancelled once.
    log.clear();
    script.press(Kind::Touch, {20, 40});
    script.moveTo(Kind::Touch, {50, 40});
    // The handle vanishes under the finger with no release. The receiver must hear one cancel and
    // no end, or it would be left in the middle of a drag or told twice.
    handle->hide();
    EXPECT_EQ(log, QStringLiteral("start;cancel;"));
}

TEST_F(PageRailHandleTest, GripLiesAgainstTheRailSideAndDrawsTheBar) {
    handle->setBarColor(Qt::red);
    handle->setBackground(Qt::blue);
    for (bool right : {false, true}) {
        SCOPED_TRACE(right);
        handle->setRailOnRight(right);
        place();
        const QImage image = testing_support::renderToImage(handle);
        // The samples lie two pixels in from each edge, at 2 and 41 for a width of 44. Row 10 is
        // well clear of the bar, which spans 274 to 326.
        const int railSide = right ? handle->width() - 3 : 2;
        const int farSide = right ? 2 : handle->width() - 3;
        EXPECT_EQ(QColor(image.pixel(railSide, 10)), QColor(Qt::blue));
        EXPECT_NE(QColor(image.pixel(farSide, 10)), QColor(Qt::blue)) << "the closed handle is wider than the strip";
        // The bar's rectangle is in the grip's coordinates and is shifted to match the image of
        // the whole handle.
        const QRectF bar = handle->grip()->barRect().translated(handle->grip()->pos());
        EXPECT_NEAR(bar.width(), 2.8, 1e-9);
        EXPECT_NEAR(bar.height(), 52, 1e-9);
        EXPECT_NEAR(bar.center().y(), 300, 1e-9);
        // The distance of 6.3 is half the open width of 12.6, measured from the rail's side: 6.3
        // on the left, 44 - 6.3 = 37.7 on the right.
        EXPECT_NEAR(bar.center().x(), right ? handle->width() - 6.3 : 6.3, 1e-9);
        EXPECT_EQ(QColor(image.pixel(bar.center().toPoint())), QColor(Qt::red));
    }
}

}  // namespace
