// The viewport over the strip of pages: page offsets, nearby pages, fling, settling, page
// switches, the zoom indicator and the pull indicator. The strip's geometry and motion are
// checked on the component alone (a small fake editor behind its view); the page switches
// on a real editor.

#include "EditorInputFixture.h"

#include "editor/EditorDocument.h"
#include "editor/EditorViewport.h"

#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <cmath>

namespace notes::testing {
namespace {

// The numbers in the tests below come from this size. At fit 0.5 a page is 400 x 566, and with the
// gap of 10 one pitch down the strip is 576.
constexpr QSizeF kA4(800, 1132);

// A strip of equal pages behind the viewport: the fake editor switches pages as the
// document does (index, then the view shifted so that nothing moves).
struct FakeStrip {
    // The callbacks capture this, so a FakeStrip has to stay where it was built; moving it would
    // leave them pointing at the old object. By default the canvas is 400 x 600, as wide as a page
    // at fit 0.5 and 34 higher.
    explicit FakeStrip(int pages, int index = 0, double fit = 0.5, QSizeF canvas = QSizeF(400, 600),
                       bool twoColumns = false) {
        strip.sizes = QList<QSizeF>(pages, kA4);
        strip.index = index;
        strip.fitScale = fit;
        strip.twoColumns = twoColumns;
        strip.maxPageWidth = kA4.width();
        strip.maxPageHeight = kA4.height();
        canvasSize = canvas;
        EditorViewportView view;
        view.shown = [] { return true; };
        // Reads the strip at the time of the call, so the viewport sees the new index as soon as
        // activatePage has set it.
        view.pages = [this] { return std::pair(strip.sizes, strip.index); };
        view.canvasSize = [this] { return canvasSize; };
        view.holdsPage = [this] { return holding; };
        view.activatePage = [this](int i) {
            // Taken before the index changes, because offsets are measured from the current page.
            // Going from page 0 to page 1 gives (0, 576) here; after the assignment it would be
            // zero and the picture would jump by a whole pitch.
            const QPointF offset = strip.pageOffset(i);
            strip.index = i;
            viewport->shiftForSwitch(offset);
        };
        view.recordVisit = [this] { ++visits; };
        view.change = [this](const std::function<void()>& change) {
            // Accepts an empty function too, and counts that call as a change all the same.
            if (change)
                change();
            ++changes;
        };
        // The view is moved into the viewport, so each callback has to be set before this point.
        viewport = std::make_unique<EditorViewport>(std::move(view));
        viewport->setTwoColumns(twoColumns);
        viewport->takeLayout(layoutOf(fit, canvas), nullptr);
    }

    // The canvas layout of a build at this fit scale.
    static CanvasLayout layoutOf(double fit, QSizeF canvas) {
        CanvasLayout layout;
        layout.fitScale = fit;
        // The same as the fit scale, so that viewScale in these tests is simply the fit times the
        // zoom of the view.
        layout.pageScale = fit;
        layout.maxPageWidth = kA4.width();
        layout.maxPageHeight = kA4.height();
        layout.canvasSize = canvas;
        return layout;
    }

