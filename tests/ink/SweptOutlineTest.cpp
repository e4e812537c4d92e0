// The swept outline of a stroke covers the same pixels as the union of the tip at every
// point and the band of every segment, and its size follows the points, not the
// resolution it is painted at.

#include "PenPaintTestSupport.h"
#include "ink/BrushStroke.h"
#include "ink/PathContours.h"
#include "ink/RoundPen.h"
#include "ink/SweptOutline.h"

#include <gtest/gtest.h>

#include <QPainterPath>
#include <cmath>
#include <limits>
#include <vector>

using namespace notes;
using ink_testing::pixelDifference;

namespace {

constexpr double kScale = 6;
constexpr double kTolerance = 0.1 / kScale;

struct Polyline {
    const char* name;
    std::vector<QPointF> points;
    std::vector<double> radii;
};

std::vector<double> radiiOf(size_t n, double from, double to) {
    std::vector<double> radii;
    for (size_t i = 0; i < n; ++i)
        radii.push_back(from + (to - from) * double(i) / double(std::max<size_t>(1, n - 1)));
    return radii;
}

// The union the outline stands for: every tip and every band, each its own clockwise
// contour.
QPainterPath unionOfTips(const Polyline& line, double minimumStep, bool ellipse) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const QPointF longAxis(0.7071067811865476, -0.7071067811865476);
    const QPointF shortAxis(0.7071067811865476, 0.7071067811865476);
    const auto support = [&](QPointF n, double r) {
        if (!ellipse)
            return n * r;
        const double a = n.x() * longAxis.x() + n.y() * longAxis.y();
        const double b = n.x() * shortAxis.x() + n.y() * shortAxis.y();
        const double norm = std::sqrt(a * a + 0.3136 * b * b);
        return (longAxis * a + shortAxis * (0.3136 * b)) * (r / norm);
    };
    for (size_t i = 0; i < line.points.size(); ++i) {
        if (!std::isfinite(line.points[i].x()))
            continue;
        if (ellipse)
            addEllipsePolygon(path, line.points[i], longAxis * line.radii[i], shortAxis * (0.56 * line.radii[i]),
                              kTolerance);
        else
            addCirclePolygon(path, line.points[i], line.radii[i], kTolerance);
    }
    for (size_t i = 1; i < line.points.size(); ++i) {
        const QPointF a = line.points[i - 1];
        const QPointF b = line.points[i];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (!(length >= minimumStep) || !std::isfinite(length))
            continue;
        const QPointF n = QPointF(-(b - a).y(), (b - a).x()) / length;
        path.moveTo(a - support(n, line.radii[i - 1]));
        path.lineTo(b - support(n, line.radii[i]));
        path.lineTo(b + support(n, line.radii[i]));
        path.lineTo(a + support(n, line.radii[i - 1]));
        path.closeSubpath();
    }
    return path;
}

QImage filled(const QPainterPath& path) {
    return ink_testing::paintOnSheet(QSize(100, 80), [&](QPainter& canvas) {
        canvas.setRenderHint(QPainter::Antialiasing, true);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(Qt::black);
        canvas.drawPath(path);
    }, kScale);
}

// The same shape: only the antialiasing along the rim may differ, never a piece of the
// shape. The union of overlapping contours paints its rim a little darker than its true
// coverage (the rasteriser adds up the coverage of edges that touch), so single rim
// pixels may differ by up to half a tone; averaged over 3 x 3 pixels that washes out,
// while a missing or added piece of a sixth of a unit or more does not.
void expectSameShape(const QImage& actual, const QImage& expected) {
    const ink_testing::PixelDifference fine = pixelDifference(actual, expected, 160);
    EXPECT_EQ(fine.count, 0) << "largest difference " << fine.largest;
    const ink_testing::PixelDifference coarse =
        pixelDifference(ink_testing::blockAverage(actual, 3), ink_testing::blockAverage(expected, 3), 48);
    EXPECT_EQ(coarse.count, 0) << "largest difference " << coarse.largest;
}

