/*
 * Checks the arithmetic of the note grid with plain numbers, without making a widget. The layout
 * cases take an input from gridOf(), change the fields in question and read columns, cell sizes
 * and positions from the result of layoutNoteGrid(). The last cases call separate helpers for
 * pinch overshoot, edge scrolling and item order.
 */
#include "library/NoteGridLayout.h"

#include <gtest/gtest.h>

using namespace notes;

namespace {

// A grid in a 1280 x 800 window.
NoteGridLayoutInput gridOf(double offeredWidth, int items = 12) {
    NoteGridLayoutInput in;
    in.offeredWidth = offeredWidth;
    in.offeredHeight = 800;
    in.windowWidth = 1280;
    in.windowHeight = 800;
    in.itemCount = items;
    return in;
}

}  // namespace

// Content is the offered width less both margins: 1000 - 2 * 56 = 888 and 999 - 2 * 20 = 959. For
// 10 the difference is -30, which is raised to 1.
TEST(NoteGridLayout, SideMarginsSwitchAtAThousand) {
    EXPECT_EQ(layoutNoteGrid(gridOf(1000)).sideMargin, 56);
    EXPECT_EQ(layoutNoteGrid(gridOf(1000)).contentWidth, 888);
    EXPECT_EQ(layoutNoteGrid(gridOf(999)).sideMargin, 20);
    EXPECT_EQ(layoutNoteGrid(gridOf(999)).contentWidth, 959);
    EXPECT_EQ(layoutNoteGrid(gridOf(10)).contentWidth, 1);  // never below 1
}

// Three columns share 600 less two gaps of 16, about 189.33 each; item 4 sits in the second column
// of the second row. Twelve items fill four rows, and the content height also counts the gap of 20
// below the last one.
TEST(NoteGridLayout, AutomaticColumnsFromTheContentWidth) {
    const NoteGridLayout l = layoutNoteGrid(gridOf(640));  // content 600
    EXPECT_EQ(l.baseColumns, 3);
    EXPECT_EQ(l.columns, 3);
    EXPECT_DOUBLE_EQ(l.cellWidth, (600.0 - 32) / 3);
    EXPECT_DOUBLE_EQ(l.cellHeight, (600.0 - 32) / 3 + 72);
    EXPECT_DOUBLE_EQ(l.pitch, l.cellHeight + 20);
    EXPECT_EQ(l.topMargin, 12);
    EXPECT_EQ(l.position(4), QPointF(l.cellWidth + 16, l.pitch));
    EXPECT_DOUBLE_EQ(l.contentHeight, 4 * l.pitch);
}

// Eight columns are asked for, but a third one in 300 would make cells (300 - 32) / 3 = 89.3 wide,
// under the minimum of 96, so two remain at (300 - 16) / 2 = 142.
TEST(NoteGridLayout, StoredColumnsStayUnderTheCeiling) {
    NoteGridLayoutInput in = gridOf(340);  // content 300
    in.gridColumns = 8;
    const NoteGridLayout l = layoutNoteGrid(in);
    EXPECT_EQ(l.columnCeiling, 2);
    EXPECT_EQ(l.columns, 2);
    EXPECT_DOUBLE_EQ(l.cellWidth, 142);
}

TEST(NoteGridLayout, ListRowsIgnoreTheSizePreferences) {
    NoteGridLayoutInput in = gridOf(1000);
    in.listLayout = true;
    in.cardWidth = 300;
    in.gridColumns = 4;
    const NoteGridLayout l = layoutNoteGrid(in);
    EXPECT_EQ(l.columns, 1);
    EXPECT_EQ(l.cellHeight, 96);
    EXPECT_EQ(l.pitch, 108);
    EXPECT_EQ(l.topMargin, 8);
    EXPECT_DOUBLE_EQ(l.cellWidth, 888);
    EXPECT_EQ(l.position(3), QPointF(0, 324));
    EXPECT_DOUBLE_EQ(l.contentHeight, 12 * 108);
}

