#pragma once

#include <QLinearGradient>
#include <QRectF>
#include <QRgb>
#include <array>

namespace series {

// The three-colour diagonal gradient of glass surfaces: from the top-left corner to
// the bottom-right one, colours at 0, 0.48 and 1.
struct GlassGradient {
    std::array<QRgb, 3> colors{};
    static constexpr std::array<double, 3> kStops{0.0, 0.48, 1.0};

    QLinearGradient over(const QRectF& rect) const;
    bool operator==(const GlassGradient&) const = default;
};

// The kit's glass background: tinted (blue-white in light, slate in dark) or neutral.
GlassGradient seriesNotesGlassGradient(bool dark, bool neutral = false);

}  // namespace series
