/*
 * Pins down the geometry, tree edits, drag handling and change signals of WorkspaceDock. The dock
 * keeps a tree whose leaves are panes and whose branches divide a rectangle along an axis at a
 * ratio; layout() turns that tree into pane and divider rectangles, and the expected numbers
 * follow from a divider 12.6 thick. The tests make plain calls without showing a window, then read
 * back rectangles, ids and the count of changed signals. A screen size or a layout has to come
 * before attach(), because a fresh dock counts as phone mode, which holds one pane.
 */
#include "workspace/WorkspaceDock.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace notes {
namespace {

// Expected values such as 0.3 * 787.4 are products of doubles, so they are compared within a
// tolerance that absorbs rounding and nothing visible.
constexpr double kNear = 1e-9;

// Uses EXPECT rather than ASSERT, so a wrong rectangle reports each side that is off and the
// calling test carries on.
void expectRect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.left(), expected.left(), kNear) << "left";
    EXPECT_NEAR(actual.top(), expected.top(), kNear) << "top";
    EXPECT_NEAR(actual.width(), expected.width(), kNear) << "width";
    EXPECT_NEAR(actual.height(), expected.height(), kNear) << "height";
}

// Leaves the proposal's rectangle empty: attach() docks by target, axis and side, and the dock
// works out the pane's place itself.
DockProposal beside(const QString& target, DockAxis axis = DockAxis::Horizontal, bool before = false) {
    return DockProposal{target, axis, before, {}};
}

// The cast is unchecked, so call this only once an attach() has succeeded. With a single pane the
// root is a leaf and the result would be undefined behaviour.
DockBranch& rootBranch(WorkspaceDock& dock) {
    return static_cast<DockBranch&>(*dock.root());
}

TEST(WorkspaceDock, StartsWithOneNotePaneAndLaysItOutInsideTheInsets) {
    WorkspaceDock dock;
    EXPECT_EQ(dock.ids(), QStringList{"note-0"});
    // Margins run left, top, right, bottom: x is 100 + 80 = 180, y is 50 + 10 = 60, the width 1000
    // - 80 = 920 and the height 800 - 10 - 20 = 770. bounds() still gives the rectangle before the
    // insets.
    dock.setInsets(QMarginsF(80, 10, 0, 20));
    dock.layout(QRectF(100, 50, 1000, 800));
    ASSERT_EQ(dock.paneRects().size(), 1u);
    expectRect(dock.paneRect("note-0"), QRectF(180, 60, 920, 770));
    EXPECT_TRUE(dock.dividers().isEmpty());
    EXPECT_EQ(dock.bounds(), QRectF(100, 50, 1000, 800));
}

// One branch layout: the rectangle and ratio going in, then the divider and the two pane
// rectangles expected out of it.
struct BranchCase {
    const char* name;
    DockAxis axis;
    QRectF rect;
    double ratio;
    QRectF divider;
    QRectF first;
    QRectF second;
};

