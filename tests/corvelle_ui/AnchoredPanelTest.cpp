#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesPaperReveal.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesRouteHost.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/TappableBox.h"

#include "NavigatorFixture.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace series;
using testing_support::ManualAnimationDriver;
using testing_support::ReducedMotionScope;
using testing_support::TappableBox;
using testing_support::turnEventLoop;

namespace {

// Layout ----------------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    QRectF anchor;
    double width;
    bool alignToEnd;
    double wantedHeight;
    QRectF expected;
    bool upward;
};

// A 400 x 600 window without padding: margins of 12, safe area (12, 12) .. (388, 588).
const LayoutCase kLayoutCases[] = {
    // Fits below: opens below although there is more room above.
    {"fits below", QRectF(40, 400, 100, 20), 200, false, 100, QRectF(40, 426, 200, 100), false},
    // Fits neither way: limited to the larger side, placed there.
    {"larger below", QRectF(40, 250, 100, 20), 200, false, 500, QRectF(40, 276, 200, 312), false},
    {"larger above", QRectF(40, 330, 100, 20), 200, false, 500, QRectF(40, 12, 200, 312), true},
    // Fits above only.
    {"above", QRectF(40, 500, 100, 20), 200, false, 150, QRectF(40, 344, 200, 150), true},
    // Wider than the safe area: takes the safe width.
    {"wide", QRectF(40, 100, 100, 20), 500, false, 80, QRectF(12, 126, 376, 80), false},
    // Near the right edge: moved left to stay inside.
    {"right edge", QRectF(350, 100, 30, 20), 200, false, 80, QRectF(188, 126, 200, 80), false},
    // alignToEnd: right edges line up.
    {"align to end", QRectF(200, 100, 100, 20), 200, true, 80, QRectF(100, 126, 200, 80), false},
    // alignToEnd near the left edge: kept inside.
    {"align to end, left edge", QRectF(0, 100, 50, 20), 200, true, 80, QRectF(12, 126, 200, 80), false},
};

TEST(ChoiceMenuLayoutTest, PlacesThePanelAgainstItsAnchor) {
    const QSizeF window(400, 600);
    for (const LayoutCase& c : kLayoutCases) {
        SCOPED_TRACE(c.name);
        SeriesChoiceMenuLayout layout(c.anchor, SeriesChoiceMenuLayout::marginsFor(SeriesMedia()), c.width,
                                      c.alignToEnd);
        EXPECT_FALSE(layout.upward());
        const QRectF placed = layout.place(window, [&](double) { return c.wantedHeight; });
        EXPECT_EQ(placed, c.expected);
        EXPECT_EQ(layout.upward(), c.upward);
    }
}

TEST(ChoiceMenuLayoutTest, MarginsTakeTheLargerOfPaddingAndKeyboardPlusTwelve) {
    SeriesMedia media;
    media.size = QSizeF(400, 600);
    media.padding = QMarginsF(0, 24, 5, 34);
    media.viewInsets = QMarginsF(0, 0, 0, 300);
    EXPECT_EQ(SeriesChoiceMenuLayout::marginsFor(media), QMarginsF(12, 36, 17, 312));
}

TEST(ChoiceMenuLayoutTest, AnOpenKeyboardSendsAPanelThatNoLongerFitsUpward) {
    SeriesMedia media;
    media.viewInsets = QMarginsF(0, 0, 0, 300);
    const QSizeF window(400, 600);
    const QRectF anchor(40, 200, 100, 20);
    SeriesChoiceMenuLayout withKeyboard(anchor, SeriesChoiceMenuLayout::marginsFor(media), 200, false);
    EXPECT_EQ(withKeyboard.place(window, [](double) { return 100.0; }), QRectF(40, 94, 200, 100));
    EXPECT_TRUE(withKeyboard.upward());
    SeriesChoiceMenuLayout without(anchor, SeriesChoiceMenuLayout::marginsFor(SeriesMedia{}), 200, false);
    EXPECT_EQ(without.place(window, [](double) { return 100.0; }), QRectF(40, 226, 200, 100));
    EXPECT_FALSE(without.upward());
}

