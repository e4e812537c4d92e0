/*
 * Draws a three-quarter arc whose start angle follows an endless one-second animation, each step
 * of which schedules a repaint.
 */
#include "shell/LoadingSpinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace notes {

LoadingSpinner::LoadingSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(36, 36);
    turn_ = new QVariantAnimation(this);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    turn_->start();
}

void LoadingSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 3.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise, so the minus turns the arc
    // clockwise: at 90.0 the start is -1440.
    const int start = int(-turn_->currentValue().toDouble() * 16);
    painter.drawArc(QRectF(rect()).adjusted(4, 4, -4, -4), start, 270 * 16);
}

}  // namespace notes