// The ratio applies to what the divider leaves: 1000 - 12.6 = 987.4, half of it 493.7. A side is
// kept to at least 180 wide or 140 high, but the minimum gives way to a third of a small branch:
// (300 - 12.6) / 3 = 95.8. At 0.95 of 987.4 the second pane would get about 49, so it is raised to
// 140 and the first ends at 847.4. A branch of 10 goes wholly to the divider.
TEST(WorkspaceDock, LaysOutABranchWithinItsMinimums) {
    const BranchCase cases[] = {
        {"even split", DockAxis::Horizontal, QRectF(0, 0, 1000, 700), 0.5, QRectF(493.7, 0, 12.6, 700),
         QRectF(0, 0, 493.7, 700), QRectF(506.3, 0, 493.7, 700)},
        {"stacked", DockAxis::Vertical, QRectF(10, 20, 900, 800), 0.25, QRectF(10, 216.85, 900, 12.6),
         QRectF(10, 20, 900, 196.85), QRectF(10, 229.45, 900, 590.55)},
        {"ratio under a third of a narrow branch", DockAxis::Horizontal, QRectF(0, 0, 300, 700), 0.1,
         QRectF(95.8, 0, 12.6, 700), QRectF(0, 0, 95.8, 700), QRectF(108.4, 0, 191.6, 700)},
        {"ratio under the minimum width", DockAxis::Horizontal, QRectF(0, 0, 1000, 700), 0.05,
         QRectF(180, 0, 12.6, 700), QRectF(0, 0, 180, 700), QRectF(192.6, 0, 807.4, 700)},
        {"ratio over the minimum height", DockAxis::Vertical, QRectF(0, 0, 900, 1000), 0.95,
         QRectF(0, 847.4, 900, 12.6), QRectF(0, 0, 900, 847.4), QRectF(0, 860, 900, 140)},
        {"narrower than a divider", DockAxis::Horizontal, QRectF(0, 0, 10, 700), 0.5, QRectF(0, 0, 10, 700),
         QRectF(0, 0, 0, 700), QRectF(10, 0, 0, 700)},
    };
    for (const BranchCase& c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceDock dock;
        // Nothing is laid out yet, so without a screen size the dock would be in phone mode and
        // refuse the second pane.
        dock.setScreenSize(QSizeF(1280, 800));
        ASSERT_TRUE(dock.attach("note-1", beside("note-0", c.axis)));
        // Written straight into the tree, past resize(), so that ratios outside the minimums reach
        // layout().
        rootBranch(dock).ratio = c.ratio;
        dock.layout(c.rect);
        ASSERT_EQ(dock.dividers().size(), 1);
        expectRect(dock.dividers()[0].rect, c.divider);
        expectRect(dock.dividers()[0].parentRect, c.rect);
        expectRect(dock.paneRect("note-0"), c.first);
        expectRect(dock.paneRect("note-1"), c.second);
        // The minimums bend the rectangles, not the stored ratio; otherwise passing through a
        // small window would wear the chosen split away.
        EXPECT_EQ(rootBranch(dock).ratio, c.ratio) << "a plain layout keeps the ratio";
    }
}

// Builds a horizontal root with a stacked branch (coach over note-0) on the left and a horizontal
// one (web, note-1) on the right. Ids, pane rectangles and dividers have to come out in the same
// depth-first order.
TEST(WorkspaceDock, AttachesBeforeOrAfterTheTargetAndListsIdsInTreeOrder) {
    WorkspaceDock dock;
    dock.layout(QRectF(0, 0, 1200, 800));
    QSignalSpy changed(&dock, &WorkspaceDock::changed);
    EXPECT_TRUE(dock.attach("note-1", beside("note-0")));
    EXPECT_TRUE(dock.attach("coach", beside("note-0", DockAxis::Vertical, true)));
    EXPECT_TRUE(dock.attach("web", beside("note-1", DockAxis::Horizontal, true)));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(dock.ids(), (QStringList{"coach", "note-0", "web", "note-1"}));
    ASSERT_EQ(dock.dividers().size(), 3);
    std::vector<QString> laidOut;
    for (const auto& [id, rect] : dock.paneRects())
        laidOut.push_back(id);
    EXPECT_EQ(laidOut, (std::vector<QString>{"coach", "note-0", "web", "note-1"}));
    // Parent before children, first subtree before second.
    EXPECT_EQ(dock.dividers()[0].branch.get(), dock.root().get());
    EXPECT_EQ(dock.dividers()[1].branch->axis, DockAxis::Vertical);
    EXPECT_EQ(dock.dividers()[2].branch->axis, DockAxis::Horizontal);
    // Half of 1200 - 12.6 by half of 800 - 12.6: the outer split takes its divider from the width,
    // the stacked one from the height.
    expectRect(dock.paneRect("coach"), QRectF(0, 0, 593.7, 393.7));
}