TEST(ChoiceMenuLayoutTest, ConstraintsClampBothSidesToTheSafeHeight) {
    const QSizeF window(400, 600);
    // An anchor far below the window: nothing below, "above" clamped to the safe height.
    SeriesChoiceMenuLayout layout(QRectF(40, 900, 100, 20), QMarginsF(12, 12, 12, 12), 200, false);
    const auto limits = layout.constraints(window);
    EXPECT_EQ(limits.width, 200);
    EXPECT_EQ(limits.maxHeight, 576);
    // A window smaller than its margins still gives a safe area of no size.
    EXPECT_EQ(layout.safeArea(QSizeF(10, 10)), QRectF(12, 12, 0, 0));
}

// Spring entrance -------------------------------------------------------------------------

TEST(SpringEntranceTest, GrowsOutOfTheAnchoredCornerWithAnOvershoot) {
    const QSizeF panel(200, 100);
    const auto start = SeriesSpringEntranceFrame::at(0, false, false, false, panel);
    EXPECT_DOUBLE_EQ(start.scaleX, 0.76);
    EXPECT_DOUBLE_EQ(start.scaleY, 0.42);
    EXPECT_DOUBLE_EQ(start.opacity, 0);
    EXPECT_TRUE(start.ignoresPointers);
    EXPECT_EQ(start.origin, QPointF(0, 0));

    EXPECT_EQ(SeriesSpringEntranceFrame::at(0.5, false, true, false, panel).origin, QPointF(200, 0));
    EXPECT_EQ(SeriesSpringEntranceFrame::at(0.5, false, false, true, panel).origin, QPointF(0, 100));
    EXPECT_EQ(SeriesSpringEntranceFrame::at(0.5, false, true, true, panel).origin, QPointF(200, 100));

    EXPECT_TRUE(SeriesSpringEntranceFrame::at(0.059, false, false, false, panel).ignoresPointers);
    EXPECT_FALSE(SeriesSpringEntranceFrame::at(0.06, false, false, false, panel).ignoresPointers);
    EXPECT_DOUBLE_EQ(SeriesSpringEntranceFrame::at(0.2, false, false, false, panel).opacity, 0.7);
    EXPECT_DOUBLE_EQ(SeriesSpringEntranceFrame::at(0.5, false, false, false, panel).opacity, 1);

    // Opening overshoots; closing eases out without overshoot.
    const auto opening = SeriesSpringEntranceFrame::at(0.6, false, false, false, panel);
    const auto closing = SeriesSpringEntranceFrame::at(0.6, true, false, false, panel);
    EXPECT_GT(opening.scaleY, 1.0);
    EXPECT_LT(closing.scaleY, 1.0);
    const auto end = SeriesSpringEntranceFrame::at(1, false, false, false, panel);
    EXPECT_DOUBLE_EQ(end.scaleX, 1);
    EXPECT_DOUBLE_EQ(end.scaleY, 1);
}

// Paper reveal ----------------------------------------------------------------------------

class PaperRevealTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(300, 300);
        box = new TappableBox;
        reveal = new SeriesPaperReveal(box, 1, [this] { return upward; }, window.get());
        reveal->setGeometry(50, 50, 200, 200);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Clicks through the window at a point of the reveal.
    void clickAt(QPoint local) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, local + QPoint(50, 50));
    }
    // The window's pixel at a point of the reveal is the box's red.
    bool redAt(QPoint local) {
        const QImage image = window->grab().toImage();
        return image.pixelColor(local + QPoint(50, 50)) == QColor(Qt::red);
    }

    std::unique_ptr<QWidget> window;
    TappableBox* box = nullptr;
    SeriesPaperReveal* reveal = nullptr;
    bool upward = false;
};

TEST_F(PaperRevealTest, AtZeroNothingIsPaintedOrHit) {
    reveal->setProgress(0);
    EXPECT_FALSE(reveal->paintsChild());
    EXPECT_FALSE(reveal->reachesChild(QPointF(100, 10)));
    EXPECT_FALSE(redAt(QPoint(100, 10)));
    clickAt(QPoint(100, 10));
    EXPECT_EQ(box->taps, 0);
}

