/*
 * Generates colour schemes from a seed and blends two of them. fromSeed keeps only the seed's hue,
 * builds five tonal palettes from it plus an error palette of fixed hue, and reads the roles off
 * them by tone. lerp goes through the kRoles table of member pointers instead of naming roles, so
 * it blends exactly what the table lists. The two share no state.
 */
#include "corvelle_ui/ColorScheme.h"

#include "corvelle_ui/Hct.h"
#include "corvelle_ui/motion/AnimatedValue.h"

#include <algorithm>
#include <iterator>
#include <cmath>

namespace series {

QRgb withOpacity(QRgb color, double opacity) {
    // The clamp keeps alpha within 0 to 255, so the shift below cannot overflow the top byte; an
    // opacity of 0.5 gives 127.5, rounded to 128.
    const int alpha = static_cast<int>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255.0));
    // The old alpha is masked off, not multiplied in: 0x80112233 at opacity 1 becomes 0xFF112233.
    return (color & 0x00FFFFFFu) | (static_cast<QRgb>(alpha) << 24);
}

namespace {

using Role = QRgb ColorScheme::*;

// Every colour role of a scheme, in the order declared (a test checks that a blend moves
// every one of them).
constexpr Role kRoles[] = {
    &ColorScheme::primary,
    &ColorScheme::onPrimary,
    &ColorScheme::primaryContainer,
    &ColorScheme::onPrimaryContainer,
    &ColorScheme::primaryFixed,
    &ColorScheme::primaryFixedDim,
    &ColorScheme::onPrimaryFixed,
    &ColorScheme::onPrimaryFixedVariant,
    &ColorScheme::secondary,
    &ColorScheme::onSecondary,
    &ColorScheme::secondaryContainer,
    &ColorScheme::onSecondaryContainer,
    &ColorScheme::secondaryFixed,
    &ColorScheme::secondaryFixedDim,
    &ColorScheme::onSecondaryFixed,
    &ColorScheme::onSecondaryFixedVariant,
    &ColorScheme::tertiary,
    &ColorScheme::onTertiary,
    &ColorScheme::tertiaryContainer,
    &ColorScheme::onTertiaryContainer,
    &ColorScheme::tertiaryFixed,
    &ColorScheme::tertiaryFixedDim,
    &ColorScheme::onTertiaryFixed,
    &ColorScheme::onTertiaryFixedVariant,
    &ColorScheme::error,
    &ColorScheme::onError,
    &ColorScheme::errorContainer,
    &ColorScheme::onErrorContainer,
    &ColorScheme::surface,
    &ColorScheme::onSurface,
    &ColorScheme::onSurfaceVariant,
    &ColorScheme::surfaceDim,
    &ColorScheme::surfaceBright,
    &ColorScheme::surfaceContainerLowest,
    &ColorScheme::surfaceContainerLow,
    &ColorScheme::surfaceContainer,
    &ColorScheme::surfaceContainerHigh,
    &ColorScheme::surfaceContainerHighest,
    &ColorScheme::outline,
    &ColorScheme::outlineVariant,
    &ColorScheme::shadow,
    &ColorScheme::scrim,
    &ColorScheme::inverseSurface,
    &ColorScheme::onInverseSurface,
    &ColorScheme::inversePrimary,
    &ColorScheme::surfaceTint,
};

// The roles follow the brightness with nothing else in the struct: a role added without
// being listed above changes the size and stops the build here.
static_assert(sizeof(ColorScheme) == sizeof(Brightness) + std::size(kRoles) * sizeof(QRgb),
              "every colour role of ColorScheme is listed in kRoles");

}  // namespace

