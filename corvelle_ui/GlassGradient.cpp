/*
 * Supplies translucent glass colours and spreads them diagonally over a rectangle.
 */
#include "corvelle_ui/GlassGradient.h"

#include <QColor>

namespace series {

QLinearGradient GlassGradient::over(const QRectF& rect) const {
    // The end points are in the rectangle's own coordinates, so a moved or resized surface needs a
    // new gradient.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    for (size_t i = 0; i < colors.size(); ++i)
        gradient.setColorAt(kStops[i], QColor::fromRgba(colors[i]));
    return gradient;
}

GlassGradient seriesNotesGlassGradient(bool dark, bool neutral) {
    if (neutral) {
        // Neutral alphas (0xF0 to 0xFA) let less through than the tinted ones (0x80 to 0xC7).
        return dark ? GlassGradient{{0xF027272A, 0xF01C1C1E, 0xF0242426}}
                    : GlassGradient{{0xFAFFFFFF, 0xF5FAFAFA, 0xFAFFFFFF}};
    }
    return dark ? GlassGradient{{0xB8333D4A, 0x99111927, 0xAA283548}}
                : GlassGradient{{0xC7FFFFFF, 0x80EAF2FE, 0xB8F7FBFF}};
}

}  // namespace series
