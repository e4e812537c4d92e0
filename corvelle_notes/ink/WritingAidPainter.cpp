/*
 * Paints a placed drafting aid over the page, and the small menu icon of an aid kind.
 * WritingAidPainter holds the aid's values; its paint maps the aid frame to canvas pixels, takes
 * the shape from WritingAidGeometry and draws body, ticks and labels, with the compass as the last
 * branch for kinds no earlier test matches. DraftingAidIconPainter does without the geometry: it
 * uses fixed coordinates in its design box, and there the set squares are the last branch. Label
 * positions in labels() and tick positions in paint() are computed separately, so a change to one
 * scale has to be made in both.
 */
#include "ink/WritingAidPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace notes {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDesign = WritingAidGeometry::kRulerDesignLength;

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.5 with
// opacity 0.12 ends at 0.06.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QPen linePen(const QColor& color, double width, Qt::PenCapStyle cap = Qt::FlatCap) {
    QPen pen(color, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(cap == Qt::RoundCap ? Qt::RoundJoin : Qt::MiterJoin);
    return pen;
}

void drawLine(QPainter& canvas, QPointF from, QPointF to, const QPen& pen) {
    canvas.setPen(pen);
    canvas.drawLine(QLineF(from, to));
}

// The outline goes on after the fill, so the inner half of its width is not tinted over.
void fillThenStroke(QPainter& canvas, const QPainterPath& path, const QColor& fill, const QPen& pen) {
    canvas.fillPath(path, fill);
    canvas.strokePath(path, pen);
}

void disc(QPainter& canvas, QPointF centre, double radius, const QColor& color) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    canvas.fillPath(path, color);
}

void ring(QPainter& canvas, QPointF centre, double radius, const QPen& pen) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    canvas.strokePath(path, pen);
}

// Text centred on a point, in a semi-bold face of the given pixel size.
void centredText(QPainter& canvas, const AidLabel& label, int pixelSize, const QColor& color) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(label.text);
    canvas.setFont(font);
    canvas.setPen(color);
    // drawText takes the left end of the baseline, so the text moves back by half its width and
    // the baseline down by half of ascent minus descent. With ascent 10 and descent 2 the baseline
    // lies 4 below the point, and the text reaches from 6 above it to 6 below.
    canvas.drawText(label.at + QPointF(-width / 2, (metrics.ascent() - metrics.descent()) / 2), label.text);
}

// The triangle and the same triangle shrunk towards its centroid: a frame with an open
// window under the even-odd rule.
QPainterPath framedTriangle(const QList<QPointF>& corners, double window) {
    // Expects three corners. Scaling about the centroid keeps the window's sides parallel to the
    // outer ones: with window 0.56, a corner 100 units from the centroid gets an inner corner at
    // 56.
    const QPointF centroid = (corners[0] + corners[1] + corners[2]) / 3;
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addPolygon(QPolygonF{corners[0], corners[1], corners[2], corners[0]});
    QPolygonF inner;
    for (const QPointF& corner : corners)
        inner.append(centroid + (corner - centroid) * window);
    // addPolygon leaves an outline open, so the first corner is repeated for the stroke to draw
    // the last side.
    inner.append(inner.first());
    path.addPolygon(inner);
    return path;
}

// With y pointing down, theta grows clockwise on screen, so points above the base line need a
// negative theta or one between pi and two pi.
QPointF polar(QPointF centre, double radius, double theta) {
    return centre + QPointF(radius * std::cos(theta), radius * std::sin(theta));
}

}  // namespace

// origin is declared first and so is set before kind, center, length and angle. It is therefore
// taken from the aid and not from geometry(), which reads those members.
WritingAidPainter::WritingAidPainter(const DraftingAid& aid, QSizeF pageSize, double scale, const QColor& color)
    : origin(WritingAidGeometry::of(aid).bounds().topLeft()),
      scale(scale),
      kind(aid.kind),
      center(aid.x, aid.y),
      length(aid.length),
      angle(aid.angle),
      sweep(aid.sweep),
      pageSize(pageSize),
      color(color) {}

QSizeF WritingAidPainter::canvasSize() const { return geometry().bounds().size() * scale; }