// The spy starts after the first attach and sees five calls, two accepted and three refused. The
// count of five means a refused attach signals as well, so listeners must not take the signal as
// proof of a new pane.
TEST(WorkspaceDock, RefusesAttachQuietlyAndNotifies) {
    WorkspaceDock dock;
    dock.layout(QRectF(0, 0, 1200, 800));
    ASSERT_TRUE(dock.attach("note-1", beside("note-0")));
    QSignalSpy changed(&dock, &WorkspaceDock::changed);
    EXPECT_FALSE(dock.attach("note-1", beside("note-0"))) << "already docked";
    EXPECT_FALSE(dock.attach("coach", beside("note-7"))) << "unknown target";
    ASSERT_TRUE(dock.attach("coach", beside("note-1")));
    ASSERT_TRUE(dock.attach("web", beside("note-0")));
    EXPECT_FALSE(dock.attach("note-2", beside("note-0"))) << "four panes";
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(dock.ids().size(), 4);

    WorkspaceDock phone;
    phone.layout(QRectF(0, 0, 1200, 800));
    // A given screen size outranks the laid out bounds: 1200 x 800 alone would allow four panes,
    // but 390 x 844 makes it a phone.
    phone.setScreenSize(QSizeF(390, 844));
    EXPECT_TRUE(phone.phone());
    EXPECT_EQ(phone.paneLimit(), 1);
    EXPECT_FALSE(phone.attach("note-1", beside("note-0")));
    EXPECT_TRUE(phone.zones().isEmpty());
}

// Without a screen size the bounds decide, and the limit lies at 600 on the shorter side: 599 is
// still a phone, 600 is not.
TEST(WorkspaceDock, PhoneModeFollowsTheBoundsWithoutAScreenSize) {
    WorkspaceDock dock;
    EXPECT_TRUE(dock.phone()) << "nothing laid out yet";
    dock.layout(QRectF(0, 0, 1000, 599));
    EXPECT_TRUE(dock.phone());
    dock.layout(QRectF(0, 0, 1000, 600));
    EXPECT_FALSE(dock.phone());
    EXPECT_TRUE(dock.enabled());
    EXPECT_EQ(dock.paneLimit(), 4);
}

// The tree is note-0 beside a branch of note-1 over note-2. Taking note-0 away leaves its parent
// with one child, so that child moves up to be the root.
TEST(WorkspaceDock, RemovingALeafPutsItsSiblingSubtreeInItsBranchPlace) {
    WorkspaceDock dock;
    dock.layout(QRectF(0, 0, 1200, 800));
    ASSERT_TRUE(dock.attach("note-1", beside("note-0")));
    ASSERT_TRUE(dock.attach("note-2", beside("note-1", DockAxis::Vertical)));
    // Held as a shared pointer so the test can compare identity after the removal. The cast holds
    // because attaching note-2 turned the second child into a branch.
    auto inner = std::static_pointer_cast<DockBranch>(rootBranch(dock).second);
    inner->ratio = 0.3;
    // Sets up a live proposal before the spy exists, so the signals of the drag itself are not
    // counted.
    dock.drag("page", QPointF(1190, 400));
    ASSERT_TRUE(dock.proposal().has_value());

    QSignalSpy changed(&dock, &WorkspaceDock::changed);
    dock.remove("note-0");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dock.root(), inner) << "the branch itself, not a copy";
    EXPECT_EQ(inner->ratio, 0.3);
    EXPECT_EQ(dock.ids(), (QStringList{"note-1", "note-2"}));
    // The proposal was made for the old layout, so removal drops it, while the dragged id stays
    // because the drag is still going on.
    EXPECT_FALSE(dock.proposal().has_value());
    EXPECT_EQ(dock.draggedId(), QString("page"));
    expectRect(dock.paneRect("note-1"), QRectF(0, 0, 1200, 0.3 * 787.4));

    // Of these three calls one signals: the unknown id and the last leaf change nothing, which
    // brings the count from 1 to 2.
    dock.remove("note-9");
    dock.remove("note-2");
    dock.remove("note-1");
    EXPECT_EQ(dock.ids(), QStringList{"note-1"}) << "the last leaf stays";
    EXPECT_EQ(changed.count(), 2);
}

