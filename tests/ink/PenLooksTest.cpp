#include "PenPaintTestSupport.h"

#include "ink/BrushStroke.h"
#include "ink/FountainPen.h"
#include "ink/GraphiteParticles.h"
#include "ink/Highlighter.h"
#include "ink/PenStroke.h"
#include "ink/PermanentMarker.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace notes;
using namespace ink_testing;

namespace {

constexpr double kPi = std::numbers::pi;

QList<QPointF> gentleCurve(int count) {
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.append(QPointF(10 + i * 1.5, 60 + 30 * std::sin(i * 0.03)));
    return points;
}

// The half width of a filled outline across the point, along the normal: how far from
// the point the path still contains points.
double halfWidthAcross(const QPainterPath& path, QPointF point, QPointF normal) {
    double inside = 0;
    double outside = 100;
    for (int i = 0; i < 60; ++i) {
        const double mid = (inside + outside) / 2;
        (path.contains(point + normal * mid) ? inside : outside) = mid;
    }
    return inside;
}

}  // namespace

// Permanent marker.

TEST(PermanentMarker, ALonePointIsASquareOfTheBandWidthToTheRight) {
    for (const double p : {1.0, 2.0, 0.1}) {
        const QRectF square = permanentMarkerOutline(QList<QPointF>{{30, 30}}, QList<double>{p}, {}, 10).boundingRect();
        const double side = 10 * 1.2217514 * (0.05 * std::clamp(p, 0.2, 2.5) + 0.95);
        EXPECT_NEAR(square.width(), side, 1e-4) << p;
        EXPECT_NEAR(square.height(), side, 1e-4) << p;
        EXPECT_EQ(square.center(), QPointF(30, 30));
    }
    // Points too close together count as a lone point, unless the stroke continues.
    EXPECT_FALSE(permanentMarkerOutline(QList<QPointF>{{30, 30}, {30.0001, 30}}, {}, {}, 10).isEmpty());
    EXPECT_TRUE(permanentMarkerOutline(QList<QPointF>{{30, 30}, {30.0001, 30}}, {}, 0.5, 10).isEmpty());
}

TEST(PermanentMarker, SquareStartHalfAWidthBeforeTheFirstPointFlatEnd) {
    const QList<QPointF> line{{20, 40}, {80, 40}};
    const double r = 10 * 1.2217514 / 2;
    const QRectF fresh = permanentMarkerOutline(line, {}, {}, 10).boundingRect();
    EXPECT_NEAR(fresh.left(), 20 - r, 1e-4);
    EXPECT_NEAR(fresh.right(), 80, 1e-4);
    EXPECT_NEAR(fresh.height(), 2 * r, 1e-4);
    // The corner of the square start; a continued band starts flat at the first point,
    // with only the round join towards the piece before it.
    const QPointF corner(20 - r + 0.2, 40 - r + 0.2);
    EXPECT_TRUE(permanentMarkerOutline(line, {}, {}, 10).contains(corner));
    EXPECT_FALSE(permanentMarkerOutline(line, {}, 0.0, 10).contains(corner));
}

TEST(PermanentMarker, TheBandFollowsTheChiselAngle) {
    const QPointF mid(50, 50);
    struct Case {
        QPointF direction;
        double factor;
    };
    for (const Case& c : {Case{{1, 0}, 1.2217514}, Case{{1, -1}, 1.5}, Case{{1, 1}, 0.55}, Case{{-1, 1}, 1.5}}) {
        const QPointF d = c.direction / std::hypot(c.direction.x(), c.direction.y());
        const QPainterPath outline = permanentMarkerOutline(QList<QPointF>{mid - d * 30, mid + d * 30}, {}, {}, 10);
        EXPECT_NEAR(halfWidthAcross(outline, mid, QPointF(-d.y(), d.x())), 5 * c.factor, 1e-3);
    }
}

// Highlighter.

