// What the editor's chrome shows: the page rail's drag, its width at rest and in motion,
// the rail's page selection, and the chrome's keys and bars as weak references.

#include "editor/EditorChromeState.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace notes;

namespace {

// Drives EditorChromeState by itself, with no editor screen around it. A drag keeps a width of its
// own that overrides the open flag until it is settled or cancelled, and the flag changes only on
// settling. The width shown in motion is kept apart from that as a start, a target and a current
// value, moved by a progress from 0 to 1 that the caller supplies. Widgets are held by weak
// references, so the tests own them and may delete them at will.
constexpr double kRail = EditorChromeState::kRailWidth;

// The movement is added to the start width, turned round for a left hand, and held within 0 to
// 128: an open rail dragged 80 to the right with a left hand gives 128 - 80 = 48, which is under
// 64 and closes.
TEST(EditorChromeState, TheRailHandlesDragSizesTheRailWithinItsWidthAndSettlesItOpenFromHalfWay) {
    struct Case {
        const char* name;
        bool openBefore;
        double startWidth;
        // Each value is a step since the last one, not the distance from the start: 30 and then 40
        // give 70.
        QList<double> moves;
        bool leftHand;
        double draggedWidth;
        bool openAfter;
    };
    const Case cases[] = {
        {"closed, dragged out past half", false, 0, {30, 40}, false, 70, true},
        {"closed, dragged just short of half", false, 0, {63.5}, false, 63.5, false},
        {"closed, dragged exactly half", false, 0, {64}, false, 64, true},
        {"open, pushed back under half", true, kRail, {-70}, false, 58, false},
        {"open, dragged further stays at the rail width", true, kRail, {90}, false, kRail, true},
        {"closed, dragged the wrong way stays at zero", false, 0, {-40}, false, 0, false},
        {"left hand: the movement is mirrored", false, 0, {-100}, true, 100, true},
        {"left hand: a rightward drag closes", true, kRail, {80}, true, 48, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorChromeState state;
        state.setRailOpen(c.openBefore);
        EXPECT_EQ(state.chromeRailWidth(), c.openBefore ? kRail : 0.0);
        state.startRailDrag(c.startWidth);
        ASSERT_TRUE(state.railDragging());
        for (double dx : c.moves)
            state.dragRail(dx, c.leftHand);
        EXPECT_DOUBLE_EQ(state.railDragWidth(), c.draggedWidth);
        EXPECT_DOUBLE_EQ(state.chromeRailWidth(), c.draggedWidth) << "the chrome follows the finger";
        EXPECT_EQ(state.railOpen(), c.openBefore) << "the rail's state waits for the end of the drag";

        // A copy is cancelled, so that one drag can be taken to both ends; cancelling goes back to
        // the width that belongs to the unchanged flag.
        EditorChromeState cancelled = state;
        cancelled.cancelRailDrag();
        EXPECT_FALSE(cancelled.railDragging());
        EXPECT_EQ(cancelled.railOpen(), c.openBefore);
        EXPECT_EQ(cancelled.chromeRailWidth(), c.openBefore ? kRail : 0.0);

        state.settleRail();
        EXPECT_FALSE(state.railDragging());
        EXPECT_EQ(state.railOpen(), c.openAfter);
        EXPECT_EQ(state.chromeRailWidth(), c.openAfter ? kRail : 0.0);
        EXPECT_EQ(state.restingRailWidth(), state.chromeRailWidth());
    }
}

TEST(EditorChromeState, TheShownRailWidthStartsAtTheFirstBuildAndMovesFromWhereItIsTowardItsTarget) {
    EditorChromeState state;
    EXPECT_FALSE(state.screenBuilt());
    state.buildScreen(kRail);
    EXPECT_TRUE(state.screenBuilt());
    EXPECT_EQ(state.railShown(), kRail);
    EXPECT_EQ(state.railFrom(), kRail);
    EXPECT_EQ(state.railTarget(), kRail);

    // Closing: each frame shows the share of the way; the target stays.
    state.aimRail(0);
    EXPECT_EQ(state.railFrom(), kRail);
    EXPECT_EQ(state.railTarget(), 0);
    // The width is start + (target - start) x progress, so a quarter of the way gives 128 + (0 -
    // 128) x 0.25 = 96. It is worked out from the start, not from the frame before.
    const struct {
        double progress;
        double shown;
    } frames[] = {{0, kRail}, {0.25, 96}, {0.5, 64}, {1, 0}};
    for (const auto& frame : frames) {
        EXPECT_DOUBLE_EQ(state.stepRail(frame.progress), frame.shown) << frame.progress;
        EXPECT_DOUBLE_EQ(state.railShown(), frame.shown);
    }

    // Turned back half way: the new motion starts at the width shown, not at the old target.
    state.stepRail(0.5);
    // The start is taken from the shown 64, so half way to 128 is 64 + 32 = 96 and the rail does
    // not jump.
    state.aimRail(kRail);
    EXPECT_EQ(state.railFrom(), 64);
    EXPECT_DOUBLE_EQ(state.stepRail(0.5), 96);

    // Shown at once (no motion): all three agree.
    state.showRailWidth(20);
    EXPECT_EQ(state.railShown(), 20);
    EXPECT_EQ(state.railFrom(), 20);
    EXPECT_EQ(state.railTarget(), 20);
}

TEST(EditorChromeState, TheRailSelectionAndTheFlagFilterKeepWhatWasChosen) {
    EditorChromeState state;
    EXPECT_TRUE(state.railSelection().isEmpty());
    state.selectRailPage(QStringLiteral("a"));
    state.selectRailPage(QStringLiteral("b"));
    state.selectRailPage(QStringLiteral("a"));
    EXPECT_EQ(state.railSelection(), (QSet<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    state.unselectRailPage(QStringLiteral("a"));
    // Removing a page that is not selected changes nothing.
    state.unselectRailPage(QStringLiteral("missing"));
    EXPECT_EQ(state.railSelection(), QSet<QString>{QStringLiteral("b")});
    state.setRailSelection({QStringLiteral("c"), QStringLiteral("d")});
    EXPECT_EQ(state.railSelection().size(), 2);
    state.clearRailSelection();
    EXPECT_TRUE(state.railSelection().isEmpty());

    EXPECT_FALSE(state.pageFlagFilter());
    // -1 and 0 are filters in their own right, distinct from no filter, which comes last and
    // clears the one before. 0xFFC49B30 is too large for a signed 32-bit value, so the filter
    // needs qint64.
    for (const std::optional<qint64> filter : {std::optional<qint64>(-1), std::optional<qint64>(0),
                                               std::optional<qint64>(0xFFC49B30), std::optional<qint64>()}) {
        state.setPageFlagFilter(filter);
        EXPECT_EQ(state.pageFlagFilter(), filter);
    }
}

TEST(EditorChromeState, KeysAndBarsAreWeakReferencesThatForgetADeletedWidget) {
    EditorChromeState state;
    auto header = std::make_unique<QWidget>();
    auto column = std::make_unique<QWidget>();
    auto button = std::make_unique<QWidget>();
    state.setChromeKey(QStringLiteral("header"), header.get());
    state.setOwnChrome(column.get());
    state.setPageActionKey(QStringLiteral("delete"), button.get());
    EXPECT_EQ(state.chromeKeys().value(QStringLiteral("header")), header.get());
    EXPECT_EQ(state.ownChrome(), column.get());
    EXPECT_EQ(state.pageActionKeys().value(QStringLiteral("delete")), button.get());

    // A key set again points at the new widget.
    auto other = std::make_unique<QWidget>();
    state.setChromeKey(QStringLiteral("header"), other.get());
    EXPECT_EQ(state.chromeKeys().value(QStringLiteral("header")), other.get());

    other.reset();
    column.reset();
    // The entry outlives its widget and reads as null, so whoever looks up a key has to test the
    // value; contains() does not tell whether the widget is alive.
    EXPECT_TRUE(state.chromeKeys().contains(QStringLiteral("header")));
    EXPECT_EQ(state.chromeKeys().value(QStringLiteral("header")), nullptr);
    EXPECT_EQ(state.ownChrome(), nullptr);

    state.clearPageActionKeys();
    EXPECT_TRUE(state.pageActionKeys().isEmpty());
}

}  // namespace
