/*
 * Paints a small set of named icons as vector shapes. The widget only stores the name, size and
 * colour and hands them to the static paint, which can also be called with another painter; the
 * coordinates there lie on a 24-unit grid that the painter's scale turns into the wanted size. A
 * name that matches no branch draws nothing.
 */
#include "editor/ToolbarGlyph.h"

#include "design/GlassButton.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace notes {

ToolbarGlyph::ToolbarGlyph(const QString& name, double size, QRgb color, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Drawn in its own colour at its own size, it needs no parent to paint alike.
    setProperty(GlassButton::kPaintsAlone, true);
    resize(sizeHint());
}

// Rounded up so that a fractional size is not cut off: 22.5 gives a 23-pixel square with the glyph
// at its top left.
QSize ToolbarGlyph::sizeHint() const {
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void ToolbarGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, name_, size_, color_);
}

void ToolbarGlyph::paint(QPainter& painter, const QString& name, double size, QRgb color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen scales with the grid: at size 36 the factor is 1.5 and the 1.8 stroke comes out 2.7
    // wide.
    painter.scale(size / 24.0, size / 24.0);
    const QColor ink = QColor::fromRgba(color);
    QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("category")) {
        QPainterPath triangle;
        triangle.moveTo(12, 3);
        triangle.lineTo(17, 11);
        triangle.lineTo(7, 11);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawEllipse(QRectF(4, 14, 7, 7));
        painter.drawRoundedRect(QRectF(13.5, 14, 7, 7), 1, 1);
    } else if (name == QLatin1String("globe")) {
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        painter.drawEllipse(QRectF(8, 3, 8, 18));
        painter.drawLine(QPointF(3.5, 9), QPointF(20.5, 9));
        painter.drawLine(QPointF(3.5, 15), QPointF(20.5, 15));
        painter.drawLine(QPointF(12, 3), QPointF(12, 21));
    } else if (name == QLatin1String("layers")) {
        auto sheet = [](double y) {
            QPainterPath path;
            path.moveTo(12, y);
            path.lineTo(21, y + 4.5);
            path.lineTo(12, y + 9);
            path.lineTo(3, y + 4.5);
            path.closeSubpath();
            return path;
        };
        painter.setBrush(Qt::NoBrush);
        // Only the lower edges of the two sheets underneath are drawn, so no hidden lines show
        // through the unfilled top sheet.
        QPainterPath lower;
        lower.moveTo(3, 12.5);
        lower.lineTo(12, 17);
        lower.lineTo(21, 12.5);
        painter.drawPath(lower);
        QPainterPath lowest;
        lowest.moveTo(3, 16.5);
        lowest.lineTo(12, 21);
        lowest.lineTo(21, 16.5);
        painter.drawPath(lowest);
        painter.drawPath(sheet(3.5));
    } else if (name == QLatin1String("sagebloom")) {
        // The petals are filled shapes; an outline would thicken them.
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        for (int i = 0; i < 5; ++i) {
            // Restored after each petal, so the angles do not add up: the five turns are 0, 72,
            // 144, 216 and 288 degrees.
            painter.save();
            painter.translate(12, 12);
            painter.rotate(i * 72);
            QPainterPath petal;
            petal.moveTo(0, -2.2);
            petal.cubicTo(3.2, -4, 3.2, -9, 0, -10.5);
            petal.cubicTo(-3.2, -9, -3.2, -4, 0, -2.2);
            painter.drawPath(petal);
            painter.restore();
        }
        painter.drawEllipse(QPointF(12, 12), 1.6, 1.6);
    }
    painter.restore();
}

}  // namespace notes
