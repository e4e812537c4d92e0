/*
 * Draws the small line icons in code, without image files. A glyph name becomes a path on a square
 * design box, the painter scales that box to the requested area and strokes the path in one
 * colour, and the widget repaints itself when its name changes. The colour is looked up at each
 * paint, so the widget does not store it.
 */
#include "library/LibraryActionIcon.h"

#include "corvelle_ui/Theme.h"

#include <QPainter>
#include <QPen>

namespace notes {

namespace {

// A corner: a quadratic curve whose control point is (a, b), ending at (c, d).
void corner(QPainterPath& path, double a, double b, double c, double d) { path.quadTo(a, b, c, d); }

}  // namespace

QPainterPath ActionPainter::glyph(const QString& name) {
    QPainterPath path;
    if (name == QLatin1String("move")) {
        path.moveTo(3, 19);
        path.lineTo(3, 6);
        corner(path, 3, 4, 5, 4);
        path.lineTo(9, 4);
        path.lineTo(12, 7);
        path.lineTo(19, 7);
        corner(path, 21, 7, 21, 9);
        path.lineTo(21, 19);
        corner(path, 21, 21, 19, 21);
        path.lineTo(5, 21);
        corner(path, 3, 21, 3, 19);
        // The arrow is added as two further subpaths, so no stroke links it to the folder outline.
        // The head turns at (17, 14), which is where the shaft ends.
        path.moveTo(7, 14);
        path.lineTo(17, 14);
        path.moveTo(14, 11);
        path.lineTo(17, 14);
        path.lineTo(14, 17);
    } else if (name == QLatin1String("share")) {
        path.moveTo(5, 10);
        path.lineTo(5, 19);
        corner(path, 5, 21, 7, 21);
        path.lineTo(17, 21);
        corner(path, 19, 21, 19, 19);
        path.lineTo(19, 10);
        path.moveTo(12, 15);
        path.lineTo(12, 3);
        path.moveTo(8, 7);
        path.lineTo(12, 3);
        path.lineTo(16, 7);
    } else {
        path.moveTo(6, 6);
        path.lineTo(18, 18);
        path.moveTo(18, 6);
        path.lineTo(6, 18);
    }
    return path;
}

void ActionPainter::paint(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is scaled together with the path: in a 48 x 48 area the factor is 2 and the 1.7
    // units become 3.4 pixels.
    painter.scale(size.width() / kDesignSize, size.height() / kDesignSize);
    QPen pen(color_, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyph(name_));
    painter.restore();
}

LibraryActionIcon::LibraryActionIcon(const QString& name, QWidget* parent) : QWidget(parent), name_(name) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(24, 24);
}

void LibraryActionIcon::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    update();
}

QColor LibraryActionIcon::resolvedColor() const {
    // The theme's value carries an alpha channel, which fromRgba keeps; the plain QColor
    // constructor would make the colour opaque.
    if (const std::optional<QRgb> themed = series::Theme::of(this).iconTheme.color)
        return QColor::fromRgba(*themed);
    return QColor(Qt::black);
}

void LibraryActionIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ActionPainter(name_, resolvedColor()).paint(painter, QSizeF(size()));
}

}  // namespace notes
