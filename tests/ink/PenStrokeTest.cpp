/*
 * Checks the pen painters at two levels: the numbers behind a stroke (width factors, radii, dash
 * and wave samples, nib vectors) and the pixels that come out. Pixel tests paint on small white
 * sheets and compare whole images, or look for the bounds or count of changed pixels. The dispatch
 * test ties the levels together by painting a stroke through the common entry point and again by
 * calling the painter of that pen directly, with the flags it should have received.
 */
#include "PenPaintTestSupport.h"

#include "ink/BrushStroke.h"
#include "ink/EventNib.h"
#include "ink/FountainPen.h"
#include "ink/GraphiteParticles.h"
#include "ink/Highlighter.h"
#include "ink/LinePattern.h"
#include "ink/PenStroke.h"
#include "ink/PermanentMarker.h"
#include "ink/RoundPen.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

using namespace notes;
using namespace ink_testing;

namespace {

constexpr double kPi = std::numbers::pi;
const QColor kInk = QColor::fromRgba(0xff202840);

// Paints at pixel ratio 1, so logical coordinates are also pixel coordinates. An image painted by
// hand must use the same 120 x 80 size to compare equal.
QImage paintStroke(const QList<QPointF>& points, const QString& penStyle, double width,
                   const PenStrokeOptions& options = {}, QSize size = {120, 80}, QColor color = kInk) {
    return paintOnSheet(size, [&](QPainter& p) { paintPenStroke(p, points, color, width, penKindOf(penStyle), options); });
}

}  // namespace