std::vector<Polyline> polylines() {
    std::vector<Polyline> lines;
    const auto add = [&](const char* name, std::vector<QPointF> points, double from, double to) {
        const size_t n = points.size();
        lines.push_back({name, std::move(points), radiiOf(n, from, to)});
    };
    add("straight", {{10, 40}, {30, 40}, {50, 40}, {90, 40}}, 3, 3);
    add("gentle curve, pressure rising", {}, 1, 6);
    for (int i = 0; i < 40; ++i)
        lines.back().points.push_back({10.0 + 2 * i, 40 + 20 * std::sin(i * 0.15)});
    lines.back().radii = radiiOf(40, 1, 6);
    add("zigzag of sharp turns", {{10, 20}, {25, 60}, {40, 20}, {55, 60}, {70, 20}, {85, 60}}, 4, 4);
    add("hairpin back along itself", {{10, 40}, {60, 40}, {20, 41}}, 5, 5);
    add("short segments around a tight turn", {{40, 30}, {40.5, 30.4}, {40.7, 31}, {40.5, 31.6}, {40, 32}, {20, 32}}, 6,
        6);
    add("hook at the end", {{10, 50}, {40, 50}, {70, 50}, {71, 49}, {70.5, 47}}, 4, 2);
    add("width falling fast", {{10, 40}, {14, 40}, {18, 44}, {22, 40}, {26, 44}}, 9, 0.5);
    add("repeated points", {{10, 40}, {10, 40}, {40, 30}, {40, 30}, {40.0004, 30}, {70, 50}}, 3, 5);
    add("split by a point that is not a number",
        {{10, 20}, {40, 30}, {std::numeric_limits<double>::quiet_NaN(), 0}, {50, 60}, {90, 60}}, 3, 3);
    lines.push_back({"spiral", {}, {}});
    for (int i = 0; i < 80; ++i) {
        const double t = i * 0.25;
        lines.back().points.push_back({50 + (4 + 1.6 * t) * std::cos(t), 40 + (4 + 1.6 * t) * std::sin(t)});
        lines.back().radii.push_back(1.5 + std::sin(t) * 0.8);
    }
    return lines;
}

// The round-tipped outline of the line, from its first tip or going on without it.
QPainterPath sweptOutline(const Polyline& line, bool startTip = true) {
    QPainterPath swept;
    swept.setFillRule(Qt::WindingFill);
    addSweptOutline(swept, line.points, line.radii, roundSweptTip(), 0.001, kTolerance, startTip);
    return swept;
}

TEST(SweptOutline, CoversTheUnionOfTipsAndBands) {
    for (const Polyline& line : polylines()) {
        SCOPED_TRACE(line.name);
        const QPainterPath swept = sweptOutline(line);
        const QImage expected = filled(unionOfTips(line, 0.001, false));
        const QImage actual = filled(swept);
        expectSameShape(actual, expected);
    }
}

// Points going on from a part painted already leave out the tip at the first point of
// their first run, which that part ends in: with that tip added back the outline fills
// exactly the pixels of the whole one. A first point that took in later ones close to it
// keeps its tip, which may be larger than the one painted there.
TEST(SweptOutline, GoingOnLeavesOutTheFirstTip) {
    for (const Polyline& line : polylines()) {
        SCOPED_TRACE(line.name);
        const QPainterPath whole = sweptOutline(line);
        QPainterPath goingOn = sweptOutline(line, false);
        const bool merged = std::hypot(line.points[1].x() - line.points[0].x(),
                                       line.points[1].y() - line.points[0].y()) < 0.001 &&
                            line.radii[1] > line.radii[0];
        if (merged) {
            EXPECT_TRUE(goingOn == whole);
            continue;
        }
        EXPECT_LT(goingOn.elementCount(), whole.elementCount());
        addCirclePolygon(goingOn, line.points[0], line.radii[0], kTolerance);
        EXPECT_EQ(pixelDifference(filled(goingOn), filled(whole)).count, 0);
    }
    // A lone point is still its circle.
    EXPECT_FALSE(roundPenPath(QList<QPointF>{{20, 20}}, QList<double>{1}, 6, PenKind::pen, 0.3, kTolerance, false)
                     .isEmpty());
}

// The brush tip at its real size: wide, pressure-driven, tapered.
TEST(SweptOutline, BrushCoversTheUnionOfItsEllipses) {
    for (const Polyline& line : polylines()) {
        SCOPED_TRACE(line.name);
        std::vector<double> pressures;
        for (size_t i = 0; i < line.points.size(); ++i)
            pressures.push_back(0.4 + 0.9 * std::abs(std::sin(double(i))));
        const double width = 8;
        const QPainterPath swept = brushStrokePath(line.points, pressures, width, true, true, kTolerance);
        const QList<double> radii = brushTipRadii(line.points, pressures, width, true, true);
        const Polyline reference{line.name, line.points, std::vector<double>(radii.begin(), radii.end())};
        const QImage expected = filled(unionOfTips(reference, 0.0001, true));
        const QImage actual = filled(swept);
        expectSameShape(actual, expected);
    }
}

// A handwritten stroke of 60 points: the outline has a few elements per point whether it
// is meant for the screen or for 300 dpi, where a circle per point would grow with the
// resolution.
TEST(SweptOutline, SizeFollowsThePointsNotTheResolution) {
    QList<QPointF> points;
    QList<double> pressures;
    for (int i = 0; i < 60; ++i) {
        points.append(QPointF(100 + 1.7 * i, 200 + 12 * std::sin(i * 0.3)));
        pressures.append(0.4 + 0.5 * std::sin(3.14159 * i / 59));
    }
    const auto elements = [&](double pixelRatio) {
        return roundPenPath(points, pressures, 3, PenKind::ballpoint, std::nullopt, 0.1 / pixelRatio).elementCount();
    };
    const int screen = elements(1);
    const int print = elements(3.125);
    EXPECT_LE(print, 8 * points.size()) << "screen " << screen;
    EXPECT_LE(double(print) / screen, 1.3) << "screen " << screen << ", print " << print;
}

}  // namespace
