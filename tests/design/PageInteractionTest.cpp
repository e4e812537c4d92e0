/*
 * Checks that controls hanging outside a page's box can still be hit, first with canvas nodes and
 * then with widgets. On the canvas an align node places a box, the box holds a stack and the stack
 * holds the blocks, and a hit comes back as a path of nodes. The widget half clicks through the
 * window and counts taps, also on a background that receives what the stack lets through.
 */
#include "corvelle_notes/design/PageInteraction.h"
#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/TappableBox.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using notes::PageInteractionAlign;
using notes::PageInteractionBox;
using notes::PageInteractionStack;
using notes::PageInteractionStackWidget;
using series::CanvasHost;
using series::CanvasNode;
using Path = QList<CanvasNode*>;

namespace {

// A filled rectangle that takes the pointer over its whole bounds, so a hit depends only on where
// the block lies and what lies above it.
class Block : public CanvasNode {
public:
    explicit Block(QRectF rect) {
        setBounds(rect);
        setPointerPolicy(series::PointerPolicy::Opaque);
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override { painter.fillRect(bounds(), Qt::red); }
};

// A 400 x 400 canvas whose page box (200 x 200) is centred: zoom view -> align -> box ->
// stack, with paper over the box and a control hanging 20 px below its bottom edge.
struct Nesting {
    Nesting() {
        host.resize(400, 400);
        align = host.root()->addChild(std::make_unique<PageInteractionAlign>(QPointF(0, 0)));
        align->setAreaSize(QSizeF(400, 400));
        box = align->setChild(std::make_unique<PageInteractionBox>(QSizeF(200, 200)));
        stack = box->addChild(std::make_unique<PageInteractionStack>());
        paper = stack->addChild(std::make_unique<Block>(QRectF(0, 0, 200, 200)));
        hanging = stack->addChild(std::make_unique<Block>(QRectF(0, 0, 60, 30)));
        // In the stack the control covers x 50 to 110 and y 210 to 240, wholly below the 200 high
        // page. On the canvas that is (150, 310) to (210, 340).
        hanging->setTransform(QTransform::fromTranslate(50, 210));
    }
    CanvasHost host;
    // The node tree owns the nodes. These pointers are borrowed and hold only while the node stays
    // in the tree.
    PageInteractionAlign* align;
    PageInteractionBox* box;
    PageInteractionStack* stack;
    CanvasNode* paper;
    CanvasNode* hanging;
};

TEST(PageInteraction, AHitBelowTheStackReachesItsChildAndTheBoxNeverJoinsThePath) {
    Nesting n;
    // The free space is 400 - 200 on each axis, and centring puts half of it before the box.
    EXPECT_EQ(n.align->childOffset(), QPointF(100, 100));
    struct Case {
        const char* what;
        QPointF at;  // canvas coordinates
        Path path;
    };
    // A path runs from the node hit up to the root. The box is left out although it is the stack's
    // parent, and a miss gives an empty path without even the root.
    const Case cases[] = {
        {"20 px below the stack's bottom edge, on the hanging control", QPointF(100 + 70, 100 + 220),
         {n.hanging, n.stack, n.align, n.host.root()}},
        {"on the paper", QPointF(150, 150), {n.paper, n.stack, n.align, n.host.root()}},
        {"below the box beside the control", QPointF(100 + 150, 100 + 220), {}},
        {"outside everything", QPointF(5, 5), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(n.host.hitTest(c.at), c.path) << c.what;

    // Zoomed twice about the origin, the control hangs 40 px below the box on screen.
    n.host.setViewTransform(QTransform::fromScale(2, 2));
    // The point (170, 320) on the canvas is (340, 640) in the zoomed view. The hit test undoes the
    // zoom, and it is not limited to the host's own height of 400.
    EXPECT_EQ(n.host.hitTest(QPointF(2 * 170, 2 * 320)), (Path{n.hanging, n.stack, n.align, n.host.root()}));
}

TEST(PageInteraction, ABoxWhoseChildIsNotHitIsNotHitInsideItsSizeAndWithoutAChildNeverIs) {
    Nesting n;
    // With the paper gone no child lies at this point, and neither the stack nor the box answers
    // for its own area.
    n.stack->takeChild(n.paper);
    EXPECT_EQ(n.host.hitTest(QPointF(150, 150)), Path{}) << "inside the box, no child there";
    // The stack takes the hanging control out with it, so (170, 320), a hit while the control was
    // there, now misses too.
    n.box->takeChild(n.stack);
    EXPECT_EQ(n.host.hitTest(QPointF(150, 150)), Path{});
    EXPECT_EQ(n.host.hitTest(QPointF(170, 320)), Path{});
}

TEST(PageInteraction, TheStackTestsItsChildrenTopMostFirst) {
    Nesting n;
    // The block added last lies on top. The point (110, 110) is (10, 10) in the stack and inside
    // both blocks, while (160, 160) is (60, 60), beyond the small one, so the paper gets it.
    auto* over = n.stack->addChild(std::make_unique<Block>(QRectF(0, 0, 50, 50)));
    EXPECT_EQ(n.host.hitTest(QPointF(110, 110)), (Path{over, n.stack, n.align, n.host.root()}));
    EXPECT_EQ(n.host.hitTest(QPointF(160, 160)), (Path{n.paper, n.stack, n.align, n.host.root()}));
}

TEST(PageInteraction, TheAlignPlacesItsBoxLeftToRightAndFollowsTheBoxSize) {
    struct Case {
        QPointF alignment;
        QPointF offset;
    };
    // Each alignment from -1 to 1 takes the share (a + 1) / 2 of the free space, which is 200 x
    // 300 here. So -0.5 gives 0.25 * 200 = 50 across, and 0 gives 150 down.
    const Case cases[] = {
        {{-1, -1}, {0, 0}}, {{0, 0}, {100, 150}}, {{1, 1}, {200, 300}}, {{-0.5, 0}, {50, 150}},
    };
    PageInteractionAlign align;
    align.setAreaSize(QSizeF(400, 500));
    PageInteractionBox* box = align.setChild(std::make_unique<PageInteractionBox>(QSizeF(200, 200)));
    for (const Case& c : cases) {
        align.setAlignment(c.alignment);
        EXPECT_EQ(box->transform(), QTransform::fromTranslate(c.offset.x(), c.offset.y()));
    }
    align.setAlignment(QPointF(0, 0));
    // Nothing is called on the align after this, so it has to notice the box's new size itself:
    // (400 - 100) / 2 = 150 and (500 - 100) / 2 = 200.
    box->setSize(QSizeF(100, 100));
    EXPECT_EQ(box->transform(), QTransform::fromTranslate(150, 200)) << "a new box size is placed again";
}

// The same for widgets: a 200 x 200 box at (100, 100) of a 400 x 400 window, over a
// tappable background.
class StackWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 400);
        // Made before the stack, it lies below it among the window's children, and it fills the
        // window to catch every click that passes through.
        beneath = new testing_support::TappableBox;
        beneath->setParent(window.get());
        beneath->setGeometry(window->rect());
        stack = new PageInteractionStackWidget(window.get());
        stack->setBoxGeometry(QRect(100, 100, 200, 200));
        hanging = new testing_support::TappableBox;
        hanging->resize(60, 30);
        // Child positions count from the box's corner, so this is (150, 310) in the window, 10
        // below the box's end at 300.
        stack->addChild(hanging, QPoint(50, 210));
        inside = new testing_support::TappableBox;
        inside->resize(40, 40);
        stack->addChild(inside, QPoint(10, 10));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void click(QPoint at) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        testing_support::turnEventLoop();
    }
    std::unique_ptr<QWidget> window;
    testing_support::TappableBox* beneath = nullptr;
    testing_support::TappableBox* hanging = nullptr;
    testing_support::TappableBox* inside = nullptr;
    PageInteractionStackWidget* stack = nullptr;
};

TEST_F(StackWidgetTest, AClickBelowTheBoxReachesTheHangingChildAndEmptyPartsPassThrough) {
    EXPECT_EQ(hanging->mapTo(window.get(), QPoint(0, 0)), QPoint(150, 310));
    click(QPoint(170, 320));  // 20 px below the box
    EXPECT_EQ(hanging->taps, 1);
    click(QPoint(120, 120));
    EXPECT_EQ(inside->taps, 1);
    click(QPoint(250, 250));  // inside the box, on no child
    click(QPoint(260, 320));  // below the box, beside the child
    EXPECT_EQ(beneath->taps, 2);

    // A child moved further out is still reached, and the empty place it left passes through.
    stack->setChildPosition(hanging, QPoint(-80, 50));
    // The position (-80, 50) in the box is (20, 150) in the window, so the child now lies wholly
    // left of the box and this click lands 10 pixels inside it.
    click(QPoint(30, 160));
    EXPECT_EQ(hanging->taps, 2);
    click(QPoint(170, 320));
    EXPECT_EQ(beneath->taps, 3);
    // Hiding changes no position, so the stack must give up the child's area by itself.
    hanging->hide();
    click(QPoint(30, 160));
    EXPECT_EQ(beneath->taps, 4) << "a hidden child takes nothing";
}

}  // namespace