// Three panes side by side on 1200: note-0 is 593.7 wide, and a nested branch from 606.3 shares
// the rest between note-1 and note-2. Divider 0 belongs to the root, divider 1 to the nested
// branch.
class ThreeColumns : public ::testing::Test {
protected:
    void SetUp() override {
        dock.layout(QRectF(0, 0, 1200, 800));
        ASSERT_TRUE(dock.attach("note-1", beside("note-0")));
        ASSERT_TRUE(dock.attach("note-2", beside("note-1")));
        ASSERT_EQ(dock.dividers().size(), 2);
    }
    // Returns a copy taken from the current layout, so ask again after a change unless an outdated
    // divider is wanted.
    DockDivider divider(int index) const { return dock.dividers()[index]; }
    WorkspaceDock dock;
};

// Moving the outer divider resizes the nested branch. For the inner divider to stay at its centre
// of 903.15, the nested ratio has to be adjusted along with the root's.
TEST_F(ThreeColumns, DraggingADividerStopsAtTheMinimumAndLeavesTheOthersInPlace) {
    const double innerCentre = divider(1).rect.center().x();
    QSignalSpy changed(&dock, &WorkspaceDock::changed);
    dock.resize(divider(0), QPointF(10, 400));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_NEAR(dock.paneRect("note-0").width(), 180, kNear);
    EXPECT_NEAR(divider(1).rect.center().x(), innerCentre, kNear);
    EXPECT_NEAR(rootBranch(dock).ratio, 180 / 1187.4, kNear);

    // The proportions hold through a later layout of a wider window.
    dock.layout(QRectF(0, 0, 2400, 800));
    // The ratio is stored, not the 180 pixels, so doubling the window widens note-0 to about
    // 361.9.
    EXPECT_NEAR(dock.paneRect("note-0").width(), 180 / 1187.4 * 2387.4, kNear);

    dock.layout(QRectF(0, 0, 1200, 800));
    // The pointer is 5 from the right edge; the divider stops where note-2 still has 180, and the
    // outer split does not move.
    dock.resize(divider(1), QPointF(1195, 400));
    EXPECT_NEAR(dock.paneRect("note-2").width(), 180, kNear);
    EXPECT_NEAR(dock.paneRect("note-0").width(), 180, kNear);
}

TEST_F(ThreeColumns, ADividerFollowsThePointerAndADoubleTapSplitsEvenly) {
    dock.resize(divider(1), QPointF(850, 0));
    EXPECT_NEAR(divider(1).rect.center().x(), 850, kNear);
    // A double tap is played as a resize to the middle of the divider's own branch, not of the
    // whole dock.
    dock.resize(divider(1), divider(1).parentRect.center());
    const auto& inner = static_cast<const DockBranch&>(*rootBranch(dock).second);
    EXPECT_NEAR(inner.ratio, 0.5, kNear);
    EXPECT_NEAR(dock.paneRect("note-1").width(), dock.paneRect("note-2").width(), kNear);
}

TEST_F(ThreeColumns, IgnoresDividersOfAnOlderLayout) {
    // This copy still names the nested branch, which remove() then takes out of the tree. Acting
    // on it would change a split that is no longer laid out.
    const DockDivider old = divider(1);
    dock.remove("note-2");
    const QRectF before = dock.paneRect("note-1");
    QSignalSpy changed(&dock, &WorkspaceDock::changed);
    dock.resize(old, QPointF(700, 0));
    EXPECT_TRUE(dock.collapseTargets(old, QPointF(0, 0)).isEmpty());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(dock.paneRect("note-1"), before);
}