QList<AidLabel> WritingAidPainter::labels() const {
    QList<AidLabel> result;
    const WritingAidGeometry shape = geometry();
    if (shape.isSetSquare()) {
        const QList<QPointF> corners = shape.triangle();
        // The label sits 18 units from the centroid towards the horizontal leg: a 45° square of
        // length 300 has its centroid at (100, -100) and its label at (100, -82).
        const QPointF centroid = (corners[0] + corners[1] + corners[2]) / 3;
        result.append({kind == QLatin1String("triangle30") ? QStringLiteral("30° / 60°") : QStringLiteral("45° / 45°"),
                       centroid + QPointF(0, 18)});
    } else if (kind == QLatin1String("ruler")) {
        // The design position is multiplied by s to give page units. At twice the design length
        // the 1 cm label, 37.8 units along the design, lands 75.6 along and 102 down.
        const double s = length / kDesign;
        for (int cm = 0; cm <= 15; ++cm)
            result.append({QString::number(cm), QPointF(cm * 10 * kDesign / 150, 51) * s});
    } else if (kind == QLatin1String("protractor")) {
        // Negative angles count the degrees counter-clockwise from the right end of the base line.
        // With length 200 the labels lie at radius 172, so 90° is at (0, -172), inside the longest
        // ticks, which end at 182.
        for (int degrees = 0; degrees <= 180; degrees += 10)
            result.append({QString::number(degrees) + QStringLiteral("°"),
                           polar(QPointF(0, 0), length - 28, -degrees * kPi / 180)});
    } else {
        result.append({QStringLiteral("回して描く"), QPointF(length, 26)});
    }
    return result;
}

void WritingAidPainter::paint(QPainter& canvas) const {
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::TextAntialiasing);
    // The transform set last acts first on a drawn point: it is turned about the aid's origin,
    // moved to center, taken relative to the canvas corner and then scaled to pixels. With scale
    // 2, origin (10, 20) and center (50, 60), the aid's own origin lands on pixel (80, 80).
    // Changing the order moves the aid off its place.
    canvas.scale(scale, scale);
    canvas.translate(-origin);
    canvas.translate(center);
    canvas.rotate(angle * 180 / kPi);

    const QColor fill = withOpacity(color, 0.12);
    const QPen line = linePen(withOpacity(color, 0.8), 1.4);
    const WritingAidGeometry shape = geometry();
    const auto drawLabels = [&] {
        for (const AidLabel& label : labels())
            centredText(canvas, label, 10, color);
    };

    if (shape.isSetSquare()) {
        fillThenStroke(canvas, framedTriangle(shape.triangle(), 0.56), fill, line);
        // The number of ticks is fixed and their spacing follows the length: at length 300 they
        // are 20 apart, with long ones at 0, 100, 200 and 300. Negative y points into the body.
        for (int i = 0; i <= 15; ++i) {
            const double x = i * length / 15;
            drawLine(canvas, QPointF(x, 0), QPointF(x, i % 5 == 0 ? -14 : -7), line);
        }
        drawLabels();
    } else if (kind == QLatin1String("ruler")) {
        // Inside this save and restore the ruler is drawn at its design size, so ticks, pen widths
        // and digits grow with it. That is why the digits are drawn here and not through
        // drawLabels, whose positions already include s and whose font would stay at 10 units.
        canvas.save();
        const double s = length / kDesign;
        canvas.scale(s, s);
        QPainterPath body;
        body.addRoundedRect(QRectF(QPointF(-4, 0), QPointF(kDesign + 4, 64)), 5, 5);
        fillThenStroke(canvas, body, fill, line);
        const QPen major = linePen(withOpacity(color, 0.8), 1.2);
        const QPen minor = linePen(withOpacity(color, 0.8), 0.65);
        for (int i = 0; i <= 150; ++i) {
            const double x = i * kDesign / 150;
            // Multiples of ten are also multiples of five, so ten has to be tested first.
            const double tick = i % 10 == 0 ? 17 : i % 5 == 0 ? 12 : 7;
            drawLine(canvas, QPointF(x, 0), QPointF(x, tick), i % 10 == 0 ? major : minor);
        }
        for (int cm = 0; cm <= 15; ++cm)
            centredText(canvas, {QString::number(cm), QPointF(cm * 10 * kDesign / 150, 51)}, 10, color);
        canvas.restore();
    } else if (kind == QLatin1String("protractor")) {
        const QRectF circle(QPointF(-length, -length), QPointF(length, length));
        QPainterPath half(QPointF(-length, 0));
        // Qt counts arc angles counter-clockwise, so a sweep of -180 from the left end runs
        // clockwise over the top to the right end. Closing the path adds the base line.
        half.arcTo(circle, 180, -180);
        half.closeSubpath();
        fillThenStroke(canvas, half, fill, line);
        for (int i = 0; i <= 180; ++i) {
            const double theta = -i * kPi / 180;
            const double tick = i % 10 == 0 ? 18 : i % 5 == 0 ? 12 : 6;
            drawLine(canvas, polar(QPointF(0, 0), length, theta), polar(QPointF(0, 0), length - tick, theta), line);
        }
        drawLabels();
        ring(canvas, QPointF(0, 0), 4, line);
    } else {
        ring(canvas, QPointF(0, 0), length, linePen(withOpacity(color, 0.16), 0.8));
        const QPointF hinge = shape.compassHinge();
        // The gradient lies along the aid's x axis and turns with it. Both legs share it: the
        // needle leg covers the part up to the hinge at 0.46 of the length, the pencil leg the
        // rest.
        QLinearGradient metal(QPointF(0, 0), QPointF(length, 0));
        metal.setColorAt(0, QColor::fromRgba(0xFF7C8C9A));
        metal.setColorAt(0.5, QColor::fromRgba(0xFFE2E8ED));
        metal.setColorAt(1, QColor::fromRgba(0xFF607284));
        QPen leg(QBrush(metal), 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        drawLine(canvas, hinge, QPointF(0, -8), leg);
        drawLine(canvas, hinge, QPointF(length - 5, -10), leg);
        const QColor steel = QColor::fromRgba(0xFF243440);
        // The flat caps end the steel tips exactly at the needle point (0, 0) and the pencil point
        // (length, 0), the two points the geometry measures from.
        drawLine(canvas, QPointF(0, -10), QPointF(0, 0), linePen(steel, 2));
        drawLine(canvas, QPointF(length - 5, -12), QPointF(length, 0), linePen(steel, 3));
        // Drawn after the legs, to cover the joint where they meet.
        disc(canvas, hinge, 12, color);
        disc(canvas, hinge, 5, QColor::fromRgba(0xFFE8EEF2));
        drawLine(canvas, hinge + QPointF(0, -12), hinge + QPointF(0, -25), linePen(color, 8, Qt::RoundCap));
        disc(canvas, QPointF(length, 0), 16, withOpacity(color, 0.12));
        drawLabels();
    }
    canvas.restore();
}