// Two is a default and not a floor: a stored count of 1 or 3 is kept, and a stored width of 100
// gives (360 + 16) / 116 = 3.24, so 3.
TEST(NoteGridLayout, PhonePortraitShowsTwoColumnsUnlessAPreferenceIsStored) {
    struct Case {
        std::optional<int> columns;
        std::optional<double> width;
        int expected;
    };
    for (const Case& c : {Case{{}, {}, 2}, Case{3, {}, 3}, Case{{}, 100.0, 3}, Case{1, {}, 1}}) {
        NoteGridLayoutInput in = gridOf(400);  // content 360
        in.windowWidth = 400;
        in.windowHeight = 800;
        in.gridColumns = c.columns;
        in.cardWidth = c.width;
        EXPECT_EQ(layoutNoteGrid(in).columns, c.expected);
    }
}

TEST(NoteGridLayout, PhoneLandscapeCardsFitTheHeight) {
    NoteGridLayoutInput in = gridOf(800);  // content 760, 3 columns
    in.windowWidth = 800;
    in.windowHeight = 400;
    in.offeredHeight = 200;
    EXPECT_DOUBLE_EQ(layoutNoteGrid(in).cellHeight, 168);  // 200 - 32
    // 100 - 32 would be 68, so the lower limit of 150 applies, even though the card is then taller
    // than the offered height.
    in.offeredHeight = 100;
    EXPECT_DOUBLE_EQ(layoutNoteGrid(in).cellHeight, 150);
}

TEST(NoteGridLayout, OneItemPinchesDownToTheBaseCell) {
    const NoteGridLayout l = layoutNoteGrid(gridOf(1000, 1));
    EXPECT_EQ(l.fitColumns, l.baseColumns);
    EXPECT_DOUBLE_EQ(l.minimumWidth, (888.0 - 3 * 16) / 4);
    EXPECT_DOUBLE_EQ(l.maximumWidth, 888);
    // Twelve items may pinch down to as many columns as fit.
    EXPECT_EQ(layoutNoteGrid(gridOf(1000)).fitColumns, 8);
}

TEST(NoteGridLayout, StoredCardWidthRoundsToWholeColumns) {
    NoteGridLayoutInput in = gridOf(1000);
    in.cardWidth = 300;  // (888 + 16) / 316 = 2.86
    EXPECT_EQ(layoutNoteGrid(in).columns, 3);
    in.cardWidth = 30;  // held at 96: 904 / 112 = 8.07
    EXPECT_EQ(layoutNoteGrid(in).columns, 8);
    EXPECT_DOUBLE_EQ(layoutNoteGrid(in).askedWidth, 96);
}

TEST(NoteGridLayout, CrossedBoundsUnderNinetySixKeepTheContentWidth) {
    // Content 60 with a stored size: the asked width's bounds are [96, 60].
    for (double stored : {20.0, 80.0, 500.0}) {
        NoteGridLayoutInput in = gridOf(100);
        in.cardWidth = stored;
        const NoteGridLayout l = layoutNoteGrid(in);
        EXPECT_DOUBLE_EQ(l.askedWidth, 60) << stored;
        EXPECT_EQ(l.columns, 1);
        EXPECT_DOUBLE_EQ(l.cellWidth, 60);
    }
    // When low is above high the upper bound wins, so 9 and 3 give 3; std::clamp has undefined
    // behaviour for such bounds.
    EXPECT_EQ(boundedWithin(5, 9, 3), 3);
    EXPECT_EQ(boundedWithin(5.0, 1.0, 9.0), 5.0);
}