TEST(Highlighter, ATranslucentBandIsEquallyDarkWhereItCrossesItself) {
    const QList<QPointF> cross{{10, 10}, {90, 90}, {90, 10}, {10, 90}};
    const QImage image = paintOnSheet({100, 100}, [&](QPainter& p) {
        paintHighlighter(p, cross, QColor::fromRgba(0x80ff3366), 10);
    });
    EXPECT_EQ(image.pixel(50, 50), image.pixel(30, 30));
    EXPECT_EQ(image.pixel(50, 50), image.pixel(90, 50));
    EXPECT_NE(image.pixel(50, 50), qRgb(255, 255, 255));
}

TEST(Highlighter, PiecesMeetWithoutSeams) {
    const QList<QPointF> points = gentleCurve(121);
    for (const QRgb color : {0xffffcc00u, 0x80ff3366u}) {
        SCOPED_TRACE(color);
        const QColor c = QColor::fromRgba(color);
        const QImage whole = paintOnSheet({200, 120}, [&](QPainter& p) { paintHighlighter(p, points, c, 12); });
        const QImage pieces = paintOnSheet({200, 120}, [&](QPainter& p) {
            paintHighlighter(p, points, c, 12, 0, 64);
            paintHighlighter(p, points, c, 12, 64);
        });
        const PixelDifference d = pixelDifference(whole, pieces, 3);
        EXPECT_LE(d.count, 4) << "largest " << d.largest;
    }
}

TEST(Highlighter, SquareEndsAndDegenerateStrokes) {
    const QColor yellow = QColor::fromRgba(0xffffcc00);
    // All points the same: a square of side width.
    const QImage square = paintOnSheet({60, 60}, [&](QPainter& p) {
        paintHighlighter(p, QList<QPointF>{{30, 30}, {30, 30}}, yellow, 10);
    });
    EXPECT_EQ(inkedPixels(square), QRect(25, 25, 10, 10));
    // The band ends half a width beyond its end points, square.
    const QImage band = paintOnSheet({100, 60}, [&](QPainter& p) {
        paintHighlighter(p, QList<QPointF>{{20, 30}, {80, 30}}, yellow, 10);
    });
    EXPECT_EQ(inkedPixels(band), QRect(15, 25, 70, 10));
    // Coinciding first points: the cap faces the first distinct point.
    const QImage repeated = paintOnSheet({100, 60}, [&](QPainter& p) {
        paintHighlighter(p, QList<QPointF>{{20, 30}, {20, 30}, {80, 30}}, yellow, 10);
    });
    EXPECT_EQ(repeated, band);
    // A range ending before it starts, or no width, paints nothing.
    const QImage nothing = paintOnSheet({100, 60}, [&](QPainter& p) {
        paintHighlighter(p, QList<QPointF>{{20, 30}, {80, 30}}, yellow, 10, 1, 0);
        paintHighlighter(p, QList<QPointF>{{20, 30}, {80, 30}}, yellow, 0);
    });
    EXPECT_EQ(inkedPixels(nothing), QRect());
}

// Fountain pen.

TEST(FountainPen, LongStrokesArePaintedAsMeshesOfAtMost8192Points) {
    QList<QPointF> points;
    for (int i = 0; i < 10000; ++i)
        points.append(QPointF(i * 0.5, 100 + 20 * std::sin(i * 0.01)));
    const QList<QPointF> nibs(points.size(), QPointF(1, 0));
    const QList<TriangleMesh> meshes = fountainMeshes(points, {}, nibs, Qt::black, 4, true, true);
    ASSERT_EQ(meshes.size(), 2);
    // 0 .. 8191 with the start cap, 8191 .. 9999 with the end cap.
    EXPECT_EQ(meshes[0].positions.size(), 8192 * 3 + 14);
    EXPECT_EQ(meshes[0].triangles.size(), 8191 * 4 + 12);
    EXPECT_EQ(meshes[1].positions.size(), 1809 * 3 + 14);
    EXPECT_EQ(meshes[1].positions[1], points[8191]);
    // The start cap's half disc lies behind point 0, the end cap's beyond the last point
    // (the middle of the 13 rim vertices, each cap's last 13 vertices).
    EXPECT_LT(meshes[0].positions[meshes[0].positions.size() - 7].x(), -1.2);
    EXPECT_GT(meshes[1].positions[meshes[1].positions.size() - 7].x(), points.last().x() + 1.2);
    // A piece without caps.
    EXPECT_EQ(fountainMeshes(QList<QPointF>(points.mid(0, 10)), {}, nibs.mid(0, 10), Qt::black, 4, false, false)[0]
                  .positions.size(),
              30);
}

