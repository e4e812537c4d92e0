/*
 * Draws either a turning arc or a still icon, chosen once at construction. While saving, a timer
 * owned by the widget advances the angle that the paint handler reads; otherwise no timer is made.
 */
#include "editor/ManualSaveIcon.h"

#include "corvelle_ui/SeriesIcon.h"
#include "design/NotesIcon.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace notes {

ManualSaveIcon::ManualSaveIcon(bool saving, QWidget* parent) : QWidget(parent), saving_(saving) {
    setObjectName(QStringLiteral("manual-save-icon"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(28, 28);
    if (saving_) {
        timer_ = new QTimer(this);
        timer_->setInterval(33);
        connect(timer_, &QTimer::timeout, this, [this] {
            // Twelve degrees every 33 ms makes a full turn in 30 ticks, about one second; fmod
            // brings 348 + 12 back to 0.
            turn_ = std::fmod(turn_ + 12, 360);
            // The button draws this icon in its own paint: it repaints with it.
            if (QWidget* button = parentWidget())
                button->update();
            update();
        });
        timer_->start();
    }
}

void ManualSaveIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRgb color = series::SeriesIcon::resolveColor(this, std::nullopt);
    if (saving_) {
        painter.setPen(QPen(QColor::fromRgba(color), 2, Qt::SolidLine, Qt::RoundCap));
        const QRectF spinner(3.5 + 1, 3.5 + 1, 21 - 2, 21 - 2);
        // drawArc takes sixteenths of a degree, counterclockwise when positive, so the minus sign
        // turns the arc clockwise.
        painter.drawArc(spinner, int(-turn_ * 16), 270 * 16);
        return;
    }
    painter.drawImage(QRectF(2, 2, 24, 24),
                      NotesIcon::render(QStringLiteral("save"), 24, color, false, painter.device()->devicePixelRatioF()));
}

}  // namespace notes
