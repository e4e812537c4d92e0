/*
 * Draws the library's small line icons from code, chosen by name, without image files. The widget
 * stores a name, an optional colour and a size, and hands them to paintGlyph when it paints.
 * paintGlyph reads no member, so its result depends on its arguments alone. A name that matches no
 * branch draws nothing.
 */
#include "library/LibraryGlyph.h"

#include "library/LibraryForeground.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace notes {

LibraryGlyph::LibraryGlyph(const QString& name, std::optional<QRgb> color, double size, QWidget* parent)
    : QWidget(parent), name_(name), color_(color), size_(size) {
    // Mouse events pass through to the widget below, so an icon placed on a button doesn't swallow
    // its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void LibraryGlyph::setColor(std::optional<QRgb> color) {
    color_ = color;
    update();
}

// Rounds up so that a fractional size isn't cut off: 21.5 gives 22 by 22.
QSize LibraryGlyph::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void LibraryGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a colour of its own the glyph asks the theme at each paint, so a theme change shows
    // at the next repaint.
    const QColor color = color_ ? QColor::fromRgba(*color_) : libraryForeground(this);
    paintGlyph(painter, name_, QRectF(rect()), color);
}

void LibraryGlyph::paintGlyph(QPainter& painter, const QString& name, const QRectF& box, const QColor& color) {
    // Paired with the restore at the end, so the caller gets back its own pen, brush, font and
    // transform.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 24-unit grid.
    const double s = std::min(box.width(), box.height()) / 24.0;
    // Centres the square grid in a box of another shape. A 48 by 36 box at the origin gives s =
    // 1.5 and moves the grid's corner to (6, 0).
    painter.translate(box.center() - QPointF(12 * s, 12 * s));
    painter.scale(s, s);
    // The width is in grid units and scales with the glyph: at s = 1.5 the line is 3 units wide in
    // the caller's coordinates.
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("search")) {
        painter.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        painter.drawLine(QPointF(15.5, 15.5), QPointF(20.5, 20.5));
    } else if (name == QLatin1String("clock")) {
        painter.drawEllipse(QPointF(12, 12), 8.5, 8.5);
        painter.drawPolyline(QPolygonF({QPointF(12, 7), QPointF(12, 12), QPointF(15.5, 14)}));
    } else if (name == QLatin1String("sort-az")) {
        QFont font = painter.font();
        // The painter is already scaled, so this is 10 grid units, not 10 screen pixels.
        font.setPixelSize(10);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(1, 1, 12, 11), Qt::AlignCenter, QStringLiteral("A"));
        painter.drawText(QRectF(1, 12, 12, 11), Qt::AlignCenter, QStringLiteral("Z"));
        painter.drawLine(QPointF(18, 4), QPointF(18, 20));
        painter.drawPolyline(QPolygonF({QPointF(15, 17), QPointF(18, 20.5), QPointF(21, 17)}));
    } else if (name == QLatin1String("menu")) {
        for (double y : {6.5, 12.0, 17.5})
            painter.drawLine(QPointF(4, y), QPointF(20, y));
    } else if (name == QLatin1String("delete-forever")) {
        painter.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        painter.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        // The path stays open at the top, where the lid line at 6.5 already runs across.
        QPainterPath bin;
        bin.moveTo(6, 6.5);
        bin.lineTo(7, 20.5);
        bin.lineTo(17, 20.5);
        bin.lineTo(18, 6.5);
        painter.drawPath(bin);
        painter.drawLine(QPointF(9.5, 11), QPointF(14.5, 16));
        painter.drawLine(QPointF(14.5, 11), QPointF(9.5, 16));
    } else if (name == QLatin1String("chevron-down")) {
        painter.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
    } else if (name == QLatin1String("chevron-left")) {
        painter.drawPolyline(QPolygonF({QPointF(15, 5), QPointF(8, 12), QPointF(15, 19)}));
    } else if (name == QLatin1String("close")) {
        painter.drawLine(QPointF(6, 6), QPointF(18, 18));
        painter.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (name == QLatin1String("more")) {
        // The dots are filled without an outline, since the 2-unit pen would widen them from 3.8
        // to 5.8 units.
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        for (double x : {5.5, 12.0, 18.5})
            painter.drawEllipse(QPointF(x, 12), 1.9, 1.9);
    } else if (name == QLatin1String("plus")) {
        painter.drawLine(QPointF(12, 5), QPointF(12, 19));
        painter.drawLine(QPointF(5, 12), QPointF(19, 12));
    } else if (name == QLatin1String("grip")) {
        for (double y : {8.0, 12.0, 16.0})
            painter.drawLine(QPointF(6, y), QPointF(18, y));
    } else if (name == QLatin1String("pencil")) {
        painter.drawPolygon(QPolygonF({QPointF(5, 19), QPointF(6, 15), QPointF(16, 5), QPointF(19, 8), QPointF(9, 18)}));
        painter.drawLine(QPointF(14, 7), QPointF(17, 10));
    } else if (name == QLatin1String("books")) {
        painter.drawRoundedRect(QRectF(4, 5, 4.5, 15), 1, 1);
        painter.drawRoundedRect(QRectF(9.5, 5, 4.5, 15), 1, 1);
        // Keeps the tilt to the third book alone.
        painter.save();
        painter.translate(16, 6);
        painter.rotate(-14);
        painter.drawRoundedRect(QRectF(0, 0, 4.2, 14.5), 1, 1);
        painter.restore();
    } else if (name == QLatin1String("folder")) {
        QPainterPath folder;
        folder.moveTo(3.5, 7);
        folder.lineTo(3.5, 18.5);
        folder.lineTo(20.5, 18.5);
        folder.lineTo(20.5, 8.5);
        folder.lineTo(11.5, 8.5);
        folder.lineTo(9.5, 6);
        folder.lineTo(4.5, 6);
        folder.closeSubpath();
        painter.drawPath(folder);
    } else if (name == QLatin1String("check")) {
        // The painter holds its own copy of the pen, so the new width needs a second setPen.
        pen.setWidthF(2.4);
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
    }
    painter.restore();
}

}  // namespace notes