// Being pulled over a pane means coming within a margin of its far edge, the limit included. The
// margin is a quarter of the span of the panes beside the divider: 593.7 / 4 = 148.425, so note-1
// collapses up to x = 754.725.
TEST_F(ThreeColumns, TellsWhichPanesADividerWasPulledOver) {
    // The inner divider runs between note-1 (from 606.3) and note-2 (to 1200).
    const double start = dock.paneRect("note-1").left();
    const double end = dock.paneRect("note-2").right();
    const double margin = (end - start) / 4;
    EXPECT_EQ(dock.collapseTargets(divider(1), QPointF(start + margin, 0)), QStringList{"note-1"});
    EXPECT_TRUE(dock.collapseTargets(divider(1), QPointF(start + margin + 1, 0)).isEmpty());
    EXPECT_EQ(dock.collapseTargets(divider(1), QPointF(end - margin, 0)), QStringList{"note-2"});
    // The outer divider: margin capped at 160.
    EXPECT_EQ(dock.collapseTargets(divider(0), QPointF(160, 0)), QStringList{"note-0"});
    EXPECT_TRUE(dock.collapseTargets(divider(0), QPointF(161, 0)).isEmpty());
    // Measured from the dock's right edge the limit would be 1200 - 160 = 1040 and 1000 would not
    // count. It does, because the far edge is that of note-1, at 896.85.
    EXPECT_EQ(dock.collapseTargets(divider(0), QPointF(1000, 0)), QStringList{"note-1"})
        << "only the pane next to the divider";
}

// The outer divider touches both stacked panes, so pulling it left names the two of them whatever
// the pointer's y. The stacked divider looks at y alone: a quarter of 800 is 200, cut to 128.
TEST(WorkspaceDock, CollapseTakesEveryPaneAlongTheDividerFromAStackedSide) {
    WorkspaceDock dock;
    dock.layout(QRectF(0, 0, 1200, 800));
    ASSERT_TRUE(dock.attach("note-1", beside("note-0")));
    ASSERT_TRUE(dock.attach("coach", beside("note-0", DockAxis::Vertical)));
    ASSERT_EQ(dock.ids(), (QStringList{"note-0", "coach", "note-1"}));
    const DockDivider outer = dock.dividers()[0];
    EXPECT_EQ(dock.collapseTargets(outer, QPointF(20, 700)), (QStringList{"note-0", "coach"}));
    EXPECT_EQ(dock.collapseTargets(outer, QPointF(1100, 10)), QStringList{"note-1"});
    const DockDivider stacked = dock.dividers()[1];
    // Vertical: margin capped at 128.
    EXPECT_EQ(dock.collapseTargets(stacked, QPointF(0, 128)), QStringList{"note-0"});
    EXPECT_TRUE(dock.collapseTargets(stacked, QPointF(0, 129)).isEmpty());
    EXPECT_EQ(dock.collapseTargets(stacked, QPointF(0, 800 - 128)), QStringList{"coach"});
}

// Zones are exact halves of the pane with no room taken for a divider, so the preview is slightly
// larger than the pane that results. The split along the longer side comes first, and that order
// settles ties in proposalAt().
TEST(WorkspaceDock, OffersFourZonesPerPanePrimaryAxisFirst) {
    WorkspaceDock wide;
    wide.layout(QRectF(0, 0, 1000, 800));
    const QList<DockProposal> zones = wide.zones();
    const QList<DockProposal> expected = {
        {"note-0", DockAxis::Horizontal, true, QRectF(0, 0, 500, 800)},
        {"note-0", DockAxis::Horizontal, false, QRectF(500, 0, 500, 800)},
        {"note-0", DockAxis::Vertical, true, QRectF(0, 0, 1000, 400)},
        {"note-0", DockAxis::Vertical, false, QRectF(0, 400, 1000, 400)},
    };
    EXPECT_EQ(zones, expected);

    WorkspaceDock tall;
    tall.layout(QRectF(0, 0, 800, 1000));
    ASSERT_EQ(tall.zones().size(), 4);
    EXPECT_EQ(tall.zones()[0].axis, DockAxis::Vertical);
    EXPECT_EQ(tall.zones()[2].axis, DockAxis::Horizontal);
}