TEST_F(PaperRevealTest, BelowTheAnchorTheTopPartShowsAndTheChildSlidesDown) {
    reveal->setProgress(0.5);
    EXPECT_EQ(reveal->revealRect(), QRectF(0, 0, 200, 100));
    EXPECT_DOUBLE_EQ(reveal->travel(), -12);  // min(0.12 x 200, 24) x 0.5, upwards
    EXPECT_EQ(box->geometry(), QRect(0, -12, 200, 200));
    EXPECT_TRUE(redAt(QPoint(100, 90)));
    EXPECT_FALSE(redAt(QPoint(100, 110)));
    EXPECT_TRUE(reveal->reachesChild(QPointF(0, 0)));
    EXPECT_FALSE(reveal->reachesChild(QPointF(200, 50)));  // right edge outside
    EXPECT_FALSE(reveal->reachesChild(QPointF(50, 100)));  // bottom edge outside
    clickAt(QPoint(100, 150));
    EXPECT_EQ(box->taps, 0);
    clickAt(QPoint(100, 50));
    EXPECT_EQ(box->taps, 1);
}

TEST_F(PaperRevealTest, AboveTheAnchorTheBottomPartShowsAndTheChildSlidesUp) {
    upward = true;
    reveal->setProgress(0.25);
    EXPECT_EQ(reveal->revealRect(), QRectF(0, 150, 200, 50));
    EXPECT_DOUBLE_EQ(reveal->travel(), 18);
    EXPECT_EQ(box->geometry(), QRect(0, 18, 200, 200));
    EXPECT_FALSE(redAt(QPoint(100, 140)));
    EXPECT_TRUE(redAt(QPoint(100, 160)));
    clickAt(QPoint(100, 100));
    EXPECT_EQ(box->taps, 0);
    clickAt(QPoint(100, 180));
    EXPECT_EQ(box->taps, 1);
}

TEST_F(PaperRevealTest, FromNearlyOneTheChildIsWholeAndUnshifted) {
    reveal->setProgress(0.999);
    EXPECT_TRUE(reveal->whole());
    EXPECT_TRUE(reveal->mask().isEmpty());
    EXPECT_EQ(box->geometry(), QRect(0, 0, 200, 200));
    EXPECT_TRUE(redAt(QPoint(100, 199)));
    reveal->setProgress(0.998);
    EXPECT_FALSE(reveal->whole());
    EXPECT_FALSE(reveal->mask().isEmpty());
}

TEST_F(PaperRevealTest, ProgressIsKeptAtCreationAndClampedAfter) {
    SeriesPaperReveal over(new QWidget, 1.5);
    EXPECT_DOUBLE_EQ(over.progress(), 1.5);
    SeriesPaperReveal under(new QWidget, -0.5);
    EXPECT_DOUBLE_EQ(under.progress(), -0.5);
    EXPECT_FALSE(under.paintsChild());
    over.setProgress(3);
    EXPECT_DOUBLE_EQ(over.progress(), 1);
    under.setProgress(-2);
    EXPECT_DOUBLE_EQ(under.progress(), 0);
}

// The route -------------------------------------------------------------------------------

// A panel of a fixed height that counts its taps.
QWidget* fixedPanel(int height) {
    auto* box = new TappableBox;
    box->setObjectName("panel");
    box->setFixedHeight(height);
    return box;
}

class AnchoredPanelTest : public series::testing::NavigatorFixture {
protected:
    AnchoredPanelTest() : NavigatorFixture(QSize(400, 600)) {}

    QFuture<QVariant> show(SeriesAnchoredPanelOptions options, int height = 100,
                           QRectF anchor = QRectF(40, 100, 120, 30)) {
        return showSeriesAnchoredPanel(
            navigator, anchor, [height](SeriesRoute&) { return fixedPanel(height); }, options);
    }
    QWidget* panel() const { return navigator->findChild<QWidget*>("panel"); }
    SeriesRouteHost* host() const { return qobject_cast<SeriesRouteHost*>(navigator->top()->host()); }
};

TEST_F(AnchoredPanelTest, TheRevealUnrollsThePanelUnderItsAnchor) {
    ManualAnimationDriver driver;
    QFuture<QVariant> result = show({});
    SeriesRoute* route = navigator->top();
    ASSERT_TRUE(route);
    auto* reveal = qobject_cast<SeriesPaperReveal*>(route->content());
    ASSERT_TRUE(reveal);
    EXPECT_EQ(route->settings().transitionMs, kSeriesAnchoredPanelTransitionMs);
    EXPECT_EQ(route->settings().barrierColor, QColor::fromRgba(kSeriesAnchoredPanelBarrierLight));
    EXPECT_EQ(host()->accessibleName(), "Dismiss");
    // Width from the anchor, placed 6 below it.
    EXPECT_EQ(reveal->geometry(), QRect(40, 136, 120, 100));
    driver.advanceBy(160);
    EXPECT_GT(reveal->progress(), 0.5);
    EXPECT_LT(reveal->progress(), 1);
    driver.advanceBy(200);
    EXPECT_DOUBLE_EQ(reveal->progress(), 1);

    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(300, 500));
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().isValid());
}