    // Goes through the value the viewport itself watches. Setting it is enough to bring up the
    // zoom indicator, without any further call.
    void setView(const QTransform& m) { viewport->viewTransform()->setValue(m); }
    QTransform view() const { return viewport->viewTransform()->value(); }
    PageStrip strip;
    QSizeF canvasSize;
    // The answer of holdsPage: while true, settling must neither switch the page nor move the view
    // back.
    bool holding = false;
    int visits = 0;
    int changes = 0;
    // Declared last and therefore destroyed first, while the strip, the canvas size and the
    // counters its callbacks use still exist.
    std::unique_ptr<EditorViewport> viewport;
};

// --- geometry -------------------------------------------------------------------------------

TEST(PageStripTest, PageOffsetsFollowThePageHeightsAndTheLayout) {
    PageStrip strip;
    strip.sizes = {kA4, kA4, QSizeF(800, 400), kA4};
    strip.fitScale = 0.5;
    strip.maxPageWidth = 800;
    strip.maxPageHeight = 1132;
    struct Case {
        int index;
        bool twoColumns;
        int page;
        QPointF offset;
    };
    // Offsets run from page centre to page centre, from the current page. In one column a step is
    // half of both heights at the fit, plus 10: (1132 + 400) / 2 x 0.5 + 10 = 393 for the short
    // page. In two columns a row is always the tallest page plus 10, so the short page 2 still
    // lies 576 below page 0, and the columns are 800 x 0.5 = 400 apart without a gap.
    const QList<Case> cases{
        {0, false, 1, {0, 576}},               // A4 at fit 0.5: one pitch
        {1, false, 0, {0, -576}},              // and back
        {0, false, 2, {0, 576 + 383 + 10}},    // (1132 + 400) / 4 + 10 for the short page
        {2, false, 3, {0, 383 + 10}},          //
        {0, true, 1, {400, 0}},                // two columns: right of the centre line
        {1, true, 0, {-400, 0}},               //
        {0, true, 2, {0, 1132 * 0.5 + 10}},    // a row down, one tallest page plus 10
        {1, true, 2, {-400, 576}},             // from the right column to the next left
        {0, true, 3, {400, 576}},              //
    };
    for (const Case& c : cases) {
        // The same strip serves all cases; only the index and the arrangement change, so offsets
        // must be worked out anew on each call.
        strip.index = c.index;
        strip.twoColumns = c.twoColumns;
        const QPointF offset = strip.pageOffset(c.page);
        EXPECT_NEAR(offset.x(), c.offset.x(), 1e-9) << c.index << " -> " << c.page << " two: " << c.twoColumns;
        EXPECT_NEAR(offset.y(), c.offset.y(), 1e-9) << c.index << " -> " << c.page << " two: " << c.twoColumns;
    }
}

TEST(PageStripTest, PageRectanglesLieAroundTheCurrentPageBox) {
    PageStrip strip;
    // The second page has half the width and height, which separates centring from left alignment:
    // at fit 0.5 it is 200 wide under a page of 400, so it starts at (400 - 200) / 2 = 100.
    strip.sizes = {kA4, QSizeF(400, 566)};
    strip.fitScale = 0.5;
    strip.maxPageWidth = 800;
    strip.maxPageHeight = 1132;
    // The current page's box is the origin for the other rectangles, whichever page is current.
    EXPECT_EQ(strip.pageRect(0), QRectF(0, 0, 400, 566));
    // Centred under the current page, 10 below it.
    EXPECT_EQ(strip.pageRect(1), QRectF(100, 576, 200, 283));
    // An index past the last page gives an empty rectangle, so a caller need not check the range
    // first.
    EXPECT_TRUE(strip.pageRect(2).isEmpty());
    // Strip origins in page units: the gap counts 10 / fit.
    EXPECT_EQ(strip.stripOrigin(1), QPointF(200, 1132 + 20));
}

TEST(EditorViewportTest, TheStripHasTheViewsPagesInTheViewportsArrangementAndLastLayout) {
    // Before any layout: fit 1 and the largest page of A4.
    FakeStrip fake(4, 1);
    // Only the pages callback is set. Building a viewport and asking for its strip must therefore
    // work without calling the others.
    EditorViewportView bare;
    bare.pages = [&] { return std::pair(fake.strip.sizes, 1); };
    EditorViewport fresh(std::move(bare));
    const PageStrip initial = fresh.strip();
    EXPECT_EQ(initial.count(), 4);
    EXPECT_EQ(initial.index, 1);
    EXPECT_FALSE(initial.twoColumns);
    EXPECT_EQ(QSizeF(initial.maxPageWidth, initial.maxPageHeight), kA4);
    EXPECT_EQ(initial.fitScale, 1);
    EXPECT_EQ(fresh.pageScale(), 1);
    EXPECT_EQ(fresh.pageBoxNode(), nullptr);

    struct Case {
        bool twoColumns;
        double fit;
        int page;
        QPointF offset;  // from the current page (index 1)
        QTransform shifted;  // the view after a switch by that offset from the identity
    };
    // Page 1 stands in the right column when there are two. Going to page 2 is one row down and
    // one column left, (-400, 576), of which the view takes only the 576. Page 0 is in the same
    // row, so the view does not move at all.
    const QList<Case> cases{
        {false, 0.5, 2, {0, 576}, QTransform::fromTranslate(0, 576)},
        {false, 0.25, 2, {0, 1132 * 0.25 + 10}, QTransform::fromTranslate(0, 1132 * 0.25 + 10)},
        {true, 0.5, 2, {-400, 576}, QTransform::fromTranslate(0, 576)},  // vertically only
        {true, 0.5, 0, {-400, 0}, QTransform()},
    };
    for (const Case& c : cases) {
        // Set before the layout is taken, and the strip read afterwards has to reflect both: the
        // arrangement from here, the fit from the layout.
        fake.viewport->setTwoColumns(c.twoColumns);
        fake.viewport->takeLayout(FakeStrip::layoutOf(c.fit, QSizeF(400, 600)), nullptr);
        const PageStrip s = fake.viewport->strip();
        EXPECT_EQ(s.twoColumns, c.twoColumns);
        EXPECT_EQ(s.fitScale, c.fit);
        EXPECT_EQ(fake.viewport->pageScale(), c.fit);
        EXPECT_EQ(fake.viewport->canvasSize(), QSizeF(400, 600));
        const QPointF offset = fake.viewport->pageOffset(c.page);
        EXPECT_NEAR(offset.x(), c.offset.x(), 1e-9) << c.twoColumns << " " << c.fit << " " << c.page;
        EXPECT_NEAR(offset.y(), c.offset.y(), 1e-9) << c.twoColumns << " " << c.fit << " " << c.page;
        // Back to the identity for each case, so that the view afterwards is the shift alone.
        fake.setView(QTransform());
        fake.viewport->shiftForSwitch(offset);
        EXPECT_EQ(fake.view(), c.shifted) << c.twoColumns << " " << c.fit << " " << c.page;
    }
}

TEST(EditorViewportTest, NearbyPagesCoverTheVisibleBandAndNothingWhenSingular) {
    FakeStrip fake(3, 1);
    EXPECT_EQ(fake.viewport->nearbyPages(), (QList<int>{0, 1, 2}));
    // At zoom 4 the canvas of 600 covers only 600 / 4 = 150 of the strip. Page 0 ends 10 above the
    // current page and still counts as near; page 2 begins 576 below its top and drops out.
    fake.setView(QTransform::fromScale(4, 4));
    EXPECT_EQ(fake.viewport->nearbyPages(), (QList<int>{0, 1}));
    // A matrix of zeros has no inverse, so the visible band cannot be mapped back to the strip.
    // The current page alone is left, never an empty list.
    fake.setView(QTransform(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(fake.viewport->nearbyPages(), (QList<int>{1}));
    // Before the canvas is laid out: the neighbours of the current page.
    fake.canvasSize = QSizeF();
    // The view is still the singular one from above, so the missing canvas size has to be checked
    // before the matrix.
    EXPECT_EQ(fake.viewport->nearbyPages(), (QList<int>{0, 1, 2}));
}

TEST(EditorViewportTest, ThePullIndicatorStaysBetweenItsBounds) {
    struct Case {
        std::optional<double> pageBottom;
        double height;
        double inset;
        double top;
    };
    // The wish is 20 below the page, then the lower bound and last the upper one are applied. On
    // the short screen the wish is 320, the bottom limit 200 - 220 = -20 and the top limit 110, so
    // the limits cross and the order decides; std::clamp is undefined for crossed limits. Without
    // a page the wish is 600 + 20.
    const QList<Case> cases{
        {500, 800, 0, 520},            // 20 below the page
        {10, 800, 24, 134},            // never above the top inset + 110
        {790, 800, 0, 580},            // never below 220 above the bottom
        {300, 200, 0, 110},            // a short screen: the top bound wins
        {std::nullopt, 1000, 0, 620},  // not laid out: 60 % of the height
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(EditorViewport::pullIndicatorTop(c.pageBottom, c.height, c.inset), c.top)
            << c.pageBottom.value_or(-1) << " in " << c.height;
}

// --- scrolling ------------------------------------------------------------------------------

TEST(EditorViewportTest, TheViewScaleIsThePageScaleTimesTheViewsZoom) {
    FakeStrip fake(3, 0, 0.5);
    EXPECT_DOUBLE_EQ(fake.viewport->viewScale(), 0.5);
    // The translation must not enter into the scale: 0.5 x 2 = 1.
    fake.setView(QTransform::fromScale(2, 2).translate(40, -30));
    EXPECT_DOUBLE_EQ(fake.viewport->viewScale(), 1.0);
    // After a quarter turn the diagonal of the matrix is zero, so the zoom has to come from the
    // length of a mapped axis and not from m11 alone.
    fake.setView(QTransform().rotate(90).scale(3, 3));
    EXPECT_NEAR(fake.viewport->viewScale(), 1.5, 1e-12) << "a turned view scales as much";
    EXPECT_DOUBLE_EQ(fake.viewport->zoom(), 3);
}

TEST(EditorViewportTest, TheNavigationDeltaIsVerticalUntilZoomedIn) {
    FakeStrip fake(3);
    EXPECT_EQ(fake.viewport->navigationDelta(QPointF(30, 40)), QPointF(0, 40));
    // A zoom of 1.01 still counts as not zoomed in, so a pinch that ends a hair above 1 does not
    // let the strip drift sideways.
    fake.setView(QTransform::fromScale(1.01, 1.01));
    EXPECT_EQ(fake.viewport->navigationDelta(QPointF(30, 40)), QPointF(0, 40));
    fake.setView(QTransform::fromScale(1.5, 1.5));
    EXPECT_EQ(fake.viewport->navigationDelta(QPointF(30, 40)), QPointF(30, 40));
}

TEST(EditorViewportTest, FlingSpeedsBelowTheMinimumSettleAndAboveTheMaximumAreCapped) {
    testing_support::ManualAnimationDriver driver;
    // Starts in the middle of 200 pages, far enough from both ends that only the speed limits act
    // on the fling.
    FakeStrip fake(200, 100);
    fake.viewport->flingViewport(QPointF(100, 50));  // |(0, 50)| < 120
    EXPECT_FALSE(fake.viewport->flinging());
    fake.viewport->flingViewport(QPointF(0, -20000));
    EXPECT_TRUE(fake.viewport->flinging());
    EXPECT_DOUBLE_EQ(fake.viewport->flingVelocity().y(), -9000);
    EXPECT_DOUBLE_EQ(fake.viewport->flingVelocity().x(), 0);
    fake.viewport->stopScroll();
    EXPECT_FALSE(fake.viewport->flinging());
    // One visit in all: the fling that was too slow to start has recorded none.
    EXPECT_EQ(fake.visits, 1) << "a stopped fling records the page it stopped on";
    // Zoomed in, the fling keeps both axes (capped along its own direction).
    fake.setView(QTransform::fromScale(2, 2));
    // The speed is 20000 along a 3-4-5 direction. Capping it at 9000 scales both axes by 0.45,
    // giving 5400 and -7200; capping each axis by itself would turn the fling.
    fake.viewport->flingViewport(QPointF(12000, -16000));
    EXPECT_NEAR(fake.viewport->flingVelocity().x(), 5400, 1e-6);
    EXPECT_NEAR(fake.viewport->flingVelocity().y(), -7200, 1e-6);
    fake.viewport->stopScroll();
}

TEST(EditorViewportTest, AWholeFlingTravelsAbout0_312OfItsSpeedAcrossPageSwitches) {
    testing_support::ManualAnimationDriver driver;
    FakeStrip fake(200, 100);
    // Where the strip stands on screen: the current page's offset from the first page,
    // plus the view's translation (a page switch moves both by the same amount).
    auto position = [&] { return fake.view().dy() + fake.strip.pageOffset(0).y(); };
    const double before = position();
    fake.viewport->flingViewport(QPointF(0, -3000));
    // Small steps let pages switch along the way as they do on screen, and 2300 ms lies past the
    // end of the fling.
    driver.advanceInSteps(2300, 16);
    EXPECT_FALSE(fake.viewport->flinging());
    const double travelled = position() - before;
    // The distance of a speed that decays as exp(-3.2 t) for 2.2 s, since 3.2 x 2.2 = 7.04. From
    // 3000 that is about 937, or 1.6 pitches, so at least one page switch falls inside the fling.
    // One percent is allowed for the steps.
    EXPECT_NEAR(travelled, -3000 * (1 - std::exp(-7.04)) / 3.2, 3000 * 0.312 * 0.01);
    EXPECT_GT(fake.strip.index, 100) << "the pages scrolled past became current";
    EXPECT_EQ(fake.visits, 1) << "the visit is recorded once, at the end";
}

TEST(EditorViewportTest, AFlingStopsAtTheFirstPagesTopAndADragMayGoOneHundredFurther) {
    testing_support::ManualAnimationDriver driver;
    FakeStrip fake(5, 0);
    // Downward from the first page, where there is nothing above to scroll to.
    fake.viewport->flingViewport(QPointF(0, 5000));
    driver.advanceInSteps(400, 16);
    EXPECT_FALSE(fake.viewport->flinging()) << "no sideways speed left at the bound";
    EXPECT_DOUBLE_EQ(fake.view().dy(), 0) << "the page fits: its top stays in view";
    // Zoomed in, the bound is half the overhang of the tallest page.
    fake.setView(QTransform::fromScale(2, 2));
    fake.viewport->flingViewport(QPointF(0, 5000));
    driver.advanceInSteps(400, 16);
    // The page is 1132 high at zoom 2 on a canvas of 600, so 532 hang over and half of that, 266,
    // is the furthest the view may go down.
    EXPECT_DOUBLE_EQ(fake.view().dy(), (1132 * 0.5 * 2 - 600) / 2);
    // A drag: the settle lets it go 100 beyond.
    fake.setView(QTransform::fromTranslate(0, 250));
    fake.viewport->settleContinuousPage();
    // The 250 is brought back to the limit of 100, not to 0. The 60 below is already within the
    // limit and stays as it is.
    EXPECT_DOUBLE_EQ(fake.view().dy(), 100);
    fake.setView(QTransform::fromTranslate(0, 60));
    fake.viewport->settleContinuousPage();
    EXPECT_DOUBLE_EQ(fake.view().dy(), 60);
}

TEST(EditorViewportTest, OnePitchMakesTheNextPageCurrentWithoutAJump) {
    FakeStrip fake(5, 0);
    const double pitch = 1132 * 0.5 + 10;
    fake.setView(QTransform::fromTranslate(0, -pitch));
    // A mark on page 1, where the screen shows it.
    const QPointF mark = fake.strip.pageRect(1).topLeft() + QPointF(37, 21);
    // The mark is at (37, 576 + 21) while page 0 is current, and the view moved up by 576 shows it
    // at (37, 21).
    const QPointF before = fake.view().map(mark);
    EXPECT_TRUE(fake.viewport->settleContinuousPage());
    EXPECT_EQ(fake.strip.index, 1);
    // Page 1 is the origin now, so the same mark is plain (37, 21) there. Both points agree only
    // if the index and the view changed by the same offset.
    const QPointF after = fake.view().map(QPointF(37, 21));
    EXPECT_LT(QLineF(before, after).length(), 0.5);
    EXPECT_NEAR(fake.view().dy(), 0, 1e-9);
    // Short of half a pitch it stays.
    fake.setView(QTransform::fromTranslate(0, -pitch * 0.4));
    // 0.4 of the pitch is about 230, short of the 288 that make half of it. The result tells
    // whether the page changed, not whether the view moved.
    EXPECT_FALSE(fake.viewport->settleContinuousPage());
    EXPECT_EQ(fake.strip.index, 1);
    // A text box edited or a stroke written holds the page.
    fake.holding = true;
    fake.setView(QTransform::fromTranslate(0, -pitch));
    // The same shift switched the page above; here only the held page prevents it. A switch now
    // would pull the page away under the stroke or the text box.
    EXPECT_FALSE(fake.viewport->settleContinuousPage());
    EXPECT_EQ(fake.strip.index, 1);
}

TEST(EditorViewportTest, TwoColumnsKeepTheColumnWhenSettling) {
    struct Case {
        int pages;
        int index;
        double rows;  // how many rows the view moved up
        int settled;
    };
    // One row is two indices, so 1 becomes 3 and 3 goes back to 1. From 3 in five pages the next
    // would be 5, which does not exist, and the last page, 4, is taken although it stands in the
    // other column.
    const QList<Case> cases{
        {6, 1, 1, 3},  // an odd index stays odd
        {6, 0, 1, 2},  //
        {6, 3, -1, 1},
        {5, 1, 1, 3},
        {5, 3, 1, 4},  // the last row holds one page: the right column gives the last page
    };
    for (const Case& c : cases) {
        FakeStrip fake(c.pages, c.index, 0.5, QSizeF(400, 600), true);
        // Moving the view up means a negative translation, hence the sign. The row pitch is 576
        // whatever the column.
        fake.setView(QTransform::fromTranslate(0, -c.rows * (1132 * 0.5 + 10)));
        fake.viewport->settleContinuousPage();
        EXPECT_EQ(fake.strip.index, c.settled) << c.pages << " pages from " << c.index;
    }
}

// --- the zoom indicator ---------------------------------------------------------------------

TEST(EditorViewportTest, TheZoomIndicatorShowsOnAChangeAndHides300msAfterTheLast) {
    testing_support::ManualAnimationDriver driver;
    FakeStrip fake(3);
    fake.setView(QTransform::fromScale(1.00005, 1.00005));
    EXPECT_FALSE(fake.viewport->zoomIndicatorShown()) << "below 0.0001 nothing changes";
    fake.setView(QTransform::fromScale(1.5, 1.5));
    EXPECT_TRUE(fake.viewport->zoomIndicatorShown());
    EXPECT_DOUBLE_EQ(fake.viewport->lastZoom(), 1.5);
    // The waits add up to 400 ms from the first change but only 200 from the second, so the
    // indicator is still shown only if the second change began the wait anew. The 120 after that
    // make it 320 and end it.
    driver.advanceBy(200);
    fake.setView(QTransform::fromScale(1.6, 1.6));
    driver.advanceBy(200);
    EXPECT_TRUE(fake.viewport->zoomIndicatorShown()) << "300 ms after the last change";
    driver.advanceBy(120);
    EXPECT_FALSE(fake.viewport->zoomIndicatorShown());
    // Panning alone never shows it; hideZoom hides it at once.
    fake.setView(QTransform::fromScale(1.6, 1.6) * QTransform::fromTranslate(0, 40));
    EXPECT_FALSE(fake.viewport->zoomIndicatorShown());
    fake.setView(QTransform::fromScale(2, 2));
    fake.viewport->hideZoom();
    EXPECT_FALSE(fake.viewport->zoomIndicatorShown());
}

TEST(EditorViewportTest, AnimateZoomEasesTowardTheTarget) {
    testing_support::ManualAnimationDriver driver;
    FakeStrip fake(3);
    fake.viewport->animateZoom(QTransform::fromScale(2, 2));
    // The ease-in-out curve is symmetric, so half the time is half the way: from 1 to 2 that is
    // 1.5. The whole animation takes 360 ms, and the 200 added below run past its end, where the
    // target must be met exactly.
    driver.advanceBy(180);
    EXPECT_NEAR(fake.viewport->zoom(), 1.5, 1e-6) << "half way on the ease-in-out curve";
    driver.advanceBy(200);
    EXPECT_DOUBLE_EQ(fake.viewport->zoom(), 2);
}

TEST(EditorViewportTest, DisposeStopsTheZoomTheFlingAndTheIndicatorsWaitAndNoneStartsAgain) {
    testing_support::ManualAnimationDriver driver;
    FakeStrip fake(3);
    fake.viewport->animateZoom(QTransform::fromScale(2, 2));
    // Stops half way, so that the zoom is still running and has already brought up the indicator.
    // The fling then starts beside it, and all three are active when dispose is called.
    driver.advanceBy(180);
    fake.viewport->flingViewport(QPointF(0, -3000));
    ASSERT_TRUE(fake.viewport->zooming());
    ASSERT_TRUE(fake.viewport->flinging());
    ASSERT_TRUE(fake.viewport->zoomIndicatorShown());

    fake.viewport->dispose();
    EXPECT_TRUE(fake.viewport->disposed());
    EXPECT_FALSE(fake.viewport->zooming());
    EXPECT_FALSE(fake.viewport->flinging());
    // Taken after dispose, so whatever it does itself is not held against it; only later movement
    // counts.
    const QTransform stopped = fake.view();
    const int changes = fake.changes;
    const int visits = fake.visits;
    // Longer than the rest of the zoom, the whole fling and the 300 ms of the indicator, so any of
    // them left running would show.
    driver.advanceBy(3000);
    EXPECT_EQ(fake.view(), stopped) << "nothing moves the matrix any more";
    EXPECT_EQ(fake.changes, changes) << "the indicator's wait ended with the viewport";
    EXPECT_EQ(fake.visits, visits);

    // A disposed viewport ignores new requests instead of failing, so a late call does no harm.
    fake.viewport->animateZoom(QTransform::fromScale(3, 3));
    fake.viewport->flingViewport(QPointF(0, -3000));
    EXPECT_FALSE(fake.viewport->zooming());
    EXPECT_FALSE(fake.viewport->flinging());
    driver.advanceBy(1000);
    EXPECT_EQ(fake.view(), stopped);
}

// The viewport claims while a pointer needs it: to stop a fling, a zoom or the zoom
// indicator, or to keep a view that may lie beyond the strip's ends within them.
TEST(EditorViewportTest, ItClaimsWhileSomethingRunsOrTheViewWaitsToBeKeptInTheStrip) {
    testing_support::ManualAnimationDriver driver;
    FakeStrip fake(3);
    EditorViewport& viewport = *fake.viewport;
    QList<bool> told;
    viewport.setClaimWatch([&](bool held) { told.append(held); });
    auto claims = [&](bool held, const char* what) {
        EXPECT_EQ(viewport.holds(), held) << what;
        // Reading the last entry needs at least one, and the first check comes right after the
        // watch is set. The watch must therefore be told the present state when it is set, not
        // only at the next change.
        EXPECT_EQ(told.last(), held) << what << ": the watch was told";
    };
    claims(false, "laid out with the view within the strip");

    viewport.flingViewport(QPointF(0, -3000));
    claims(true, "a fling");
    viewport.stopScroll();
    // Stopping alone is not enough to end the claim: the view the fling left behind has still to
    // be settled.
    viewport.settleContinuousPage(false);
    claims(false, "the fling stopped and the view settled");

    viewport.animateZoom(QTransform::fromScale(2, 2));
    claims(true, "a zoom animation");
    driver.advanceBy(400);
    ASSERT_FALSE(viewport.zooming());
    // The zoom ended at 360 ms, and the 300 ms of the indicator count from its last change, so at
    // 400 it is still shown and holds the claim by itself.
    claims(true, "the zoom indicator");
    viewport.hideZoom();
    // Nothing runs any more; what holds the claim is only that the view has not been settled since
    // it changed.
    claims(true, "the zoomed view is not yet kept within the strip");
    viewport.settleContinuousPage(false);
    claims(false, "settled");

    // A view beyond the strip's ends while the page is held stays claimed through a layout
    // until a settle keeps it within them.
    fake.holding = true;
    fake.setView(QTransform::fromScale(2, 2) * QTransform::fromTranslate(0, 4000));
    viewport.settleContinuousPage(false);
    claims(true, "a held page does not settle");
    // A new layout does not settle by itself. It leaves the claim when the view lies outside the
    // strip and, as below, does not raise one when the view lies within.
    viewport.takeLayout(FakeStrip::layoutOf(0.5, fake.canvasSize), nullptr);
    claims(true, "laid out beyond the strip's ends");
    fake.holding = false;
    viewport.settleContinuousPage(false);
    claims(false, "kept within the strip");
    viewport.takeLayout(FakeStrip::layoutOf(0.5, fake.canvasSize), nullptr);
    claims(false, "laid out within the strip");
    viewport.setTwoColumns(true);
    // The strip's ends may lie elsewhere in the other arrangement, so the view counts as unsettled
    // again even though it has not moved.
    claims(true, "another arrangement of the strip");
}

// --- the viewport update ----------------------------------------------------------------------

TEST(EditorViewportTest, TheEditorRebuildsOnlyWhenTheNearbyRangeChanges) {
    FakeStrip fake(200, 100);
    fake.viewport->updateViewport();
    // Earlier updates may already have counted, so the checks below compare with this number
    // instead of with zero.
    const int rebuilds = fake.viewport->rangeRebuilds();
    for (int step = 1; step <= 10; ++step) {
        fake.setView(QTransform::fromTranslate(0, -step * 3.0));
        // Ten steps add up to only 30 of a pitch of 576, and each asks again for the range.
        // Without the comparison with the last range, every scroll step would cause a rebuild.
        fake.viewport->updateViewport();
    }
    EXPECT_EQ(fake.viewport->rangeRebuilds(), rebuilds) << "small steps keep the range";
    fake.setView(QTransform::fromTranslate(0, -900));
    fake.viewport->updateViewport();
    // One rebuild for the whole jump, however many pages come near in it.
    EXPECT_EQ(fake.viewport->rangeRebuilds(), rebuilds + 1);
}

// --- page switches on the editor -------------------------------------------------------------

class EditorPageSwitchTest : public EditorInputFixture {};

TEST_F(EditorPageSwitchTest, ChangePageResetsZoomAndUndoWhileTheContinuousSwitchKeepsTheZoom) {
    open(blankNotebook(5));
    // A finished stroke gives the undo history something to lose.
    stroke(Kind::Stylus, line(QPointF(100, 100), QPointF(300, 120)), 1000);
    ASSERT_TRUE(editor().undoHistory().canUndo());
    editor().viewport().viewTransform()->setValue(QTransform::fromScale(2, 2));

    // The second argument keeps the undo history; without it, as in the next switch, the history
    // is cleared. The zoom stays either way.
    editor().activateContinuousPage(1, true);
    EXPECT_EQ(editor().document().index(), 1);
    EXPECT_DOUBLE_EQ(editor().viewport().zoom(), 2);
    EXPECT_TRUE(editor().undoHistory().canUndo()) << "kept when asked";

    editor().activateContinuousPage(2);
    EXPECT_EQ(editor().document().index(), 2);
    EXPECT_DOUBLE_EQ(editor().viewport().zoom(), 2);
    EXPECT_FALSE(editor().undoHistory().canUndo());

    // The history is empty after the last switch, so a new stroke is needed for the check after
    // changePage to mean anything.
    stroke(Kind::Stylus, line(QPointF(100, 100), QPointF(300, 120)), 3000);
    editor().changePage(4);
    EXPECT_EQ(editor().document().index(), 4);
    EXPECT_TRUE(editor().viewport().viewTransform()->value().isIdentity());
    EXPECT_FALSE(editor().undoHistory().canUndo());
}

TEST_F(EditorPageSwitchTest, WithAPenDownChangePageOnlyStopsTheFling) {
    testing_support::ManualAnimationDriver driver;
    open(blankNotebook(5));
    send(event(Kind::Stylus, Phase::Down, QPointF(100, 100), 1000));
    // Down and move without an up: the stroke stays open while the page change is asked for.
    send(event(Kind::Stylus, Phase::Move, QPointF(140, 110), 1010));
    editor().viewport().flingViewport(QPointF(0, -3000));
    ASSERT_TRUE(editor().viewport().flinging());
    editor().changePage(3);
    // The request for page 3 is dropped, so the open stroke cannot end up on another page. The
    // fling is stopped even so, because it would move the paper under the pen.
    EXPECT_EQ(editor().document().index(), 0);
    EXPECT_FALSE(editor().viewport().flinging());
    // Ends the stroke, so that none is left open when the fixture is torn down.
    send(event(Kind::Stylus, Phase::Up, QPointF(140, 110), 1020));
}

TEST_F(EditorPageSwitchTest, ScrollingOnePitchOnTheCanvasSwitchesPageAndShowsTheNeighbours) {
    open(blankNotebook(4));
    // Taken from the real layout, because here the fit follows from the window and is not the 0.5
    // of the fake strip.
    const double pitch = page()->height * canvas().layout().fitScale + 10;
    EXPECT_TRUE(canvas().neighbourPreviews().contains(QStringLiteral("adjacent-") + editor().note()->pages[1]->id));
    // The current page is drawn by the canvas itself and must not have a preview as well. After
    // the switch the two pages change roles.
    EXPECT_FALSE(canvas().neighbourPreviews().contains(QStringLiteral("adjacent-") + editor().note()->pages[0]->id));
    editor().viewport().viewTransform()->setValue(QTransform::fromTranslate(0, -pitch));
    EXPECT_TRUE(editor().viewport().settleContinuousPage());
    EXPECT_EQ(editor().document().index(), 1);
    EXPECT_NEAR(editor().viewport().viewTransform()->value().dy(), 0, 1e-9);
    EXPECT_TRUE(canvas().neighbourPreviews().contains(QStringLiteral("adjacent-") + editor().note()->pages[0]->id))
        << "the page left is a preview now";
}

TEST_F(EditorPageSwitchTest, ANewNearbyRangeLaysOutTheNeighboursWithoutBuildingTheEditorAgain) {
    open(blankNotebook(12));
    editor().activateContinuousPage(5);
    // Brings the range up to date with page 5 first; otherwise the counts taken below would miss a
    // change that is still due.
    editor().viewport().updateViewport();
    auto shown = [&] { return canvas().neighbourPreviews().size(); };
    const qsizetype before = shown();
    const int builds = editor().buildCount();
    const int rangeChanges = editor().viewport().rangeRebuilds();
    // Scrolled down by less than half a page: the page stays, the one after next comes near.
    const double pitch = page()->height * canvas().layout().fitScale + 10;
    // 0.45 of a pitch is below the half that would switch the page, yet it moves the visible band
    // far enough to take in another page.
    editor().viewport().viewTransform()->setValue(QTransform::fromTranslate(0, -0.45 * pitch));
    editor().viewport().updateViewport();
    EXPECT_EQ(editor().viewport().rangeRebuilds(), rangeChanges + 1);
    EXPECT_GT(shown(), before);
    // A changed range reaches the canvas without a build of the editor, which would be costly
    // during scrolling.
    EXPECT_EQ(editor().buildCount(), builds) << "only the canvas's neighbouring pages";
    EXPECT_EQ(editor().document().index(), 5);
}

TEST_F(EditorPageSwitchTest, TapsBesideThePageOpenThePageActionsOnlyInTheSideMargin) {
    open(blankNotebook(3));
    editor().chooseTool(Tool::hand);
    const QRectF box = canvas().layout().pageBox;
    // Scrolled so that the border between pages 0 and 1 is in view.
    editor().viewport().viewTransform()->setValue(QTransform::fromTranslate(0, -300));
    const QTransform view = editor().viewport().viewTransform()->value();
    struct Case {
        QPointF at;  // canvas coordinates before the view
        bool opens;
        const char* what;
    };
    // The gap is 10 high, so 5 below the box is its middle, and 60 below lies 50 inside the next
    // page. Half of the box's left edge is the middle of the margin. The points are mapped through
    // the view before the tap, so each lands where its name says.
    const QList<Case> cases{
        {QPointF(box.center().x(), box.bottom() + 5), false, "the band between the pages"},
        {QPointF(box.center().x(), box.bottom() + 60), false, "the next page"},
        {QPointF(box.left() / 2, box.center().y()), true, "the side margin"},
    };
    series::testing::PointerScript& input = script();
    for (const Case& c : cases) {
        // Closes the page actions left open by an earlier case, so that each answer comes from its
        // own tap.
        editor().setState([&] { editor().chromeState().setPageActionsShown(false); });
        input.wait(1000);
        input.tap(series::testing::PointerScript::Kind::Touch, view.map(c.at), 40);
        // Lets the fixture's timers run out before the check, so that an effect that waits on one
        // has come by then.
        timers.advance(1000);
        EXPECT_EQ(editor().chromeState().pageActionsShown(), c.opens) << c.what;
    }
}

}  // namespace
}  // namespace notes::testing

namespace notes::testing {
namespace {

TEST_F(EditorPageSwitchTest, TheZoomCapsuleComesDownWhileZoomingAndGoesBackAfter300ms) {
    testing_support::ManualAnimationDriver driver;
    open(blankNotebook(2));
    // The capsule holds the percentage label.
    QLabel* label = window->findChild<QLabel*>(QStringLiteral("zoom-percentage"));
    ASSERT_TRUE(label && label->parentWidget());
    QWidget* capsule = label->parentWidget();
    // At rest the capsule lies above the top edge of its parent, so its place and not its
    // visibility tells whether it is in view.
    EXPECT_LT(capsule->geometry().top(), 0);
    editor().viewport().viewTransform()->setValue(QTransform::fromScale(1.5, 1.5));
    EXPECT_TRUE(editor().viewport().zoomIndicatorShown());
    driver.advanceBy(250);
    EXPECT_GT(capsule->geometry().top(), 0) << "in view while zooming";
    EXPECT_EQ(label->text(), u"150%"_qs);
    // 250 + 60 = 310 ms since the zoom changed, just past the 300 of the indicator. The capsule
    // then needs time of its own to slide back, hence the further 300 before its place is checked.
    driver.advanceBy(60);
    EXPECT_FALSE(editor().viewport().zoomIndicatorShown());
    driver.advanceBy(300);
    EXPECT_LT(capsule->geometry().top(), 0);
}

}  // namespace
}  // namespace notes::testing
