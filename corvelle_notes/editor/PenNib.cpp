/*
 * Draws each writing tool as layered vector shapes in a fixed 32 x 48 space. paintPenNib maps that
 * space onto the caller's box and picks the shapes: the erasers and the laser are drawn whole,
 * while the other kinds get a barrel from paintBody and then a tip over it. Later shapes cover
 * earlier ones, so the order of calls is part of the picture. The PenNib widget keeps a kind and a
 * colour and hands both to paintPenNib when it paints.
 */
#include "editor/PenNib.h"

#include "editor/SavedPen.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace notes {

namespace {

// Keeps the alpha byte of the value, which the QColor constructor taking a QRgb would ignore.
QColor argb(quint32 value) { return QColor::fromRgba(value); }

// The colour with its opacity set to `opacity` (0..1).
QColor withOpacity(const QColor& color, double opacity) {
    QColor c = color;
    c.setAlphaF(float(opacity));
    return c;
}

// Blended toward white (`amount` > 0) or black (`amount` < 0) by the fraction; the
// opacity stays.
QColor lightened(const QColor& color, double amount) {
    // Channel 100 becomes 178 at 0.5 (100 + 155 * 0.5 = 177.5, rounded) and 72 at -0.28 (100 *
    // 0.72). Amounts within -1..1 keep the result in 0..255.
    auto mix = [amount](int channel) {
        return amount >= 0 ? int(std::lround(channel + (255 - channel) * amount))
                           : int(std::lround(channel * (1 + amount)));
    };
    return QColor(mix(color.red()), mix(color.green()), mix(color.blue()), color.alpha());
}
QColor darkened(const QColor& color, double amount) { return lightened(color, -amount); }

// A gradient from left to right across [x0, x1] with evenly spread or given stops.
QLinearGradient across(double x0, double x1, const QList<QColor>& colors, const QList<double>& stops = {}) {
    // The coordinates are in the painter's logical units, so the gradient stretches with the
    // drawing; past either end the end colour goes on.
    QLinearGradient gradient(QPointF(x0, 0), QPointF(x1, 0));
    for (qsizetype i = 0; i < colors.size(); ++i) {
        // Without stops, three colours land at 0, 0.5 and 1; a lone colour takes 0, which avoids
        // dividing by zero. Given stops need one entry for each colour.
        const double at = stops.isEmpty() ? (colors.size() == 1 ? 0 : double(i) / double(colors.size() - 1)) : stops[i];
        gradient.setColorAt(at, colors[i]);
    }
    return gradient;
}

void fillRounded(QPainter& p, const QRectF& rect, double radius, const QBrush& brush) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, brush);
}

