/*
 * Checks how the insets of a screen are worked out from its paddings, gesture insets and display
 * cutouts. Tables of metrics go through two calculations: one for the whole device, which takes
 * the largest value on each side, and one for side panels, which looks at left and right alone. A
 * last test feeds both from the toolkit's media description.
 */
#include "corvelle_notes/design/SafeInsets.h"

#include <gtest/gtest.h>

using notes::SafeAreaMetrics;

namespace {

struct InsetCase {
    const char* name;
    SafeAreaMetrics metrics;
    QMarginsF expected;
};

// Builds metrics for a screen of 800 by 400. The width matters to the cutout rows: a cutout from
// 770 with a width of 30 ends at 800 and so touches the right edge. Margins are listed left, top,
// right, bottom.
SafeAreaMetrics phone(QMarginsF padding, QMarginsF viewPadding, QMarginsF gestures = {},
                      QList<QRectF> cutouts = {}) {
    SafeAreaMetrics m;
    m.size = QSizeF(800, 400);
    m.padding = padding;
    m.viewPadding = viewPadding;
    m.systemGestureInsets = gestures;
    m.displayCutouts = cutouts;
    return m;
}

// Each side is decided by itself. In the mixed row the left 44 comes from the view padding, the
// top 30 from the padding, and the right 16 and bottom 20 from the gesture insets.
TEST(SafeInsets, DeviceSafeInsetsTakeTheLargestOfEachSide) {
    const InsetCase cases[] = {
        {"bottom gesture inset 24 over bottom padding 0", phone({}, {}, {0, 0, 0, 24}), {0, 0, 0, 24}},
        {"padding wins", phone({10, 20, 30, 40}, {1, 2, 3, 4}, {5, 6, 7, 8}), {10, 20, 30, 40}},
        {"view padding wins (keyboard took the padding)", phone({0, 47, 0, 0}, {0, 47, 0, 34}, {}), {0, 47, 0, 34}},
        {"mixed sides", phone({0, 30, 0, 0}, {44, 0, 0, 0}, {0, 0, 16, 20}), {44, 30, 16, 20}},
        {"nothing", phone({}, {}), {}},
    };
    for (const InsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notes::deviceSafeInsets(c.metrics), c.expected);
    }
}

// The side with the larger view padding keeps it and the other gets 0; equal sides both get 0. A
// cutout at an edge then raises that side to the cutout's inner edge if that is more: from -5 with
// a width of 40 it reaches 35.
TEST(SafeInsets, SidePanelInsetsKeepTheLargerSideAndClearEdgeCutouts) {
    const InsetCase cases[] = {
        {"equal paddings give 0 on both sides", phone({}, {44, 20, 44, 20}), {0, 0, 0, 0}},
        {"left larger", phone({}, {44, 20, 0, 20}), {44, 0, 0, 0}},
        {"right larger", phone({}, {10, 0, 47, 0}), {0, 0, 47, 0}},
        {"equal paddings, a cutout at the left edge", phone({}, {44, 0, 44, 0}, {}, {QRectF(0, 150, 30, 100)}),
         {30, 0, 0, 0}},
        {"a cutout past the left edge", phone({}, {}, {}, {QRectF(-5, 150, 40, 100)}), {35, 0, 0, 0}},
        {"a cutout reaching the right edge", phone({}, {}, {}, {QRectF(770, 150, 30, 100)}), {0, 0, 30, 0}},
        {"a cutout within the padding changes nothing", phone({}, {44, 0, 0, 0}, {}, {QRectF(0, 150, 30, 100)}),
         {44, 0, 0, 0}},
        {"a cutout touching neither edge", phone({}, {}, {}, {QRectF(350, 0, 100, 30)}), {0, 0, 0, 0}},
        {"the top and bottom paddings never count", phone({0, 47, 0, 34}, {0, 47, 0, 34}, {0, 0, 0, 24}),
         {0, 0, 0, 0}},
    };
    for (const InsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(notes::sidePanelInsets(c.metrics), c.expected);
    }
}

TEST(SafeInsets, DesktopMediaCarriesNoGestureInsetsOrCutouts) {
    series::SeriesMedia media;
    media.size = QSizeF(1280, 800);
    media.padding = QMarginsF(0, 12, 0, 0);
    media.viewPadding = QMarginsF(0, 12, 0, 0);
    const SafeAreaMetrics m = SafeAreaMetrics::fromMedia(media);
    EXPECT_EQ(m.systemGestureInsets, QMarginsF());
    EXPECT_TRUE(m.displayCutouts.isEmpty());
    EXPECT_EQ(notes::deviceSafeInsets(m), QMarginsF(0, 12, 0, 0));
    // Left and right are both 0 and the top does not count for side panels, so nothing remains of
    // the 12.
    EXPECT_EQ(notes::sidePanelInsets(m), QMarginsF());
}

}  // namespace
