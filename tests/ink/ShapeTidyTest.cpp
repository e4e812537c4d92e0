#include "ink/FountainShapeFit.h"
#include "ink/ShapeTidy.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>

namespace {

constexpr double kPi = std::numbers::pi;

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// A hand-like wobble across the direction of travel, at most `amount`.
QPointF wobble(int i, double amount) { return QPointF(std::sin(i * 1.7), std::cos(i * 2.3)) * amount; }

// The polyline through the corners, sampled about every 4 pixels, with a wobble.
QList<QPointF> traced(const QList<QPointF>& corners, double amount = 0.8) {
    QList<QPointF> points;
    int i = 0;
    for (qsizetype k = 1; k < corners.size(); ++k) {
        const QPointF a = corners[k - 1];
        const QPointF b = corners[k];
        const int steps = std::max(1, int(std::ceil(distance(a, b) / 4)));
        for (int s = (k == 1 ? 0 : 1); s <= steps; ++s)
            points.append(a + (b - a) * (double(s) / steps) + wobble(i++, amount));
    }
    return points;
}

QList<QPointF> closedOutline(QList<QPointF> corners) {
    corners.append(corners.first());
    return traced(corners);
}

// An ellipse around the centre, turned by `tilt`, from angle `from` over `sweep`.
QList<QPointF> ellipse(QPointF centre, double rx, double ry, double tilt = 0, double from = 0,
                       double sweep = 2 * kPi, int count = 80) {
    QList<QPointF> points;
    for (int i = 0; i <= count; ++i) {
        const double a = from + sweep * i / count;
        const QPointF p(rx * std::cos(a), ry * std::sin(a));
        points.append(centre + QPointF(p.x() * std::cos(tilt) - p.y() * std::sin(tilt),
                                       p.x() * std::sin(tilt) + p.y() * std::cos(tilt)) +
                      wobble(i, 0.8));
    }
    return points;
}

qsizetype countOf(const std::optional<QList<QPointF>>& shape) { return shape ? shape->size() : 0; }

}  // namespace

