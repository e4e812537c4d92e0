/*
 * Paints a sample of a line pattern with the same stroke routine as the ink, after turning the
 * pattern string into a line style. The setters ask for a repaint only when the value really
 * changes.
 */
#include "design/LinePatternPreview.h"

#include "ink/PenStroke.h"

#include <QPainter>

#include <array>

namespace notes {

LinePatternPreview::LinePatternPreview(const QString& pattern, QRgb color, QWidget* parent)
    : QWidget(parent), pattern_(pattern), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LinePatternPreview::setPattern(const QString& pattern) {
    if (pattern == pattern_)
        return;
    pattern_ = pattern;
    update();
}

void LinePatternPreview::setColor(QRgb color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void LinePatternPreview::paintPreview(QPainter& painter, const QRectF& box, const QString& pattern, QRgb color) {
    // The line runs at mid height and stops 10 short of both sides: a box 100 wide starting at 0
    // gives a line from 10 to 90.
    const std::array<QPointF, 2> points{QPointF(box.left() + 10, box.center().y()),
                                        QPointF(box.right() - 10, box.center().y())};
    // Saved and restored because the painter belongs to the caller, who may go on drawing with it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(color), 2, Qt::SolidLine, Qt::RoundCap));
    PenStrokeOptions options;
    options.line = lineStyleOf(pattern);
    paintPenStroke(painter, points, QColor::fromRgba(color), 2, PenKind::ballpoint, options);
    painter.restore();
}

void LinePatternPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPreview(painter, QRectF(rect()), pattern_, color_);
}

}  // namespace notes
