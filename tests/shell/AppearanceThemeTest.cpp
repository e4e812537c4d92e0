/*
 * Pins the values of the application theme that NotesAppearance::theme builds for each brightness,
 * so that a changed colour, size or radius shows up as a failed expectation. Most are literals; a
 * few are compared with the colour scheme they derive from and follow it when it changes.
 */
#include "shell/NotesAppearance.h"

#include "corvelle_ui/SeriesColors.h"
#include "design/NotesColors.h"

#include <gtest/gtest.h>

using notes::NotesAppearance;
using series::Brightness;

TEST(AppearanceThemeTest, LightAndDarkApplicationThemes) {
    const series::Theme light = NotesAppearance::theme(Brightness::Light);
    const series::Theme dark = NotesAppearance::theme(Brightness::Dark);

    // The light scheme must match as a whole, while the dark one is checked by single values
    // because it is adjusted afterwards.
    EXPECT_EQ(light.colorScheme, notes::NotesColors::scheme(Brightness::Light));
    EXPECT_EQ(dark.colorScheme.surface, 0xFF101010u);
    EXPECT_EQ(dark.colorScheme.onSurface, 0xFFFFFFFFu);  // dark adjustments applied
    EXPECT_EQ(light.colorScheme.onSurface, 0xFF14212Cu);

    EXPECT_EQ(light.dialogTheme.background, 0xFFFFFFFFu);
    EXPECT_EQ(dark.dialogTheme.background, 0xFF101010u);
    EXPECT_EQ(light.dialogTheme.elevation, 4.0);
    // The first byte is the alpha: 0x26 is 38 of 255, about 15 percent black.
    EXPECT_EQ(light.dialogTheme.shadowColor, 0x26000000u);
    EXPECT_EQ(light.dialogTheme.cornerRadius, 16.0);
    // Alpha zero, so the theme itself adds no dimming behind a dialog.
    EXPECT_EQ(light.dialogTheme.barrierColor, 0x00000000u);
    EXPECT_EQ(light.dialogTheme.titleStyle.color, 0xFF000000u);
    EXPECT_EQ(dark.dialogTheme.titleStyle.color, 0xFFFFFFFFu);
    EXPECT_EQ(light.dialogTheme.titleStyle.size, 22.0);
    EXPECT_EQ(light.dialogTheme.titleStyle.weight, 600);
    EXPECT_EQ(dark.dialogTheme.contentStyle.color, 0xFFFFFFFFu);

    EXPECT_EQ(light.bottomSheetTheme.background, 0xFFFFFFFFu);
    EXPECT_EQ(dark.bottomSheetTheme.background, 0xFF101010u);
    EXPECT_EQ(light.bottomSheetTheme.topCornerRadius, 16.0);
    EXPECT_EQ(light.appBarTheme.background, 0xFFFFFFFFu);
    EXPECT_EQ(dark.appBarTheme.background, 0xFF000000u);

    EXPECT_EQ(light.filledButton.minimumSize->height(), 48.0);
    EXPECT_EQ(light.filledButton.padding, QMarginsF(20, 12, 20, 12));
    EXPECT_EQ(light.outlinedButton.borderColor, light.colorScheme.outlineVariant);
    EXPECT_EQ(light.textButton.minimumSize, QSizeF(44, 44));
    EXPECT_EQ(dark.textButton.foreground, 0xFFFFFFFFu);

    EXPECT_EQ(light.inputDecoration.fillColor, light.colorScheme.surfaceContainerLow);
    EXPECT_EQ(light.inputDecoration.enabledBorder->color,
              series::withOpacity(light.colorScheme.outlineVariant, 0.6));
    EXPECT_EQ(light.inputDecoration.focusedBorder->color, 0xFF3E5D83u);
    EXPECT_EQ(light.inputDecoration.focusedBorder->width, 1.5);

    // 0x1F is 31 of 255, about 12 percent black, lighter than the dialog's shadow.
    EXPECT_EQ(light.cardTheme.shadowColor, 0x1F000000u);
    EXPECT_EQ(light.cardTheme.cornerRadius, 12.0);
    EXPECT_EQ(light.dividerColor, 0xFFE5EBEDu);
    EXPECT_EQ(dark.dividerColor, 0xFF303030u);
    EXPECT_EQ(light.scaffoldBackground, 0xFFFFFFFFu);
    // Pure black, one step darker than the 0xFF101010 of dark dialogs and sheets, so these stand
    // out from the page.
    EXPECT_EQ(dark.scaffoldBackground, 0xFF000000u);
    // Must hold before the next line dereferences it.
    ASSERT_TRUE(dark.switchTheme);
    EXPECT_EQ(*dark.switchTheme, series::SeriesColors::switches(Brightness::Dark));
}