TEST(ShapeTidy, PointCountsOfGeneratedShapes) {
    struct Case {
        const char* name;
        QList<QPointF> points;
        qsizetype count;  // 0: none
    } cases[] = {
        {"line", traced({{10, 10}, {210, 60}}), 2},
        {"steep line", traced({{100, 10}, {110, 300}}), 2},
        {"circle", ellipse({200, 200}, 80, 80), 97},
        {"ellipse", ellipse({200, 200}, 120, 60), 97},
        {"tilted ellipse", ellipse({200, 200}, 120, 60, 0.5), 97},
        {"rectangle", closedOutline({{0, 0}, {200, 0}, {200, 100}, {0, 100}}), 5},
        {"square", closedOutline({{0, 0}, {150, 0}, {150, 150}, {0, 150}}), 5},
        {"turned rectangle", closedOutline({{0, 0}, {173.2, 100}, {123.2, 186.6}, {-50, 86.6}}), 5},
        {"triangle", closedOutline({{0, 0}, {200, 0}, {100, 160}}), 4},
        {"arrow", traced({{0, 0}, {200, 0}, {160, -30}, {200, 0}, {160, 30}}), 5},
        {"arrow head first", traced({{160, -30}, {200, 0}, {160, 30}, {200, 0}, {0, 0}}), 0},
        {"one-sided arrow", traced({{0, 0}, {200, 0}, {160, -30}, {200, 0}, {170, -20}}), 0},
        {"four points", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 0},
        {"open hook", traced({{0, 0}, {200, 0}, {200, 100}}), 0},
        {"scribble", traced({{0, 0}, {50, 80}, {100, 0}, {150, 80}, {200, 0}, {250, 80}}), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countOf(notes::tidyShape(c.points)), c.count) << c.name;
}

TEST(ShapeTidy, LineKeepsTheEnds) {
    const QList<QPointF> points = traced({{10, 10}, {210, 60}});
    const auto shape = notes::tidyShape(points);
    ASSERT_TRUE(shape);
    EXPECT_EQ(*shape, (QList<QPointF>{points.first(), points.last()}));
}

TEST(ShapeTidy, ShortOrHookedStrokesAreNoLine) {
    // A straight stroke with a chord of 20 is never a line.
    const auto shortLine = notes::tidyShape(traced({{0, 0}, {20, 0}}, 0));
    EXPECT_NE(countOf(shortLine), 2);
    // A hook at the end reaching farther than max(0.055 x chord, 5) from the chord.
    QList<QPointF> hooked = traced({{0, 0}, {200, 0}}, 0);
    hooked.append({196, 12});
    EXPECT_NE(countOf(notes::tidyShape(hooked)), 2);
    // A hook that stays within 0.055 x the chord keeps the stroke a line.
    QList<QPointF> slight = traced({{0, 0}, {200, 0}}, 0);
    slight.append({201, 10.9});
    EXPECT_EQ(countOf(notes::tidyShape(slight)), 2);
}

TEST(ShapeTidy, RectangleAndSquareAreExact) {
    const auto rectangle = notes::tidyShape(closedOutline({{0, 0}, {200, 0}, {205, 100}, {-3, 96}}));
    ASSERT_EQ(countOf(rectangle), 5);
    const QList<QPointF>& r = *rectangle;
    EXPECT_EQ(r.first(), r.last());
    for (int k = 0; k < 4; ++k) {
        const QPointF e = r[(k + 1) % 4] - r[k];
        const QPointF f = r[(k + 2) % 4] - r[(k + 1) % 4];
        EXPECT_NEAR(e.x() * f.x() + e.y() * f.y(), 0, 1e-6) << "right angle at " << k;
    }
    EXPECT_GT(std::abs(distance(r[0], r[1]) - distance(r[1], r[2])), 50);

    // Sides of 150 and 140 differ by less than 12 %: a square of side about 145.
    const auto square = notes::tidyShape(closedOutline({{0, 0}, {150, 0}, {150, 140}, {0, 140}}));
    ASSERT_EQ(countOf(square), 5);
    const QList<QPointF>& s = *square;
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(distance(s[k], s[k + 1]), distance(s[0], s[1]), 1e-6);
    EXPECT_NEAR(distance(s[0], s[1]), 145, 3);
}

TEST(ShapeTidy, OpenStrokesAreNoPolygonOrEllipse) {
    // A rectangle whose end stops 0.25 x the longer side short of its start.
    const auto almost = notes::tidyShape(traced({{50, 0}, {200, 0}, {200, 100}, {0, 100}, {0, 0}}));
    EXPECT_EQ(countOf(almost), 0);
    // An ellipse with a gap of 0.34 of its longer side.
    EXPECT_EQ(countOf(notes::tidyShape(ellipse({200, 200}, 100, 60, 0, 0, 2 * kPi - 1.0))), 0);
}

TEST(ShapeTidy, EllipseNeedsElevenSectors) {
    // A closed loop of points on a circle that jumps across an arc back to its start,
    // with no sample on the jump. A gap of 30 degrees empties at most one 30-degree
    // sector; one of 100 degrees empties at least two.
    auto loop = [](double gapDegrees) {
        QList<QPointF> points;
        const double gap = gapDegrees * kPi / 180;
        for (int i = 0; i <= 60; ++i) {
            const double a = gap / 2 + (2 * kPi - gap) * i / 60;
            points.append(QPointF(200, 200) + QPointF(std::cos(a), std::sin(a)) * 80);
        }
        points.append(points.first());
        return points;
    };
    EXPECT_EQ(countOf(notes::tidyShape(loop(30))), 97);
    EXPECT_EQ(countOf(notes::tidyShape(loop(100))), 0);
}

TEST(ShapeTidy, CircleStartsOnItsAxisAndCloses) {
    const auto circle = notes::tidyShape(ellipse({200, 200}, 80, 76));
    ASSERT_EQ(countOf(circle), 97);
    const QList<QPointF>& c = *circle;
    EXPECT_NEAR(distance(c.first(), c.last()), 0, 1e-9);
    QPointF centre;
    for (int i = 0; i < 96; ++i)
        centre += c[i] / 96;
    for (const QPointF& p : c)
        EXPECT_NEAR(distance(p, centre), distance(c[0], centre), 1e-6) << "radii made equal";

    const auto oval = notes::tidyShape(ellipse({200, 200}, 120, 60));
    ASSERT_EQ(countOf(oval), 97);
    EXPECT_NEAR(distance((*oval)[0], {200, 200}), 120, 4) << "starts at the end of the long axis";
    EXPECT_NEAR(distance((*oval)[24], {200, 200}), 60, 4);
}

TEST(ShapeTidy, SimplifyKeepsEndsAndFarPoints) {
    const QList<QPointF> points{{0, 0}, {1, 0.1}, {2, -0.1}, {3, 5}, {4, 0}, {5, 0}};
    EXPECT_EQ(notes::simplifyWritingPath(points, 1), (QList<QPointF>{{0, 0}, {2, -0.1}, {3, 5}, {5, 0}}));
    EXPECT_EQ(notes::simplifyWritingPath(points, 10), (QList<QPointF>{{0, 0}, {5, 0}}));
    EXPECT_EQ(notes::simplifyWritingPath({{0, 0}, {1, 1}}, 0), (QList<QPointF>{{0, 0}, {1, 1}}));
    // A long zig-zag (deep splitting) keeps every corner.
    QList<QPointF> zigzag;
    for (int i = 0; i < 1000; ++i)
        zigzag.append({double(i), i % 2 == 0 ? 0.0 : 10.0});
    EXPECT_EQ(notes::simplifyWritingPath(zigzag, 1).size(), 1000);
}

TEST(FountainShapeFit, ClosedShapeFollowsTheStroke) {
    // The stroke runs clockwise on screen from near (200, 100); the square is given the
    // other way round from (0, 0).
    const QList<QPointF> stroke = closedOutline({{195, 5}, {195, 95}, {5, 95}, {5, 5}, {195, 5}});
    const QList<QPointF> square{{0, 0}, {0, 100}, {200, 100}, {200, 0}, {0, 0}};
    const notes::FountainProfile profile = notes::fitFountainProfile(stroke, {}, square);
    ASSERT_GE(profile.points.size(), 5);
    EXPECT_EQ(profile.points.size(), profile.pressures.size());
    EXPECT_EQ(profile.points.first(), QPointF(200, 0));
    EXPECT_EQ(profile.points.last(), QPointF(200, 0));
    // The next corner reached is (200, 100), as the stroke goes.
    for (const QPointF& p : profile.points) {
        if (p == QPointF(200, 100) || p == QPointF(0, 0)) {
            EXPECT_EQ(p, QPointF(200, 100));
            break;
        }
    }
    for (double p : profile.pressures)
        EXPECT_EQ(p, 1.0);
}

TEST(FountainShapeFit, OpenShapeKeepsItsOrderAndCarriesPressures) {
    QList<QPointF> stroke;
    QList<double> pressures;
    for (int i = 0; i <= 100; ++i) {
        stroke.append({i * 2.0, 0});
        pressures.append(0.5 + i / 100.0);  // rising 0.5 .. 1.5
    }
    const QList<QPointF> line{{200, 0}, {0, 0}};
    const notes::FountainProfile profile = notes::fitFountainProfile(stroke, pressures, line);
    EXPECT_EQ(profile.points.first(), QPointF(200, 0));
    EXPECT_EQ(profile.points.last(), QPointF(0, 0));
    EXPECT_DOUBLE_EQ(profile.pressures.first(), 0.5);
    EXPECT_DOUBLE_EQ(profile.pressures.last(), 1.5);
    for (qsizetype i = 1; i < profile.pressures.size(); ++i)
        EXPECT_GE(profile.pressures[i], profile.pressures[i - 1]);
}

TEST(FountainShapeFit, LongStrokesContributeTwoSamplesPerBlock) {
    QList<QPointF> stroke;
    QList<double> pressures;
    for (int i = 0; i < 5000; ++i) {
        stroke.append({i * 0.1, std::sin(i * 0.01)});
        pressures.append(1 + 0.3 * std::sin(i * 0.05));
    }
    const notes::FountainProfile profile = notes::fitFountainProfile(stroke, pressures, {{0, 0}, {500, 0}});
    // Blocks of ceil(5000 / 1024) = 5 points: at most 2 x 1000 samples, plus the ends.
    EXPECT_LE(profile.points.size(), 2002);
    EXPECT_GT(profile.points.size(), 1000);
}

TEST(FountainShapeFit, Degenerate) {
    const QList<QPointF> shape{{0, 0}, {10, 0}, {10, 10}};
    const notes::FountainProfile empty = notes::fitFountainProfile({}, {0.5}, shape);
    EXPECT_EQ(empty.points, shape);
    EXPECT_EQ(empty.pressures, (QList<double>{1.0, 1.0, 1.0}));
    const notes::FountainProfile single = notes::fitFountainProfile({{0, 0}, {5, 5}}, {0.5}, {{3, 3}});
    EXPECT_EQ(single.points, (QList<QPointF>{{3, 3}}));
    EXPECT_EQ(single.pressures, (QList<double>{1.0}));

    EXPECT_TRUE(notes::fitFountainPigment({{0, 0}, {10, 0}}, {}, shape).isEmpty());
    EXPECT_TRUE(notes::fitFountainPigment({}, {{1, 0}}, shape).isEmpty());
    const QList<QPointF> nibs = notes::fitFountainPigment({{0, 0}, {10, 0}}, {{1, 0}, {0, 1}}, {{0, 0}, {5, 0}, {10, 0}});
    ASSERT_EQ(nibs.size(), 3);
    EXPECT_EQ(nibs[0], QPointF(1, 0));
    EXPECT_EQ(nibs[1], QPointF(0.5, 0.5));
    EXPECT_EQ(nibs[2], QPointF(0, 1));
}
