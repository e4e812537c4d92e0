/*
 * Turns an icon widget into an image of one colour, paired with its logical size, and draws such
 * an image centred in a box. Placement uses only the logical size, so the pixel ratio affects
 * sharpness and not position.
 */
#include "corvelle_ui/controls/TintedIcon.h"

#include "corvelle_ui/controls/SeriesGlyph.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace series {

TintedIconImage tintedIconImage(QWidget* icon, QRgb color, qreal devicePixelRatio) {
    if (!icon)
        return {};
    if (const auto* glyph = qobject_cast<SeriesGlyph*>(icon)) {
        const double size = glyph->glyphSize();
        return {SeriesGlyph::render(glyph->name(), size, color, devicePixelRatio), QSizeF(size, size)};
    }
    const QSize pixels = icon->size().isEmpty() ? icon->sizeHint() : icon->size();
    if (pixels.isEmpty())
        return {};
    // Rounded up so that no edge is lost: 23 logical pixels at ratio 1.25 need 28.75, so 29.
    QImage image(QSize(int(std::ceil(pixels.width() * devicePixelRatio)), int(std::ceil(pixels.height() * devicePixelRatio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    // The window background is left out, since the tint would turn it into a solid block.
    icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    {
        QPainter tint(&image);
        // SourceIn keeps the alpha already drawn, edges included, and replaces the colour.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(), QSizeF(pixels)), QColor::fromRgba(color));
    }
    return {image, QSizeF(pixels)};
}

void drawCentredIcon(QPainter& painter, const QRectF& box, const TintedIconImage& icon, double opacity) {
    if (icon.image.isNull() || opacity <= 0)
        return;
    painter.save();
    // Opacities multiply: 0.5 under a painter at 0.5 draws at 0.25.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(box.center().x() - icon.size.width() / 2, box.center().y() - icon.size.height() / 2,
                        icon.size.width(), icon.size.height());
    painter.drawImage(target, icon.image);
    painter.restore();
}

}  // namespace series
