/*
 * Checks the colours that NotesColors lays over the kit's SeriesColors and Theme, for light and
 * dark. The scheme comes first: light equals the kit's, dark replaces the surface roles. A Theme
 * built from that scheme then passes through NotesColors::theme, which leaves the light one as it
 * is and turns the dark one's text, icons and controls white. Field decoration is derived from the
 * scheme directly, and the accent is looked up from the theme installed on a view. Expected
 * colours are literal ARGB values, so a changed opacity or rounding shows up as a failed
 * comparison.
 */
#include "design/NotesColors.h"

#include "corvelle_ui/SeriesColors.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace notes;
using series::Brightness;

TEST(NotesColorsTest, SchemesOfBothBrightnesses) {
    const series::ColorScheme light = NotesColors::scheme(Brightness::Light);
    const series::ColorScheme dark = NotesColors::scheme(Brightness::Dark);
    EXPECT_EQ(light, series::SeriesColors::scheme(Brightness::Light));

    // One role per row, reached through a member pointer so that the same loop can read it from
    // both schemes.
    struct Case {
        const char* role;
        QRgb series::ColorScheme::*member;
        QRgb light;
        QRgb dark;
    };
    const Case cases[] = {
        {"primary", &series::ColorScheme::primary, 0xFF3E5D83, 0xFF3E5D83},
        {"onPrimary", &series::ColorScheme::onPrimary, 0xFFFFFFFF, 0xFFFFFFFF},
        {"surface", &series::ColorScheme::surface, 0xFFFFFFFF, 0xFF101010},
        {"onSurface", &series::ColorScheme::onSurface, 0xFF14212C, 0xFFE5EDF6},
        {"surfaceContainerLowest", &series::ColorScheme::surfaceContainerLowest, 0, 0xFF000000},
        {"surfaceContainerLow", &series::ColorScheme::surfaceContainerLow, 0, 0xFF101010},
        {"surfaceContainer", &series::ColorScheme::surfaceContainer, 0, 0xFF151515},
        {"surfaceContainerHigh", &series::ColorScheme::surfaceContainerHigh, 0, 0xFF1C1C1C},
        {"surfaceContainerHighest", &series::ColorScheme::surfaceContainerHighest, 0, 0xFF242424},
    };
    for (const Case& c : cases) {
        // A light value of 0 means the row checks the dark scheme alone. The container rows use
        // it, and their light values are covered by the comparison with the kit's whole light
        // scheme above.
        if (c.light != 0) {
            EXPECT_EQ(light.*c.member, c.light) << c.role << " light";
        }
        EXPECT_EQ(dark.*c.member, c.dark) << c.role << " dark";
    }
    // The dark scheme keeps the kit's other roles.
    const series::ColorScheme kitDark = series::SeriesColors::scheme(Brightness::Dark);
    // Together with the equalities below, this shows that the dark scheme is the kit's with some
    // roles replaced, not a separate set.
    EXPECT_NE(kitDark.surface, dark.surface);
    EXPECT_EQ(kitDark.outlineVariant, dark.outlineVariant);
    EXPECT_EQ(kitDark.error, dark.error);
}

TEST(NotesColorsTest, LightThemePassesUnchanged) {
    series::Theme light = series::Theme::fromScheme(NotesColors::scheme(Brightness::Light));
    // Values set after fromScheme must survive too, so the comparison covers more than what the
    // scheme alone produces.
    light.dialogTheme.cornerRadius = 16;
    light.textButton.minimumSize = QSizeF(44, 44);
    EXPECT_EQ(NotesColors::theme(light), light);
}

TEST(NotesColorsTest, DarkThemeAdjustments) {
    series::Theme dark = series::Theme::fromScheme(NotesColors::scheme(Brightness::Dark));
    // These three values are set by hand to show that the adjustment recolours the sub-themes in
    // place. Rebuilding them from the scheme would lose 22, 12 and 16, which are expected again
    // below.
    dark.iconTheme.size = 22;
    dark.outlinedButton.cornerRadius = 12;
    dark.dialogTheme.cornerRadius = 16;
    const series::Theme t = NotesColors::theme(dark);
    // The scheme itself has 0xFFE5EDF6 here, so pure white comes from theme() and not from
    // scheme().
    EXPECT_EQ(t.colorScheme.onSurface, 0xFFFFFFFFu);
    // White at a lower opacity: 0xBD is 189 of 255, about 0.74. The slider's 0x3D and 0x1F below
    // are about 0.24 and 0.12, and the hint's 0xB3 about 0.70.
    EXPECT_EQ(t.colorScheme.onSurfaceVariant, 0xBDFFFFFFu);
    EXPECT_EQ(t.colorScheme.surface, 0xFF101010u);
    EXPECT_EQ(t.textTheme.bodyMedium.color, 0xFFFFFFFFu);
    EXPECT_EQ(t.textTheme.displayLarge.color, 0xFFFFFFFFu);
    EXPECT_EQ(t.textTheme.labelSmall.color, 0xFFFFFFFFu);
    EXPECT_EQ(t.textTheme.bodyMedium.size, dark.textTheme.bodyMedium.size);
    EXPECT_EQ(t.iconTheme.color, 0xFFFFFFFFu);
    EXPECT_EQ(t.iconTheme.size, 22.0);
    EXPECT_EQ(t.primaryIconTheme.color, 0xFFFFFFFFu);
    EXPECT_EQ(t.sliderTheme.activeTrack, 0xFFFFFFFFu);
    EXPECT_EQ(t.sliderTheme.thumb, 0xFFFFFFFFu);
    EXPECT_EQ(t.sliderTheme.inactiveTrack, 0x3DFFFFFFu);
    EXPECT_EQ(t.sliderTheme.overlay, 0x1FFFFFFFu);
    EXPECT_EQ(t.iconButton.foreground, 0xFFFFFFFFu);
    EXPECT_EQ(t.textButton.foreground, 0xFFFFFFFFu);
    EXPECT_EQ(t.outlinedButton.foreground, 0xFFFFFFFFu);
    EXPECT_EQ(t.outlinedButton.cornerRadius, 12.0);
    // Filled buttons are compared whole because the dark adjustment must leave them alone, unlike
    // the three button kinds above.
    EXPECT_EQ(t.filledButton, dark.filledButton);
    EXPECT_EQ(t.listTileTheme.selectedColor, 0xFFFFFFFFu);
    EXPECT_EQ(t.listTileTheme.iconColor, 0xFFFFFFFFu);
    EXPECT_EQ(t.listTileTheme.textColor, 0xFFFFFFFFu);
    EXPECT_EQ(t.inputDecoration.labelStyle.color, 0xFFFFFFFFu);
    EXPECT_EQ(t.inputDecoration.floatingLabelStyle.color, 0xFFFFFFFFu);
    EXPECT_EQ(t.inputDecoration.hintStyle.color, 0xB3FFFFFFu);
    EXPECT_EQ(t.inputDecoration.prefixIconColor, 0xFFFFFFFFu);
    EXPECT_EQ(t.inputDecoration.suffixIconColor, 0xFFFFFFFFu);
    EXPECT_EQ(t.dialogTheme, dark.dialogTheme);
}

