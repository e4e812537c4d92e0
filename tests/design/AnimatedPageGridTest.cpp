// The page grid: column packing, gliding reorders while a drag hovers, drops inside and
// outside the grid, and new inputs.

#include "design/AnimatedPageGrid.h"
#include "design/PageGridDelegate.h"
#include "design/ReorderTile.h"

#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "support/TestSupport.h"

#include <QTest>

#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>

#include <QStyle>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace notes;
using testing_support::ManualAnimationDriver;

// Page ids are strings; the tests name pages by number and spell the expected orders this way.
QStringList idsOf(std::initializer_list<int> numbers) {
    QStringList ids;
    for (int n : numbers)
        ids << QString::number(n);
    return ids;
}

TEST(PageGridDelegate, OneColumnAtRailWidthPacksAnA4TileUnderTheNext) {
    constexpr double kLabel = 15;
    PageGridDelegate delegate{.ratios = {800.0 / 1132, 800.0 / 1132}, .labelHeight = kLabel, .columns = 1};
    // The rail's grid at width 200 lays out 200 - 10 - 4 across.
    const QList<PageTileGeometry> tiles = delegate.getLayout(186);
    ASSERT_EQ(tiles.size(), 2);
    // A single column takes the whole width, and the picture is 12 narrower than its column.
    EXPECT_DOUBLE_EQ(delegate.columnWidth(186), 186);
    EXPECT_DOUBLE_EQ(delegate.pictureWidth(186), 174);
    // The ratio is width over height, so the picture is 174 * 1132 / 800 = 246.2 high; a further
    // 18 and the label make up the tile.
    EXPECT_NEAR(tiles[0].extentAlong, 264.2 + kLabel, 0.05);
    EXPECT_DOUBLE_EQ(tiles[0].extentAcross, 186);
    // The next tile starts after a gap of 8.
    EXPECT_DOUBLE_EQ(tiles[1].along, tiles[0].extentAlong + 8);
}

TEST(PageGridDelegate, TwoColumnsFillTheShorterColumnFirst) {
    PageGridDelegate delegate{.ratios = {1.0, 0.5, 1.0}, .labelHeight = 10, .columns = 2};
    const QList<PageTileGeometry> tiles = delegate.getLayout(208);
    const double c = delegate.columnWidth(208);
    // Two columns share what the gap leaves: (208 - 8) / 2 = 100. The second therefore starts at
    // 100 + 8 = 108.
    EXPECT_DOUBLE_EQ(c, 100);
    EXPECT_EQ(tiles[0].across, 0);
    EXPECT_EQ(tiles[1].across, 108);
    // At equal width, ratio 0.5 makes the picture of tile 1 twice as high as that of tile 0, so
    // the left column ends first and takes tile 2.
    EXPECT_EQ(tiles[2].across, 0) << "the left column is the shorter one";
    EXPECT_DOUBLE_EQ(tiles[2].along, tiles[0].extentAlong + 8);
}

// Shows a grid in a real window with its animations stepped by hand, and records the orders it
// hands over and the tiles it asks for.
class AnimatedPageGridTest : public ::testing::Test {
protected:
    // Declared first, so it is installed before the grid can start an animation and is destroyed
    // after the window and the grid in it.
    ManualAnimationDriver driver;
    std::unique_ptr<QWidget> window;
    // Owned by `window`, as its child.
    AnimatedPageGrid* grid = nullptr;
    QList<QStringList> reorders;
    // Counts calls of the tile builder, so a tile built twice counts twice.
    int built = 0;

