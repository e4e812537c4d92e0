/*
 * Checks the tool bubble at two levels. The first tests feed sizes, anchors and options to the
 * placement arithmetic and compare exact rectangles, tail offsets and clip outlines, with no
 * window involved. The later ones show a real window with a navigator, open popovers through
 * showToolBubble and watch the card's geometry, the route stack, the returned future and the
 * holder slot in NotesCards. A popover opened there has to end before its test does, since the
 * teardown expects the slot to be empty again.
 */
#include "design/NotesCards.h"
#include "design/NotesToolPopover.h"
#include "design/ToolBubble.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/TappableBox.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace notes;
using testing_support::turnEventLoop;

namespace {

// Placement ----------------------------------------------------------------------------------

ToolBubblePlacement::Input screen(QSizeF size, std::optional<QRectF> anchor, ToolBubbleOptions options = {}) {
    // Box and screen get the same size here, so anchors need no conversion between the two.
    // Keyboard, margins and content height keep their defaults until a test sets them on the
    // returned input.
    return {.box = size, .screen = size, .anchor = anchor, .options = options};
}

// A card is at most 420 x 660 and shrinks to fit. On the phone the width is 360 - 2 * 12 = 336,
// and the height is what remains between the bottom gap and a 16 px top margin: 700 - 76 - 16 =
// 608.
TEST(ToolBubblePlacementTest, WithoutAnAnchorTheCardSitsAtTheBottomCentre) {
    struct Case {
        const char* name;
        QSizeF size;
        QRectF card;
    };
    // 76 or 82 px above the safe bottom by the screen width, the tail in the middle.
    const Case cases[] = {
        {"wide", QSizeF(1280, 800), QRectF(430, 800 - 82 - 660, 420, 660)},
        {"narrow", QSizeF(480, 900), QRectF(30, 900 - 76 - 660, 420, 660)},
        {"phone", QSizeF(360, 700), QRectF(12, 700 - 76 - 608, 336, 608)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolBubblePlacement placed = ToolBubblePlacement::place(screen(c.size, std::nullopt));
        EXPECT_FALSE(placed.beside);
        EXPECT_FALSE(placed.below);
        EXPECT_EQ(placed.rect, c.card);
        EXPECT_TRUE(placed.clip.tail);
        EXPECT_FALSE(placed.clip.tailOnTop);
        // An unset tailX stands for the middle of the box. Only an anchored card carries a number,
        // measured from its own left edge.
        EXPECT_FALSE(placed.clip.tailX.has_value());
    }
}

// The bar matters only if it lies flat, overlaps the card across and ends less than 10 px above
// the card's top or below it. The card then gives way by losing height, not by moving down.
TEST(ToolBubblePlacementTest, WithoutAnAnchorTheCardKeepsTenBelowABarAlongTheTop) {
    // The wide card of the table above spans 430..850 across and 58..718 down.
    struct Case {
        const char* name;
        std::optional<QRectF> bar;
        double top;
    };
    // The new top is the bar's bottom plus 10 when that is lower than 58: 56 + 50 + 10 = 116 and 0
    // + 50 + 10 = 60. For the far dock the sum is 0, so 58 stays.
    const Case cases[] = {
        {"dock over the card", QRectF(290, 56, 430, 50), 116},
        {"dock just above it", QRectF(290, 0, 430, 50), 60},  // 8 above the card: within 10
        {"dock far above it", QRectF(290, -60, 430, 50), 58},
        {"dock beside it", QRectF(900, 56, 300, 50), 58},
        {"upright dock", QRectF(440, 100, 50, 430), 58},
        {"dock at the bottom", QRectF(290, 700, 430, 50), 58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolBubblePlacement placed =
            ToolBubblePlacement::place(screen(QSizeF(1280, 800), std::nullopt, {.clearOf = c.bar}));
        EXPECT_EQ(placed.rect.top(), c.top);
        EXPECT_EQ(placed.rect.bottom(), 718);  // the bottom stays
        EXPECT_EQ(placed.rect.left(), 430);
        // The height limit has to shrink with the card. In the first row the card is 718 - 116 =
        // 602 px tall, and a limit left at 660 would exceed it.
        EXPECT_LE(placed.maxHeight, placed.rect.height());
    }
    // An anchored card goes by its anchor alone.
    const ToolBubblePlacement anchored = ToolBubblePlacement::place(
        screen(QSizeF(1280, 800), QRectF(600, 600, 40, 40), {.clearOf = QRectF(290, 56, 430, 50)}));
    // The card hangs above its anchor: its bottom is 600 - 8 = 592 and the 16 px top margin ends
    // it. It covers the bar, which overlaps it across, and still does not move.
    EXPECT_EQ(anchored.rect.top(), 16);
}

// The side is chosen by comparing the anchor's centre with half the screen height, 400 here. The
// card then takes the room left on that side, up to 660 px.
TEST(ToolBubblePlacementTest, TheAnchorsHalfOfTheScreenChoosesBelowOrAbove) {
    const QSizeF size(1280, 800);
    // Upper half: below, its top 12 under the anchor, the tail on top under the anchor.
    ToolBubblePlacement below = ToolBubblePlacement::place(screen(size, QRectF(600, 100, 40, 40)));
    EXPECT_TRUE(below.below);
    EXPECT_TRUE(below.clip.tailOnTop);
    // Top is 140 + 12 = 152, left is the anchor's centre less half the width, 620 - 210 = 410, and
    // the height ends at the usual bottom line: 718 - 152 = 566.
    EXPECT_EQ(below.rect, QRectF(410, 152, 420, 566));
    EXPECT_EQ(below.clip.tailX, 210);
    // Exactly at mid-height counts as the lower half: above, its bottom 8 over the anchor.
    ToolBubblePlacement middle = ToolBubblePlacement::place(screen(size, QRectF(600, 380, 40, 40)));
    EXPECT_FALSE(middle.below);
    EXPECT_FALSE(middle.clip.tailOnTop);
    EXPECT_EQ(middle.rect.bottom(), 372);
    EXPECT_EQ(middle.rect.top(), 16);
    // A gap of 0 puts the tail's tip on the anchor's edge.
    ToolBubbleOptions touching;
    // One value replaces both default gaps, the 12 below an anchor and the 8 above it.
    touching.anchorGap = 0;
    EXPECT_EQ(ToolBubblePlacement::place(screen(size, QRectF(600, 100, 40, 40), touching)).rect.top(), 140);
    EXPECT_EQ(ToolBubblePlacement::place(screen(size, QRectF(600, 600, 40, 40), touching)).rect.bottom(), 600);
}

// Without the keyboard the card would end at 600 - 8 = 592. The keyboard's top edge is at 500, so
// the lower limit of 488 wins over the anchor's gap.
TEST(ToolBubblePlacementTest, AnOpenKeyboardHoldsTheCardTwelveAboveIt) {
    ToolBubblePlacement::Input input = screen(QSizeF(1280, 800), QRectF(600, 600, 40, 40));
    input.keyboard = 300;
    EXPECT_EQ(ToolBubblePlacement::place(input).rect.bottom(), 800 - 300 - 12);
}

// The minimum height beats the top margin. The bottom keeps its 8 px gap over the anchor, so the
// excess goes upwards: 112 - 120 puts the top at -8.
TEST(ToolBubblePlacementTest, TooLittleRoomStillGivesOneHundredTwenty) {
    // Room 200 - 88 - 16 = 96 above the anchor.
    const ToolBubblePlacement placed = ToolBubblePlacement::place(screen(QSizeF(400, 200), QRectF(100, 120, 40, 20)));
    EXPECT_EQ(placed.maxHeight, 120);
    EXPECT_EQ(placed.rect.height(), 120);
    EXPECT_EQ(placed.rect.bottom(), 200 - 88);
}

// Two clamps act one after the other: the card stays 12 px inside the screen, then the tail
// follows the anchor's centre within 28..392 of the card. At the right edge the centre is 1275,
// and 1275 - 848 = 427 is cut to 392.
TEST(ToolBubblePlacementTest, TheTailStaysTwentyEightFromTheCorners) {
    const QSizeF size(1280, 800);
    struct Case {
        const char* name;
        QRectF anchor;
        double left;
        // Counted from the card's left edge, not from the screen's.
        double tail;
    };
    const Case cases[] = {
        {"left edge", QRectF(0, 100, 20, 20), 12, 28},
        {"right edge", QRectF(1270, 100, 10, 10), 848, 420 - 28},
        {"free", QRectF(300, 100, 40, 20), 110, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolBubblePlacement placed = ToolBubblePlacement::place(screen(size, c.anchor));
        EXPECT_EQ(placed.rect.left(), c.left);
        EXPECT_EQ(placed.rect.width(), 420);
        EXPECT_EQ(placed.clip.tailX, c.tail);
    }
}

TEST(ToolBubblePlacementTest, CompactCentredAndSideCards) {
    const QSizeF size(1280, 800);
    ToolBubblePlacement::Input compact = screen(size, QRectF(600, 100, 40, 40), {.compact = true});
    // The -1 for other widths makes the test fail unless the content is measured at the card's
    // final width of 420.
    compact.contentHeight = [](double width) { return width == 420 ? 100.0 : -1.0; };
    EXPECT_EQ(ToolBubblePlacement::place(compact).rect.height(), 120);  // the tail's 20 px count
    compact.options.tail = false;
    EXPECT_EQ(ToolBubblePlacement::place(compact).rect.height(), 100);
    compact.contentHeight = [](double) { return 5000.0; };
    // Content that is too tall is cut to the room below the anchor, 718 - 152 = 566, as for a card
    // that is not compact.
    EXPECT_EQ(ToolBubblePlacement::place(compact).rect.height(), 566);

    // The tail's 20 px count for a centred card too: 180 + 20 = 200. It is centred in the 776 px
    // between the 12 px margins, which puts the top at 12 + 288 = 300.
    ToolBubblePlacement::Input centred = screen(size, std::nullopt, {.centered = true, .compact = true});
    centred.contentHeight = [](double) { return 180.0; };
    EXPECT_EQ(ToolBubblePlacement::place(centred).rect, QRectF(430, 12 + (776 - 200) / 2.0, 420, 200));

    // With no anchor to stand beside, a side card goes to the right margin.
    EXPECT_EQ(ToolBubblePlacement::place(screen(size, std::nullopt, {.side = true})).rect.left(), 1280 - 12 - 420);
}

// The card takes the side with more room and leaves no gap to the anchor, so its right edge is at
// 1000, where the anchor begins.
TEST(ToolBubblePlacementTest, BesideTheAnchorTheBoxTouchesIt) {
    const QSizeF size(1280, 800);
    ToolBubblePlacement left = ToolBubblePlacement::place(screen(size, QRectF(1000, 300, 40, 40), {.side = true}));
    EXPECT_TRUE(left.beside);
    EXPECT_EQ(left.rect, QRectF(580, 12, 420, 660));
    EXPECT_EQ(left.tailSide, "right");
    // The tip is the anchor's centre in the card's coordinates: 580 + 440 = 1020 and 12 + 308 =
    // 320. It lies outside the 420 px wide card.
    EXPECT_EQ(left.tip, QPointF(440, 308));

    ToolBubblePlacement right = ToolBubblePlacement::place(screen(size, QRectF(100, 300, 40, 40), {.side = true}));
    EXPECT_TRUE(right.beside);
    // Only 100 - 12 = 88 px are free on the left, so the card starts at the anchor's right edge,
    // 100 + 40.
    EXPECT_EQ(right.rect.left(), 140);
    EXPECT_EQ(right.tailSide, "left");
}

// The room beside an anchor can come out negative: for the one across the screen it is 4 - 12 = -8
// on the left and 1280 - 12 - 1276 = -8 on the right. Such a value must never become the card's
// width.
TEST(ToolBubblePlacementTest, AnAnchorAtTheScreenEdgeNeverGivesANegativeWidth) {
    struct Case {
        const char* name;
        QSizeF size;
        QRectF anchor;
        QMarginsF safe;
    };
    const Case cases[] = {
        {"anchor across the screen", QSizeF(1280, 800), QRectF(4, 300, 1272, 40), {}},
        {"anchor at the right edge", QSizeF(1280, 800), QRectF(1180, 300, 100, 40), QMarginsF(0, 0, 0, 0)},
        {"small window", QSizeF(150, 300), QRectF(70, 250, 20, 20), {}},
        {"cut-out on the right", QSizeF(800, 600), QRectF(30, 400, 700, 40), QMarginsF(0, 0, 60, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolBubblePlacement::Input input = screen(c.size, c.anchor, {.side = true});
        // The cut-out counts against the room on its side: 800 - 60 - 12 - 730 = -2.
        input.safe = c.safe;
        const ToolBubblePlacement placed = ToolBubblePlacement::place(input);
        EXPECT_GT(placed.rect.width(), 0);
        // The minimum side width binds only cards placed beside. After the fallback the normal
        // width rules apply.
        if (placed.beside) {
            EXPECT_GE(placed.rect.width(), ToolBubblePlacement::kMinSideWidth);
        }
    }
    // Plenty of room beside still places beside; too little goes above or below.
    const ToolBubblePlacement edge =
        ToolBubblePlacement::place(screen(QSizeF(1280, 800), QRectF(4, 300, 1272, 40), {.side = true}));
    EXPECT_FALSE(edge.beside);
    EXPECT_EQ(edge.rect.width(), 420);
}

// Outline ------------------------------------------------------------------------------------

TEST(BubbleClipTest, OutlineJoinsBodyAndTail) {
    // The given size includes the tail's 20 px. With the tail on top the body spans 20..200, with
    // the tail at the bottom 0..180, which is why the point at y 190 away from the tail lies
    // outside.
    const QSizeF size(300, 200);
    const QPainterPath top = BubbleClip{.tail = true, .tailX = 100.0, .tailOnTop = true}.getClip(size);
    EXPECT_TRUE(top.contains(QPointF(100, 3)));     // near the tip
    EXPECT_FALSE(top.contains(QPointF(200, 10)));   // above the body, away from the tail
    EXPECT_TRUE(top.contains(QPointF(200, 30)));    // the body starts at 20
    EXPECT_TRUE(top.contains(QPointF(150, 198)));   // the body reaches the bottom
    const QPainterPath bottom = BubbleClip{.tail = true, .tailX = std::nullopt, .tailOnTop = false}.getClip(size);
    EXPECT_TRUE(bottom.contains(QPointF(150, 197)));  // the middle's tail
    EXPECT_FALSE(bottom.contains(QPointF(50, 190)));
    // Without a tail no strip is set aside, and the body fills the full height.
    const QPainterPath plain = BubbleClip{.tail = false}.getClip(size);
    EXPECT_TRUE(plain.contains(QPointF(150, 2)));
    EXPECT_TRUE(plain.contains(QPointF(150, 198)));
    EXPECT_FALSE(plain.contains(QPointF(1, 1)));  // the rounded corner
}

// Each line differs from the base in one field, so a comparison that forgets a field fails here. A
// forgotten field would leave an outdated outline on screen.
TEST(BubbleClipTest, ReclipsOnlyWhenTheTailChanges) {
    const BubbleClip base{.tail = true, .tailX = 40.0, .tailOnTop = true};
    EXPECT_FALSE(base.shouldReclip(base));
    EXPECT_TRUE((BubbleClip{.tail = false, .tailX = 40.0, .tailOnTop = true}).shouldReclip(base));
    EXPECT_TRUE((BubbleClip{.tail = true, .tailX = 41.0, .tailOnTop = true}).shouldReclip(base));
    EXPECT_TRUE((BubbleClip{.tail = true, .tailX = std::nullopt, .tailOnTop = true}).shouldReclip(base));
    EXPECT_TRUE((BubbleClip{.tail = true, .tailX = 40.0, .tailOnTop = false}).shouldReclip(base));
}

TEST(EditingBubbleRouteTest, FadesAndGrowsOverTwoHundredFortyMilliseconds) {
    EditingBubbleRoute route(false, Qt::transparent);
    EXPECT_EQ(route.settings().transitionMs, 240);
    EXPECT_EQ(route.settings().barrierLabel, "閉じる");
    EXPECT_TRUE(route.settings().barrierDismissible);
    EXPECT_DOUBLE_EQ(EditingBubbleRoute::scaleAt(0), 0.94);
    EXPECT_DOUBLE_EQ(EditingBubbleRoute::scaleAt(1), 1);
    // At half time the growth has covered 1 - 0.5^3 = 0.875 of its way, so it slows towards the
    // end, while the opacity rises evenly.
    EXPECT_NEAR(EditingBubbleRoute::scaleAt(0.5), 0.94 + 0.06 * 0.875, 1e-12);
    EXPECT_DOUBLE_EQ(EditingBubbleRoute::opacityAt(0.3), 0.3);
    EditingBubbleRoute through(true, Qt::transparent);
    EXPECT_TRUE(through.passThroughOutside());
    // Letting presses through needs a route that is not modal, or the barrier would take them.
    EXPECT_FALSE(through.settings().modal);
}

// The popover on a navigator -----------------------------------------------------------------

// A shown 1280 x 800 window: a navigator whose page holds a button near the top and a
// tappable box near the bottom left.
class ToolBubbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        // The builder fills the fixture's pointers while making the page. They are QPointers and
        // turn null when the window takes the page down.
        auto* route = new series::SeriesPageRoute([this](series::SeriesRoute&) {
            auto* page = new QWidget;
            button = new QWidget(page);
            button->setGeometry(600, 100, 40, 40);
            lowButton = new QWidget(page);
            lowButton->setGeometry(600, 600, 40, 40);
            below = new testing_support::TappableBox;
            below->setParent(page);
            below->setGeometry(20, 700, 80, 80);
            return page;
        });
        // With no transition the page stands at its final place at once, so positions and clicks
        // are exact.
        route->settings().transitionMs = 0;
        navigator->push(route);
        window->show();
        // The tests click through the native window handle, so the window must really be on screen
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        turnEventLoop();
    }
    // The window goes first, then the event loop runs so that deferred deletions finish. Only
    // after that does an occupied slot mean that a popover failed to let go of it.
    void TearDown() override {
        window.reset();
        turnEventLoop();
        EXPECT_EQ(NotesCards::holder(), nullptr);
    }

    // Opens a popover with a label; `content` receives the label.
    QFuture<QVariant> open(ToolBubbleOptions options, QPointer<QWidget>* content = nullptr) {
        // The builder has run by the time this call returns; tests read the content pointer
        // straight away. The button only supplies the context, while the anchor comes from the
        // options.
        return showToolBubble(
            button,
            [content](QWidget* parent) {
                auto* label = new QLabel(QStringLiteral("メニュー"), parent);
                if (content)
                    *content = label;
                return label;
            },
            options);
    }

    // Climbs from the content through its parents to the card and gives null when the content is
    // not inside one.
    QWidget* cardOf(QWidget* content) const {
        for (QWidget* w = content; w; w = w->parentWidget()) {
            if (w->objectName() == "tool-bubble-card")
                return w;
        }
        return nullptr;
    }

    // Owns the navigator, the page and the widgets on it; the pointers below own nothing.
    std::unique_ptr<QWidget> window;
    series::SeriesNavigator* navigator = nullptr;
    QPointer<QWidget> button;
    QPointer<QWidget> lowButton;
    QPointer<testing_support::TappableBox> below;
};

TEST_F(ToolBubbleTest, OpensBelowAnUpperAnchorInsideTheMarkerAndHoldsTheSlot) {
    QPointer<QWidget> content;
    QFuture<QVariant> result = open({.anchorKey = button}, &content);
    ASSERT_TRUE(content);
    EXPECT_TRUE(NotesToolPopover::of(content));
    EXPECT_FALSE(NotesToolPopover::of(button));
    QWidget* card = cardOf(content);
    ASSERT_TRUE(card);
    // These are the numbers of the placement test for the same anchor, now reached through the
    // real widgets.
    EXPECT_EQ(card->geometry(), QRect(410, 152, 420, 566));
    // The content keeps clear of the tail on top.
    EXPECT_GE(content->mapTo(card, QPoint()).y(), 20);
    EXPECT_NE(NotesCards::holder(), nullptr);

    EXPECT_TRUE(popToolBubble(content, QStringLiteral("pen")));
    // The result arrives only when the route has finished closing, so the test waits instead of
    // checking at once.
    QTRY_VERIFY(result.isFinished());
    EXPECT_EQ(result.result().toString(), "pen");
    EXPECT_EQ(NotesCards::holder(), nullptr);
}

TEST_F(ToolBubbleTest, ALowerAnchorPutsTheCardAbove) {
    QPointer<QWidget> content;
    QFuture<QVariant> result = open({.anchorKey = lowButton, .compact = true}, &content);
    QWidget* card = cardOf(content);
    ASSERT_TRUE(card);
    // QRect::bottom() is the last row inside the rectangle, one less than the edge, hence the + 1.
    EXPECT_EQ(card->geometry().bottom() + 1, 600 - 8);
    EXPECT_LE(card->height(), 660);
    // The tail is at the bottom here, so the content starts at the card's very top.
    EXPECT_EQ(content->mapTo(card, QPoint()).y(), 0);
    navigator->pop();
    QTRY_VERIFY(result.isFinished());
    // A pop without a value still completes the future, with an invalid QVariant.
    EXPECT_FALSE(result.result().isValid());
}

TEST_F(ToolBubbleTest, ASecondPopoverClosesTheFirstAtOnceWithNothing) {
    QFuture<QVariant> first = open({.anchorKey = button});
    // The page's own route and the first popover.
    ASSERT_EQ(navigator->routes().size(), 2);
    series::SeriesRoute* firstRoute = navigator->top();
    QPointer<QWidget> firstHost = firstRoute->host();
    QPointer<QWidget> content;
    QFuture<QVariant> second = open({.anchorKey = lowButton}, &content);
    // Removed without a closing transition: only the second remains on the stack.
    EXPECT_EQ(navigator->routes().size(), 2);
    // Only the address is compared, as the first route may already be deleted.
    EXPECT_NE(navigator->top(), firstRoute);
    QTRY_VERIFY(first.isFinished());
    EXPECT_FALSE(first.result().isValid());
    // Either state will do: the host may be deleted already or merely hidden.
    EXPECT_FALSE(firstHost && firstHost->isVisible());
    // The first one's end leaves the second holding the slot.
    turnEventLoop();
    // A late cleanup of the first popover must not empty a slot that the second one has taken.
    EXPECT_NE(NotesCards::holder(), nullptr);
    EXPECT_FALSE(second.isFinished());
    popToolBubble(content, 3);
    QTRY_VERIFY(second.isFinished());
    EXPECT_EQ(second.result().toInt(), 3);
}

TEST_F(ToolBubbleTest, ABarrierTapDismisses) {
    QFuture<QVariant> result = open({.anchorKey = button});
    turnEventLoop();
    // The point is the middle of the tappable box at 20..100 by 700..780. That the box counts no
    // tap shows that the barrier took the press.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 740));
    QTRY_VERIFY(result.isFinished());
    EXPECT_FALSE(result.result().isValid());
    EXPECT_EQ(below->taps, 0);
}

TEST_F(ToolBubbleTest, PassingThroughAnOutsidePressClosesItAndActsBelow) {
    QPointer<QWidget> content;
    QFuture<QVariant> result = open({.anchorKey = button, .passThroughOutside = true}, &content);
    turnEventLoop();
    // A press on the card keeps it open.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, content->mapTo(window.get(), QPoint(5, 5)));
    turnEventLoop();
    EXPECT_FALSE(result.isFinished());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 740));
    QTRY_VERIFY(result.isFinished());
    EXPECT_FALSE(result.result().isValid());
    // The same point as in the barrier test now reaches the box, and the one press does both
    // things.
    EXPECT_EQ(below->taps, 1);
}

TEST_F(ToolBubbleTest, AnOutsidePressUnderAnotherRouteDoesNotClose) {
    QFuture<QVariant> result = open({.anchorKey = button, .passThroughOutside = true});
    // The route on top covers only a small corner and lets presses through, so the press does get
    // past it. The bubble must ignore it because it is not the topmost route.
    auto* over = new series::SeriesPopupRoute([](series::SeriesRoute&) { return new QWidget; });
    over->setLayoutDelegate([](const QRect&, QWidget*) { return QRect(1000, 10, 100, 100); });
    over->setPassThroughOutside(true);
    QFuture<QVariant> overResult = navigator->push(over);
    turnEventLoop();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(60, 740));
    turnEventLoop();
    EXPECT_FALSE(result.isFinished());
    // The upper route has to go first, or the pop would close it instead of the bubble.
    navigator->removeRoute(over);
    navigator->pop();
    QTRY_VERIFY(result.isFinished());
}

TEST_F(ToolBubbleTest, BesideAnEdgeAnchorTheCardStillHasWidth) {
    QPointer<QWidget> wide = new QWidget(button->parentWidget());
    wide->setGeometry(4, 300, 1272, 40);
    // A child added to a parent that is already visible stays hidden until it is shown.
    wide->show();
    QPointer<QWidget> content;
    QFuture<QVariant> result = showToolBubble(
        button,
        [&content](QWidget* parent) {
            content = new QLabel(QStringLiteral("側"), parent);
            return content.data();
        },
        {.anchorKey = wide, .side = true});
    QWidget* card = cardOf(content);
    ASSERT_TRUE(card);
    EXPECT_GT(card->width(), 0);
    // There is no room beside this anchor, so the card falls back to below it at its full width.
    EXPECT_EQ(card->width(), 420);
    navigator->pop();
    QTRY_VERIFY(result.isFinished());
}

TEST_F(ToolBubbleTest, WithoutANavigatorItCompletesAtOnceWithNothing) {
    QWidget loose;
    QFuture<QVariant> result = showToolBubble(&loose, [](QWidget* parent) { return new QWidget(parent); });
    // Checked before the result is read, since result() on an unfinished future would block the
    // test.
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().isValid());
    EXPECT_EQ(NotesCards::holder(), nullptr);
}

}  // namespace
