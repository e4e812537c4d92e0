/*
 * Scales and centres the canvas so that the whole page fits the given area, then lets the base
 * painter draw in page units.
 */
#include "ink/PaperCenterPainter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace notes {

void PaperCenterPainter::paint(QPainter& canvas, QSizeF size) {
    const double pageWidth = page().width;
    const double pageHeight = page().height;
    if (!(pageWidth > 0) || !(pageHeight > 0) || !std::isfinite(pageWidth + pageHeight))
        return;
    // The smaller ratio fits both axes: a 100 x 200 page in 100 x 100 gets 0.5 and moves 25 right.
    const double scale = std::min(size.width() / pageWidth, size.height() / pageHeight);
    if (!(scale > 0) || !std::isfinite(scale))
        return;
    canvas.save();
    canvas.setClipRect(QRectF(0, 0, size.width(), size.height()), Qt::IntersectClip);
    canvas.translate((size.width() - pageWidth * scale) / 2, (size.height() - pageHeight * scale) / 2);
    canvas.scale(scale, scale);
    InkPainter::paint(canvas, QSizeF(pageWidth, pageHeight));
    canvas.restore();
}

}  // namespace notes