    void SetUp() override {
        window = std::make_unique<QWidget>();
        // Tall enough to show the few pages most tests use without scrolling; tests about
        // scrolling or lazy building shrink the grid to 600.
        window->resize(200, 3000);
        grid = new AnimatedPageGrid(window.get());
        // Keeps a bar from taking part of the width, so the laid-out width is 200 whatever the
        // platform's style.
        grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->setGeometry(0, 0, 200, 3000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Square pages in one column, with callbacks that write to the fixture. Tests change single
    // fields of the result before passing it on.
    AnimatedPageGridInputs inputs(const QStringList& ids) {
        AnimatedPageGridInputs in;
        in.ids = ids;
        for (const QString& id : ids)
            in.ratios.insert(id, 1.0);
        in.columns = 1;
        in.labelHeight = 12;
        in.tileBuilder = [this](const QString&) {
            ++built;
            return new QWidget;
        };
        in.reorder = [this](const QStringList& order) { reorders.append(order); };
        return in;
    }
    // The centre of a tile in global coordinates, where it is now.
    QPointF centreOf(const QString& id) {
        // Reads the present geometry, which moves during a glide, so a centre must be asked for
        // again after each reorder. Tile positions leave out the grid's padding, which is added
        // here, and mapping from the content widget takes in the scroll position.
        const PageTileGeometry g = grid->current(id);
        const QPointF local(AnimatedPageGrid::kPadLeft + g.across + g.extentAcross / 2,
                            AnimatedPageGrid::kPadTop + g.along + g.extentAlong / 2);
        return grid->widget()->mapToGlobal(local);
    }
    // Runs a whole glide, then delivers the calls and deletions posted along the way, so the next
    // step starts from tiles at rest.
    void settle() {
        driver.advanceBy(AnimatedPageGrid::kGlideMs);
        testing_support::drainPostedEvents();
    }
};

TEST_F(AnimatedPageGridTest, LaysOutAtItsWidthAndBuildsTilesForEveryShownId) {
    grid->setInputs(inputs(idsOf({0, 1, 2})));
    EXPECT_EQ(grid->laidOutWidth(), 200);
    // The width less the side paddings: 200 - 10 - 4 = 186.
    EXPECT_DOUBLE_EQ(grid->current(QStringLiteral("0")).extentAcross, 186);
    EXPECT_NE(grid->tile(QStringLiteral("2")), nullptr);
    EXPECT_EQ(grid->tile(QStringLiteral("1"))->objectName(), u"page-1"_qs);
}

// With a scroll bar that takes a column of its own, shown only when needed, the tiles are laid
// out beside the bar's column whether it shows or not: at a height where the tiles would fit
// beside the bar but not at the whole width, the bar settles instead of going on and off.
TEST_F(AnimatedPageGridTest, AScrollBarShownWhenNeededSettlesAtEveryHeight) {
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A fixed style, because some platforms' own styles draw scroll bars over the content, where
    // this case cannot arise. setStyle does not take ownership, so the grid is made its parent.
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    fusion->setParent(grid);
    grid->setStyle(fusion);
    ASSERT_FALSE(grid->style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, grid));
    const int bar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid->verticalScrollBar());
    ASSERT_GT(bar, 0);
    grid->setInputs(inputs(idsOf({0, 1, 2})));
    testing_support::drainPostedEvents();
    EXPECT_EQ(grid->laidOutWidth(), 200 - bar);
    const double fits = grid->contentExtent();
    // One height leaves room for the content and the other is about 40 short of it, so the bar is
    // expected hidden, then shown.
    for (const int height : {int(fits) + 2, int(fits) - 40}) {
        SCOPED_TRACE(height);
        grid->setGeometry(0, 0, 200, height);
        testing_support::drainPostedEvents();
        const bool shown = grid->verticalScrollBar()->isVisible();
        EXPECT_EQ(shown, height < fits);
        EXPECT_EQ(grid->laidOutWidth(), 200 - bar);
        // A bar that switched on and off with each relayout would change within a few turns of the
        // event loop.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            EXPECT_EQ(grid->verticalScrollBar()->isVisible(), shown);
        }
    }
}