QList<AidLabel> DraftingAidIconPainter::labels() const {
    QList<AidLabel> result;
    if (kind == QLatin1String("ruler")) {
        // Uses the tick formula of paint(), so each digit stands below a long tick: i = 10 gives
        // the digit 2 at x = 37.5.
        for (int i = 0; i <= 20; i += 5)
            result.append({QString::number(i / 5), QPointF(10 + 2.75 * i, 36)});
    } else if (kind == QLatin1String("protractor")) {
        // The labels run from 150 on the left to 30 on the right; 0 and 180 are left out. At i = 9
        // the angle is 270 degrees, which puts 90 straight above the centre at (38, 34).
        for (int i = 3; i <= 15; i += 3)
            result.append({QString::number(180 - 10 * i), polar(QPointF(38, 53), 19, kPi + i * kPi / 18)});
    }
    return result;
}

void DraftingAidIconPainter::paint(QPainter& canvas, QSizeF size) const {
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(size.width() > 0) || !(size.height() > 0))
        return;
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::TextAntialiasing);
    // Each axis is stretched on its own: at 152 x 68 widths double and heights stay, so circles
    // become ellipses.
    canvas.scale(size.width() / kDesignWidth, size.height() / kDesignHeight);
    const QPen outline = linePen(color, 1.7, Qt::RoundCap);
    const QPen fine = linePen(withOpacity(color, 0.75), 0.9, Qt::RoundCap);
    const QColor fill = withOpacity(color, 0.085);

    if (kind == QLatin1String("ruler")) {
        QPainterPath body;
        body.addRoundedRect(QRectF(QPointF(5, 21), QPointF(71, 48)), 3, 3);
        fillThenStroke(canvas, body, fill, outline);
        for (int i = 0; i <= 20; ++i) {
            const double x = 10 + 2.75 * i;
            drawLine(canvas, QPointF(x, 21), QPointF(x, i % 5 == 0 ? 31 : i % 2 == 1 ? 26 : 28), fine);
        }
        ring(canvas, QPointF(63, 42), 1.5, fine);
    } else if (kind == QLatin1String("protractor")) {
        const QPointF centre(38, 53);
        QPainterPath half(QPointF(5, 53));
        half.arcTo(QRectF(centre - QPointF(33, 33), centre + QPointF(33, 33)), 180, -180);
        half.closeSubpath();
        fillThenStroke(canvas, half, fill, outline);
        // The arc starts 0.21 radians above the base line on the left and sweeps clockwise by pi -
        // 0.42, ending equally high on the right. As 24 * sin(0.21) is about 5, the closing chord
        // lies near y = 48, level with the start point.
        QPainterPath inner(QPointF(15, 48));
        inner.arcTo(QRectF(centre - QPointF(24, 24), centre + QPointF(24, 24)), -3.351592653589793 * 180 / kPi,
                    -2.721592653589793 * 180 / kPi);
        inner.closeSubpath();
        canvas.strokePath(inner, fine);
        for (int i = 0; i <= 18; ++i) {
            const double theta = kPi + i * kPi / 18;
            drawLine(canvas, polar(centre, 32, theta), polar(centre, i % 3 == 0 ? 26 : 29, theta), fine);
        }
        drawLine(canvas, centre - QPointF(3, 0), centre + QPointF(3, 0), fine);
        drawLine(canvas, centre - QPointF(0, 3), centre + QPointF(0, 3), fine);
    } else if (kind == QLatin1String("compass")) {
        QPainterPath head;
        head.addRoundedRect(QRectF(QPointF(34, 5), QPointF(42, 14)), 2, 2);
        fillThenStroke(canvas, head, fill, outline);
        // The path is left open between (41, 22) and (35, 22). Filling closes it, stroking does
        // not, and the gap falls inside the hinge circle drawn next.
        QPainterPath legs(QPointF(35, 22));
        for (const QPointF& point : {QPointF(19, 58), QPointF(23, 60), QPointF(38, 28), QPointF(53, 60), QPointF(57, 58),
                                     QPointF(41, 22)})
            legs.lineTo(point);
        fillThenStroke(canvas, legs, fill, outline);
        QPainterPath hinge;
        hinge.addEllipse(QPointF(38, 19), 6, 6);
        fillThenStroke(canvas, hinge, fill, outline);
        ring(canvas, QPointF(38, 19), 1.5, fine);
        drawLine(canvas, QPointF(21, 60), QPointF(19, 64), outline);
        drawLine(canvas, QPointF(55, 60), QPointF(57, 64), outline);
        drawLine(canvas, QPointF(29, 39), QPointF(47, 39), fine);
        QPainterPath clamp;
        clamp.addRoundedRect(QRectF(QPointF(36, 35), QPointF(40, 43)), 1, 1);
        fillThenStroke(canvas, clamp, fill, fine);
    } else {
        // Against a base of 57, the upright leg is 35 high for triangle30 and 49 otherwise, which
        // tells the two icons apart.
        const double top = kind == QLatin1String("triangle30") ? 23 : 9;
        fillThenStroke(canvas, framedTriangle({QPointF(10, 58), QPointF(67, 58), QPointF(10, top)}, 0.48), fill, outline);
        for (int i = 0; i <= 10; ++i) {
            const double x = 14 + 4.3 * i;
            drawLine(canvas, QPointF(x, 58), QPointF(x, i % 5 == 0 ? 52 : 55), fine);
        }
        // Ticks stop above y = 50 to leave the corner to the right-angle mark, which begins at 52.
        // From top 23 they run from 29 to 49, from top 9 from 15 to 47.
        for (double y = top + 6; y < 50; y += 4)
            drawLine(canvas, QPointF(10, y), QPointF(13, y), fine);
        drawLine(canvas, QPointF(16, 58), QPointF(16, 52), fine);
        drawLine(canvas, QPointF(10, 52), QPointF(16, 52), fine);
    }
    for (const AidLabel& label : labels())
        centredText(canvas, label, 5, color);
    canvas.restore();
}

// The comparison covers the painter's fields, so a new colour or scale asks for a repaint even
// when the aid has not moved.
bool needsRepaint(const WritingAidPainter& old, const WritingAidPainter& next) { return !(old == next); }

bool needsRepaint(const DraftingAidIconPainter& old, const DraftingAidIconPainter& next) { return !(old == next); }

}  // namespace notes
