/*
 * Draws a rounded corner mark in a translucent widget. The colour comes from the theme, and a
 * change reported by the glass context watch leads to a repaint only when the mark itself differs.
 */
#include "design/NotesResizeCorner.h"

#include "design/GlassForeground.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"

#include <QEvent>
#include <QPainter>

namespace notes {

// The points are fractions of the box, so the mark scales with it. In a 100 by 100 box it runs
// from (25, 78) to (48, 78), curves around (78, 78) to (78, 48) and ends at (78, 25).
QPainterPath ResizeCornerMark::path(QSizeF box) {
    const qreal w = box.width();
    const qreal h = box.height();
    QPainterPath path(QPointF(0.25 * w, 0.78 * h));
    path.lineTo(0.48 * w, 0.78 * h);
    path.quadTo(QPointF(0.78 * w, 0.78 * h), QPointF(0.78 * w, 0.48 * h));
    path.lineTo(0.78 * w, 0.25 * h);
    return path;
}

void ResizeCornerMark::paint(QPainter& painter, QSizeF box) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path(box));
    painter.restore();
}

NotesResizeCorner::NotesResizeCorner(QWidget* parent) : QWidget(parent), watch_(new GlassContextWatch(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Set before the first refresh(), which compares the new colour against this one.
    mark_.color = resolvedColor();
    connect(watch_, &GlassContextWatch::changed, this, &NotesResizeCorner::refresh);
}

QColor NotesResizeCorner::resolvedColor() const {
    return QColor::fromRgba(series::withOpacity(series::Theme::of(this).colorScheme.onSurface, 0.6));
}

void NotesResizeCorner::refresh() {
    const ResizeCornerMark next{resolvedColor()};
    if (!next.shouldRepaint(mark_))
        return;
    mark_ = next;
    update();
}

void NotesResizeCorner::paintEvent(QPaintEvent*) {
    ++paintCount_;
    QPainter painter(this);
    mark_.paint(painter, QSizeF(size()));
}

}  // namespace notes