TEST_F(AnimatedPageGridTest, HoveringMovesTheDraggedTileIntoTheTargetsPlace) {
    struct Case {
        int dragged;
        int target;
        QStringList order;
    };
    // The dragged page takes the target's index in the list without it. Moving 5 onto 2 puts it
    // before 2; moving 2 onto 5 first closes its gap, so index 5 is then behind page 5.
    const Case cases[] = {{5, 2, idsOf({0, 1, 5, 2, 3, 4, 6, 7})}, {2, 5, idsOf({0, 1, 3, 4, 5, 2, 6, 7})}};
    for (const Case& c : cases) {
        grid->setInputs(inputs(idsOf({0, 1, 2, 3, 4, 5, 6, 7})));
        grid->beginDrag(QString::number(c.dragged));
        grid->hover(QString::number(c.target), QPointF(0, 0));
        EXPECT_EQ(grid->ids(), c.order) << c.dragged << " onto " << c.target;
        // The order changes at once, while the glide has yet to take its first step.
        EXPECT_EQ(grid->animationValue(), 0) << "the tiles glide";
        // Ends the drag and its glide so that the second case starts from a grid at rest.
        grid->finish(QString::number(c.dragged));
        settle();
    }
}

TEST_F(AnimatedPageGridTest, AfterAReorderHoveringWaitsForTwelvePixelsAndIgnoresTheSameTile) {
    grid->setInputs(inputs(idsOf({0, 1, 2, 3})));
    grid->beginDrag(QStringLiteral("3"));
    // This reorder happens at y 100, the point from which the 12 pixels below are measured.
    grid->hover(QStringLiteral("1"), QPointF(0, 100));
    const QStringList once = grid->ids();
    EXPECT_EQ(once, idsOf({0, 3, 1, 2}));
    grid->hover(QStringLiteral("1"), QPointF(0, 200));  // the same tile again
    grid->hover(QStringLiteral("0"), QPointF(0, 110));  // less than 12 away
    EXPECT_EQ(grid->ids(), once);
    // 13 away from y 100, though only 3 from the last hover. The hovers that were ignored, at 200
    // and 110, did not move the reference point.
    grid->hover(QStringLiteral("0"), QPointF(0, 113));
    EXPECT_EQ(grid->ids(), idsOf({3, 0, 1, 2}));
    grid->finish(QStringLiteral("3"));
}

TEST_F(AnimatedPageGridTest, ADropOnTheGridHandsOverTheOrderAndADropOutsideGlidesBack) {
    grid->setInputs(inputs(idsOf({0, 1, 2, 3})));
    settle();
    ReorderTile* tile = grid->tile(QStringLiteral("3"));
    ASSERT_NE(tile, nullptr);

    // Dragged over tile 1, then released far outside the grid: no reorder, back in order.
    tile->startDrag(centreOf(QStringLiteral("3")));
    tile->update(centreOf(QStringLiteral("1")));
    EXPECT_EQ(grid->ids(), idsOf({0, 3, 1, 2}));
    // The drag had already changed the shown order, so leaving the grid has to undo that as well
    // as hand nothing over.
    tile->release(grid->mapToGlobal(QPointF(-500, -500)));
    EXPECT_TRUE(reorders.isEmpty());
    EXPECT_EQ(grid->ids(), idsOf({0, 1, 2, 3}));
    settle();

    // Released on tile 0 without having hovered: reordered as if hovered, then committed.
    tile = grid->tile(QStringLiteral("3"));
    tile->startDrag(centreOf(QStringLiteral("3")));
    // No update came before this, so the release itself has to find the tile under the pointer and
    // reorder.
    tile->release(centreOf(QStringLiteral("0")));
    // An assertion that ends the test, because first() on an empty list is not allowed.
    ASSERT_EQ(reorders.size(), 1);
    EXPECT_EQ(reorders.first(), idsOf({3, 0, 1, 2}));
    // The host takes the order; one frame later the grid settles on it without a glide.
    grid->setInputs(inputs(reorders.first()));
    // The grid drops its own order in posted work, so the checks below hold only after this.
    testing_support::drainPostedEvents();
    EXPECT_FALSE(grid->hasOrderOverride());
    EXPECT_FALSE(grid->committed());
    EXPECT_EQ(grid->ids(), idsOf({3, 0, 1, 2}));
}

