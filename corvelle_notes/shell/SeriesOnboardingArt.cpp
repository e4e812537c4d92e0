/*
 * Draws one illustration centred in the widget, keeping a copy scaled to device pixels between
 * paints so that the smooth scaling runs again only when the target's pixel size changes.
 */
#include "shell/SeriesOnboardingArt.h"

#include "design/NotesIcon.h"

#include <QPainter>

namespace notes {

SeriesOnboardingArt::SeriesOnboardingArt(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onboarding-art"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Decoration only: nothing for assistive technology to announce.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
    setFocusPolicy(Qt::NoFocus);
}

QImage SeriesOnboardingArt::image() { return NotesIcon::assetImage(QLatin1String(kAsset)); }

QRectF SeriesOnboardingArt::fittedRect(QSizeF image, QSizeF box) {
    if (image.isEmpty() || box.isEmpty())
        return {};
    // A 400×200 image in a 300×300 box becomes 300×150 and is placed at (0, 75).
    const QSizeF fitted = image.scaled(box, Qt::KeepAspectRatio);
    return QRectF(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted);
}

void SeriesOnboardingArt::paintEvent(QPaintEvent*) {
    const QImage art = image();
    if (art.isNull())
        return;
    const QRectF target = fittedRect(art.size(), size());
    if (target.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (target.size() * ratio).toSize();
    // Compared in device pixels: a 300×150 target at ratio 2 needs a 600×300 pixmap, which the
    // ratio set on it brings back to 300×150 when drawn.
    if (scaled_.isNull() || scaled_.size() != pixels) {
        scaled_ = QPixmap::fromImage(art.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(target.topLeft(), scaled_);
}

}  // namespace notes
