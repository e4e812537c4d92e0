/*
 * Pins the order in which gradientPaletteOrder() arranges palette colours. Short lists are sorted
 * by saturation alone, while from twelve colours on they form rows, neutrals first and then hues.
 */
#include "shell/AppearanceValues.h"
#include "shell/NotesAppearance.h"
#include "shell/PaletteOrder.h"

#include <gtest/gtest.h>

using notes::AppearanceValues;
using notes::gradientPaletteOrder;

// The built-in palette sorts into this order, and a fresh AppearanceValues already holds it.
// Sorting the sorted list again must change nothing, or the palette would shift each time it is
// ordered.
TEST(PaletteOrderTest, DefaultPaletteInGradientOrder) {
    const QList<quint32> expected{
        0xFF000000, 0xFF30343C, 0xFFBFDCA7, 0xFFC9B5EF, 0xFFF5F1EF, 0xFFFFFFFF, 0xFF89502C, 0xFFE99929,
        0xFF243C37, 0xFF52708B, 0xFF8963A1, 0xFFEDAFCC, 0xFFCC793B, 0xFFFFAC67, 0xFF47956C, 0xFF7CA4A5,
        0xFFD61376, 0xFFED7CA6, 0xFFD73535, 0xFFFFC83D, 0xFF87CD52, 0xFF9DD0EE, 0xFF2362DD, 0xFFED7279,
    };
    EXPECT_EQ(gradientPaletteOrder(AppearanceValues::builtInPalette()), expected);
    EXPECT_EQ(AppearanceValues().paletteColors, expected);
    EXPECT_EQ(gradientPaletteOrder(expected), expected);
    EXPECT_EQ(notes::NotesAppearance::gradientPaletteOrder(expected), expected);
}

TEST(PaletteOrderTest, ShortListsAreSortedBySaturationOnly) {
    // Eleven distinct colours, most saturated first, with repeats.
    QList<quint32> colors;
    // Red stays at 255 while green and blue rise together: i = 10 gives 0xFFFF3737, the most
    // saturated, and i = 0 gives white.
    for (int i = 10; i >= 0; --i)
        colors << (0xFF000000u | (0xFFu << 16) | static_cast<quint32>(255 - i * 20) << 8 | static_cast<quint32>(255 - i * 20));
    QList<quint32> withRepeats = colors;
    withRepeats << colors[3] << colors[0];
    const QList<quint32> ordered = gradientPaletteOrder(withRepeats);
    // Thirteen colours go in and the two repeats are dropped.
    ASSERT_EQ(ordered.size(), 11);
    QList<quint32> bySaturation = colors;
    // The result runs from least to most saturated, so white comes first.
    std::reverse(bySaturation.begin(), bySaturation.end());
    EXPECT_EQ(ordered, bySaturation);
    EXPECT_TRUE(gradientPaletteOrder({}).isEmpty());
}

TEST(PaletteOrderTest, TwelveColoursMakeANeutralRowAndOneHueRow) {
    const QList<quint32> colors{
        0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF,  // saturated, six hues
        0xFFFFFFFF, 0xFF000000, 0xFF808080, 0xFF404040, 0xFFC0C0C0, 0xFF202020,  // greys
    };
    // The six greys go from dark to light, then the six hues follow the colour wheel from red
    // through green and blue to magenta.
    const QList<quint32> expected{
        0xFF000000, 0xFF202020, 0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF,
        0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFFFF00FF,
    };
    EXPECT_EQ(gradientPaletteOrder(colors), expected);
}