TEST_F(AnimatedPageGridTest, ANewPageRelaysOutAtOnceAndTheDragClosesThePeekOnceItMoves) {
    grid->setInputs(inputs(idsOf({0, 1})));
    grid->setInputs(inputs(idsOf({0, 1, 2})));
    // A value of 1 is a finished animation: a changed set of pages is placed at once, and only a
    // reorder glides.
    EXPECT_EQ(grid->animationValue(), 1) << "no glide";
    EXPECT_NE(grid->tile(QStringLiteral("2")), nullptr);

    int dismissed = 0;
    AnimatedPageGridInputs in = inputs(idsOf({0, 1, 2}));
    // The peek returns the function that closes it, and the count shows how often the grid calls
    // that function.
    in.peek = [&](const QString&) { return std::function<void()>([&] { ++dismissed; }); };
    grid->setInputs(in);
    ReorderTile* tile = grid->tile(QStringLiteral("0"));
    const QPointF start = centreOf(QStringLiteral("0"));
    tile->startDrag(start);
    tile->update(start + QPointF(0, 8));
    EXPECT_EQ(dismissed, 0) << "a long press that moves less than 12 keeps the peek";
    tile->update(start + QPointF(0, 14));
    // Moves on after the peek has closed, to show that it is closed once and not on each further
    // move.
    tile->update(start + QPointF(0, 30));
    EXPECT_EQ(dismissed, 1);
    // Ends the drag outside, so nothing is reordered, and while `dismissed` still exists: the grid
    // outlives this body and its callbacks hold the local by reference.
    tile->release(grid->mapToGlobal(QPointF(-500, -500)));
}

TEST_F(AnimatedPageGridTest, OnlyTheTilesNearTheVisiblePartAreBuilt) {
    grid->setGeometry(0, 0, 200, 600);
    QStringList many;
    for (int i = 0; i < 500; ++i)
        many << QString::number(i);
    grid->setInputs(inputs(many));
    // Each square picture alone is 174 high, so fewer than four tiles fit into 600; the limit
    // leaves room for some built beyond the edges.
    EXPECT_LT(grid->builtTileCount(), 10);
    // Also bounds the builder calls, so tiles built and thrown away again would show up.
    EXPECT_LT(built, 20);
}

