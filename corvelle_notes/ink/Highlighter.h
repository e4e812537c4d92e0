#pragma once

#include <QPointF>
#include <optional>
#include <span>

class QColor;
class QPainter;

namespace notes {

// The highlighter: a flat translucent band of the given width along the points, with
// round joins and square ends reaching half a width beyond the end points. A
// translucent band is drawn at full strength into an offscreen layer (RasterLayer)
// composited once with the colour's alpha, so the band never darkens where it crosses
// itself.
//
// Any contiguous range `from`..`to` (inclusive; `to` defaults to the last point) can be
// painted alone: a cut range ends at the midpoint of its boundary segment, where the
// neighbouring range begins, so a long stroke can be painted in pieces without seams.
// A band that folds back across its own cut is painted uncut at that end. Points that
// all coincide paint a square of side width.
void paintHighlighter(QPainter& canvas, std::span<const QPointF> points, const QColor& color, double width,
                      qsizetype from = 0, std::optional<qsizetype> to = std::nullopt);

}  // namespace notes