TEST(NotesColorsTest, FieldLookOfBothSchemes) {
    const series::ColorScheme light = NotesColors::scheme(Brightness::Light);
    const series::ColorScheme dark = NotesColors::scheme(Brightness::Dark);
    const series::InputDecorationTheme l = NotesColors::fields(light);
    const series::InputDecorationTheme d = NotesColors::fields(dark);
    EXPECT_TRUE(l.filled);
    EXPECT_EQ(l.fillColor, series::withOpacity(light.surfaceContainerLow, 0.48));
    // 0.58 * 255 is 147.9, which rounds to 148, or 0x94. The colour channels stay as they are in
    // the scheme.
    EXPECT_EQ(d.fillColor, 0x94101010u);  // 0xFF101010 at 0.58
    EXPECT_EQ(l.enabledBorder->radius, 22.0);
    // 0.48 * 255 is 122.4, giving 122, or 0x7A.
    EXPECT_EQ(l.enabledBorder->color, 0x7A14212Cu);  // on-surface at 0.48
    EXPECT_EQ(l.enabledBorder->width, 1.0);
    EXPECT_EQ(l.border, l.enabledBorder);
    EXPECT_EQ(l.focusedBorder->color, 0xFF3E5D83u);
    EXPECT_EQ(l.focusedBorder->width, 1.5);
    // The focused border differs by brightness: light uses the opaque primary, dark uses
    // on-surface, where 0.86 * 255 gives 219, or 0xDB.
    EXPECT_EQ(d.focusedBorder->color, 0xDBE5EDF6u);  // on-surface at 0.86
    EXPECT_EQ(l.errorBorder->color, light.error);
    EXPECT_EQ(l.errorBorder->width, 1.0);
    EXPECT_EQ(l.focusedErrorBorder->width, 1.5);
    EXPECT_EQ(l.labelStyle.color, light.onSurfaceVariant);
    EXPECT_EQ(l.labelStyle.size, 14.0);
    EXPECT_EQ(l.floatingLabelStyle.color, light.onSurface);
    EXPECT_EQ(l.floatingLabelStyle.weight, 500);
    EXPECT_EQ(l.hintStyle.color, 0x9E14212Cu);  // 0.62
    EXPECT_EQ(d.hintStyle.color, 0xADE5EDF6u);  // 0.68
    EXPECT_EQ(l.hintStyle.size, 16.0);
    EXPECT_EQ(l.helperMaxLines, 3);
    EXPECT_EQ(l.errorMaxLines, 3);
    EXPECT_EQ(l.contentPadding, QMarginsF(16, 14, 16, 14));
    EXPECT_FALSE(l.isDense);
    EXPECT_FALSE(l.isCollapsed);
    EXPECT_FALSE(l.alignLabelWithHint);
}

TEST(NotesColorsTest, AccentFollowsTheViewsTheme) {
    QWidget lightView;
    QWidget darkView;
    series::Theme::install(&lightView, series::Theme::fromScheme(NotesColors::scheme(Brightness::Light)));
    series::Theme::install(&darkView, series::Theme::fromScheme(NotesColors::scheme(Brightness::Dark)));
    // This child has no theme installed on itself, so its accent has to come from the parent. It
    // is declared after darkView and therefore destroyed first, which keeps the parent from
    // deleting an object on the stack.
    QWidget inside(&darkView);
    EXPECT_EQ(NotesColors::accent(&lightView), 0xFF3E5D83u);
    // The dark accent is white even though the dark scheme's primary is still 0xFF3E5D83.
    EXPECT_EQ(NotesColors::accent(&inside), 0xFFFFFFFFu);
}

TEST(NotesColorsTest, GlassGradientIsTheKits) {
    for (bool dark : {false, true})
        for (bool neutral : {false, true})
            EXPECT_EQ(notesGlassGradient(dark, neutral), series::seriesNotesGlassGradient(dark, neutral));
    // Called with one argument, so this also fixes the result for the default of the second
    // parameter.
    EXPECT_EQ(notesGlassGradient(true).colors, (std::array<QRgb, 3>{0xB8333D4A, 0x99111927, 0xAA283548}));
}
