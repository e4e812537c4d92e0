/*
 * Animates an endless indicator from one counter: the timer advances the phase through 0 to 59 and
 * requests a repaint, and paintEvent turns the phase into a position. One cycle takes 60 * 33 ms,
 * about 2 seconds.
 */
#include "library/LibraryProgress.h"

#include "library/LibraryForeground.h"

#include <QPainter>
#include <QTimer>

namespace notes {

LibraryProgress::LibraryProgress(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setObjectName(kind == Kind::Spinner ? QStringLiteral("library-spinner") : QStringLiteral("library-progress"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_ = new QTimer(this);
    timer_->setInterval(33);
    connect(timer_, &QTimer::timeout, this, [this] {
        phase_ = (phase_ + 1) % 60;
        update();
    });
    timer_->start();
    if (kind == Kind::Bar)
        setFixedHeight(3);
}

QSize LibraryProgress::sizeHint() const { return kind_ == Kind::Bar ? QSize(200, 3) : QSize(36, 36); }

void LibraryProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = libraryForeground(this);
    if (kind_ == Kind::Bar) {
        QColor track = color;
        track.setAlphaF(0.15);
        painter.fillRect(rect(), track);
        const double t = phase_ / 60.0;
        const double w = width() * 0.35;
        // At width 200 the block is 70 wide and its left edge runs from -70 through 65 at phase 30
        // towards 200, so it enters and leaves past the edges.
        painter.fillRect(QRectF(-w + t * (width() + w), 0, w, height()), color);
        return;
    }
    const double side = std::min(width(), height()) - 6;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, negative being clockwise; 60 steps of 6 degrees
    // make a full turn, so the wrap to 0 does not jump.
    painter.drawArc(box, -phase_ * 6 * 16, 270 * 16);
}

}  // namespace notes
