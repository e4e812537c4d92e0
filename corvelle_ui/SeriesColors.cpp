/*
 * Supplies the kit's scheme, accent and switch theme for a given brightness, from constants in the
 * class.
 */
#include "corvelle_ui/SeriesColors.h"

#include <cmath>

namespace series {

ColorScheme SeriesColors::scheme(Brightness brightness) {
    ColorScheme scheme = ColorScheme::fromSeed(kSeed, brightness);
    const bool dark = brightness == Brightness::Dark;
    // Must follow fromSeed, whose result these assignments partly replace; the other roles stay as
    // seeded.
    scheme.primary = kPrimary;
    scheme.onPrimary = 0xFFFFFFFF;
    scheme.surface = dark ? 0xFF101820 : 0xFFFFFFFF;
    scheme.onSurface = dark ? 0xFFE5EDF6 : 0xFF14212C;
    return scheme;
}

QRgb SeriesColors::primaryForeground() {
    auto toWhite = [](int channel) {
        // Channel 0x3E is 62: 62 + 193 * 0.52 = 162.36, rounded to 162.
        return static_cast<int>(std::lround(channel + (255 - channel) * 0.52));
    };
    return qRgb(toWhite(qRed(kPrimary)), toWhite(qGreen(kPrimary)), toWhite(qBlue(kPrimary)));
}

SwitchTheme SeriesColors::switches(Brightness brightness) {
    SwitchTheme theme;
    theme.brightness = brightness;
    return theme;
}

}  // namespace series
