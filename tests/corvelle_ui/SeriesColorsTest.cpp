/*
 * Pins down the colour system from seed to widget: schemes generated from a seed colour, the app's
 * own overrides on top of them, and the switch and glass colours for light and dark. The last
 * tests cover how a widget finds its theme: the nearest one installed on itself or a parent, or
 * else the application theme. The application theme is global, so a test that changes it must put
 * it back, while an installed theme lasts until it is removed or its widget goes.
 */
#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/GlassGradient.h"
#include "corvelle_ui/Hct.h"
#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/SeriesNavigationAppearance.h"
#include "corvelle_ui/SeriesNotesStyle.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/ThemeLookup.h"

#include <QWidget>
#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>

using namespace series;

namespace {

// One expected colour; the member pointer lets a single loop read any role out of either scheme.
struct RoleCase {
    const char* role;
    QRgb ColorScheme::*member;
    Brightness brightness;
    QRgb expected;
};

}  // namespace

// Published reference values of the tonal-spot scheme for a pure blue seed.
TEST(ColorSchemeTest, SeedSchemeMatchesReferenceTones) {
    const RoleCase cases[] = {
        {"primary", &ColorScheme::primary, Brightness::Light, 0xff555992},
        {"primaryContainer", &ColorScheme::primaryContainer, Brightness::Light, 0xffe0e0ff},
        {"onPrimaryContainer", &ColorScheme::onPrimaryContainer, Brightness::Light, 0xff11144b},
        {"surface", &ColorScheme::surface, Brightness::Light, 0xfffbf8ff},
        {"onSurface", &ColorScheme::onSurface, Brightness::Light, 0xff1b1b21},
        {"onSecondary", &ColorScheme::onSecondary, Brightness::Light, 0xffffffff},
        {"onInverseSurface", &ColorScheme::onInverseSurface, Brightness::Light, 0xfff2eff7},
        {"outlineVariant", &ColorScheme::outlineVariant, Brightness::Light, 0xffc7c5d0},
        {"shadow", &ColorScheme::shadow, Brightness::Light, 0xff000000},
        {"primary", &ColorScheme::primary, Brightness::Dark, 0xffbec2ff},
        {"primaryContainer", &ColorScheme::primaryContainer, Brightness::Dark, 0xff3e4278},
        {"onPrimaryContainer", &ColorScheme::onPrimaryContainer, Brightness::Dark, 0xffe0e0ff},
        {"onSecondary", &ColorScheme::onSecondary, Brightness::Dark, 0xff2e2f42},
        {"onTertiary", &ColorScheme::onTertiary, Brightness::Dark, 0xff46263b},
        {"onTertiaryContainer", &ColorScheme::onTertiaryContainer, Brightness::Dark, 0xffffd8ee},
        {"onError", &ColorScheme::onError, Brightness::Dark, 0xff690005},
        {"surface", &ColorScheme::surface, Brightness::Dark, 0xff131318},
        {"onSurface", &ColorScheme::onSurface, Brightness::Dark, 0xffe4e1e9},
    };
    const ColorScheme light = ColorScheme::fromSeed(0xff0000ff, Brightness::Light);
    const ColorScheme dark = ColorScheme::fromSeed(0xff0000ff, Brightness::Dark);
    for (const RoleCase& c : cases) {
        const ColorScheme& scheme = c.brightness == Brightness::Light ? light : dark;
        EXPECT_EQ(scheme.*c.member, c.expected)
            << c.role << (c.brightness == Brightness::Light ? " light" : " dark") << ": got " << std::hex
            << scheme.*c.member;
    }
}

// The roles are read and written here as the colour words after the brightness, without
// naming them, so a role the blend leaves out shows whatever its name.
TEST(ColorSchemeTest, LerpBlendsEveryRole) {
    // Everything from primary to the end of the struct is treated as a row of QRgb words. This
    // holds as long as the roles follow one another from primary on and nothing of another type
    // comes after them.
    constexpr std::size_t first = offsetof(ColorScheme, primary);
    constexpr std::size_t count = (sizeof(ColorScheme) - first) / sizeof(QRgb);
    auto word = [](const ColorScheme& s, std::size_t i) {
        QRgb value;
        // memcpy copies the bytes out without reading through a QRgb pointer into the struct, so a
        // role can be addressed by its index.
        std::memcpy(&value, reinterpret_cast<const char*>(&s) + first + i * sizeof(QRgb), sizeof value);
        return value;
    };
    auto filled = [](Brightness brightness, QRgb value) {
        ColorScheme s;
        s.brightness = brightness;
        for (std::size_t i = 0; i < count; ++i)
            std::memcpy(reinterpret_cast<char*>(&s) + first + i * sizeof(QRgb), &value, sizeof value);
        return s;
    };
    const ColorScheme black = filled(Brightness::Light, 0xFF000000);
    const ColorScheme white = filled(Brightness::Dark, 0xFFFFFFFF);
    // Guards the loops below: with too small a count they would pass having compared too little.
    ASSERT_GT(count, 40u);

    // The colour channels go from 0 to 255, so halfway is 127.5, rounded up to 0x80, while alpha
    // stays 0xFF. A role that kept either end's value would show up as black or white.
    const ColorScheme mid = ColorScheme::lerp(black, white, 0.5);
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_EQ(word(mid, i), 0xFF808080) << "role " << i;
    // Brightness cannot be blended; it switches over, with 0.25 still on the first scheme's side
    // and 0.5 already on the second's.
    EXPECT_EQ(mid.brightness, Brightness::Dark);
    EXPECT_EQ(ColorScheme::lerp(black, white, 0.25).brightness, Brightness::Light);
    EXPECT_EQ(ColorScheme::lerp(black, white, 0.0), black);
    EXPECT_EQ(ColorScheme::lerp(black, white, 1.0), white);
}