void line(QPainter& p, QPointF a, QPointF b, const QColor& color, double width, Qt::PenCapStyle cap = Qt::FlatCap) {
    p.setPen(QPen(color, width, Qt::SolidLine, cap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(a, b);
}

// Spans x 8 to 24, the width of the marker's collar; narrower shapes such as the ring (9.5 to
// 22.5) show only the inner part of the sheen.
QLinearGradient metal() {
    return across(8, 24, {argb(0xFF748087), argb(0xFFEEF3F4), argb(0xFF969FA4)});
}

void paintBody(QPainter& p, DockEntryKind kind, const QColor& c) {
    using enum DockEntryKind;
    // These widths match the bases of the cones: 13 gives 9.5 to 22.5 for the pen, 17 gives 7.5 to
    // 24.5 for the crayon and 11 gives 10.5 to 21.5 for the pencil. Change a width together with
    // its tip's path.
    double width = 13;
    if (kind == marker || kind == cover || kind == permanent)
        width = 19;
    else if (kind == crayon)
        width = 17;
    else if (kind == pencil)
        width = 11;
    QColor base = argb(0xFF344348);
    if (kind == pencil || kind == crayon)
        base = c;
    else if (kind == permanent)
        base = argb(0xFF252525);
    else if (kind == marker || kind == cover)
        base = argb(0xFFE5E9E8);
    // Starts at y 19, one unit above the base of the cones at 20, so that no gap shows at the
    // joint.
    const QRectF body(16 - width / 2, 19, width, 48 - 19);
    fillRounded(p, body, 2,
                across(body.left(), body.right(),
                       {darkened(base, 0.28), base, lightened(base, 0.48), base, darkened(base, 0.22)},
                       {0, 0.24, 0.42, 0.68, 1}));
}

// Where tip and body meet, a light line down the body and the colour band.
void paintRingHighlightBand(QPainter& p, const QColor& c) {
    p.fillRect(QRectF(9.5, 20, 13, 2), metal());
    line(p, {12, 36}, {12, 46}, withOpacity(Qt::white, 0.5), 1);
    // Painted after the light line, which runs from y 36 to 46, so an opaque band interrupts it
    // from 40 to 43.
    p.fillRect(QRectF(10, 40, 12, 3), c);
}

void paintPencil(QPainter& p, const QColor& c) {
    QPainterPath cone;
    cone.moveTo(10.5, 20);
    cone.lineTo(15, 3);
    cone.quadTo(16, 1, 17, 3);
    cone.lineTo(21.5, 20);
    cone.closeSubpath();
    p.fillPath(cone, argb(0xFFDDBD8E));
    // At y 7 the cone is about 4.1 units wide, so a lead 4 wide there just fits inside its edges.
    QPainterPath lead;
    lead.moveTo(14, 7);
    lead.lineTo(16, 1);
    lead.lineTo(18, 7);
    lead.closeSubpath();
    p.fillPath(lead, c);
    line(p, {14, 21}, {14, 47}, lightened(c, 0.35), 1);
}

void paintCrayon(QPainter& p, const QColor& c) {
    QPainterPath cone;
    cone.moveTo(7.5, 20);
    cone.lineTo(13, 3);
    cone.lineTo(19, 3);
    cone.lineTo(24.5, 20);
    cone.closeSubpath();
    p.fillPath(cone, c);
    p.fillRect(QRectF(7.5, 26, 17, 18), lightened(c, 0.55));
    line(p, {8, 28}, {24, 28}, c, 1.2);
    line(p, {8, 41}, {24, 41}, c, 1.2);
    QPainterPath label;
    label.addEllipse(QRectF(12, 32, 8, 6));
    p.fillPath(label, c);
}

void paintPen(QPainter& p, const QColor& c, double nibWidth) {
    QPainterPath cone;
    cone.moveTo(9.5, 20);
    cone.lineTo(14.5, 5);
    cone.lineTo(17.5, 5);
    cone.lineTo(22.5, 20);
    cone.closeSubpath();
    p.fillPath(cone, metal());
    // The round cap adds half the width above y 2: at 2.8 the tip reaches y 0.6, still inside the
    // grid.
    line(p, {16, 5}, {16, 2}, c, nibWidth, Qt::RoundCap);
    for (double y : {23.0, 25.5, 28.0, 30.5, 33.0})
        line(p, {10, y}, {22, y}, withOpacity(Qt::black, 0.22), 0.8);
    paintRingHighlightBand(p, c);
}

void paintFountain(QPainter& p, const QColor& c) {
    QPainterPath nib;
    nib.moveTo(9.5, 20);
    nib.lineTo(7, 13);
    nib.quadTo(8, 5, 16, 1);
    nib.quadTo(24, 5, 25, 13);
    nib.lineTo(22.5, 20);
    nib.closeSubpath();
    p.fillPath(nib, across(7, 25, {argb(0xFF9D712E), argb(0xFFFFE5A5), argb(0xFFB88E45)}));
    line(p, {16, 2}, {16, 14}, argb(0xFF514534), 0.7);
    QPainterPath hole;
    hole.addEllipse(QPointF(16, 14), 1.3, 1.3);
    p.fillPath(hole, argb(0xFF514534));
    QPainterPath engraving;
    engraving.moveTo(10, 15);
    engraving.quadTo(11, 11.5, 14, 10);
    p.setPen(QPen(argb(0xFFB58A43), 0.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(engraving);
    paintRingHighlightBand(p, c);
}

void paintBrush(QPainter& p, const QColor& c) {
    QPainterPath tip;
    tip.moveTo(10, 20);
    tip.cubicTo(10, 12, 14, 5, 17, 1);
    tip.cubicTo(20, 6, 22, 13, 22, 20);
    tip.closeSubpath();
    p.fillPath(tip, c);
    QPainterPath highlight;
    highlight.moveTo(12, 18);
    highlight.quadTo(13, 10, 17, 5);
    p.setPen(QPen(withOpacity(Qt::white, 0.25), 0.6));
    // The painter may still hold a brush set by the caller, and drawPath would fill the curve with
    // it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(highlight);
    paintRingHighlightBand(p, c);
}

void paintMarker(QPainter& p, const QColor& c, bool cover) {
    fillRounded(p, QRectF(8, 12, 16, 10), 2, metal());
    QPainterPath tip;
    tip.moveTo(9, 13);
    tip.lineTo(9, 5);
    tip.lineTo(23, 2);
    tip.lineTo(23, 13);
    tip.closeSubpath();
    p.fillPath(tip, c);
    p.fillRect(QRectF(8, 30, 16, 6), withOpacity(c, 0.8));
    if (!cover)
        return;
    p.setPen(QPen(c, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(11, 38, 10, 5));
    QPainterPath pupil;
    pupil.addEllipse(QPointF(16, 40.5), 1.3, 1.3);
    p.fillPath(pupil, c);
}

void paintStrokeEraser(QPainter& p, const QColor& c) {
    fillRounded(p, QRectF(6, 8, 20, 38), 5, across(6, 26, {Qt::white, argb(0xFFB5C5CC), Qt::white}));
    fillRounded(p, QRectF(6, 0, 20, 16), 5, argb(0xFFEAB8B6));
    p.fillRect(QRectF(6, 18, 20, 9), withOpacity(c, 0.65));
    line(p, {10, 32}, {22, 32}, c, 2);
}

void paintPartialEraser(QPainter& p) {
    fillRounded(p, QRectF(3, 1, 26, 46), 4, across(3, 29, {argb(0xFFFFFDF5), argb(0xFFD9D9D4), Qt::white}));
    p.fillRect(QRectF(3, 17, 26, 23), argb(0xFF355D8D));
    p.fillRect(QRectF(3, 17, 26, 4), argb(0xFFE8EDF4));
    line(p, {8, 29}, {24, 29}, Qt::white, 2);
}

void paintLaser(QPainter& p, const QColor& c) {
    // The body reaches y 50, past the grid's bottom edge at 48, so in a PenNib the widget's edge
    // cuts off most of its rounded lower corners.
    fillRounded(p, QRectF(9, 14, 14, 36), 3,
                across(9, 23, {argb(0xFF263842), argb(0xFF91A3AE), argb(0xFFD6E1E5), argb(0xFF425966)},
                       {0, 0.35, 0.52, 1}));
    fillRounded(p, QRectF(8, 4, 16, 12), 3, across(8, 24, {argb(0xFF1D2931), argb(0xFF71838D), argb(0xFF202E37)}));
    QPainterPath lens;
    lens.addEllipse(QRectF(10, 2, 12, 5));
    p.fillPath(lens, argb(0xFF18242D));
    QPainterPath glass;
    glass.addEllipse(QRectF(13, 3, 6, 2.8));
    p.fillPath(glass, c);
    line(p, {16, 0}, {16, 3}, withOpacity(c, 0.65), 1.8, Qt::RoundCap);
    fillRounded(p, QRectF(14, 22, 4, 8), 2, argb(0xFF263842));
    fillRounded(p, QRectF(14.8, 22.8, 2.4, 3), 1, c);
    for (double y : {36.0, 39.0, 42.0, 45.0})
        line(p, {10, y}, {22, y}, withOpacity(argb(0xFF314854), 0.45), 0.7);
    line(p, {11, 17}, {11, 32}, withOpacity(Qt::white, 0.4), 0.7);
}

}  // namespace

void paintPenNib(QPainter& painter, const QRectF& box, DockEntryKind kind, quint32 color) {
    if (box.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving comes before scaling because the corner is in the caller's units. For a 64 x 96 box
    // at (10, 20) the scale is 2, and design point (16, 1) lands at (42, 22).
    painter.translate(box.topLeft());
    painter.scale(box.width() / PenNib::kDesignWidth, box.height() / PenNib::kDesignHeight);
    const QColor c = argb(color);
    switch (kind) {
    case DockEntryKind::eraserStroke:
        paintStrokeEraser(painter, c);
        break;
    case DockEntryKind::eraserPartial:
        paintPartialEraser(painter);
        break;
    case DockEntryKind::laser:
        paintLaser(painter, c);
        break;
    // The barrel goes first so that the tip covers its upper edge. A kind that none of the
    // branches names is drawn as a pen with the wide 2.8 nib.
    default:
        paintBody(painter, kind, c);
        if (kind == DockEntryKind::pencil)
            paintPencil(painter, c);
        else if (kind == DockEntryKind::crayon)
            paintCrayon(painter, c);
        else if (kind == DockEntryKind::fountain)
            paintFountain(painter, c);
        else if (kind == DockEntryKind::brush)
            paintBrush(painter, c);
        else if (kind == DockEntryKind::marker || kind == DockEntryKind::permanent)
            paintMarker(painter, c, false);
        else if (kind == DockEntryKind::cover)
            paintMarker(painter, c, true);
        else
            paintPen(painter, c, kind == DockEntryKind::ballpoint ? 1.6 : 2.8);
    }
    painter.restore();
}

PenNib::PenNib(DockEntryKind kind, quint32 color, QWidget* parent) : QWidget(parent), kind_(kind), color_(color) {
    // The shapes leave parts of the box unpainted, and what lies behind the widget shows through
    // there.
    setAttribute(Qt::WA_TranslucentBackground);
    resize(sizeHint());
}

void PenNib::setKind(DockEntryKind kind) {
    if (kind == kind_)
        return;
    kind_ = kind;
    // Only schedules a paint, so changing the kind and the colour together normally costs one
    // repaint.
    update();
}

void PenNib::setColor(quint32 color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void PenNib::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Takes the whole widget rectangle, not the exposed part, since the box sets the scale of the
    // drawing.
    paintPenNib(painter, rect(), kind_, color_);
}

}  // namespace notes
