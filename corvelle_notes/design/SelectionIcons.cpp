/*
 * Draws line icons from code and maps button labels to their names. paintSelectionIcon() works on
 * a grid of 24 by 24 units scaled into the target box, so the shapes hold at different sizes.
 * SelectionIconView repaints through it with its own colour or the theme's, and the rotate icon is
 * a view with a fixed name.
 */
#include "design/SelectionIcons.h"

#include "corvelle_ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace notes {

// The painter's state is saved and restored, so the caller's pen, brush and transform are
// unchanged afterwards. A name that matches no branch gets the rotating arrow.
void paintSelectionIcon(QPainter& painter, const QString& name, const QColor& color, const QRectF& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(box.topLeft());
    // The pen is scaled too: in a box of 20, its width of 1.8 becomes 1.5. Line centres need to
    // stay between 0.9 and 23.1 units, or the stroke leaves the box.
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("trash")) {
        painter.drawRoundedRect(QRectF(6, 7.5, 12, 15), 2, 2);
        painter.drawLine(QPointF(4, 7.5), QPointF(20, 7.5));
        painter.drawPolyline(QPolygonF({QPointF(9, 7.5), QPointF(9, 4.5), QPointF(15, 4.5), QPointF(15, 7.5)}));
        painter.drawLine(QPointF(10, 11.5), QPointF(10, 18.5));
        painter.drawLine(QPointF(14, 11.5), QPointF(14, 18.5));
    } else if (name == QLatin1String("copy")) {
        painter.drawRoundedRect(QRectF(8.5, 7.5, 12, 14), 1.5, 1.5);
        painter.drawPolyline(QPolygonF({QPointF(4.5, 17.5), QPointF(4.5, 3.5), QPointF(16.5, 3.5)}));
    } else if (name == QLatin1String("layers")) {
        painter.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(12, 2), QPointF(21, 8), QPointF(12, 14)}));
        painter.drawPolyline(QPolygonF({QPointF(3, 13), QPointF(12, 19), QPointF(21, 13)}));
    } else if (name == QLatin1String("palette")) {
        // The last curve returns to the starting point at (12, 3), which closes the outline.
        QPainterPath outline(QPointF(12, 3));
        outline.cubicTo(QPointF(17.5, 3), QPointF(21, 6.5), QPointF(21, 11));
        outline.cubicTo(QPointF(21, 14), QPointF(18.5, 15), QPointF(16, 14.5));
        outline.cubicTo(QPointF(13.5, 14.5), QPointF(13, 17), QPointF(14, 19.5));
        outline.cubicTo(QPointF(14.5, 21.5), QPointF(3, 22), QPointF(3, 12));
        outline.cubicTo(QPointF(3, 7), QPointF(7, 3), QPointF(12, 3));
        painter.drawPath(outline);
        // The dots are filled without a pen, since a stroke of 1.8 would nearly double their
        // radius of 1.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const QPointF dot : {QPointF(7.5, 13), QPointF(8, 9), QPointF(11.5, 6.8), QPointF(15.5, 7.8)})
            painter.drawEllipse(dot, 1, 1);
    } else {
        // Three quarters of a circle turning counter-clockwise, open at the upper right,
        // with an arrow head at its start.
        const QRectF circle(4.5, 4.5, 15, 15);
        QPainterPath arc;
        const double start = 80;  // degrees, counter-clockwise from three o'clock
        const double radians = start * std::numbers::pi / 180;
        // The sine is subtracted because y grows downwards while the angle runs counter-clockwise.
        // At 80 degrees the tip lies at about (13.3, 4.6).
        const QPointF tip(12 + 7.5 * std::cos(radians), 12 - 7.5 * std::sin(radians));
        // Starting at the tip keeps arcTo() from joining the arc to the origin with a line. The
        // sweep of 270 degrees ends at 350, just below three o'clock.
        arc.moveTo(tip);
        arc.arcTo(circle, start, 270);
        painter.drawPath(arc);
        // The two legs run right and down from the tip and form the arrow head.
        painter.drawLine(tip, tip + QPointF(5, 0));
        painter.drawLine(tip, tip + QPointF(0, 5));
    }
    painter.restore();
}

// Matches parts of a label, and the first hit wins: "色を削除" gives the trash, not the palette. An
// empty result tells SelectionButton to keep the icon it was given.
QString selectionIconFor(const QString& label) {
    if (label.contains(QStringLiteral("削除")))
        return QStringLiteral("trash");
    if (label.contains(QStringLiteral("コピー")))
        return QStringLiteral("copy");
    if (label.contains(QStringLiteral("レイヤー")))
        return QStringLiteral("layers");
    if (label.contains(QStringLiteral("色")))
        return QStringLiteral("palette");
    return {};
}

SelectionIconView::SelectionIconView(const QString& name, double size, QWidget* parent)
    : QWidget(parent), name_(name) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Rounded up so that a fractional size still fits: 20.5 gives a square of 21.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
}

// An empty colour returns the icon to the theme's.
void SelectionIconView::setColor(std::optional<QColor> color) {
    if (color_ == color)
        return;
    color_ = color;
    update();
}

void SelectionIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The theme is read at every paint, so no colour is stored that could go stale. Dimming
    // multiplies the alpha already there: 0.5 becomes 0.19.
    QColor color = color_.value_or(QColor::fromRgba(series::Theme::of(this).colorScheme.onSurface));
    // A disabled button's icon is dimmed.
    if (!isEnabled())
        color.setAlphaF(color.alphaF() * 0.38);
    paintSelectionIcon(painter, name_, color, QRectF(rect()));
}

// selectionIconFor() never returns "rotate"; the name reaches the arrow through the final branch
// of paintSelectionIcon().
SelectionRotateIcon::SelectionRotateIcon(QWidget* parent) : SelectionIconView(QStringLiteral("rotate"), kSize, parent) {}

}  // namespace notes