TEST(ColorSchemeTest, HctKeepsHueAndToneOfInGamutColours) {
    for (QRgb argb : {0xFF3E5D83u, 0xFFD73535u, 0xFF87CD52u, 0xFF809BBBu}) {
        const Hct hct = Hct::fromArgb(argb);
        // Going to hue, chroma and tone and back must give the same 32 bits, so rounding may not
        // shift a channel even by one.
        EXPECT_EQ(Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb(), argb) << std::hex << argb;
    }
    // Far too much chroma for the tone: the tone is kept, the chroma is cut to the gamut.
    const Hct clipped = Hct::from(282.0, 200.0, 50.0);
    EXPECT_NEAR(clipped.tone(), 50.0, 0.5);
    EXPECT_NEAR(clipped.hue(), 282.0, 2.0);
    EXPECT_EQ(color::argbFromLstar(100.0), 0xFFFFFFFFu);
    EXPECT_EQ(color::argbFromLstar(0.0), 0xFF000000u);
}

TEST(SeriesColorsTest, SchemeOverridesTheSeededRoles) {
    const ColorScheme light = SeriesColors::scheme(Brightness::Light);
    const ColorScheme dark = SeriesColors::scheme(Brightness::Dark);
    // The seeded scheme without the overrides; roles the app leaves alone must equal it.
    const ColorScheme seededLight = ColorScheme::fromSeed(0xFF809BBB, Brightness::Light);
    for (const ColorScheme* s : {&light, &dark}) {
        EXPECT_EQ(s->primary, 0xFF3E5D83u);
        EXPECT_EQ(s->onPrimary, 0xFFFFFFFFu);
    }
    EXPECT_EQ(light.surface, 0xFFFFFFFFu);
    EXPECT_EQ(dark.surface, 0xFF101820u);
    EXPECT_EQ(light.onSurface, 0xFF14212Cu);
    EXPECT_EQ(dark.onSurface, 0xFFE5EDF6u);
    EXPECT_EQ(light.brightness, Brightness::Light);
    EXPECT_EQ(dark.brightness, Brightness::Dark);
    // Roles that are not overridden come from the seed.
    EXPECT_EQ(light.outlineVariant, seededLight.outlineVariant);
    EXPECT_EQ(light.surfaceContainerLow, seededLight.surfaceContainerLow);
    EXPECT_NE(light.surfaceContainerLow, light.surfaceContainerHighest);
}

TEST(SeriesColorsTest, PrimaryForegroundIsPrimaryTowardsWhite) {
    // Primary is 0xFF3E5D83. Red goes from 62 to 162, 100 of the 193 steps to white; green moves
    // 84 of 162 and blue 64 of 124, so all three cover about 52 percent of the way.
    EXPECT_EQ(SeriesColors::primaryForeground(), 0xFFA2B1C3u);
}

TEST(SeriesColorsTest, SwitchColoursByState) {
    using S = WidgetState;
    struct Case {
        Brightness brightness;
        WidgetStates states;
        QRgb thumb;
        QRgb track;
    };
    // Disabled outranks Selected, and a selected switch looks the same in both brightnesses,
    // hovered or not. The disabled track is the primary colour with alpha 0x29, 41 of 255 or about
    // 16 percent.
    const Case cases[] = {
        {Brightness::Light, {}, 0xFFFFFFFF, 0xFFDBE3ED},
        {Brightness::Dark, {}, 0xFFFFFFFF, 0xFF3B4858},
        {Brightness::Light, S::Selected, 0xFFFFFFFF, 0xFF3E5D83},
        {Brightness::Dark, S::Selected | S::Hovered, 0xFFFFFFFF, 0xFF3E5D83},
        {Brightness::Light, S::Disabled, 0xFFB8C3CF, 0x293E5D83},
        {Brightness::Dark, S::Disabled | S::Selected, 0xFFB8C3CF, 0x293E5D83},
    };
    for (const Case& c : cases) {
        const SwitchTheme theme = SeriesColors::switches(c.brightness);
        EXPECT_EQ(theme.thumbColor(c.states), c.thumb);
        EXPECT_EQ(theme.trackColor(c.states), c.track);
        EXPECT_EQ(theme.trackOutlineColor(c.states), 0x00000000u);
    }
}