// The callback's answer is cut to the pane and used if at least 64 x 64 is left; otherwise the
// whole pane counts. In the first case -50 to 800 becomes 0 to 800.
TEST(WorkspaceDock, DropRectTakesThePageRailOutUnlessTooLittleRemains) {
    WorkspaceDock dock;
    dock.layout(QRectF(0, 0, 1000, 800));
    dock.setDropRectOf([](const QString&, const QRectF& pane) { return pane.adjusted(-50, 0, -200, 0); });
    EXPECT_EQ(dock.dropRect("note-0"), QRectF(0, 0, 800, 800)) << "clipped to the pane";
    dock.setDropRectOf([](const QString&, const QRectF& pane) { return pane.adjusted(0, 0, -940, 0); });
    EXPECT_EQ(dock.dropRect("note-0"), QRectF(0, 0, 1000, 800)) << "60 wide falls back";
    // Exactly 64 each way: 1000 - 936 and 800 - 736. The limit itself is accepted.
    dock.setDropRectOf([](const QString&, const QRectF& pane) { return pane.adjusted(0, 0, -936, -736); });
    EXPECT_EQ(dock.dropRect("note-0"), QRectF(0, 0, 64, 64));
    dock.setDropRectOf([](const QString&, const QRectF&) { return QRectF(5000, 0, 100, 100); });
    EXPECT_EQ(dock.dropRect("note-0"), QRectF(0, 0, 1000, 800)) << "outside the pane";
}

// A pointer position and the proposal wanted there, or nullopt for none.
struct PointCase {
    const char* name;
    QPointF point;
    std::optional<DockProposal> expected;
};

// The pane spans 100 to 1100 by 100 to 900. An edge answers from 8 outside to 64 inside, and the
// nearest one wins: at (130, 110) the left is 30 away and the top 10. At (110, 110) both are 10
// away, so the earlier horizontal zone is kept.
TEST(WorkspaceDock, ProposesTheNearestEdgeWithinItsBand) {
    WorkspaceDock dock;
    dock.layout(QRectF(100, 100, 1000, 800));
    const QRectF left(100, 100, 500, 800);
    const QRectF right(600, 100, 500, 800);
    const QRectF top(100, 100, 1000, 400);
    const QRectF bottom(100, 500, 1000, 400);
    const PointCase cases[] = {
        {"5 outside the left edge", QPointF(95, 500), DockProposal{"note-0", DockAxis::Horizontal, true, left}},
        {"8 outside is still in", QPointF(92, 500), DockProposal{"note-0", DockAxis::Horizontal, true, left}},
        {"further out is not", QPointF(91.9, 500), std::nullopt},
        {"inside the band of the right edge", QPointF(1100 - 64, 500),
         DockProposal{"note-0", DockAxis::Horizontal, false, right}},
        {"outside the band (64 at most)", QPointF(1100 - 64.5, 500), std::nullopt},
        {"band of the bottom edge is capped too", QPointF(600, 900 - 60),
         DockProposal{"note-0", DockAxis::Vertical, false, bottom}},
        {"the top edge is nearer than the left", QPointF(130, 110),
         DockProposal{"note-0", DockAxis::Vertical, true, top}},
        {"equal distance keeps the earlier zone", QPointF(110, 110),
         DockProposal{"note-0", DockAxis::Horizontal, true, left}},
        {"the middle proposes nothing", QPointF(600, 500), std::nullopt},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dock.proposalAt(c.point), c.expected);
    }
    // A page goes by the half of the pane along its longer side, not by the nearest edge: at (700,
    // 300) the top is 200 away and the right 400, yet the right half is proposed.
    EXPECT_EQ(dock.pageProposalAt(QPointF(500, 500)), (DockProposal{"note-0", DockAxis::Horizontal, true, left}));
    EXPECT_EQ(dock.pageProposalAt(QPointF(700, 300)), (DockProposal{"note-0", DockAxis::Horizontal, false, right}));
    EXPECT_FALSE(dock.pageProposalAt(QPointF(1120, 300)).has_value()) << "outside every pane";
}

