#pragma once

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"

namespace series {

// The kit's colours.
class SeriesColors {
public:
    static constexpr QRgb kSeed = 0xFF809BBB;
    static constexpr QRgb kPrimary = 0xFF3E5D83;

    // The scheme seeded from kSeed, with the kit's primary, on-primary, surface and
    // on-surface.
    static ColorScheme scheme(Brightness brightness);
    // kPrimary taken 52 % of the way to white: the accent on dark backgrounds.
    static QRgb primaryForeground();
    static SwitchTheme switches(Brightness brightness);
};

}  // namespace series
