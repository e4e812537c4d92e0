/*
 * Strokes a handful of named icons with QPainter on a 24-unit grid, as a widget or directly into a
 * caller's rectangle. The widget stores a name, a size and an optional colour, and does no drawing
 * of its own: its paint event settles the colour and passes everything to the static paint. The
 * names accepted by draws and the branches of paint are two separate lists, so a new glyph has to
 * be entered in both.
 */
#include "editor/HeaderGlyph.h"

#include "corvelle_ui/SeriesIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace notes {

HeaderGlyph::HeaderGlyph(const QString& name, double size, std::optional<QRgb> color, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color) {
    // Leaves the area around the strokes clear, so whatever lies behind the widget shows through.
    setAttribute(Qt::WA_TranslucentBackground);
    // The fixed size derives from size_, which the initialiser list has already set by this point.
    setFixedSize(sizeHint());
}

QSize HeaderGlyph::sizeHint() const {
    // Rounds a fractional size up so the glyph is not cut off: 22.5 gives a 23-pixel widget, in
    // which the glyph still covers 22.5.
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

bool HeaderGlyph::draws(const QString& name) {
    return name == QLatin1String("bookmark-add") || name == QLatin1String("search") ||
           name == QLatin1String("gesture") || name == QLatin1String("hearing") ||
           name == QLatin1String("handwriting");
}

void HeaderGlyph::paint(QPainter& painter, const QString& name, const QRectF& box, QRgb color) {
    // The pen, brush, hint and transform set below are undone by the restore at the end, so the
    // caller's painter comes back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // The pen width scales with the grid: a 48-pixel box doubles everything, and the 1.8 stroke
    // becomes 3.6 pixels wide. A box that is not square stretches the glyph.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(QColor::fromRgba(color), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("bookmark-add")) {
        QPainterPath mark;
        // The outline stays open between (13, 4.5) and (16.5, 12), which leaves the top right
        // corner free for the plus centred on (18, 6.5).
        mark.moveTo(13, 4.5);
        mark.lineTo(7, 4.5);
        mark.quadTo(5.5, 4.5, 5.5, 6);
        mark.lineTo(5.5, 20);
        mark.lineTo(11, 16.5);
        mark.lineTo(16.5, 20);
        mark.lineTo(16.5, 12);
        painter.drawPath(mark);
        painter.drawLine(QPointF(18, 3.5), QPointF(18, 9.5));
        painter.drawLine(QPointF(15, 6.5), QPointF(21, 6.5));
    } else if (name == QLatin1String("search")) {
        painter.drawEllipse(QPointF(10, 10), 5.8, 5.8);
        // The painter holds its own copy of the pen, so the thicker handle needs a second setPen.
        pen.setWidthF(2.2);
        painter.setPen(pen);
        painter.drawLine(QPointF(14.3, 14.3), QPointF(20, 20));
    } else if (name == QLatin1String("handwriting")) {
        // A written stroke turning into a typed letter.
        QPainterPath stroke;
        stroke.moveTo(3.5, 15);
        stroke.cubicTo(5, 10, 7, 9, 8, 12);
        stroke.cubicTo(9, 15, 10.5, 15, 11, 12.5);
        painter.drawPath(stroke);
        painter.drawLine(QPointF(12.5, 12), QPointF(14.5, 12));
        painter.drawLine(QPointF(13.8, 10.8), QPointF(14.8, 12));
        painter.drawLine(QPointF(13.8, 13.2), QPointF(14.8, 12));
        QPainterPath letter;
        letter.moveTo(16, 18.5);
        letter.lineTo(18.5, 6);
        letter.lineTo(21, 18.5);
        painter.drawPath(letter);
        // At this height the letter's legs stand at about 16.8 and 20.2, so the bar just reaches
        // both.
        painter.drawLine(QPointF(16.9, 14.5), QPointF(20.1, 14.5));
    } else if (name == QLatin1String("gesture")) {
        QPainterPath scribble;
        scribble.moveTo(3.5, 8);
        scribble.cubicTo(6, 3, 10, 4, 8, 9);
        scribble.cubicTo(6, 14, 4, 18, 7.5, 18);
        scribble.cubicTo(11, 18, 12, 11, 15, 11);
        scribble.cubicTo(17.5, 11, 16, 17, 18.5, 17);
        scribble.cubicTo(19.8, 17, 20.5, 15.5, 21, 14.5);
        painter.drawPath(scribble);
    } else if (name == QLatin1String("hearing")) {
        QPainterPath ear;
        ear.moveTo(8, 9.5);
        ear.cubicTo(8, 5.5, 10.5, 3.5, 13, 3.5);
        ear.cubicTo(16, 3.5, 18.5, 6, 18.5, 9.5);
        ear.cubicTo(18.5, 12.5, 15.5, 13.5, 15, 16);
        ear.cubicTo(14.5, 18.8, 13, 20.5, 10.5, 20.5);
        ear.cubicTo(9, 20.5, 8, 19.8, 7.5, 19);
        painter.drawPath(ear);
        QPainterPath inner;
        inner.moveTo(11, 10);
        inner.cubicTo(11, 8, 12, 6.8, 13.3, 6.8);
        inner.cubicTo(14.8, 6.8, 15.8, 8, 15.8, 9.5);
        inner.cubicTo(15.8, 11, 14, 11.5, 13.5, 12.5);
        painter.drawPath(inner);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise: from 100 degrees over
        // 160 to 260, the left side of the ellipse.
        painter.drawArc(QRectF(2.5, 4, 5, 10), 100 * 16, 160 * 16);
    }
    painter.restore();
}

void HeaderGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRgb color = series::SeriesIcon::resolveColor(this, color_);
    paint(painter, name_, QRectF(QPointF(), QSizeF(size_, size_)), color);
}

}  // namespace notes