TEST_F(AnchoredPanelTest, TheContentClosesThePanelWithItsResult) {
    ManualAnimationDriver driver;
    QFuture<std::optional<QString>> result = showSeriesAnchoredPanelFor<QString>(
        navigator, QRectF(40, 100, 120, 30), [](SeriesRoute&) { return fixedPanel(80); }, {});
    driver.advanceBy(400);
    ASSERT_TRUE(panel());
    EXPECT_TRUE(popSeriesAnchoredPanel(panel(), QStringLiteral("chosen")));
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), QStringLiteral("chosen"));
}

TEST_F(AnchoredPanelTest, TheSpringEntranceScalesFromTheCornerAndIgnoresEarlyPointers) {
    SeriesTheme::install(window.get(), Theme::fromScheme(SeriesColors::scheme(Brightness::Dark)));
    ManualAnimationDriver driver;
    show({.alignToEnd = true, .springEntrance = true, .width = 200});
    SeriesRoute* route = navigator->top();
    QWidget* content = route->content();
    ASSERT_EQ(content, panel());
    EXPECT_EQ(route->settings().barrierColor, QColor::fromRgba(kSeriesAnchoredPanelBarrierDark));
    // Right edges line up: anchor right 160, width 200.
    EXPECT_EQ(content->geometry(), QRect(12, 136, 200, 100));
    // A shadow painted beneath the panel grows and fades in with it.
    const ShadowStyle resting =
        ShadowStyle::roundedRect(QRectF(0, 0, 200, 100), 12, QColor(0, 0, 0, 40), QPointF(0, 8), 28);
    auto* shadow = new ShadowRegistration(content, resting);
    driver.advanceBy(10);
    EXPECT_LT(shadow->style().rect.width(), 200);
    EXPECT_EQ(shadow->style().rect.right(), 200);  // grown from the right edge
    EXPECT_LT(shadow->style().color.alpha(), 40);
    EXPECT_TRUE(content->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* effect = qobject_cast<SeriesMotionEffect*>(content->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->origin(), QPointF(200, 0));
    EXPECT_LT(effect->scaleY(), 0.6);
    driver.advanceBy(100);
    EXPECT_FALSE(content->testAttribute(Qt::WA_TransparentForMouseEvents));
    driver.advanceBy(300);
    EXPECT_FALSE(content->graphicsEffect());
    EXPECT_EQ(shadow->style().rect, resting.rect);
    EXPECT_EQ(shadow->style().color, resting.color);
}

TEST_F(AnchoredPanelTest, WithMotionOffThePanelShowsAndHidesAtOnceWithTheReveal) {
    ReducedMotionScope reduced;
    QFuture<QVariant> result = show({.alignToEnd = false, .springEntrance = true, .width = std::nullopt});
    SeriesRoute* route = navigator->top();
    EXPECT_EQ(route->settings().transitionMs, 0);
    turnEventLoop();
    auto* reveal = qobject_cast<SeriesPaperReveal*>(route->content());
    ASSERT_TRUE(reveal);
    EXPECT_TRUE(reveal->whole());
    EXPECT_TRUE(panel()->isVisible());
    navigator->pop();
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(navigator->routes().size(), 0);
}

TEST_F(AnchoredPanelTest, ThePanelFollowsItsContentsNewHeight) {
    ManualAnimationDriver driver;
    show({}, 100);
    driver.advanceBy(400);
    QWidget* content = panel();
    content->setFixedHeight(180);
    turnEventLoop();
    EXPECT_EQ(navigator->top()->content()->geometry(), QRect(40, 136, 120, 180));
}

TEST_F(AnchoredPanelTest, TheAnchorRectIsTheWidgetsBoxInTheRootNavigator) {
    auto* page = new QWidget(navigator);
    page->setGeometry(10, 20, 300, 300);
    auto* button = new QWidget(page);
    button->setGeometry(30, 40, 50, 20);
    EXPECT_EQ(seriesAnchorRect(button), QRectF(40, 60, 50, 20));
}

}  // namespace