TEST(FountainPen, InkLoadWidthAndEdgeShade) {
    const QList<QPointF> points{{10, 20}, {30, 20}};
    const QList<QPointF> nibs{{0.85, 0}, {1.3, 0}};
    const QList<TriangleMesh> meshes = fountainMeshes(points, QList<double>{1, 1}, nibs, Qt::black, 10, false, false);
    ASSERT_EQ(meshes.size(), 1);
    const TriangleMesh& mesh = meshes[0];
    // Ink load 0.85 reads as 0.86: edges at alpha 0.86, the middle at 0.98 of it.
    EXPECT_FLOAT_EQ(mesh.colors[0].alpha, 0.86f);
    EXPECT_FLOAT_EQ(mesh.colors[1].alpha, 0.8428f);
    EXPECT_FLOAT_EQ(mesh.colors[3].alpha, 1.0f);
    // Half width 10 x 0.78 x (0.1 x 0.5 + 0.9) / 2 at both points.
    EXPECT_NEAR(std::hypot(mesh.positions[0].x() - 10, mesh.positions[0].y() - 20), 3.705, 1e-9);
    EXPECT_NEAR(std::hypot(mesh.positions[5].x() - 30, mesh.positions[5].y() - 20), 3.705, 1e-9);
    // Edges 7 % darker than the middle.
    const QColor blue = QColor::fromRgbF(0.2f, 0.4f, 1.0f);
    const TriangleMesh tinted = fountainMeshes(points, {}, nibs, blue, 10, false, false)[0];
    EXPECT_FLOAT_EQ(tinted.colors[0].blue, 0.93f);
    EXPECT_FLOAT_EQ(tinted.colors[1].blue, 1.0f);
}

TEST(FountainPen, ALonePointIsARoundDot) {
    // Tangent (1, 0): nib term 0.95; radius 10 x 0.78 x 0.95 / 2 = 3.705.
    const QImage dot = paintOnSheet({40, 40}, [](QPainter& p) {
        paintFountainPigment(p, QList<QPointF>{{20, 20}}, {}, QList<QPointF>{{1, 0}}, Qt::black, true, 10, true);
    }, 4);
    const QRect inked = inkedPixels(dot, 128);
    EXPECT_NEAR(inked.width() / 4.0, 2 * 3.705, 0.5);
    EXPECT_NEAR(inked.height() / 4.0, 2 * 3.705, 0.5);
}

TEST(FountainPen, TheMeshPaintsItsColoursWithSmoothEdges) {
    // A wide horizontal stroke: darker edges, lighter middle, no seams between the
    // triangles, antialiased rim, and the same at 1x and through a 2x ratio.
    QList<QPointF> points;
    for (int i = 0; i <= 20; ++i)
        points.append(QPointF(10 + i * 5, 30.5));
    const QList<QPointF> nibs(points.size(), QPointF(1, 0));
    const QColor blue = QColor::fromRgb(40, 90, 220);
    const QImage image = paintOnSheet({120, 60}, [&](QPainter& p) {
        paintFountainPigment(p, points, {}, nibs, blue, true, 20, true);
    });
    const QRgb middle = image.pixel(60, 30);
    const QRgb edge = image.pixel(60, 25);
    EXPECT_GT(qBlue(middle), qBlue(edge));
    for (int x = 20; x < 100; ++x)
        EXPECT_EQ(image.pixel(x, 30), middle) << x;  // no seams along the middle
    bool partial = false;  // some rim pixels are blends
    for (int y = 15; y < 45; ++y) {
        const int g = qGreen(image.pixel(60, y));
        partial = partial || (g > qGreen(edge) + 5 && g < 245);
    }
    EXPECT_TRUE(partial);
}

// Pencil and crayon.