TEST(GlassGradientTest, ColoursOfEveryLook) {
    EXPECT_EQ(seriesNotesGlassGradient(false).colors, (std::array<QRgb, 3>{0xC7FFFFFF, 0x80EAF2FE, 0xB8F7FBFF}));
    EXPECT_EQ(seriesNotesGlassGradient(true).colors, (std::array<QRgb, 3>{0xB8333D4A, 0x99111927, 0xAA283548}));
    // The second flag swaps the tinted, translucent colours for near-greys that are almost opaque:
    // alpha 0xF0 to 0xFA instead of 0x80 to 0xC7.
    EXPECT_EQ(seriesNotesGlassGradient(false, true).colors, (std::array<QRgb, 3>{0xFAFFFFFF, 0xF5FAFAFA, 0xFAFFFFFF}));
    EXPECT_EQ(seriesNotesGlassGradient(true, true).colors, (std::array<QRgb, 3>{0xF027272A, 0xF01C1C1E, 0xF0242426}));
    const QLinearGradient g = seriesNotesGlassGradient(true).over(QRectF(10, 20, 100, 50));
    EXPECT_EQ(g.start(), QPointF(10, 20));
    // The gradient runs from corner to corner: 10 + 100 and 20 + 50.
    EXPECT_EQ(g.finalStop(), QPointF(110, 70));
    ASSERT_EQ(g.stops().size(), 3);
    EXPECT_DOUBLE_EQ(g.stops()[1].first, 0.48);
}

TEST(ThemeLookupTest, DarkOfFollowsNearestAppearanceElseBrightness) {
    // Kept so that the last line can restore the global theme. EXPECT failures do not leave the
    // test early, so that line is still reached.
    const Theme previous = Theme::application();
    Theme::setApplicationTheme(Theme::fromScheme(SeriesColors::scheme(Brightness::Dark)));
    // Declared parent first, so the children are destroyed before their parents and no parent
    // deletes an object on the stack.
    QWidget outer;
    QWidget glass(&outer);
    QWidget inner(&glass);
    EXPECT_TRUE(SeriesNavigationAppearance::darkOf(&inner));

    // A glass foreground over a light backdrop inside a dark application.
    Theme overLight = Theme::of(&glass);
    // The copy keeps the dark scheme and differs in this value, so a light answer for inner comes
    // from the appearance and not from the brightness.
    overLight.navigationAppearance = SeriesNavigationAppearance{false};
    Theme::install(&glass, overLight);
    EXPECT_FALSE(SeriesNavigationAppearance::darkOf(&inner));
    EXPECT_TRUE(SeriesNavigationAppearance::darkOf(&outer));

    // An installed extension without a value defers to the brightness.
    Theme unset = overLight;
    unset.navigationAppearance = SeriesNavigationAppearance{};
    Theme::install(&glass, unset);
    EXPECT_TRUE(SeriesNavigationAppearance::darkOf(&inner));

    Theme neutral = overLight;
    neutral.notesStyle = SeriesNotesStyle{true};
    Theme::install(&glass, neutral);
    EXPECT_FALSE(SeriesNotesStyle::neutralOf(&inner));
    EXPECT_FALSE(SeriesNotesStyle::neutralOf(&outer));

    Theme::install(&glass, std::nullopt);
    EXPECT_EQ(Theme::of(&inner), Theme::application());
    Theme::setApplicationTheme(previous);
}

TEST(ThemeLookupTest, TheNearestInstalledThemeHoldsUntilItIsRemovedOrItsWidgetGoes) {
    const Theme light = Theme::fromScheme(SeriesColors::scheme(Brightness::Light));
    const Theme dark = Theme::fromScheme(SeriesColors::scheme(Brightness::Dark));
    QWidget outer;
    // On the heap, because middle is deleted within the test; outer owns what is left.
    auto* middle = new QWidget(&outer);
    auto* leaf = new QWidget(middle);
    Theme::install(&outer, dark);
    Theme::install(middle, light);
    EXPECT_EQ(Theme::of(leaf), light);
    EXPECT_EQ(&themeRef(leaf), &themeRef(middle));  // no copy: the installed theme itself

    // Removed, then put back: the outer one shows through in between.
    Theme::install(middle, std::nullopt);
    EXPECT_EQ(Theme::of(leaf), dark);
    Theme::install(middle, light);
    EXPECT_EQ(Theme::of(leaf), light);

    // The widget that carried it goes: its theme goes with it.
    leaf->setParent(&outer);
    delete middle;
    EXPECT_EQ(Theme::of(leaf), dark);
    Theme::install(&outer, std::nullopt);
    EXPECT_EQ(Theme::of(leaf), Theme::application());
}
