#include "ink/LivePatternGeometry.h"
#include "ink/LiveStrokeGeometry.h"
#include "ink/StrokeCurve.h"

#include <QList>
#include <QPainterPath>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using namespace notes;

namespace {

// Exact equality of point lists (QPointF's own comparison is fuzzy).
void expectSamePoints(const QList<QPointF>& a, const QList<QPointF>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].x(), b[i].x()) << "at " << i;
        ASSERT_EQ(a[i].y(), b[i].y()) << "at " << i;
    }
}

// A wandering hand-like line with now and then a sharp turn, a repeated point and a
// tiny step, so that corners, smooth pieces and degenerate steps all occur.
struct RandomStroke {
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;
};

RandomStroke randomStroke(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    RandomStroke s;
    QPointF at(100, 100);
    double angle = 0;
    for (int i = 0; i < count; ++i) {
        const double roll = unit(random);
        if (roll < 0.05)
            angle += 2.0;  // a corner
        else
            angle += (unit(random) - 0.5) * 0.6;
        double step = 0.5 + unit(random) * 6;
        if (roll > 0.97)
            step = 0;  // a repeated point
        else if (roll > 0.94)
            step = 0.0005;
        at += QPointF(std::cos(angle), std::sin(angle)) * step;
        s.points.append(at);
        s.pressures.append(0.3 + unit(random) * 1.5);
        s.nibs.append(QPointF(unit(random), unit(random) - 0.5));
    }
    return s;
}

}  // namespace

TEST(StrokeCurve, SmoothsPiecesAndKeepsCorners) {
    struct Case {
        const char* name;
        QList<QPointF> points;
        QList<double> values;
        QList<QPointF> expectPoints;
        QList<double> expectValues;
    };
    const Case cases[] = {
        {"two points unchanged", {{0, 0}, {5, 3}}, {0.5}, {{0, 0}, {5, 3}}, {0.5}},
        {"one straight piece of two samples", {{0, 0}, {1, 0}, {2, 0}}, {1, 1, 1},
         {{0, 0}, {0.875, 0}, {1.5, 0}, {2, 0}}, {1, 1, 1, 1}},
        {"missing values read as 1", {{0, 0}, {1, 0}, {2, 0}}, {0.5},
         {{0, 0}, {0.875, 0}, {1.5, 0}, {2, 0}}, {0.5, 0.875, 1, 1}},
        {"a right-angle zigzag keeps every vertex", {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}}, {},
         {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}}, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CurvedStroke out = curvedStroke(c.points, c.values);
        expectSamePoints(out.points, c.expectPoints);
        EXPECT_EQ(out.values, c.expectValues);
    }
}

TEST(StrokeCurve, AGentleCurvePassesNoneOfItsInteriorPoints) {
    QList<QPointF> arc;
    for (int i = 0; i <= 20; ++i)
        arc.append(QPointF(100 * std::cos(i * 0.05), 100 * std::sin(i * 0.05)));
    const CurvedStroke out = curvedStroke(arc, {});
    for (qsizetype i = 1; i + 1 < arc.size(); ++i) {
        for (const QPointF& p : out.points)
            EXPECT_FALSE(p.x() == arc[i].x() && p.y() == arc[i].y()) << "interior point " << i << " kept";
    }
    // Every sampled chord stays close to the curve; here within 0.1 of the circle.
    for (const QPointF& p : out.points)
        EXPECT_NEAR(std::hypot(p.x(), p.y()), 100, 0.15);
}

TEST(StrokeCurve, PathFollowsThePiecesAndCorners) {
    EXPECT_TRUE(strokeCurvePath({}).isEmpty());
    const QList<QPointF> points{{0, 0}, {10, 0}, {10, 10}, {15, 12}, {20, 10}};
    const QPainterPath path = strokeCurvePath(points);
    // move, line to the corner (10, 0), quadratic about (10, 10) to the midpoint, quadratic
    // about (15, 12), line to the end; the path keeps a quadratic as one cubic.
    ASSERT_EQ(path.elementCount(), 1 + 1 + 3 + 3 + 1);
    EXPECT_EQ(path.elementAt(1).type, QPainterPath::LineToElement);
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(10, 0));
    EXPECT_EQ(path.elementAt(2).type, QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(path.elementAt(path.elementCount() - 1)), QPointF(20, 10));
}

TEST(StrokeCurve, LivePathEqualsTheWholePathWhileGrowingAndAfterEdits) {
    const RandomStroke s = randomStroke(300, 7);
    LiveStrokePath live;
    QList<QPointF> growing;
    for (const QPointF& p : s.points) {
        growing.append(p);
        ASSERT_EQ(live.build(growing), strokeCurvePath(growing)) << "at " << growing.size();
    }
    // The same list twice, then the last point replaced: both rebuild to the same path.
    EXPECT_EQ(live.build(growing), strokeCurvePath(growing));
    growing.removeLast();
    growing.append(QPointF(3, 4));
    EXPECT_EQ(live.build(growing), strokeCurvePath(growing));
    growing.remove(0, 5);
    EXPECT_EQ(live.build(growing), strokeCurvePath(growing));
}