TEST(Graphite, OpacityKeys) {
    struct Case {
        double alpha;
        int key;
    };
    for (const Case& c : {Case{1, 8}, Case{0.5, 0}, Case{0.2, 0}, Case{0.75, 4}, Case{0.53125, 1}, Case{0.96, 7}})
        EXPECT_EQ(pencilOpacityKey(c.alpha), c.key) << c.alpha;
}

TEST(Graphite, ALonePointIsOneParticleAndRepeatedPointsNothing) {
    const QList<GraphiteParticle> one =
        graphiteParticles(QList<QPointF>{{5, 5}}, QList<double>{1.5}, 1, false, nullptr, 4, true, {});
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].size, 6);
    EXPECT_EQ(one[0].shade, -1);
    EXPECT_EQ(one[0].center, QPointF(5, 5));
    EXPECT_TRUE(
        graphiteParticles(QList<QPointF>{{5, 5}, {5, 5}, {5, 5}}, {}, 1, false, nullptr, 4, true, {}).isEmpty());
}

TEST(Graphite, APencilFadesBelowItsPeakButTheCrayonDoesNot) {
    struct Case {
        double light;
        double fade;
    };
    for (const Case& c : {Case{1.0 / 3, 0.392157}, Case{0.1, 0.117647}, Case{0.01, 0.08}, Case{0.9, 1}}) {
        const QList<QPointF> points{{0, 0}, {10, 0}, {20, 0}};
        const QList<double> pressures{1, c.light, c.light};
        for (const GraphiteParticle& particle : graphiteParticles(points, pressures, 0.8, false, nullptr, 2, true, {})) {
            if (particle.center.x() > 10.5) {
                EXPECT_NEAR(particle.alpha, 0.8 * c.fade, 1e-5) << c.light;
            }
        }
        for (const GraphiteParticle& particle : graphiteParticles(points, pressures, 0.8, true, nullptr, 2, true, {}))
            EXPECT_EQ(particle.alpha, 0.8);
    }
}

TEST(Graphite, StepsAndTheFinalDeposit) {
    // A crayon deposits every 0.32 widths and lays no final particle.
    const QList<QPointF> line{{0, 0}, {10, 0}};
    const QList<GraphiteParticle> crayon = graphiteParticles(line, {}, 1, true, nullptr, 5, true, {});
    ASSERT_EQ(crayon.size(), 7);  // 0, 1.6, ..., 9.6
    EXPECT_NEAR(crayon[1].center.x(), 1.6, 1e-12);
    // A pencil of width 5 deposits every 0.8; the walk ends at 9.6 and 10.4 would fall
    // more than half a step beyond the end, so the end point gets the last particle.
    const QList<GraphiteParticle> pencil = graphiteParticles(line, {}, 1, false, nullptr, 5, true, {});
    ASSERT_EQ(pencil.size(), 14);
    EXPECT_EQ(pencil.last().center, QPointF(10, 0));
    EXPECT_EQ(graphiteParticles(line, {}, 1, false, nullptr, 5, false, {}).size(), 13);
    // The smallest step is 0.12.
    EXPECT_EQ(graphiteParticles(QList<QPointF>{{0, 0}, {1.25, 0}}, {}, 1, false, nullptr, 0.1, false, {}).size(), 11);
}

TEST(Graphite, ATiltedPencilShadesSideways) {
    const QList<QPointF> point{{10, 10}};
    // Lying flat: five shade stamps spread over 1.25 x width x p along the lean.
    const QList<GraphiteParticle> flat =
        graphiteParticles(point, QList<double>{1.2}, 1, false, nullptr, 4, true, QList<QPointF>{{0, 1}});
    ASSERT_EQ(flat.size(), 5);
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(flat[j].shade, j);
        EXPECT_NEAR(flat[j].size, 1.25 * 4 * 1.2, 1e-12);
        EXPECT_NEAR(flat[j].center.y(), 10 + j * (1.25 * 4 * 1.2) / 4, 1e-12);
        EXPECT_NEAR(flat[j].rotation, j * 2.399963, 1e-12);
    }
    // At 0.9 of the way: three stamps.
    EXPECT_EQ(graphiteParticles(point, {}, 1, false, nullptr, 4, true, QList<QPointF>{{0.9, 0}}).size(), 3);
    // Upright, or a crayon: a plain particle.
    EXPECT_EQ(graphiteParticles(point, {}, 1, false, nullptr, 4, true, QList<QPointF>{{0.8, 0}})[0].shade, -1);
    EXPECT_EQ(graphiteParticles(point, {}, 1, true, nullptr, 4, true, QList<QPointF>{{1, 0}})[0].shade, -1);
}