TEST(NoteGridLayout, APinchInterpolatesBetweenColumnCounts) {
    NoteGridLayoutInput in = gridOf(1000);
    in.pinching = true;
    in.cardWidth = 300;  // the screen's rebuild during a pinch
    const double w3 = (888.0 - 32) / 3, w2 = (888.0 - 16) / 2;
    in.livePinchWidth = w3;  // exactly three columns
    NoteGridLayout l = layoutNoteGrid(in);
    ASSERT_TRUE(l.continuous);
    EXPECT_NEAR(l.fraction, 3, 1e-9);
    EXPECT_NEAR(l.cellWidth, w3, 1e-9);
    EXPECT_NEAR(l.position(4).x(), w3 + 16, 1e-9);
    // Between: f = 2.5 gives a width and positions halfway.
    in.livePinchWidth = (888.0 + 16) / 2.5 - 16;
    // The fraction is (888 + 16) / (width + 16), so 2.5 comes from a live width of 345.6. The cell
    // is the mean of the two-column and three-column widths, 436 and 285.33, which is 360.67 and
    // not the live width.
    l = layoutNoteGrid(in);
    EXPECT_NEAR(l.fraction, 2.5, 1e-9);
    EXPECT_NEAR(l.cellWidth, (w2 + w3) / 2, 1e-9);
    // Item 3 is second in its row with two columns and first with three, so it travels between
    // (452, 528) and (0, 377.33).
    const QPointF p2(w2 + 16, 72 + w2 + 20), p3(0, 72 + w3 + 20);  // item 3
    EXPECT_NEAR(l.position(3).x(), (p2.x() + p3.x()) / 2, 1e-9);
    EXPECT_NEAR(l.position(3).y(), (p2.y() + p3.y()) / 2, 1e-9);
    EXPECT_NEAR(l.cellHeight, 72 + l.cellWidth, 1e-9);
    // The gaps follow the whole column count, not the interpolation.
    EXPECT_EQ(l.columns, 3);
    ASSERT_TRUE(l.gapBefore(1));
    EXPECT_NEAR(l.gapBefore(1)->left(), l.cellWidth, 1e-9);
    EXPECT_FALSE(l.gapBefore(3));
}

// The wanted width is 200 scaled by the third argument over the second: 356 asks for 712, which is
// 72 above 640, and 12 asks for 24, which is 72 below 96.
TEST(NoteGridLayout, PinchOvershootIsDamped) {
    // 72 past the maximum gives 36; as much below the minimum gives -36.
    NotePinchStep s = notePinchStep(200, 100, 100 * (640.0 + 72) / 200, 96, 640);
    EXPECT_DOUBLE_EQ(s.width, 640);
    EXPECT_NEAR(s.overshoot, 36, 1e-9);
    EXPECT_NEAR(noteGridElasticScale(s.overshoot, 640), 1 + 0.22 * 36 / 640, 1e-12);
    s = notePinchStep(200, 100, 100 * (96.0 - 72) / 200, 96, 640);
    EXPECT_DOUBLE_EQ(s.width, 96);
    EXPECT_NEAR(s.overshoot, -36, 1e-9);
    s = notePinchStep(200, 100, 150, 96, 640);
    EXPECT_DOUBLE_EQ(s.width, 300);
    EXPECT_DOUBLE_EQ(s.overshoot, 0);
}

// The speed is 12 at an edge, 6 at 32 inside it and 0 from 64 on, negative towards the top. 568 is
// 32 from the bottom of 600; positions outside the view are held at 12.
TEST(NoteGridLayout, AutoScrollSpeedNearTheEdges) {
    EXPECT_DOUBLE_EQ(noteGridAutoScrollSpeed(0, 600), -12);
    EXPECT_DOUBLE_EQ(noteGridAutoScrollSpeed(-40, 600), -12);
    EXPECT_DOUBLE_EQ(noteGridAutoScrollSpeed(32, 600), -6);
    EXPECT_DOUBLE_EQ(noteGridAutoScrollSpeed(64, 600), 0);
    EXPECT_DOUBLE_EQ(noteGridAutoScrollSpeed(300, 600), 0);
    EXPECT_DOUBLE_EQ(noteGridAutoScrollSpeed(568, 600), 6);
    EXPECT_DOUBLE_EQ(noteGridAutoScrollSpeed(700, 600), 12);
}

// The flag puts the item before (true) or after (false) the target, and an unknown id gives no
// order. noteGridShown() follows the stored order but drops ids that aren't in the shown list,
// here "b".
TEST(NoteGridLayout, MovedAndShownOrders) {
    const QStringList order{"a", "b", "c", "d"};
    EXPECT_EQ(*noteGridMoved(order, "d", "b", true), (QStringList{"a", "d", "b", "c"}));
    EXPECT_EQ(*noteGridMoved(order, "a", "c", false), (QStringList{"b", "c", "a", "d"}));
    EXPECT_FALSE(noteGridMoved(order, "x", "b", true));
    EXPECT_EQ(noteGridShown(order, std::nullopt), order);
    EXPECT_EQ(noteGridShown({"a", "c"}, QStringList{"c", "b", "a"}), (QStringList{"c", "a"}));
    EXPECT_TRUE(noteGridIsFolder("folder:x"));
    EXPECT_FALSE(noteGridIsFolder("folderx"));
}
