/*
 * Draws the kit's line icons by name, as vector pictures on a 24 by 24 grid. SeriesIcon holds a
 * name, an optional colour and a filled flag; when painted it settles the colour and hands all
 * three to a SeriesIconPainter. That one scales the painter to the grid, sets the default pen and
 * an empty brush, and looks the name up in a table of drawing functions, with a notebook for
 * unknown names. Drawing functions may change the painter's state, since paint() saves it before
 * and restores it after.
 */
#include "corvelle_ui/SeriesIcon.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cmath>
#include <initializer_list>

namespace series {

namespace {

// In grid units, so it grows with the icon: at 48 pixels the stroke is 3.4 pixels wide.
constexpr double kLineWidth = 1.7;

// Drawing helpers on the 24-unit grid, each with the painter's current pen.
class Grid {
public:
    // Keeps a reference to the painter, which must outlive the grid; paint() creates both uses
    // within one call.
    Grid(QPainter& p, QRgb color, bool filled) : p_(p), color_(color), filled_(filled) {}

    void line(double x1, double y1, double x2, double y2) { p_.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
    // Stays open, while polygon() joins the last point to the first.
    void polyline(std::initializer_list<QPointF> points) {
        p_.drawPolyline(std::data(points), static_cast<int>(points.size()));
    }
    void polygon(std::initializer_list<QPointF> points) {
        p_.drawPolygon(std::data(points), static_cast<int>(points.size()));
    }
    void rrect(double x, double y, double w, double h, double r) { p_.drawRoundedRect(QRectF(x, y, w, h), r, r); }
    void circle(double cx, double cy, double r) { p_.drawEllipse(QPointF(cx, cy), r, r); }
    // Half the 1.7 pen is 0.85, more than the radius, so the outline covers its own centre and
    // looks solid without a brush.
    void dot(double cx, double cy) { circle(cx, cy, 0.8); }
    void path(const QPainterPath& path) { p_.drawPath(path); }

    // For pictures that change the pen, brush or transform. Such a change also affects the helpers
    // above, as they draw on the same painter.
    QPainter& painter() { return p_; }
    // The icon's colour and whether it is drawn filled.
    QRgb color() const { return color_; }
    // Among the pictures only stylus-only reads this; the others look the same either way.
    bool filled() const { return filled_; }

private:
    QPainter& p_;
    QRgb color_;
    bool filled_;
};

void documentPage(Grid& g) {
    g.polygon({{5, 2.5}, {14.5, 2.5}, {19, 7}, {19, 21.5}, {5, 21.5}});
    g.polyline({{14.5, 2.5}, {14.5, 7}, {19, 7}});
}

void sunAndHills(Grid& g) {
    g.circle(10, 10.5, 1.6);
    g.polyline({{7.5, 18.5}, {10.5, 15}, {12.5, 17}, {14.5, 14.5}, {16.5, 18.5}});
}

// A page from (left, top) to (right, bottom) with a folded corner of 4 units and two
// text lines.
void paperPage(Grid& g, double left, double top, double right, double bottom) {
    // For 5, 2, 19, 22 the cut corner runs from (15, 2) to (19, 6), and the text lines lie at y 9
    // and 12.
    g.polygon({{left, top}, {right - 4, top}, {right, top + 4}, {right, bottom}, {left, bottom}});
    g.polyline({{right - 4, top}, {right - 4, top + 4}, {right, top + 4}});
    g.line(left + 3, top + 7, right - 3, top + 7);
    g.line(left + 3, top + 10, right - 5, top + 10);
}

// (dx, dy) is the upper left of the pencil's box, 8.5 wide and 9 high; the point is at its lower
// left.
void pencilAt(Grid& g, double dx, double dy) {
    g.polygon({{dx + 6, dy}, {dx + 8.5, dy + 2.5}, {dx + 2.5, dy + 8.5}, {dx, dy + 9}, {dx + 0.5, dy + 6.5}});
}

// The pen lying diagonally, nib at the lower left.
void penOutline(Grid& g, double dy = 0) {
    // dy moves the whole pen, which lets marker and cover lift it by 1.5 to make room for a line
    // beneath.
    g.polygon({{16.5, 3.5 + dy}, {20.5, 7.5 + dy}, {9, 19 + dy}, {4, 20 + dy}, {5, 15 + dy}});
    g.line(5, 15 + dy, 9, 19 + dy);
    g.line(4.2, 19.8 + dy, 6.6, 17.4 + dy);
}

QPainterPath undoPath() {
    QPainterPath path;
    path.moveTo(9, 4.5);
    path.lineTo(4.5, 9);
    path.lineTo(9, 13.5);
    // Back to the arrow's tip without drawing, so that the shaft starts a subpath of its own after
    // the two strokes of the head.
    path.moveTo(4.5, 9);
    path.lineTo(14.5, 9);
    path.cubicTo(17.8, 9, 20, 11.2, 20, 14.25);
    path.cubicTo(20, 17.3, 17.8, 19.5, 14.5, 19.5);
    path.lineTo(10, 19.5);
    return path;
}

// Angles follow Qt: degrees from three o'clock, counter-clockwise when positive. The sign of
// sweepDeg therefore decides which way the arrow points.
void curvedArrow(Grid& g, QPointF center, double radius, double startDeg, double sweepDeg) {
    QPainterPath arc;
    const QRectF box(center.x() - radius, center.y() - radius, radius * 2, radius * 2);
    // Without this move arcTo would first draw a straight line from the path's origin to the start
    // of the arc.
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, sweepDeg);
    g.path(arc);
    // Arrowhead at the end of the arc, along its direction of travel.
    const double end = qDegreesToRadians(startDeg + sweepDeg);
    // The sine is subtracted because y grows downwards while the angle grows counter-clockwise.
    const QPointF tip(center.x() + radius * std::cos(end), center.y() - radius * std::sin(end));
    // The tangent lies a quarter turn ahead of the radius on a counter-clockwise sweep and a
    // quarter turn behind on a clockwise one. An arc from 20 over 140 degrees ends at 160 and
    // travels towards 250, down and slightly left.
    const double travel = end + (sweepDeg > 0 ? M_PI / 2 : -M_PI / 2);
    const QPointF dir(std::cos(travel), -std::sin(travel));
    const QPointF normal(-dir.y(), dir.x());
    const double len = 1.8;
    // Each wing goes back and sideways by the same length, so the two open at a right angle.
    g.polyline({tip - dir * len + normal * len, tip, tip - dir * len - normal * len});
}

// Every picture the kit draws, by name, in the order names() gives them.
struct Picture {
    const char* name;
    // A plain function pointer: a lambda converts to it only if it captures nothing, so pictures
    // get their input through Grid.
    void (*draw)(Grid& g);
};

// The names are lookup keys. The first match wins, so a second entry of the same name would not be
// drawn, and a renamed one leaves the old name to the notebook.
const Picture kPictures[] = {
    {"class-home", [](Grid& g) {
        g.polyline({{3, 11}, {12, 3.5}, {21, 11}});
        g.polyline({{5.5, 9.5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 9.5}});
        g.polyline({{10, 20.5}, {10, 15}, {14, 15}, {14, 20.5}});
    }},
    {"class-tasks", [](Grid& g) {
        g.rrect(5, 4, 14, 17, 2.5);
        g.rrect(9, 2.5, 6, 3.5, 1.2);
        g.line(8.5, 10.5, 15.5, 10.5);
        g.line(8.5, 14, 15.5, 14);
        g.line(8.5, 17.5, 13, 17.5);
    }},
    {"class-calendar", [](Grid& g) {
        g.rrect(3.5, 5, 17, 15.5, 2.5);
        g.line(3.5, 9.5, 20.5, 9.5);
        g.line(8, 3, 8, 6.5);
        g.line(16, 3, 16, 6.5);
        for (const QPointF& d : {QPointF(8, 13.5), QPointF(12, 13.5), QPointF(16, 13.5), QPointF(8, 17), QPointF(12, 17)})
            g.dot(d.x(), d.y());
    }},
    {"class-messages", [](Grid& g) {
        QPainterPath bubble;
        bubble.moveTo(7, 4);
        bubble.lineTo(17, 4);
        bubble.quadTo(21, 4, 21, 8);
        bubble.lineTo(21, 13);
        bubble.quadTo(21, 17, 17, 17);
        bubble.lineTo(10, 17);
        // The tail: down to the point at (5, 20.5) and back up to the body, just before the lower
        // left corner.
        bubble.lineTo(5, 20.5);
        bubble.lineTo(5.5, 16.4);
        bubble.quadTo(3, 15.5, 3, 13);
        bubble.lineTo(3, 8);
        bubble.quadTo(3, 4, 7, 4);
        bubble.closeSubpath();
        g.path(bubble);
        g.line(7.5, 9, 16.5, 9);
        g.line(7.5, 12.5, 13.5, 12.5);
    }},
    {"class-members", [](Grid& g) {
        g.circle(9, 8.5, 3.2);
        QPainterPath front;
        front.moveTo(3, 20);
        front.quadTo(3, 14, 9, 14);
        front.quadTo(15, 14, 15, 20);
        g.path(front);
        QPainterPath behind;
        const QRectF head(13.2, 4.7, 5.6, 5.6);
        behind.arcMoveTo(head, 120);
        // Clockwise from 120 to -150 degrees, which leaves a quarter of the second head open on
        // the side facing the first.
        behind.arcTo(head, 120, -270);
        // Starts a new subpath, so no line joins the head to the shoulder.
        behind.moveTo(17, 13.2);
        behind.quadTo(21, 13.6, 21, 18.5);
        g.path(behind);
    }},
    {"class-qr", [](Grid& g) {
        g.rrect(3.5, 3.5, 6, 6, 1);
        g.dot(6.5, 6.5);
        g.rrect(14.5, 3.5, 6, 6, 1);
        g.dot(17.5, 6.5);
        g.rrect(3.5, 14.5, 6, 6, 1);
        g.dot(6.5, 17.5);
        g.polygon({{14.5, 20.5}, {14.5, 17.5}, {17.5, 17.5}, {17.5, 14.5}, {20.5, 14.5}, {20.5, 20.5}});
    }},
    {"class-history", [](Grid& g) {
        g.circle(12, 12, 8.5);
        g.polyline({{12, 7}, {12, 12}, {15.5, 14}});
    }},
    {"pen-dock-handle", [](Grid& g) {
        g.polygon({{15.5, 3}, {19.5, 7}, {9, 17.5}, {4, 18.5}, {5, 13.5}});
        g.line(13, 5.5, 17, 9.5);
        g.line(14, 18.5, 20, 18.5);
        g.line(16, 21, 20, 21);
    }},
    {"file-quillvane", [](Grid& g) {
        documentPage(g);
        g.circle(12.5, 13, 3.2);
        g.line(13.8, 14.6, 16, 17);
        for (double y : {6.5, 10.5, 14.5, 18.5})
            g.dot(7.8, y);
    }},
    {"file-pdf", [](Grid& g) {
        documentPage(g);
        QPainterPath squiggle;
        squiggle.moveTo(8, 16);
        squiggle.cubicTo(9.5, 11, 11, 11, 11.5, 14);
        squiggle.cubicTo(12, 17, 13.5, 17, 14, 14);
        squiggle.quadTo(14.5, 12.5, 16, 15);
        g.path(squiggle);
    }},
    {"file-image", [](Grid& g) {
        documentPage(g);
        sunAndHills(g);
    }},
    {"file-thumbnail", [](Grid& g) {
        documentPage(g);
        sunAndHills(g);
        // This stroke left of the page is the one difference from file-image.
        g.polyline({{2.5, 6}, {2.5, 21.5}});
    }},
    {"shapes", [](Grid& g) {
        g.rrect(3.5, 3.5, 7.5, 7.5, 1);
        g.circle(17, 7.25, 3.75);
        g.polygon({{12, 13.5}, {19.5, 20.5}, {4.5, 20.5}});
    }},
    {"note-rename", [](Grid& g) {
        g.polyline({{16, 3.5}, {5, 3.5}, {5, 20.5}, {11, 20.5}});
        g.line(8, 8, 13, 8);
        g.line(8, 11.5, 11.5, 11.5);
        g.polygon({{17.5, 9.5}, {20.5, 12.5}, {13.5, 19.5}, {10, 20.5}, {11, 16}});
    }},
    {"app-settings", [](Grid& g) {
        QPainter& p = g.painter();
        const QRgb color = g.color();
        g.line(4, 6.5, 20, 6.5);
        g.line(4, 12, 20, 12);
        g.line(4, 17.5, 20, 17.5);
        p.save();
        // The icon's colour as brush makes the knobs solid. Each is 4 high and starts 2 above its
        // line, so it sits centred on it; restore() brings back the empty brush.
        p.setBrush(QColor::fromRgba(color));
        g.rrect(13, 4.5, 3, 4, 1);
        g.rrect(7, 10, 3, 4, 1);
        g.rrect(11.5, 15.5, 3, 4, 1);
        p.restore();
    }},
    {"page-browser", [](Grid& g) {
        g.rrect(3, 4, 18, 16, 2.5);
        g.line(8.5, 4, 8.5, 20);
        g.dot(5.75, 8.5);
        g.dot(5.75, 12);
        g.dot(5.75, 15.5);
        g.line(11.5, 8.5, 17.5, 8.5);
        g.line(11.5, 12, 17.5, 12);
        g.line(11.5, 15.5, 15.5, 15.5);
    }},
    {"drafting-compass", [](Grid& g) {
        g.circle(12, 5.5, 2);
        g.line(12, 2, 12, 3.5);
        g.line(11, 7.3, 6, 20.5);
        g.line(13, 7.3, 18, 20.5);
        g.line(8, 15, 16, 15);
        g.line(17.2, 18.3, 19.3, 17.5);
    }},
    {"split-grid", [](Grid& g) {
        g.rrect(3.5, 3.5, 17, 17, 2.5);
        g.line(12, 3.5, 12, 20.5);
        g.line(3.5, 12, 20.5, 12);
    }},
    {"split-workspace", [](Grid& g) {
        g.rrect(3, 4, 7.5, 16, 2);
        g.rrect(13.5, 4, 7.5, 16, 2);
        g.line(12, 6, 12, 18);
    }},
    {"paper-portrait", [](Grid& g) {
        paperPage(g, 5, 2, 19, 22);
    }},
    {"paper-landscape", [](Grid& g) {
        paperPage(g, 2, 5, 22, 19);
    }},
    {"paper-square", [](Grid& g) {
        paperPage(g, 3, 3, 21, 21);
    }},
    {"paper-settings", [](Grid& g) {
        QPainter& p = g.painter();
        paperPage(g, 5, 2, 19, 22);
        QPolygonF gear;
        for (int i = 0; i < 32; ++i) {
            const double angle = i * M_PI / 16.0 - M_PI / 2.0;
            // 32 points make eight teeth of four points each. Remainders 3 and 0 lie on the outer
            // radius, so a tooth spans two groups, and the last one is completed by the polygon's
            // closing edge from point 31 to point 0.
            const double radius = (i % 4 == 0 || i % 4 == 3) ? 4.8 : 3.8;
            gear << QPointF(17 + radius * std::cos(angle), 18 + radius * std::sin(angle));
        }
        p.drawPolygon(gear);
        g.circle(17, 18, 1.55);
    }},
    {"paper-edit", [](Grid& g) {
        paperPage(g, 5, 2, 19, 22);
        pencilAt(g, 13.5, 13.5);
    }},
    {"cloud-sync", [](Grid& g) {
        QPainter& p = g.painter();
        QPainterPath cloud;
        cloud.moveTo(7.5, 19);
        cloud.cubicTo(4.5, 19, 2.5, 17, 2.5, 14.5);
        cloud.cubicTo(2.5, 12.2, 4.3, 10.5, 6.6, 10.5);
        cloud.cubicTo(7.4, 7.2, 10, 5, 13, 5);
        cloud.cubicTo(16.6, 5, 19.2, 7.8, 19.4, 11);
        cloud.cubicTo(21.2, 11.5, 22, 13.2, 22, 15);
        cloud.cubicTo(22, 17.2, 20.4, 19, 18, 19);
        cloud.closeSubpath();
        g.path(cloud);
        p.save();
        // A copy of the current pen, so colour and round caps carry over and only the width
        // differs.
        QPen thin = p.pen();
        thin.setWidthF(1.4);
        p.setPen(thin);
        // Two arcs of 140 degrees, half a turn apart: 20 to 160 and 200 to 340. The gaps of 40
        // degrees leave room for the heads.
        curvedArrow(g, QPointF(12.3, 13.6), 3.1, 20, 140);
        curvedArrow(g, QPointF(12.3, 13.6), 3.1, 200, 140);
        p.restore();
    }},
    {"import-tray", [](Grid& g) {
        g.line(12, 3, 12, 14);
        g.polyline({{7.5, 9.5}, {12, 14}, {16.5, 9.5}});
        g.polyline({{3.5, 14.5}, {3.5, 20.5}, {20.5, 20.5}, {20.5, 14.5}});
    }},
    {"laser", [](Grid& g) {
        QPainter& p = g.painter();
        QPen pen = p.pen();
        // The laser has its own colour and ignores the one passed to the painter.
        pen.setColor(QColor::fromRgba(SeriesIconPainter::kLaserColor));
        pen.setWidthF(2.0);
        p.setPen(pen);
        QPainterPath beam;
        beam.moveTo(6.5, 17.5);
        beam.cubicTo(9, 13, 12.5, 10.5, 16.5, 7.5);
        g.path(beam);
        // Changing this copy has no effect on the painter until setPen is called again, hence one
        // call per segment. Opacity falls from 0.6 to 0.3 with distance from the tip.
        pen.setColor(QColor::fromRgba(withOpacity(SeriesIconPainter::kLaserColor, 0.6)));
        p.setPen(pen);
        g.line(4.6, 19.4, 5.4, 18.6);
        pen.setColor(QColor::fromRgba(withOpacity(SeriesIconPainter::kLaserColor, 0.3)));
        p.setPen(pen);
        g.line(2.6, 21.4, 3.3, 20.7);
        // With no outline the tip is exactly 3 units in radius. This pen and brush are left on the
        // painter, which works because nothing is drawn after them before paint() restores its
        // state.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(SeriesIconPainter::kLaserColor));
        g.circle(18.5, 5.5, 3);
    }},
    {"stylus-only", [](Grid& g) {
        QPainter& p = g.painter();
        const QRgb color = g.color();
        const bool filled = g.filled();
        // Filled shows a pale disc behind a full-size pen; otherwise a smaller pen shares the grid
        // with a second outline at the lower right.
        if (filled) {
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(withOpacity(color, 0.22)));
            g.circle(12, 12, 11.5);
            // Must come before penOutline, which would otherwise draw with no pen and a pale
            // brush.
            p.restore();
            penOutline(g);
        } else {
            p.save();
            // Points are scaled first and then moved: the nib at (4, 20) lands on (2.2, 17). The
            // stroke shrinks too, to 1.36, close to the 1.4 set for the finger below.
            p.translate(-1, 1);
            p.scale(0.8, 0.8);
            penOutline(g);
            p.restore();
            p.save();
            QPen thin = p.pen();
            thin.setWidthF(1.4);
            p.setPen(thin);
            QPainterPath finger;
            // Starts and ends at y 22 without being closed, so the outline is open at the bottom.
            finger.moveTo(15, 22);
            finger.lineTo(15, 15.2);
            finger.quadTo(15, 14, 16.2, 14);
            finger.quadTo(17.4, 14, 17.4, 15.2);
            finger.lineTo(17.4, 18.2);
            finger.lineTo(20.6, 18.8);
            finger.quadTo(21.8, 19.1, 21.6, 20.3);
            finger.lineTo(21.3, 22);
            g.path(finger);
            p.restore();
        }
    }},
    {"pen", [](Grid& g) {
        penOutline(g);
    }},
    {"marker", [](Grid& g) {
        penOutline(g, -1.5);
        g.line(3, 21.5, 21, 21.5);
    }},
    {"cover", [](Grid& g) {
        penOutline(g, -1.5);
        g.line(3, 21.5, 14, 21.5);
        g.circle(18.5, 20, 2);
    }},
    {"eraser", [](Grid& g) {
        g.polygon({{13.5, 3.5}, {20.5, 10.5}, {11.5, 19.5}, {7.5, 19.5}, {3.5, 15.5}});
        g.line(9, 8, 16, 15);
        g.line(11.5, 20.5, 21, 20.5);
    }},
    {"hand", [](Grid& g) {
        QPainterPath hand;
        // One unbroken outline. After each of the first three fingers the path runs down to the
        // notch and straight back up the same x, so neighbours share a single dividing line; the
        // palm and thumb then lead back to the start.
        hand.moveTo(7, 13.5);
        hand.lineTo(7, 6.5);
        hand.quadTo(7, 5, 8.25, 5);
        hand.quadTo(9.5, 5, 9.5, 6.5);
        hand.lineTo(9.5, 11);
        hand.lineTo(9.5, 4.5);
        hand.quadTo(9.5, 3, 10.75, 3);
        hand.quadTo(12, 3, 12, 4.5);
        hand.lineTo(12, 11);
        hand.lineTo(12, 5.5);
        hand.quadTo(12, 4, 13.25, 4);
        hand.quadTo(14.5, 4, 14.5, 5.5);
        hand.lineTo(14.5, 11.5);
        hand.lineTo(14.5, 8);
        hand.quadTo(14.5, 6.5, 15.75, 6.5);
        hand.quadTo(17, 6.5, 17, 8);
        hand.lineTo(17, 14.5);
        hand.cubicTo(17, 18.5, 14.5, 21, 11.5, 21);
        hand.cubicTo(9, 21, 7.8, 19.8, 6.6, 18);
        hand.lineTo(4.2, 14.2);
        hand.quadTo(3.6, 13, 4.7, 12.5);
        hand.quadTo(5.8, 12.1, 7, 13.5);
        g.path(hand);
    }},
    {"camera", [](Grid& g) {
        g.rrect(3, 7, 18, 13, 2.5);
        g.polyline({{8, 7}, {9.5, 4.5}, {14.5, 4.5}, {16, 7}});
        g.circle(12, 13.5, 3.5);
        g.dot(17.5, 10);
    }},
    {"photo", [](Grid& g) {
        g.rrect(3.5, 4.5, 17, 15, 2.5);
        g.circle(9, 9.5, 1.6);
        g.polyline({{3.5, 17.5}, {9, 12.5}, {13, 16}, {15.5, 13.5}, {20.5, 18}});
    }},
    {"text", [](Grid& g) {
        g.line(5, 5, 19, 5);
        g.line(5, 5, 5, 7.5);
        g.line(19, 5, 19, 7.5);
        g.line(12, 5, 12, 19.5);
        g.line(9.5, 19.5, 14.5, 19.5);
    }},
    {"sticky", [](Grid& g) {
        g.polygon({{4, 4}, {20, 4}, {20, 15}, {15, 20}, {4, 20}});
        g.polyline({{20, 15}, {15, 15}, {15, 20}});
        g.line(7.5, 9, 16.5, 9);
        g.line(7.5, 12.5, 13, 12.5);
    }},
    {"select", [](Grid& g) {
        QPainterPath lasso;
        // The loop runs clockwise back to its starting point, and the last curve goes on from
        // there as the loose end.
        lasso.moveTo(8.5, 16.3);
        lasso.cubicTo(5, 15.3, 3, 13.3, 3, 10.8);
        lasso.cubicTo(3, 6.6, 7.2, 3.5, 12.2, 3.5);
        lasso.cubicTo(17.2, 3.5, 21, 6.6, 21, 10.5);
        lasso.cubicTo(21, 14.4, 17, 17, 12.5, 17);
        lasso.cubicTo(10.7, 17, 9.3, 16.7, 8.5, 16.3);
        lasso.cubicTo(7.2, 17.6, 7.6, 19.6, 9.5, 20.8);
        g.path(lasso);
    }},
    {"line", [](Grid& g) {
        // Stops about 2 units short of each circle's centre, at its rim, so the line does not show
        // inside the rings.
        g.line(6.4, 17.6, 17.6, 6.4);
        g.circle(5, 19, 2);
        g.circle(19, 5, 2);
    }},
    {"palette", [](Grid& g) {
        QPainterPath palette;
        palette.moveTo(12, 3);
        palette.cubicTo(6.5, 3, 3, 7, 3, 12);
        palette.cubicTo(3, 17, 7, 21, 12, 21);
        palette.cubicTo(13.5, 21, 14, 20, 13.5, 18.8);
        palette.cubicTo(13, 17.5, 13.6, 16, 15.2, 16);
        palette.lineTo(17, 16);
        palette.cubicTo(19.5, 16, 21, 14, 21, 11.5);
        palette.cubicTo(21, 6.5, 17, 3, 12, 3);
        palette.closeSubpath();
        g.path(palette);
        g.dot(7.5, 11.5);
        g.dot(9.5, 7.5);
        g.dot(14, 6.8);
        g.dot(17.3, 10);
    }},
    {"back", [](Grid& g) {
        g.polyline({{15, 4.5}, {7.5, 12}, {15, 19.5}});
    }},
    {"undo", [](Grid& g) {
        g.path(undoPath());
    }},
    {"redo", [](Grid& g) {
        QPainter& p = g.painter();
        p.save();
        // Together with the scale this maps x to 24 - x, so the arrow's tip moves from 4.5 to
        // 19.5. Scaling alone would put the picture left of the grid.
        p.translate(24, 0);
        p.scale(-1, 1);
        g.path(undoPath());
        p.restore();
    }},
    {"save", [](Grid& g) {
        g.line(12, 3, 12, 13.5);
        g.polyline({{8, 9.5}, {12, 13.5}, {16, 9.5}});
        g.polyline({{4.5, 10}, {4.5, 20.5}, {19.5, 20.5}, {19.5, 10}});
    }},
};

// What any other name draws.
void drawNotebook(Grid& g) {
    g.rrect(5, 3, 14, 18, 2.5);
    g.line(8.5, 3, 8.5, 21);
    g.line(11.5, 8, 16, 8);
    g.line(11.5, 11.5, 15, 11.5);
}

void drawPicture(Grid& g, const QString& name) {
    for (const Picture& picture : kPictures) {
        // An exact, case-sensitive comparison.
        if (name == QLatin1String(picture.name)) {
            picture.draw(g);
            return;
        }
    }
    drawNotebook(g);
}

}  // namespace