ColorScheme ColorScheme::lerp(const ColorScheme& a, const ColorScheme& b, double t) {
    // At or beyond either end the scheme is returned exactly, so a t outside 0 to 1 never
    // extrapolates.
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return b;
    // The copy is there for the brightness, which kRoles does not hold; its colours are all
    // overwritten by the loop.
    ColorScheme mixed = t < 0.5 ? a : b;
    for (Role role : kRoles)
        mixed.*role = seriesLerp(QColor::fromRgba(a.*role), QColor::fromRgba(b.*role), t).rgba();
    return mixed;
}

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness) {
    const Hct source = Hct::fromArgb(seed);
    // The seed's chroma and tone are dropped here, so the primary colour need not equal the seed.
    const double hue = source.hue();
    const TonalPalette primaryTones(hue, 36.0);
    const TonalPalette secondaryTones(hue, 16.0);
    // fmod wraps the turned hue back below 360: 330 becomes 390, then 30.
    const TonalPalette tertiaryTones(std::fmod(hue + 60.0, 360.0), 24.0);
    const TonalPalette neutral(hue, 6.0);
    const TonalPalette neutralVariant(hue, 8.0);
    // The hue is a constant, so error colours stay the same for every seed.
    const TonalPalette errorTones(25.0, 84.0);
    const bool dark = brightness == Brightness::Dark;
    // Tone of a role: its dark-theme tone and its light-theme tone.
    auto pick = [dark](const TonalPalette& palette, double darkTone, double lightTone) {
        return palette.tone(dark ? darkTone : lightTone);
    };

    // Roles start at 0, which is fully transparent, so one left unassigned below would not show.
    ColorScheme s;
    s.brightness = brightness;

    // The dark tone comes first in each call: 80 in a dark scheme, 40 in a light one. The matching
    // "on" role sits 60 tones away in both, at 20 and 100.
    s.primary = pick(primaryTones, 80, 40);
    s.onPrimary = pick(primaryTones, 20, 100);
    s.primaryContainer = pick(primaryTones, 30, 90);
    s.onPrimaryContainer = pick(primaryTones, 90, 10);
    // The fixed roles bypass pick and so have the same colour in both brightnesses.
    s.primaryFixed = primaryTones.tone(90);
    s.primaryFixedDim = primaryTones.tone(80);
    s.onPrimaryFixed = primaryTones.tone(10);
    s.onPrimaryFixedVariant = primaryTones.tone(30);

    s.secondary = pick(secondaryTones, 80, 40);
    s.onSecondary = pick(secondaryTones, 20, 100);
    s.secondaryContainer = pick(secondaryTones, 30, 90);
    s.onSecondaryContainer = pick(secondaryTones, 90, 10);
    s.secondaryFixed = secondaryTones.tone(90);
    s.secondaryFixedDim = secondaryTones.tone(80);
    s.onSecondaryFixed = secondaryTones.tone(10);
    s.onSecondaryFixedVariant = secondaryTones.tone(30);

    s.tertiary = pick(tertiaryTones, 80, 40);
    s.onTertiary = pick(tertiaryTones, 20, 100);
    s.tertiaryContainer = pick(tertiaryTones, 30, 90);
    s.onTertiaryContainer = pick(tertiaryTones, 90, 10);
    s.tertiaryFixed = tertiaryTones.tone(90);
    s.tertiaryFixedDim = tertiaryTones.tone(80);
    s.onTertiaryFixed = tertiaryTones.tone(10);
    s.onTertiaryFixedVariant = tertiaryTones.tone(30);

    s.error = pick(errorTones, 80, 40);
    s.onError = pick(errorTones, 20, 100);
    s.errorContainer = pick(errorTones, 30, 90);
    s.onErrorContainer = pick(errorTones, 90, 10);

    // Surface coincides with surfaceDim in a dark scheme (tone 6) and with surfaceBright in a
    // light one (tone 98).
    s.surface = pick(neutral, 6, 98);
    s.surfaceDim = pick(neutral, 6, 87);
    s.surfaceBright = pick(neutral, 24, 98);
    // From lowest to highest the container tones rise in a dark scheme (4 to 22) and fall in a
    // light one (100 to 90).
    s.surfaceContainerLowest = pick(neutral, 4, 100);
    s.surfaceContainerLow = pick(neutral, 10, 96);
    s.surfaceContainer = pick(neutral, 12, 94);
    s.surfaceContainerHigh = pick(neutral, 17, 92);
    s.surfaceContainerHighest = pick(neutral, 22, 90);
    s.onSurface = pick(neutral, 90, 10);
    s.onSurfaceVariant = pick(neutralVariant, 80, 30);
    s.outline = pick(neutralVariant, 60, 50);
    s.outlineVariant = pick(neutralVariant, 30, 80);
    // Tone 0 is black whatever the hue.
    s.shadow = neutral.tone(0);
    s.scrim = neutral.tone(0);
    s.inverseSurface = pick(neutral, 90, 20);
    s.onInverseSurface = pick(neutral, 20, 95);
    // Primary's two tones swapped, so each scheme carries the primary colour of its opposite.
    s.inversePrimary = pick(primaryTones, 40, 80);
    // Must follow the assignment of primary, or it would copy 0.
    s.surfaceTint = s.primary;
    return s;
}

}  // namespace series
