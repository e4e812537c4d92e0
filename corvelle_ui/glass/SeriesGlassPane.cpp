/*
 * Paints a rounded pane by filling one path twice, first with the blurred backdrop and then with
 * the tint. The path lives in the backdrop and is rebuilt when the radius or size changes, so both
 * fills share the same edge.
 */
#include "corvelle_ui/glass/SeriesGlassPane.h"

#include "corvelle_ui/glass/SeriesBackdrop.h"

#include <QPainter>
#include <QPainterPath>

namespace series {

SeriesGlassPane::SeriesGlassPane(QWidget* parent, qreal sigma, qreal radius, QColor tint)
    : QWidget(parent), backdrop_(new SeriesBackdrop(this, sigma)), radius_(radius), tint_(tint) {
    setAttribute(Qt::WA_TranslucentBackground);
    updateShape();
}

void SeriesGlassPane::setRadius(qreal radius) {
    radius_ = radius;
    updateShape();
}

void SeriesGlassPane::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

void SeriesGlassPane::updateShape() {
    QPainterPath path;
    // Half the shorter side is the limit: a 200 by 20 pane with radius 16 gets 10.
    const qreal r = std::min(radius_, std::min(width(), height()) / 2.0);
    path.addRoundedRect(QRectF(rect()), r, r);
    backdrop_->setShape(path);
}

void SeriesGlassPane::resizeEvent(QResizeEvent*) { updateShape(); }

void SeriesGlassPane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    backdrop_->paint(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(backdrop_->shape(), tint_);
}

}  // namespace series
