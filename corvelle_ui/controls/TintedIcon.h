#pragma once

// An icon view drawn in one colour by the controls that tint their icon themselves.

#include <QImage>
#include <QRgb>
#include <QSizeF>

class QPainter;
class QRectF;
class QWidget;

namespace series {

struct TintedIconImage {
    QImage image;
    QSizeF size;  // logical pixels
};

// `icon` drawn with every painted pixel in `color` at the ratio `devicePixelRatio`: a glyph
// view renders its vector file, any other widget is rendered (with its children) and
// tinted. Null image for a null icon, an icon of no size or a missing glyph file.
TintedIconImage tintedIconImage(QWidget* icon, QRgb color, qreal devicePixelRatio);

// Draws `icon` centred in `box` at `opacity` (times the painter's).
void drawCentredIcon(QPainter& painter, const QRectF& box, const TintedIconImage& icon, double opacity);

}  // namespace series