// The count of signals is followed call by call: a drag signals when its id or its proposal
// changes, not for each pointer move, so views are not redrawn without need.
TEST(WorkspaceDock, APageDraggedIntoAPaneProposesItsHalfASearchResultNothing) {
    WorkspaceDock dock;
    dock.layout(QRectF(0, 0, 1000, 800));
    QSignalSpy changed(&dock, &WorkspaceDock::changed);
    dock.drag("search", QPointF(700, 400));
    EXPECT_EQ(dock.draggedId(), QString("search"));
    EXPECT_FALSE(dock.proposal().has_value());
    EXPECT_EQ(changed.count(), 1) << "a new drag id notifies";
    dock.drag("search", QPointF(710, 400));
    EXPECT_EQ(changed.count(), 1) << "nothing changed";

    dock.drag("page", QPointF(700, 400));
    ASSERT_TRUE(dock.proposal().has_value());
    EXPECT_EQ(dock.proposal()->rect, QRectF(500, 0, 500, 800));
    dock.drag("page", QPointF(710, 400));
    EXPECT_EQ(changed.count(), 2);
    dock.drag("page", QPointF(300, 400));
    EXPECT_EQ(changed.count(), 3);

    // The argument is the id of the pane to dock, not the dragged id, which is "page" here.
    // Docking and ending the drag together give one signal.
    EXPECT_TRUE(dock.drop("note-1"));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(dock.ids(), (QStringList{"note-1", "note-0"}));
    EXPECT_FALSE(dock.draggedId().has_value());
    EXPECT_FALSE(dock.proposal().has_value());

    EXPECT_FALSE(dock.drop("note-2")) << "no proposal";
    // A drop that docks nothing still signals. The last two signals come from the new coach drag
    // and its cancelling.
    EXPECT_EQ(changed.count(), 5);
    dock.drag("coach", QPointF(2, 400));
    dock.cancelDrag();
    EXPECT_FALSE(dock.draggedId().has_value());
    EXPECT_EQ(changed.count(), 7);
}

// The fourth pane reaches the limit, so there are no zones, hence no proposal, even 3 from an
// edge, and drop() has nothing to act on.
TEST(WorkspaceDock, FourPanesOfferNoZonesSoADropDocksNothing) {
    WorkspaceDock dock;
    dock.layout(QRectF(0, 0, 1200, 800));
    ASSERT_TRUE(dock.attach("note-1", beside("note-0")));
    ASSERT_TRUE(dock.attach("coach", beside("note-0", DockAxis::Vertical)));
    ASSERT_TRUE(dock.attach("web", beside("note-1", DockAxis::Vertical)));
    EXPECT_TRUE(dock.zones().isEmpty());
    dock.drag("page", QPointF(3, 100));
    EXPECT_FALSE(dock.proposal().has_value());
    EXPECT_FALSE(dock.drop("note-2"));
    EXPECT_EQ(dock.ids().size(), 4);
}

// current() is a plain pointer shared by the program; the dock has to clear it on destruction or
// later callers would reach freed memory.
TEST(WorkspaceDock, CurrentIsClearedWhenTheDockGoes) {
    auto dock = std::make_unique<WorkspaceDock>();
    WorkspaceDock::setCurrent(dock.get());
    EXPECT_EQ(WorkspaceDock::current(), dock.get());
    dock.reset();
    EXPECT_EQ(WorkspaceDock::current(), nullptr);
}

}  // namespace
}  // namespace notes
