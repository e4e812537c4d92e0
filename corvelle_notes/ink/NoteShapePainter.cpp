/*
 * Builds the outline of a named shape inside a box and draws it filled or stroked, limited by a
 * list of clips. outlineRect() first shrinks the box to leave room for the stroke, and outline()
 * places the shape in that rectangle by fractions of its width and height. paint() sets the clip,
 * draws the outline and adds a lid ellipse for cylinders, while allows() checks points against the
 * same clips.
 */
#include "ink/NoteShapePainter.h"

#include "ink/GeometryClipPath.h"

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace notes {
namespace {

using Fraction = std::pair<double, double>;

// Maps fractions of the rectangle to points, with (0, 0) at the top left and (1, 1) at the bottom
// right. Fractions outside 0..1 are valid and serve as curve control points beyond the edges.
struct Frame {
    QRectF rect;
    QPointF at(double fx, double fy) const {
        return {rect.left() + fx * rect.width(), rect.top() + fy * rect.height()};
    }
    QPointF at(Fraction f) const { return at(f.first, f.second); }
};

void addPolygon(QPainterPath& path, const Frame& frame, std::initializer_list<Fraction> points) {
    QPolygonF polygon;
    for (const Fraction& point : points) polygon.append(frame.at(point));
    path.addPolygon(polygon);
    // QPainterPath::addPolygon leaves the subpath open; without this the pen would skip the edge
    // from the last corner to the first.
    path.closeSubpath();
}

// The box rectangle grown by `grow`, with every clip applied.
QPainterPath clipArea(const QList<GeometryClip>& clips, QSizeF size, double grow) {
    QPainterPath area;
    area.addRect(QRectF(QPointF(0, 0), size).adjusted(-grow, -grow, grow, grow));
    // The clips get the box's own size, not the grown one, so it matches what allows() passes.
    return clippedGeometry(area, clips, size);
}

}  // namespace

NoteShapePainter::NoteShapePainter(QString shape, QList<GeometryClip> clips, bool filled, double strokeWidth,
                                   quint32 color)
    : shape_(std::move(shape)), clips_(std::move(clips)), filled_(filled), strokeWidth_(strokeWidth), color_(color) {}

// Half the stroke falls outside the outline, so this leaves at least 1 unit to the box edge: width
// 10 gives 6, and widths up to 6 give 4.
double NoteShapePainter::inset(double strokeWidth) { return std::max(strokeWidth / 2 + 1, 4.0); }

QRectF NoteShapePainter::outlineRect(QSizeF size) const {
    const double d = inset(strokeWidth_);
    return QRectF(0, 0, size.width(), size.height()).adjusted(d, d, -d, -d);
}

// The lid takes the top 0.32 of the outline, so its middle lies at 0.16, where outline() starts
// the cylinder's sides.
QRectF NoteShapePainter::cylinderTop(QSizeF size) const {
    const QRectF r = outlineRect(size);
    return {r.left(), r.top(), r.width(), 0.32 * r.height()};
}

// Returns 0 for names that have their own branch in outline() and 10 for an unknown name. Stars
// count tips and notches alike, so star6 has 12. A name added to kOthers without a branch would
// come out as an empty path.
int NoteShapePainter::polygonVertices(const QString& shape) {
    static const std::pair<const char*, int> kPolygons[] = {
        {"triangle", 3}, {"diamond", 4}, {"pentagon", 5}, {"hexagon", 6}, {"heptagon", 7},
        {"octagon", 8},  {"star4", 8},   {"star6", 12},   {"star", 10},
    };
    static const char* const kOthers[] = {"ellipse", "rectangle", "rounded",  "heart",    "rightTriangle",
                                          "trapezoid", "parallelogram", "cross", "doubleArrow", "chevron",
                                          "speech",  "cloud",     "cylinder", "document", "arrow"};
    for (const auto& [name, count] : kPolygons) {
        if (shape == QLatin1String(name)) return count;
    }
    for (const char* name : kOthers) {
        if (shape == QLatin1String(name)) return 0;
    }
    return 10;
}

QPainterPath NoteShapePainter::outline(QSizeF size) const {
    const Frame f{outlineRect(size)};
    const QRectF& r = f.rect;
    QPainterPath path;
    const QString& s = shape_;
    if (s == QLatin1String("ellipse")) {
        path.addEllipse(r);
    } else if (s == QLatin1String("rectangle")) {
        path.addRect(r);
    } else if (s == QLatin1String("rounded")) {
        const double radius = 0.18 * std::min(r.width(), r.height());
        path.addRoundedRect(r, radius, radius);
    } else if (s == QLatin1String("heart")) {
        // The two curves mirror each other about x = 0.5. Their control points lie outside the
        // frame, but a cubic is only drawn toward them: at its halfway parameter the left one is
        // at x = 0.03.
        path.moveTo(f.at(0.5, 1));
        path.cubicTo(f.at(-0.35, 0.35), f.at(0.1, -0.2), f.at(0.5, 0.22));
        path.cubicTo(f.at(0.9, -0.2), f.at(1.35, 0.35), f.at(0.5, 1));
        path.closeSubpath();
    } else if (s == QLatin1String("rightTriangle")) {
        addPolygon(path, f, {{0, 0}, {1, 1}, {0, 1}});
    } else if (s == QLatin1String("trapezoid")) {
        addPolygon(path, f, {{0.2, 0}, {0.8, 0}, {1, 1}, {0, 1}});
    } else if (s == QLatin1String("parallelogram")) {
        addPolygon(path, f, {{0.25, 0}, {1, 0}, {0.75, 1}, {0, 1}});
    } else if (s == QLatin1String("cross")) {
        addPolygon(path, f,
                   {{0.35, 0}, {0.65, 0}, {0.65, 0.35}, {1, 0.35}, {1, 0.65}, {0.65, 0.65}, {0.65, 1}, {0.35, 1},
                    {0.35, 0.65}, {0, 0.65}, {0, 0.35}, {0.35, 0.35}});
    } else if (s == QLatin1String("doubleArrow")) {
        addPolygon(path, f,
                   {{0, 0.5}, {0.25, 0}, {0.25, 0.35}, {0.75, 0.35}, {0.75, 0}, {1, 0.5}, {0.75, 1}, {0.75, 0.65},
                    {0.25, 0.65}, {0.25, 1}});
    } else if (s == QLatin1String("chevron")) {
        addPolygon(path, f, {{0, 0}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0, 1}, {0.4, 0.5}});
    } else if (s == QLatin1String("speech")) {
        addPolygon(path, f, {{0, 0}, {1, 0}, {1, 0.75}, {0.4, 0.75}, {0.15, 1}, {0.2, 0.75}, {0, 0.75}});
    } else if (s == QLatin1String("cloud")) {
        path.moveTo(f.at(0.2, 1));
        path.cubicTo(f.at(-0.15, 1), f.at(-0.1, 0.4), f.at(0.2, 0.4));
        path.cubicTo(f.at(0.1, -0.1), f.at(0.65, -0.15), f.at(0.7, 0.3));
        path.cubicTo(f.at(1.25, 0.2), f.at(1.2, 1), f.at(0.75, 1));
        path.closeSubpath();
    } else if (s == QLatin1String("cylinder")) {
        path.moveTo(f.at(0, 0.16));
        // Controls at -0.06 lift the middle of this curve to about -0.005, so it nearly follows
        // the upper half of the lid ellipse.
        path.cubicTo(f.at(0, -0.06), f.at(1, -0.06), f.at(1, 0.16));
        path.lineTo(f.at(1, 0.84));
        path.cubicTo(f.at(1, 1.06), f.at(0, 1.06), f.at(0, 0.84));
        path.closeSubpath();
    } else if (s == QLatin1String("document")) {
        path.moveTo(f.at(0, 0));
        path.lineTo(f.at(1, 0));
        path.lineTo(f.at(1, 0.85));
        // The controls at 0.6 and 1.15 pull to opposite sides of the end heights 0.85 and 0.9,
        // which bends the bottom edge into a wave.
        path.cubicTo(f.at(0.5, 0.6), f.at(0.5, 1.15), f.at(0, 0.9));
        path.closeSubpath();
    } else if (s == QLatin1String("arrow")) {
        addPolygon(path, f, {{0, 0.35}, {0.6, 0.35}, {0.6, 0}, {1, 0.5}, {0.6, 1}, {0.6, 0.65}, {0, 0.65}});
    } else {
        const int n = polygonVertices(s);
        const bool star = s.startsWith(QLatin1String("star"));
        const QPointF c = r.center();
        QPolygonF polygon;
        for (int i = 0; i < n; ++i) {
            // The quarter turn puts vertex 0 at the top, since y grows downward. Width and height
            // scale separately, so a diamond in a 100 by 60 frame gets (50, 0), (100, 30), (50,
            // 60) and (0, 30).
            const double a = i * 2 * std::numbers::pi / n - std::numbers::pi / 2;
            // Odd vertices of a star are its notches, which works because every star count is
            // even. An unknown name that does not begin with "star" becomes a plain ten-sided
            // polygon.
            const double k = star && i % 2 == 1 ? 0.45 : 1.0;
            polygon.append({c.x() + std::cos(a) * r.width() / 2 * k, c.y() + std::sin(a) * r.height() / 2 * k});
        }
        path.addPolygon(polygon);
        path.closeSubpath();
    }
    return path;
}