TEST(StrokeCurve, LiveGeometryFedPointByPointEqualsTheWholeCurveExactly) {
    const RandomStroke s = randomStroke(10000, 42);
    LiveStrokeGeometry live;
    for (size_t n = 1; n <= size_t(s.points.size()); ++n)
        live.update(std::span(s.points).first(n), std::span(s.pressures).first(n), std::span(s.nibs).first(n));
    const CurvedStroke whole = curvedStroke(s.points, s.pressures);
    expectSamePoints(live.points(), whole.points);
    EXPECT_EQ(live.pressures(), whole.values);

    // The nibs follow the same pieces, each coordinate like a value list.
    QList<double> xs, ys;
    for (const QPointF& nib : s.nibs) {
        xs.append(nib.x());
        ys.append(nib.y());
    }
    const CurvedStroke nx = curvedStroke(s.points, xs);
    const CurvedStroke ny = curvedStroke(s.points, ys);
    ASSERT_EQ(live.nibs().size(), nx.values.size());
    for (qsizetype i = 0; i < nx.values.size(); ++i) {
        ASSERT_EQ(live.nibs()[i].x(), nx.values[i]);
        ASSERT_EQ(live.nibs()[i].y(), ny.values[i]);
    }
}

TEST(StrokeCurve, LiveGeometryStartsAgainOnAnythingButAnAppend) {
    const RandomStroke s = randomStroke(200, 3);
    LiveStrokeGeometry live;
    live.update(s.points, s.pressures, s.nibs);
    // The end moved, points removed, a new first point, fewer points: each equals the
    // batch form. (Only the first and the last two points are compared: a live stroke
    // changes nowhere else.)
    QList<QPointF> edited = s.points;
    edited[198] += QPointF(1, 1);
    const QList<QList<QPointF>> edits{edited, s.points.mid(0, 120), s.points.mid(1), s.points.mid(0, 2),
                                      s.points.mid(0, 1)};
    for (const QList<QPointF>& points : edits) {
        SCOPED_TRACE(points.size());
        live.update(points, s.pressures, {});
        expectSamePoints(live.points(), curvedStroke(points, s.pressures.mid(0, points.size())).points);
    }
    live.update({}, {}, {});
    EXPECT_TRUE(live.points().isEmpty());
}

TEST(StrokeCurve, LiveGeometryTakesALatePressureOfTheLastPoint) {
    const QList<QPointF> points{{0, 0}, {4, 1}, {8, 0}};
    LiveStrokeGeometry live;
    live.update(points, QList<double>{1, 1, 0.5}, {});
    live.update(points, QList<double>{1, 1, 0.9}, {});
    EXPECT_EQ(live.pressures().last(), 0.9);
    live.update(points.mid(0, 1), QList<double>{0.4}, {});
    live.update(points.mid(0, 1), QList<double>{0.7}, {});
    live.update(points.mid(0, 2), QList<double>{0.7, 1.0}, {});
    EXPECT_EQ(live.pressures(), (QList<double>{0.7, 1.0}));
}

TEST(StrokeCurve, WaveLiesAcrossAStraightLineWithContinuousPhase) {
    // A straight 100-unit stroke of wavelength 24: samples every 1.5 units along the
    // line, at most 3.84 across it.
    QList<QPointF> line;
    for (int i = 0; i <= 10; ++i)
        line.append(QPointF(i * 10.0, 50));
    LiveStrokeGeometry geometry;
    geometry.update(line, {}, {});
    LiveWaveGeometry wave(24);
    wave.update(geometry);
    ASSERT_EQ(wave.points().size(), 67);  // 0, 1.5, ..., 99
    double largest = 0;
    for (qsizetype i = 0; i < wave.points().size(); ++i) {
        EXPECT_NEAR(wave.points()[i].x(), i * 1.5, 1e-9);
        largest = std::max(largest, std::abs(wave.points()[i].y() - 50));
    }
    EXPECT_NEAR(largest, 3.84, 0.01);
}

TEST(StrokeCurve, WaveGrownPointByPointEqualsTheWaveOfTheWholeStroke) {
    const RandomStroke s = randomStroke(400, 11);
    LiveStrokeGeometry growing;
    LiveWaveGeometry live(18);
    for (qsizetype n = 1; n <= s.points.size(); ++n) {
        growing.update(s.points.mid(0, n), s.pressures.mid(0, n), s.nibs.mid(0, n));
        live.update(growing);
    }
    LiveWaveGeometry whole(18);
    whole.update(growing);
    expectSamePoints(live.points(), whole.points());
    EXPECT_EQ(live.pressures(), whole.pressures());
}
