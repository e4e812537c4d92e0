#pragma once

#include <QImage>
#include <array>

namespace series {

// Gaussian blur approximated by three box passes (each a running sum), used for
// backdrop glass and for soft shadows. Works on Format_ARGB32_Premultiplied and on
// Format_Alpha8; other formats are converted to premultiplied ARGB first. Pixels
// beyond the edges repeat the edge pixel, so a blurred backdrop never darkens at the
// window border.
namespace BoxBlur {

// Odd widths of the three boxes whose combined variance is closest to sigma².
std::array<int, 3> boxWidths(double sigma);

// The factor a blur of this sigma runs downscaled by, so that the residual sigma stays
// near 3 px: 8 from sigma 24, 4 from 12, 3 from 7.5, 2 above 3, else 1.
int downscaleFactor(double sigma);

// A blur radius of the design tools as a Gaussian sigma.
constexpr double sigmaForRadius(double radius) { return radius > 0 ? 0.57735 * radius + 0.5 : 0.0; }

// Blurs in place at full resolution.
void blurInPlace(QImage& image, double sigma);

// A blurred copy at full resolution.
QImage blurred(const QImage& image, double sigma);

// A blurred copy computed at 1/downscaleFactor(sigma) and returned at that small size;
// *factor receives the factor the caller scales it back up by (drawn with
// SmoothPixmapTransform).
QImage blurredSmall(const QImage& image, double sigma, int* factor);

}  // namespace BoxBlur

}  // namespace series
