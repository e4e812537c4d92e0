/*
 * Checks where a widget lands when it is anchored to a point on a canvas. The first test covers
 * the clamping arithmetic alone; the second puts a toolbar in a real window and takes it through
 * zoom, insets, a click and a change of anchor node. There the anchor passes through the node,
 * root and view transforms, the screen offset is added, and the result is clamped to the control
 * viewport. The steps of that test build on each other, and the root's (40, 20) shift stays in
 * force to the end.
 */
#include "corvelle_ui/canvas/CanvasAnchoredWidget.h"
#include "corvelle_ui/canvas/CanvasHost.h"

#include "support/TestSupport.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace series;

TEST(CanvasAnchoredWidget, ClampShiftKeepsControlsInsideTheViewport) {
    const QRectF viewport(12, 12, 376, 276);  // a 400 x 300 canvas less 12 on each side
    struct Case {
        const char* what;
        QRectF rect;
        QPointF shift;
    };
    // The viewport spans x 12 to 388 and y 12 to 288. A left edge at -30 needs 12 + 30 = 42; a
    // right edge at 430 needs 388 - 430 = -42. If the control is too large, the left or top edge
    // takes precedence.
    const Case cases[] = {
        {"inside", QRectF(100, 100, 50, 20), QPointF(0, 0)},
        {"starting 30 left of the screen", QRectF(-30, 100, 50, 20), QPointF(42, 0)},
        {"past the right edge", QRectF(380, 100, 50, 20), QPointF(-42, 0)},
        {"wider than the viewport keeps its left edge at the viewport's", QRectF(-5, 100, 500, 20), QPointF(17, 0)},
        {"above and past the bottom: the top wins", QRectF(100, 0, 50, 400), QPointF(0, 12)},
        {"below the bottom", QRectF(100, 280, 50, 20), QPointF(0, -12)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanvasAnchoredWidget::clampShift(c.rect, viewport), c.shift) << c.what;
}

TEST(CanvasAnchoredWidget, FollowsTheViewStaysInsideAtZoomFiveAndIsClickableThroughTheWindow) {
    QWidget window;
    window.resize(400, 300);
    auto* layout = new QVBoxLayout(&window);
    // Without margins the host fills the window, so canvas positions can be worked out from 400 x
    // 300.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* host = new CanvasHost;
    layout->addWidget(host);

    auto* toolbar = new QWidget;
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    auto* button = new QPushButton(QStringLiteral("複製"));
    bar->addWidget(button);
    toolbar->setFixedSize(120, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    host->root()->setTransform(QTransform::fromTranslate(40, 20));
    auto* anchored = new CanvasAnchoredWidget(host, toolbar);
    anchored->setAnchor(QPointF(200, 150));
    anchored->setScreenOffset(QPointF(-60, -48));  // centred 48 above the anchor
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Gives (180, 122), which is inside the viewport, so no clamping is involved yet.
    EXPECT_EQ(toolbar->pos(), QPoint(40 + 200 - 60, 20 + 150 - 48));

    // Zoom 5 about the canvas origin: the anchor lands at (1200, 850), far outside.
    host->setViewTransform(QTransform::fromScale(5, 5));
    // Placed by the setter itself, before any paint.
    EXPECT_EQ(toolbar->pos(), QPoint(400 - 12 - 120, 300 - 12 - 40));
    const QRect inside = host->controlViewport().toAlignedRect();
    EXPECT_TRUE(inside.contains(toolbar->geometry())) << "toolbar at " << toolbar->geometry().x();

    // A keyboard inset of 100 lifts it above the keyboard.
    host->setControlInsets(QMarginsF(0, 0, 0, 100));
    // The 12 px margin is kept on top of the inset, so y goes from 248 to 148.
    EXPECT_EQ(toolbar->pos().y(), 300 - 100 - 12 - 40);

    testing_support::drainPostedEvents();
    const QPoint center = button->mapTo(&window, button->rect().center());
    // Sent to the native window, not to the button, so Qt has to find the target itself; a widget
    // lying over the toolbar would take the click.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, center);
    EXPECT_EQ(clicks, 1);

    // The control follows a node it is anchored to, and falls back to the root when that
    // node goes away.
    auto* box = host->root()->addChild(std::make_unique<CanvasNode>());
    host->setViewTransform(QTransform());
    host->setControlInsets(QMarginsF());
    anchored->setAnchor(QPointF(10, 10), box);
    box->setTransform(QTransform::fromTranslate(30, 30));
    // Gives (20, 12): the top edge just touches the viewport, so this is still the unclamped
    // position.
    EXPECT_EQ(toolbar->pos(), QPoint(40 + 30 + 10 - 60, 20 + 30 + 10 - 48));
    host->root()->clearChildren();
    // The anchor must drop its node when that node is destroyed, or the place call that follows
    // would use a dead pointer.
    EXPECT_EQ(anchored->anchorNode(), nullptr);
    anchored->place();
    EXPECT_EQ(toolbar->pos(), QPoint(12, 12)) << "(-10, -18) clamped";
}