// The plain pen clamps pressure to 0.2..2.5. The brush bends it instead and reaches 4.18 at 2.5.
// The permanent marker depends on direction: 1.5 at -45 degrees, 0.55 at +45, and in between at 0
// it is 0.55 + 0.95 x cos 45° = 1.2217514; doubling its pressure adds only 5 percent.
TEST(PenStroke, WidthFactorsOfThePens) {
    struct Case {
        const char* pen;
        double pressure;
        double angle;
        double expect;
    };
    const Case cases[] = {
        {"pen", 1.3, 0, 1.3},
        {"pen", 5, 0, 2.5},
        {"pen", 0.05, 0, 0.2},
        {"ballpoint", 1, 0, 0.72},
        {"ballpoint", 0.2, 0, 0.3456},
        {"brush", 1, 0, 1.0},
        {"brush", 0.2, 0, 0.16276},
        {"brush", 2.5, 0, 4.18},
        {"permanent", 1, 0, 1.2217514},
        {"permanent", 1, -kPi / 4, 1.5},
        {"permanent", 1, kPi / 4, 0.55},
        {"permanent", 2, 0, 1.2217514 * 1.05},
        {"quill", 1.7, 1, 1.7},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(penWidthFactor(penKindOf(QString::fromLatin1(c.pen)), c.pressure, c.angle), c.expect, 0.005) << c.pen;
    EXPECT_NEAR(brushPressureWidth(0.5), 0.387, 0.001);
    EXPECT_NEAR(brushPressureWidth(1.5), 1.857, 0.001);
}

// A radius is half the width times the factor, so the ballpoint factor 0.72 at width 10 gives 3.6.
// The calligraphy tip grows from 1.75 along 45 degrees to 1.75 + 8 x sin 45° = 7.4069 along the
// horizontal. An unknown name falls back to the plain round 5.
TEST(PenStroke, RadiusTableOfTheRoundTips) {
    struct Case {
        const char* pen;
        double angle;
        double expect;  // width 10, pressure 1
    };
    const Case cases[] = {
        {"pen", 0, 5},
        {"ballpoint", 0, 3.6},
        {"fountain", 0, 3.85},            // (0.3 x 0.5 + 0.62) x 10 / 2
        {"fountain", kPi * 2 / 3, 4.6},   // along 120 degrees: widest
        {"fineliner", 0, 3.25},
        {"felt", 0, 8},
        {"calligraphy", 0, 7.4069},
        {"calligraphy", kPi / 4, 1.75},
        {"anything", 0, 5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(roundPenRadius(penKindOf(QString::fromLatin1(c.pen)), 10, 1, c.angle), c.expect, 0.001) << c.pen;
}

TEST(PenStroke, RoundTipsMakeDotsAndBandsButNothingOfATinyStroke) {
    // A single point is a circle of radius width x p / 2.
    const QRectF dot = roundPenPath(QList<QPointF>{{20, 20}}, QList<double>{1.5}, 6, PenKind::pen).boundingRect();
    EXPECT_NEAR(dot.width(), 9, 1e-6);
    EXPECT_NEAR(dot.center().x(), 20, 1e-6);
    // Two or more points all within 0.001: nothing.
    EXPECT_TRUE(roundPenPath(QList<QPointF>{{20, 20}, {20.0005, 20}}, {}, 6, PenKind::pen).isEmpty());
    // The same rule seen through the dispatcher. An empty rectangle is what the pixel scan returns
    // when it meets no ink.
    EXPECT_EQ(inkedPixels(paintStroke({{20, 20}, {20.0005, 20}, {20, 20.0004}}, "pen", 6)), QRect());
    // A band: its height is the diameter, its ends are round.
    const QRectF band = roundPenPath(QList<QPointF>{{10, 20}, {50, 20}}, {}, 4, PenKind::pen).boundingRect();
    EXPECT_NEAR(band.height(), 4, 1e-6);
    EXPECT_NEAR(band.left(), 8, 1e-6);
    EXPECT_NEAR(band.right(), 52, 1e-6);
}

// Not-a-number needs its own case because it compares false with everything, so a test for width
// <= 0 alone would let it through.
TEST(PenStroke, NothingForNoPointsOrNoWidth) {
    EXPECT_EQ(inkedPixels(paintStroke({}, "pen", 4)), QRect());
    EXPECT_EQ(inkedPixels(paintStroke({{10, 10}, {40, 40}}, "pen", 0)), QRect());
    EXPECT_EQ(inkedPixels(paintStroke({{10, 10}, {40, 40}}, "pencil", -2)), QRect());
    EXPECT_EQ(inkedPixels(paintStroke({{10, 10}, {40, 40}}, "brush", std::nan(""))), QRect());
}

// Dashes grow with the width but have a least length. Coarse at width 5 is 3 and 2 times the
// width, 15 and 10; at width 1 that would be 3 and 2, yet 8 and 5 are used.
TEST(PenStroke, DashLengthsOfThePatterns) {
    struct Dash {
        const char* pattern;
        double width;
        double dash;
        double gap;
    };
    for (const Dash& d : {Dash{"fine", 1, 2, 3}, Dash{"fine", 4, 4, 6}, Dash{"coarse", 1, 8, 5},
                          Dash{"dotted", 1, 8, 5}, Dash{"coarse", 5, 15, 10}}) {
        const DashLengths lengths = dashLengthsOf(lineStyleOf(QString::fromLatin1(d.pattern)).mode, d.width);
        EXPECT_EQ(lengths.dash, d.dash) << d.pattern << " " << d.width;
        EXPECT_EQ(lengths.gap, d.gap) << d.pattern << " " << d.width;
    }
}

TEST(PenStroke, DashesCarryTheirPhaseOverJointsAndCloseAtAPoint) {
    const auto runStarts = [](const QList<StrokeSamples>& runs) {
        QList<double> starts;
        for (const StrokeSamples& run : runs)
            starts.append(run.points.first().x());
        return starts;
    };
    // Fine dashes of width 1 (2 on, 3 off) on a line cut into unit segments: the same
    // dashes as on the whole line; the joints inside a dash are repeated.
    QList<QPointF> units;
    for (int i = 0; i <= 20; ++i)
        units.append(QPointF(i, 0));
    const QList<StrokeSamples> fine = dashRuns(units, {}, {}, {2, 3});
    // The pattern repeats every 5 units, so the next dash would start at 20, just where the line
    // ends, and no empty run is added for it.
    EXPECT_EQ(runStarts(fine), (QList<double>{0, 5, 10, 15}));
    EXPECT_EQ(fine[0].points, (QList<QPointF>{{0, 0}, {1, 0}, {1, 0}, {2, 0}}));
    // A dash ending exactly at a point is closed there; the next segment starts in the gap.
    const QList<StrokeSamples> coarse = dashRuns(QList<QPointF>{{0, 0}, {8, 0}, {20, 0}}, QList<double>{1, 1, 0.5},
                                                 {}, {8, 5});
    // The size is asserted first because the lines below index into both runs. The second dash
    // starts at 8 + 5 = 13 and is cut off at 20, before its full length.
    ASSERT_EQ(coarse.size(), 2);
    EXPECT_EQ(coarse[0].points, (QList<QPointF>{{0, 0}, {8, 0}}));
    EXPECT_EQ(coarse[1].points, (QList<QPointF>{{13, 0}, {20, 0}}));
    // The cut lies 5 of 12 units into the second segment, so the pressure there is 1 - 0.5 x 5/12,
    // about 0.79.
    EXPECT_NEAR(coarse[1].pressures[0], 1 - 0.5 * 5 / 12.0, 1e-12);
    // A single point is one run with its own lists.
    const QList<StrokeSamples> one = dashRuns(QList<QPointF>{{3, 3}}, QList<double>{0.5, 0.7}, {}, {8, 5});
    ASSERT_EQ(one.size(), 1);
    // Both pressures survive although there is just one point: the lists are passed on as given.
    EXPECT_EQ(one[0].pressures, (QList<double>{0.5, 0.7}));
}

// Walking 1e300 units in steps of 2 and 3 would never finish, since adding so little to so large a
// double does not change it. The cap on samples bounds the walk, and returning at all is part of
// what is tested.
TEST(PenStroke, DashWalkEndsOnDamagedCoordinates) {
    const QList<QPointF> points{{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {1e300, 1e300}, {0, 0}};
    const QList<StrokeSamples> runs = dashRuns(points, {}, {}, {2, 3});
    EXPECT_LE(runs.size(), kMaxPatternSamples);
    const StrokeSamples wave = waveSamples(points, {}, {}, 24);
    EXPECT_LE(wave.points.size(), kMaxPatternSamples);
}

// Samples lie 1.5 apart, so a line of 100 gets those at 0 to 99, which makes 67; the end point
// itself is not among them. Pressure follows the distance along the line: sample 10 is at 15,
// giving 1.15. A single point has no direction to wave across and yields nothing.
TEST(PenStroke, WaveSamplesRunAlongTheLineWithTheirAmplitude) {
    const StrokeSamples wave = waveSamples(QList<QPointF>{{0, 50}, {100, 50}}, QList<double>{1, 2}, {}, 24);
    ASSERT_EQ(wave.points.size(), 67);
    double largest = 0;
    for (qsizetype i = 0; i < wave.points.size(); ++i) {
        EXPECT_NEAR(wave.points[i].x(), 1.5 * i, 1e-9);
        largest = std::max(largest, std::abs(wave.points[i].y() - 50));
    }
    EXPECT_NEAR(largest, 3.84, 0.01);
    EXPECT_NEAR(wave.pressures[10], 1.15, 1e-12);
    EXPECT_TRUE(waveSamples(QList<QPointF>{{5, 5}}, {}, {}, 24).points.isEmpty());
}

TEST(PenStroke, PatternsPaintPiecesAndDegenerateStrokesAsSolidDots) {
    // A dashed or waved single point is the solid dot.
    const QImage dot = paintStroke({{30, 30}}, "pen", 8);
    EXPECT_EQ(paintStroke({{30, 30}}, "pen", 8, {.line = lineStyleOf(u"fine")}), dot);
    EXPECT_EQ(paintStroke({{30, 30}}, "pen", 8, {.line = lineStyleOf(u"wave:20")}), dot);
    // A dashed line leaves gaps: along the middle some pixels stay white.
    const QImage dashed = paintStroke({{5, 40}, {115, 40}}, "pen", 2, {.line = lineStyleOf(u"coarse")});
    int white = 0;
    // The count stays clear of the ends of the line, where white pixels would not belong to a gap.
    for (int x = 10; x < 110; ++x)
        white += qRed(dashed.pixel(x, 40)) > 240;
    // Width 2 still has the least lengths 8 and 5. Round caps of radius 1 eat into each gap from
    // both sides and leave about 3 white pixels in 13, or 23 in 100.
    EXPECT_NEAR(white, 100 * 3 / 13, 6);  // gaps of 5 less the round caps
}

// The ink load sits in the x part of the nibs. The loaded look needs one nib per point and a high
// enough load at every point; a single lapse sends the whole stroke back to the round tip.
TEST(PenStroke, FountainStrokesWithoutFullInkLoadTakeTheRoundTip) {
    QList<QPointF> points;
    for (int i = 0; i < 30; ++i)
        points.append(QPointF(10 + i * 3, 40 + 10 * std::sin(i * 0.3)));
    const QImage round = paintStroke(points, "fountain", 6);
    QList<QPointF> loaded(points.size(), QPointF(0.95, 0));
    EXPECT_NE(paintStroke(points, "fountain", 6, {.nibs = loaded}), round);
    // Leaves 29 nibs for 30 points.
    QList<QPointF> oneShort = loaded.mid(1);
    EXPECT_EQ(paintStroke(points, "fountain", 6, {.nibs = oneShort}), round);
    QList<QPointF> oneLight = loaded;
    oneLight[12] = QPointF(0.8, 0);
    EXPECT_EQ(paintStroke(points, "fountain", 6, {.nibs = oneLight}), round);
}

TEST(PenStroke, APermanentStrokeBeingWrittenHasNoHalo) {
    const QList<QPointF> points{{20, 30}, {60, 50}, {100, 30}};
    const QImage wet = paintStroke(points, "permanent", 10, {.wetInk = true});
    const QImage committed = paintStroke(points, "permanent", 10);
    // The halo lies just outside the fill at a fifth of the alpha: a faint difference.
    const PixelDifference d = pixelDifference(wet, committed);
    EXPECT_GT(d.count, 20);
    // A fifth of the ink over white changes red, the darkest channel, by about (255 - 32) / 5 =
    // 45. Solid ink painted in just one of the images would differ by far more.
    EXPECT_LT(d.largest, 60);
    // The committed ink may reach at most 2 pixels past the bounds of the wet ink.
    EXPECT_EQ(inkedPixels(wet, 254).adjusted(-2, -2, 2, 2).contains(inkedPixels(committed, 254)), true);
}

// The length of the nib is the tilt divided by a right angle, capped at 1, and the azimuth turns
// it clockwise from straight up: an eighth of a turn of tilt pointing right gives (0.5, 0). Other
// pens, input without a stylus and readings that are not finite give the zero vector.
TEST(PenStroke, EventNibIsThePencilLeanOfAStylus) {
    struct Case {
        const char* pen;
        NibReading reading;
        QPointF expect;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"pencil", {true, kPi / 2, 0}, {0, -1}},
        {"pencil", {true, kPi / 4, kPi / 2}, {0.5, 0}},
        {"pencil", {true, kPi, -kPi / 2}, {-1, 0}},  // beyond flat: length 1
        {"pencil", {true, 0, 1}, {0, 0}},
        {"pencil", {false, kPi / 4, 0}, {0, 0}},
        {"pencil", {true, std::nan(""), 0}, {0, 0}},
        {"pencil", {true, kPi / 4, inf}, {0, 0}},
        {"pen", {true, kPi / 4, 0}, {0, 0}},
        {"crayon", {true, kPi / 4, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const QPointF nib = eventNib(penKindOf(QString::fromLatin1(c.pen)), c.reading);
        EXPECT_NEAR(nib.x(), c.expect.x(), 1e-12) << c.pen << " " << c.reading.tilt;
        EXPECT_NEAR(nib.y(), c.expect.y(), 1e-12) << c.pen << " " << c.reading.tilt;
    }
}

// Images are compared for exact equality, which works because both sides run the same painter on
// the same sheet. One lost or swapped flag would show up as different pixels.
TEST(PenStroke, DispatchHandsThePieceFlagsToThePenPainters) {
    const QList<QPointF> points{{15, 60}, {40, 30}, {70, 45}, {105, 20}};
    const QList<double> pressures{0.6, 1.2, 1.0, 0.4};
    const QList<QPointF> loaded(points.size(), QPointF(0.9, 0));
    // Setting an initial direction marks the start as a continuation, and the switched-off end cap
    // marks an open end. These become the two false flags in the direct calls below.
    const PenStrokeOptions continued{.initialDirection = 0.3, .pencilEndCap = false, .pressures = pressures};
    // A piece that continues a stroke and does not reach its end: no start or end
    // treatment in any pen.
    EXPECT_EQ(paintStroke(points, "brush", 8, continued), paintOnSheet({120, 80}, [&](QPainter& p) {
                  paintBrushStroke(p, points, kInk, false, pressures, false, 8);
              }));
    PenStrokeOptions fountain = continued;
    fountain.nibs = loaded;
    EXPECT_EQ(paintStroke(points, "fountain", 8, fountain), paintOnSheet({120, 80}, [&](QPainter& p) {
                  paintFountainPigment(p, points, pressures, loaded, kInk, false, 8, false);
              }));
    PenStrokeOptions wet = continued;
    // Wet ink has no halo, so filling the outline once is enough to reproduce the stroke.
    wet.wetInk = true;
    EXPECT_EQ(paintStroke(points, "permanent", 8, wet), paintOnSheet({120, 80}, [&](QPainter& p) {
                  p.setRenderHint(QPainter::Antialiasing);
                  p.fillPath(permanentMarkerOutline(points, pressures, 0.3, 8, 0.1), kInk);
              }));
    // The whole stroke: caps, taper and the square start.
    EXPECT_NE(paintStroke(points, "brush", 8, {.pressures = pressures}), paintStroke(points, "brush", 8, continued));
    // Guards against flags that are accepted but ignored: painted as a whole, the stroke must look
    // different from the continued piece.
    EXPECT_NE(paintStroke(points, "fountain", 8, {.nibs = loaded, .pressures = pressures}),
              paintStroke(points, "fountain", 8, fountain));
    // The highlighter ignores pressures and paints the whole range.
    EXPECT_EQ(paintStroke(points, "marker", 8, continued), paintOnSheet({120, 80}, [&](QPainter& p) {
                  paintHighlighter(p, points, kInk, 8);
              }));
    // The pencil carries its grain state in the cursor; a dash or wave starts afresh.
    PigmentCursor cursor;
    // The cursor is passed by pointer and updated while painting, so a following piece could pick
    // up the grain where this one stopped.
    paintStroke(points, "pencil", 3, {.pigment = &cursor});
    EXPECT_GT(cursor.count, 0);
    PigmentCursor dashed;
    paintStroke(points, "pencil", 3, {.line = lineStyleOf(u"fine"), .pigment = &dashed});
    // A patterned stroke must leave the caller's cursor at its initial value.
    EXPECT_EQ(dashed, PigmentCursor());
}