TEST(Graphite, TwoPiecesWithOneCursorEqualOneWholeDraw) {
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;
    for (int i = 0; i < 80; ++i) {
        points.append(QPointF(10 + i * 2.3, 50 + 25 * std::sin(i * 0.11)));
        pressures.append(0.5 + 0.5 * std::sin(i * 0.07) + 0.3);
        nibs.append(i > 50 ? QPointF(0, 0.95) : QPointF());
    }
    for (const bool crayon : {false, true}) {
        SCOPED_TRACE(crayon);
        const QList<GraphiteParticle> whole =
            graphiteParticles(points, pressures, 0.9, crayon, nullptr, 3, true, nibs);
        PigmentCursor cursor;
        QList<GraphiteParticle> pieces = graphiteParticles(points.mid(0, 41), pressures.mid(0, 41), 0.9, crayon,
                                                           &cursor, 3, false, nibs.mid(0, 41));
        EXPECT_GT(cursor.count, 0);
        pieces += graphiteParticles(points.mid(40), pressures.mid(40), 0.9, crayon, &cursor, 3, true, nibs.mid(40));
        EXPECT_EQ(pieces, whole);

        // The pixels too, for a stroke without shading (one draw per stamp either way).
        const QColor color = QColor::fromRgba(crayon ? 0xffcc4433 : 0xe0333333);
        const QImage wholeImage = paintOnSheet({200, 100}, [&](QPainter& p) {
            paintGraphiteParticles(p, points, pressures, color, crayon, nullptr, 3, true, {});
        });
        const QImage pieceImage = paintOnSheet({200, 100}, [&](QPainter& p) {
            PigmentCursor live;
            paintGraphiteParticles(p, points.mid(0, 41), pressures.mid(0, 41), color, crayon, &live, 3, false, {});
            paintGraphiteParticles(p, points.mid(40), pressures.mid(40), color, crayon, &live, 3, true, {});
        });
        EXPECT_EQ(pieceImage, wholeImage);
    }
}

TEST(Graphite, StampsAreFixed) {
    // Built once from fixed seeds: the same grain every time, white on transparent.
    const QImage pencil = graphiteStamp(false, 8);
    EXPECT_EQ(pencil.size(), QSize(512, 512));
    EXPECT_EQ(graphiteStamp(true, 0).size(), QSize(128, 128));
    EXPECT_EQ(shadeStamp(4).size(), QSize(512, 512));
    EXPECT_EQ(qAlpha(pencil.pixel(0, 0)), 0);
    int grain = 0;
    for (int y = 0; y < 512; y += 4)
        for (int x = 0; x < 512; x += 4)
            grain += qAlpha(pencil.pixel(x, y)) > 0;
    EXPECT_GT(grain, 2000);
    EXPECT_LT(grain, 12000);
    // Key 0 has fainter grains than key 8.
    qint64 sum0 = 0, sum8 = 0;
    const QImage faint = graphiteStamp(false, 0);
    for (int y = 0; y < 512; y += 2) {
        for (int x = 0; x < 512; x += 2) {
            sum0 += qAlpha(faint.pixel(x, y));
            sum8 += qAlpha(pencil.pixel(x, y));
        }
    }
    EXPECT_LT(sum0, sum8);
}

// Brush pen.

