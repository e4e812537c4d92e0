#include "audio/RecordingViews.h"

#include "design/NotesColors.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace notes {

QLabel* recordingLabel(const QString& text, int pixelSize, QWidget* parent, int weight) {
    auto* made = new QLabel(text, parent);
    QFont font = made->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    made->setFont(font);
    made->setWordWrap(true);
    return made;
}

QImage recordingGlyph(const QString& name, double size, QRgb color, qreal devicePixelRatio) {
    const int side = std::max(1, int(std::ceil(size * devicePixelRatio)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = QColor::fromRgba(color);
    const double s = size / 24.0;  // drawn on a 24-unit square
    painter.scale(s, s);
    const QPen line(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (name == QLatin1String("record")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QRectF(5, 5, 14, 14));
    } else if (name == QLatin1String("stop")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(QRectF(6, 6, 12, 12), 2.5, 2.5);
    } else if (name == QLatin1String("play")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        QPainterPath triangle;
        triangle.moveTo(8, 5);
        triangle.lineTo(19, 12);
        triangle.lineTo(8, 19);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    } else if (name == QLatin1String("pause")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(QRectF(7, 5, 3.5, 14), 1.2, 1.2);
        painter.drawRoundedRect(QRectF(13.5, 5, 3.5, 14), 1.2, 1.2);
    } else if (name == QLatin1String("subtitles")) {
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(3, 5, 18, 14), 3, 3);
        painter.drawLine(QPointF(7, 11), QPointF(11, 11));
        painter.drawLine(QPointF(13, 11), QPointF(17, 11));
        painter.drawLine(QPointF(7, 15), QPointF(14, 15));
    } else if (name == QLatin1String("copy")) {
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(8, 8, 12, 13), 2.5, 2.5);
        QPainterPath back;
        back.moveTo(5, 16);
        back.lineTo(5, 5.5);
        back.quadTo(5, 3.5, 7, 3.5);
        back.lineTo(15, 3.5);
        painter.drawPath(back);
    } else if (name == QLatin1String("regenerate")) {
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(5, 5, 14, 14), 60 * 16, 280 * 16);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        QPainterPath head;
        head.moveTo(15.2, 2.6);
        head.lineTo(19.2, 6.6);
        head.lineTo(13.6, 8.2);
        head.closeSubpath();
        painter.drawPath(head);
    } else if (name == QLatin1String("more")) {
        painter.setPen(line);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QList<QPointF>{{7, 10}, {12, 15}, {17, 10}});
    }
    return image;
}

RecordingProgress::RecordingProgress(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setObjectName(kind == Kind::Bar ? QStringLiteral("recording-progress") : QStringLiteral("recording-spinner"));
    if (kind == Kind::Bar)
        setFixedHeight(3);
    else
        setFixedSize(36, 36);
    phase_ = new QVariantAnimation(this);
    phase_->setStartValue(0.0);
    phase_->setEndValue(1.0);
    phase_->setDuration(kind == Kind::Bar ? 1400 : 1100);
    phase_->setLoopCount(-1);
    connect(phase_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void RecordingProgress::showEvent(QShowEvent*) { phase_->start(); }

void RecordingProgress::hideEvent(QHideEvent*) { phase_->stop(); }

void RecordingProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = QColor::fromRgba(NotesColors::accent(this));
    const double t = phase_->currentValue().toDouble();
    if (kind_ == Kind::Bar) {
        QColor track = primary;
        track.setAlphaF(0.18);
        painter.fillRect(rect(), track);
        // A segment a third as long as the bar, sliding in from the left and out at the right.
        const double length = width() / 3.0;
        const double x = -length + t * (width() + length);
        painter.fillRect(QRectF(x, 0, length, height()), primary);
        return;
    }
    painter.setPen(QPen(primary, 3.5, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
    const int start = int(-t * 360 * 16);
    const int span = int((70 + 200 * std::abs(std::sin(t * M_PI))) * 16);
    painter.drawArc(ring, start, span);
}

}  // namespace notes