TEST_F(AnimatedPageGridTest, ADragScrollsAndAQuickReleaseFlingsWithTheRailPhysics) {
    grid->setGeometry(0, 0, 200, 600);
    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QString::number(i);
    grid->setInputs(inputs(many));
    QScrollBar* bar = grid->verticalScrollBar();
    // Leaves enough room below for the drags and the fling's whole travel, so the end of the
    // content does not cut the numbers short.
    ASSERT_GT(bar->maximum(), 3000);

    // A slow drag: the content follows the pointer, the release leaves it there.
    grid->scrollDragBegin(QPointF(100, 500), 1000);
    for (int i = 1; i <= 10; ++i)
        grid->scrollDragMove(QPointF(100, 500 - 10 * i), 1000 + 100 * i);
    EXPECT_EQ(bar->value(), 100);
    // 10 px every 100 ms is 100 px/s, and the release comes another 100 ms after the last move:
    // too slow to fling.
    grid->scrollDragEnd(2100);
    EXPECT_FALSE(grid->flinging());

    // A quick upward swipe of 2000 px/s: boosted to 2700, it travels on after the release
    // and slows to a stop; a press stops a fling at once.
    grid->scrollDragBegin(QPointF(100, 500), 3000);
    for (int i = 1; i <= 5; ++i)
        grid->scrollDragMove(QPointF(100, 500 - 20 * i), 3000 + 10 * i);
    const int released = bar->value();
    // The 100 from the slow drag plus 5 moves of 20.
    EXPECT_EQ(released, 200);
    grid->scrollDragEnd(3050);
    ASSERT_TRUE(grid->flinging());
    driver.advanceBy(100);
    const int after100 = bar->value();
    EXPECT_GT(after100, released + 150);
    driver.advanceBy(100);
    const int after200 = bar->value();
    EXPECT_LT(after200 - after100, after100 - released) << "the fling slows down";
    // Far longer than the fling needs, so it has come to rest by itself.
    driver.advanceBy(5000);
    EXPECT_FALSE(grid->flinging());
    const int rest = bar->value();
    // Speed falls to 0.135 of itself each second, which gives a total travel of 2700 / ln(1 /
    // 0.135), about 1348 px.
    EXPECT_NEAR(rest - released, 2700 / std::log(1 / 0.135), 60) << "the friction's travel";

    // A fling toward the top stops at the top.
    grid->scrollDragBegin(QPointF(100, 100), 9000);
    for (int i = 1; i <= 5; ++i)
        grid->scrollDragMove(QPointF(100, 100 + 60 * i), 9000 + 10 * i);
    grid->scrollDragEnd(9050);
    ASSERT_TRUE(grid->flinging());
    // Stops the fling before the driver moves, so the second swipe starts from where the first
    // drag left the content.
    grid->stopFling();
    EXPECT_FALSE(grid->flinging());
    grid->scrollDragBegin(QPointF(100, 100), 10000);
    for (int i = 1; i <= 5; ++i)
        grid->scrollDragMove(QPointF(100, 100 + 60 * i), 10000 + 10 * i);
    grid->scrollDragEnd(10050);
    // The swipe runs at 6000 px/s, which by the same friction would carry about 2996 px even
    // without a boost. Only about 950 are left above, so the fling has to end at 0.
    driver.advanceBy(5000);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(AnimatedPageGridTest, AMouseDraggedAcrossATileScrollsInsteadOfTapping) {
    grid->setGeometry(0, 0, 200, 600);
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QString::number(i);
    AnimatedPageGridInputs in = inputs(many);
    int taps = 0;
    in.tap = [&](const QString&, Qt::MouseButton, Qt::KeyboardModifiers) { ++taps; };
    grid->setInputs(in);
    ReorderTile* tile = grid->tile(QStringLiteral("1"));
    ASSERT_TRUE(tile);
    // Positions on the screen, as a pointer moves them; the tile moves under it as it scrolls.
    const QPointF origin = tile->mapToGlobal(QPointF(0, 0));
    // Takes positions relative to where the tile was at the start and converts them to the tile's
    // own coordinates for each event, as the tile scrolls away under a pointer that is fixed on
    // the screen.
    const auto send = [&](QEvent::Type type, QPointF atStart, ulong time) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const QPointF global = origin + atStart;
        QMouseEvent event(type, tile->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(tile, &event);
    };
    const QPointF start(50, 100);
    send(QEvent::MouseButtonPress, start, 100);
    // 8 moves of 10 px at 100 px/s, with the release 100 ms after the last, so the content moves
    // by exactly 80 and no fling adds to it.
    for (int i = 1; i <= 8; ++i)
        send(QEvent::MouseMove, start - QPointF(0, 10 * i), 100 + 100 * i);
    send(QEvent::MouseButtonRelease, start - QPointF(0, 80), 1000);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 80);
    EXPECT_EQ(taps, 0);
    EXPECT_FALSE(grid->draggedId()) << "no reorder began";

    // A click still taps.
    send(QEvent::MouseButtonPress, start, 2000);
    send(QEvent::MouseButtonRelease, start, 2050);
    EXPECT_EQ(taps, 1);
}

TEST(ReorderTile, AutoScrollSpeedsUpTowardTheEdges) {
    struct Case {
        double y;
        double speed;
    };
    // Speed rises evenly over the 64 px next to each edge, negative toward the top: 32 px from an
    // edge gives half of 12. At 568 of 600 that is 6, and a pointer beyond the edge, at 700, stays
    // at 12.
    const Case cases[] = {{0, -12}, {32, -6}, {64, 0}, {300, 0}, {536, 0}, {568, 6}, {600, 12}, {700, 12}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ReorderTile::autoScrollSpeed(c.y, 600), c.speed) << c.y;
}

}  // namespace