SeriesIconPainter::SeriesIconPainter(QString name, QRgb color, bool filled)
    : name_(std::move(name)), color_(color), filled_(filled) {}

const QStringList& SeriesIconPainter::names() {
    // Built once, on the first call, from the table itself, so a new picture appears here without
    // further change.
    static const QStringList list = [] {
        QStringList names;
        for (const Picture& picture : kPictures)
            names.append(QLatin1String(picture.name));
        return names;
    }();
    return list;
}

// False means that paint() would show the notebook for this name.
bool SeriesIconPainter::draws(const QString& name) { return names().contains(name); }

// Compares the three fields paint() reads; a further field that affects the drawing has to be
// added here. Size is not stored, so a change of size is not noticed.
bool SeriesIconPainter::shouldRepaint(const SeriesIconPainter& previous) const {
    return previous.name_ != name_ || previous.color_ != color_ || previous.filled_ != filled_;
}

void SeriesIconPainter::paint(QPainter& painter, const QSizeF& size) const {
    // True if either side is zero or negative, where scaling could not give a usable picture.
    if (size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The axes scale separately, so a size of 48 by 24 stretches the picture and its strokes to
    // double width.
    painter.scale(size.width() / 24.0, size.height() / 24.0);
    QPen pen(QColor::fromRgba(color_), kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    Grid grid(painter, color_, filled_);
    drawPicture(grid, name_);
    painter.restore();
}

SeriesIcon::SeriesIcon(const QString& name, std::optional<QRgb> color, bool filled, QWidget* parent)
    : QWidget(parent), name_(name), color_(color), filled_(filled) {
    // One grid unit is one logical pixel at this size.
    setFixedSize(24, 24);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SeriesIcon::setName(const QString& name) {
    // The setters return early on an equal value, so repeated calls from a rebuild cost no
    // repaint.
    if (name == name_)
        return;
    name_ = name;
    update();
}

void SeriesIcon::setColor(std::optional<QRgb> color) {
    // Compares the optionals and not the resolved colours: going from unset to the very colour the
    // theme supplies still repaints.
    if (color == color_)
        return;
    color_ = color;
    update();
}

void SeriesIcon::setFilled(bool filled) {
    if (filled == filled_)
        return;
    filled_ = filled;
    update();
}

// The first colour found wins: the explicit one, then the icon theme at the widget, then the
// default. Static, so it also works for a widget that is not a SeriesIcon.
QRgb SeriesIcon::resolveColor(const QWidget* widget, std::optional<QRgb> color) {
    if (color)
        return *color;
    if (const std::optional<QRgb> themed = Theme::of(widget).iconTheme.color)
        return *themed;
    return kDefaultColor;
}

// Resolved anew at each call and not stored, so paintEvent asks the theme each time it runs.
QRgb SeriesIcon::resolvedColor() const { return resolveColor(this, color_); }

void SeriesIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    SeriesIconPainter(name_, resolvedColor(), filled_).paint(painter, QSizeF(size()));
}

}  // namespace series
