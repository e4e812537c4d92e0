/*
 * Tests the box that keeps controls inside the visible part of a window. The first test checks the
 * pure functions: the viewport derived from the media, the shift on screen and its conversion into
 * the box's own coordinates. The others put a box with an opaque block on a real canvas, move the
 * page, the zoom or the media, and compare the shift with where the block is drawn and hit. A
 * shift is stored in local units, so zoom and rotation change its numbers but not the place on
 * screen.
 */
#include "corvelle_notes/design/ViewportClampedControls.h"
#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/support/KitTestSupport.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using notes::ViewportClampedControls;
using series::CanvasHost;
using series::CanvasNode;
using series::SeriesMedia;

namespace {

// Solid red makes the drawn place readable from pixels, and the opaque policy lets hit tests find
// the block.
class Block : public CanvasNode {
public:
    explicit Block(QSizeF size) {
        setBounds(QRectF(QPointF(0, 0), size));
        setPointerPolicy(series::PointerPolicy::Opaque);
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override { painter.fillRect(bounds(), Qt::red); }
};

TEST(ViewportClampedControls, ViewportFollowsTheMediaAndTheShiftMovesInsideIt) {
    SeriesMedia media;
    media.size = QSizeF(400, 300);
    media.padding = QMarginsF(0, 20, 0, 10);
    media.viewInsets = QMarginsF(0, 0, 0, 100);
    // Padding, insets and a 12 px margin add up: the top is 20 + 12 = 32, the right 400 - 12 =
    // 388, the bottom 300 - 10 - 100 - 12 = 178.
    EXPECT_EQ(ViewportClampedControls::viewportFor(media), QRectF(QPointF(12, 32), QPointF(388, 178)));

    const QRectF viewport(QPointF(12, 12), QPointF(388, 288));
    struct Case {
        const char* what;
        QRectF rect;
        QPointF shift;
    };
    // The shift is the smallest move that brings the box inside: 12 + 30 = 42, 388 - 450 = -62,
    // 288 - 300 = -12. If the box is larger than the viewport, its left or top edge wins: 12 + 5 =
    // 17.
    const Case cases[] = {
        {"inside", QRectF(100, 100, 50, 20), {0, 0}},
        {"30 left of the screen starts 12 from the edge", QRectF(-30, 100, 100, 40), {42, 0}},
        {"past the right edge", QRectF(350, 100, 100, 40), {-62, 0}},
        {"wider than the viewport keeps its left edge", QRectF(-5, 100, 500, 40), {17, 0}},
        {"taller than the viewport keeps its top edge", QRectF(100, 0, 50, 400), {0, 12}},
        {"below the bottom", QRectF(100, 280, 50, 20), {0, -12}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewportClampedControls::screenShift(c.rect, viewport), c.shift) << c.what;

    // A rotated box moves by the screen-space amount: a quarter turn takes a rightward
    // move on screen to a move along the box's own negative y axis.
    const QTransform quarter = QTransform().rotate(90);
    const QRectF local(0, 0, 100, 40);  // on screen x -40..0, y 0..100
    const QPointF shift = ViewportClampedControls::localShift(local, quarter * QTransform::fromTranslate(10, 100),
                                                              viewport);
    EXPECT_NEAR(shift.x(), 0, 1e-9);
    // The box covers -30..10 across on screen and needs 42 to the right. The rotation maps local
    // (x, y) to (-y, x), so that move is y = -42.
    EXPECT_NEAR(shift.y(), -42, 1e-9);
    // A scale of zero has no inverse, so no local move can be found and the shift is zero.
    EXPECT_EQ(ViewportClampedControls::localShift(local, QTransform::fromScale(0, 0), viewport), QPointF());
}

// A 400 x 300 window whose canvas fills it; controls 100 x 40 placed under a page node.
class ClampedOnCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        media = SeriesMedia::track(window.get());
        host = new CanvasHost(window.get());
        host->setGeometry(window->rect());
        // The parents own the nodes; the fixture keeps plain pointers to them.
        page = host->root()->addChild(std::make_unique<CanvasNode>());
        controls = page->addChild(std::make_unique<ViewportClampedControls>(QSizeF(100, 40)));
        block = controls->setChild(std::make_unique<Block>(QSizeF(100, 40)));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void place(const QTransform& t) {
        page->setTransform(t);
        // Called right after the page moves, so that the shift read next belongs to the new
        // transform.
        controls->updateShift();
    }
    // The device transform includes the shift, so this is the block's real place on screen.
    QRectF drawn() const { return block->deviceTransform().mapRect(block->bounds()); }

    std::unique_ptr<QWidget> window;
    series::ScopeValue<SeriesMedia>* media = nullptr;
    CanvasHost* host = nullptr;
    CanvasNode* page = nullptr;
    ViewportClampedControls* controls = nullptr;
    CanvasNode* block = nullptr;
};

TEST_F(ClampedOnCanvas, ControlsThirtyOffScreenAreDrawnAndHitTwelveFromTheEdge) {
    place(QTransform::fromTranslate(-30, 100));
    EXPECT_EQ(controls->shift(), QPointF(42, 0));
    EXPECT_EQ(drawn(), QRectF(12, 100, 100, 40));
    using Path = QList<CanvasNode*>;
    // The path runs from the innermost node out to the root.
    EXPECT_EQ(host->hitTest(QPointF(15, 110)), (Path{block, controls, page, host->root()}));
    // Unshifted, the controls would end at 70, so a hit at 75 proves that hit testing follows the
    // shift.
    EXPECT_EQ(host->hitTest(QPointF(75, 110)), (Path{block, controls, page, host->root()}));
    EXPECT_EQ(host->hitTest(QPointF(5, 110)), Path{}) << "where the controls would lie unshifted, nothing";
    const QImage image = testing_support::renderToImage(host);
    // Pixels 13 and 10 lie on either side of the drawn edge at 12.
    EXPECT_EQ(QColor(image.pixel(13, 120)), QColor(Qt::red));
    EXPECT_NE(QColor(image.pixel(10, 120)), QColor(Qt::red));

    // Under zoom the box's own shift is smaller, the screen place the same.
    host->setViewTransform(QTransform::fromScale(2, 2));  // the box updates by itself
    // Zoom puts the unshifted left edge at -60. It needs 72 px on screen, which is 36 in local
    // units.
    EXPECT_EQ(controls->shift(), QPointF(36, 0)) << "72 on screen at zoom 2";
    EXPECT_EQ(drawn().left(), 12);
}

TEST_F(ClampedOnCanvas, TheKeyboardLiftsControlsAboveItsEdgeAndTheShiftFollowsTheMedia) {
    place(QTransform::fromTranslate(100, 200));
    EXPECT_EQ(controls->shift(), QPointF(0, 0));
    SeriesMedia withKeyboard = media->value();
    withKeyboard.viewInsets = QMarginsF(0, 0, 0, 100);
    // Setting the media value is enough; updateShift() is not called by hand here.
    media->setValue(withKeyboard);
    // Bottom of the viewport: 300 - 100 - 12 = 188; the controls end at 240.
    EXPECT_EQ(controls->shift(), QPointF(0, -52));
    EXPECT_EQ(drawn(), QRectF(100, 148, 100, 40));
}

TEST_F(ClampedOnCanvas, ARotatedBoxIsMovedByTheScreenAmountAndNoChildMeansNoShift) {
    // A quarter turn: the box covers x -40..0 on screen.
    place(QTransform().rotate(90) * QTransform::fromTranslate(0, 100));
    // The box covers -40..0 across and moves 52 to the right, while its vertical place stays.
    EXPECT_NEAR(drawn().left(), 12, 1e-9);
    EXPECT_NEAR(drawn().top(), 100, 1e-9);
    // Removing the child must also clear the shift that was in force until now.
    controls->setChild(std::unique_ptr<CanvasNode>());
    EXPECT_EQ(controls->shift(), QPointF());
}

}  // namespace