void NoteShapePainter::paint(QPainter& canvas, QSizeF size) const {
    const bool clipped = !clips_.isEmpty();
    canvas.save();
    if (clipped) {
        const bool antialiased = canvas.testRenderHint(QPainter::Antialiasing);
        // The hint is off only while the clip is set. It must be back before drawPath, as
        // restore() comes too late for the outline.
        canvas.setRenderHint(QPainter::Antialiasing, false);
        // Intersecting keeps any clip the caller has already set on the canvas.
        canvas.setClipPath(clipArea(clips_, size, strokeWidth_), Qt::IntersectClip);
        canvas.setRenderHint(QPainter::Antialiasing, antialiased);
    }
    // fromRgba keeps the alpha in color_, which QColor's plain QRgb constructor would ignore.
    const QColor color = QColor::fromRgba(color_);
    QPen pen(color, strokeWidth_);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    if (filled_) {
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(color);
    } else {
        canvas.setPen(pen);
        canvas.setBrush(Qt::NoBrush);
    }
    canvas.drawPath(outline(size));
    // The lid is stroked even when the body is filled, so the pen and brush are set again here.
    if (shape_ == QLatin1String("cylinder")) {
        canvas.setPen(pen);
        canvas.setBrush(Qt::NoBrush);
        canvas.drawEllipse(cylinderTop(size));
    }
    canvas.restore();
}

// Tests the clips alone: a point outside the shape's outline can still be allowed.
bool NoteShapePainter::allows(QPointF point, QSizeF size) const { return allowedByClips(point, clips_, size); }

}  // namespace notes
