#pragma once

#include <QRgb>

namespace series {

enum class Brightness { Light, Dark };

// The colour roles of a theme.
struct ColorScheme {
    Brightness brightness = Brightness::Light;

    QRgb primary = 0, onPrimary = 0, primaryContainer = 0, onPrimaryContainer = 0;
    QRgb primaryFixed = 0, primaryFixedDim = 0, onPrimaryFixed = 0, onPrimaryFixedVariant = 0;
    QRgb secondary = 0, onSecondary = 0, secondaryContainer = 0, onSecondaryContainer = 0;
    QRgb secondaryFixed = 0, secondaryFixedDim = 0, onSecondaryFixed = 0, onSecondaryFixedVariant = 0;
    QRgb tertiary = 0, onTertiary = 0, tertiaryContainer = 0, onTertiaryContainer = 0;
    QRgb tertiaryFixed = 0, tertiaryFixedDim = 0, onTertiaryFixed = 0, onTertiaryFixedVariant = 0;
    QRgb error = 0, onError = 0, errorContainer = 0, onErrorContainer = 0;
    QRgb surface = 0, onSurface = 0, onSurfaceVariant = 0;
    QRgb surfaceDim = 0, surfaceBright = 0;
    QRgb surfaceContainerLowest = 0, surfaceContainerLow = 0, surfaceContainer = 0;
    QRgb surfaceContainerHigh = 0, surfaceContainerHighest = 0;
    QRgb outline = 0, outlineVariant = 0, shadow = 0, scrim = 0;
    QRgb inverseSurface = 0, onInverseSurface = 0, inversePrimary = 0, surfaceTint = 0;

    bool isDark() const { return brightness == Brightness::Dark; }

    // The scheme generated from a seed colour: the tonal-spot variant of the Material 3
    // dynamic colour system at standard contrast (primary palette at chroma 36 of the
    // seed's hue, secondary 16, tertiary 24 at the hue turned by 60 degrees, neutral 6,
    // neutral variant 8; every role a fixed tone of its palette).
    static ColorScheme fromSeed(QRgb seed, Brightness brightness);

    // Every colour role blended from a (t = 0) to b (t = 1); the brightness is a's below
    // t = 0.5 and b's from there.
    static ColorScheme lerp(const ColorScheme& a, const ColorScheme& b, double t);

    bool operator==(const ColorScheme&) const = default;
};

// A colour with its alpha replaced by round(opacity x 255).
QRgb withOpacity(QRgb color, double opacity);

}  // namespace series