TEST(BrushPen, ALonePointIsOneContactEllipse) {
    const QRectF ellipse = brushStrokePath(QList<QPointF>{{40, 40}}, QList<double>{1.5}, 10, true, true).boundingRect();
    const double r = brushPressureWidth(1.5) * 10 / 2;
    // The ellipse of semi-axes r and 0.56 r turned 45 degrees.
    EXPECT_NEAR(ellipse.width() / 2, r * std::sqrt(0.5 + 0.5 * 0.3136), 0.05);
    EXPECT_NEAR(ellipse.height() / 2, r * std::sqrt(0.5 + 0.5 * 0.3136), 0.05);
}

TEST(BrushPen, TheSlantSetsTheWidthByDirection) {
    struct Case {
        QPointF direction;
        double half;  // of r
    };
    for (const Case& c : {Case{{1, -1}, 0.56}, Case{{1, 1}, 1.0}, Case{{1, 0}, 0.8112}}) {
        const QPointF d = c.direction / std::hypot(c.direction.x(), c.direction.y());
        QList<QPointF> points;
        for (int i = -20; i <= 20; ++i)
            points.append(QPointF(60, 60) + d * i);
        const QPainterPath path = brushStrokePath(points, {}, 10, false, false);
        EXPECT_NEAR(halfWidthAcross(path, QPointF(60, 60), QPointF(-d.y(), d.x())), 5 * c.half, 0.01);
    }
}

TEST(BrushPen, StartTaperAndLightLift) {
    const QList<QPointF> points{{0, 0}, {4.25, 0}, {8.5, 0}, {12, 0}};
    const double full = 5;  // width 10, pressure 1
    const QList<double> tapered = brushTipRadii(points, {}, 10, false, true);
    EXPECT_NEAR(tapered[0], 0.26 * full, 1e-9);
    EXPECT_NEAR(tapered[1], 0.815 * full, 1e-9);
    EXPECT_NEAR(tapered[2], full, 1e-9);
    EXPECT_EQ(brushTipRadii(points, {}, 10, false, false)[0], full);

    const QList<double> light{1, 1, 1, 0.5};
    const double last = brushPressureWidth(0.5) * 10 / 2;
    EXPECT_NEAR(brushTipRadii(points, light, 10, true, false).last(), 0.12 * last, 1e-9);
    EXPECT_NEAR(brushTipRadii(points, light, 10, false, false).last(), last, 1e-9);
    EXPECT_NEAR(brushTipRadii(points, QList<double>{1, 1, 1, 0.55}, 10, true, false).last(),
                brushPressureWidth(0.55) * 5, 1e-9);
    // A lone point has no taper.
    EXPECT_EQ(brushTipRadii(QList<QPointF>{{0, 0}}, QList<double>{0.5}, 10, true, true)[0], last);
}

TEST(BrushPen, ATransparentColourPaintsNothing) {
    const QImage image = paintOnSheet({60, 60}, [](QPainter& p) {
        paintBrushStroke(p, QList<QPointF>{{10, 10}, {50, 50}}, QColor(0, 0, 0, 0), true, {}, true, 8);
    });
    EXPECT_EQ(inkedPixels(image), QRect());
}

// Offscreen layers follow the canvas's transform and pixel ratio.

TEST(PenLayers, HaloAndTranslucentBandAtTwiceTheScale) {
    const QList<QPointF> points{{10, 20}, {40, 30}, {70, 15}, {90, 40}};
    const auto paint = [&](QPainter& p) {
        paintPenStroke(p, points, QColor::fromRgba(0xc02b5fb0), 6, PenKind::permanent);
        paintHighlighter(p, points, QColor::fromRgba(0x80ffcc00), 8);
    };
    const QImage ratio = paintOnSheet({100, 60}, paint, 2);
    const QImage scaled = paintOnSheet({200, 120}, [&](QPainter& p) {
        p.scale(2, 2);
        paint(p);
    });
    EXPECT_LE(pixelDifference(ratio, scaled, 2).count, 0);
    // Clipped away, a layer paints nothing.
    const QImage clipped = paintOnSheet({100, 60}, [&](QPainter& p) {
        p.setClipRect(QRect(0, 50, 5, 5));
        paint(p);
    });
    EXPECT_EQ(inkedPixels(clipped), QRect());
}
