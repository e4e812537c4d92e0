/*
 * Checks the cache that keeps a stroke drawable while it is still being written, against strokes
 * painted in one go. Helpers make deterministic samples and an ink from a look, then add points
 * one at a time and call prepare after additions, the way a growing stroke reaches the cache.
 * Prepare smooths the points, freezes finished stretches as pictures and leaves a tail open; the
 * paint methods then replay both. The tests read counters such as generation and outlines built to
 * see when work is redone, and compare pixels to see that pieces, tails and clips add up to the
 * whole stroke.
 */
#include "PenPaintTestSupport.h"

#include "ink/InkRenderBounds.h"
#include "ink/LinePattern.h"
#include "ink/LiveDashCursor.h"
#include "ink/LiveInkCache.h"
#include "ink/LiveStrokeGeometry.h"
#include "ink/PenStroke.h"
#include "model/Ink.h"

#include <QList>
#include <QPicture>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace notes;
using namespace ink_testing;

namespace {

// A written stroke: a wandering line with changing pressure and a slight lean.
struct Samples {
    // The three lists run in parallel, one entry per point: writeInto indexes all of them by the
    // point's number, so a generator that left one shorter would read past its end.
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;
};

// Figure-of-eight loops drifting right from `origin`, crossing back over themselves, with
// changing pressure.
Samples crossingLoops(int count, QPointF origin, QPointF amplitude) {
    Samples s;
    for (int i = 0; i < count; ++i) {
        // One figure of eight takes 2 pi / 0.11, about 57 samples, and drifts 0.6 * 57, about 34
        // units, to the right. The 50 or 60 samples the tests ask for therefore make about one
        // full figure that crosses itself.
        const double t = i * 0.11;
        s.points.append(QPointF(origin.x() + amplitude.x() * std::sin(t) + i * 0.6,
                                origin.y() + amplitude.y() * std::sin(2 * t)));
        s.pressures.append(0.7 + 0.5 * std::sin(i * 0.3));
        s.nibs.append(QPointF());
    }
    return s;
}

// A curve that fills the same area whatever the count: t runs from 0 to 1, so x stays within 14 to
// 386 and y within 50 to 190. More samples only lie closer together, which lets a test choose the
// number of pieces without changing its sheet size.
Samples wanderingSamples(int count) {
    Samples s;
    for (int i = 0; i < count; ++i) {
        // The lower limit of 1 keeps a single sample from dividing by zero; it then lies at t = 0.
        const double t = double(i) / std::max(1, count - 1);
        s.points.append(QPointF(20 + 360 * t + 6 * std::sin(t * 40), 120 + 70 * std::sin(t * 7) * std::cos(t * 3)));
        s.pressures.append(0.8 + 0.4 * std::sin(t * 11));
        s.nibs.append(QPointF(0.9 + 0.1 * std::sin(t * 5), 0.05));
    }
    return s;
}

// A straight line of `count` points one unit apart.
Samples straightSamples(int count, double step = 1.0) {
    // The line begins at (10, 50) and is (count - 1) * step long: 23 samples one unit apart cover
    // 22 units and end at x = 32. The dash tests rely on these numbers.
    Samples s;
    for (int i = 0; i < count; ++i) {
        s.points.append(QPointF(10 + i * step, 50));
        s.pressures.append(1.0);
        s.nibs.append(QPointF());
    }
    return s;
}

// The defaults describe an opaque, smoothed, solid pen, which the cache can split into pieces.
// Tests override single fields with designated initializers, so the order of the fields matters:
// the initializers must follow it.
struct Look {
    QString penStyle = u"pen"_qs;
    QString pattern = u"solid"_qs;
    quint32 color = 0xff203080;
    double width = 3;
    bool marker = false;
    bool smooth = true;
    bool cover = false;
};

// With the default lists the ink starts empty and is grown by writeInto or writeUntil. The marker
// flag is separate from the pen style of the same name, so the marker cases set both.
std::shared_ptr<Ink> makeInk(const Look& look, QList<QPointF> points = {}, QList<double> pressures = {},
                             QList<QPointF> nibs = {}) {
    return std::make_shared<Ink>(std::move(points), look.color, look.width,
                                 InkOptions{.penStyle = look.penStyle,
                                            .smooth = look.smooth,
                                            .linePattern = look.pattern,
                                            .pressures = std::move(pressures),
                                            .nibs = std::move(nibs),
                                            .marker = look.marker,
                                            .cover = look.cover});
}

// Grows the stroke one sample at a time, preparing the cache after each.
void writeInto(LiveInkCache& cache, Ink& ink, const Samples& s) {
    // All three lists receive their entry before prepare runs, so the cache meets only complete
    // samples. Preparing after each one exercises the path where a stroke grows, unlike the tests
    // that hand over all the points and prepare once.
    for (qsizetype i = 0; i < s.points.size(); ++i) {
        ink.points.add(s.points[i]);
        ink.pressures.add(s.pressures[i]);
        ink.nibs.add(s.nibs[i]);
        cache.prepare(ink);
    }
}

// Grows a straight stroke along y = 50 one unit at a time until the smoothed points
// number `count`.
void writeUntil(LiveInkCache& cache, Ink& ink, qsizetype count) {
    // The loop counts smoothed points rather than samples, because pieces are cut by smoothed
    // segments. Pressures and nibs stay empty here, so the cache also has to cope with a stroke
    // that has points alone.
    while (cache.geometry().points().size() < count) {
        ink.points.add(QPointF(10 + ink.points.size(), 50));
        cache.prepare(ink);
    }
    // Catches smoothing that adds several points at once and overshoots the count. A failure ends
    // only this helper, not the test that called it.
    ASSERT_EQ(cache.geometry().points().size(), count);
}

// A view without a copy: the list must outlive the span and stay unchanged while the span is in
// use. An empty list gives an empty span.
template <typename T>
std::span<const T> spanOf(const QList<T>& list) {
    return {list.constData(), size_t(list.size())};
}

}  // namespace

TEST(LiveInkCache, SplitRules) {
    struct Case {
        Look look;
        bool split;
    };
    // Splitting depends on the combination. A solid marker splits but a dashed one does not, while
    // the other pens with a dashed or wave pattern in this table do. Unsmoothed ink, covers,
    // outline patterns and the pen and pattern names at the end of their groups stay whole.
    const Case cases[] = {
        {{}, true},
        {{.penStyle = u"ballpoint"_qs}, true},
        {{.penStyle = u"fountain"_qs, .pattern = u"fine"_qs}, true},
        {{.penStyle = u"brush"_qs, .pattern = u"coarse"_qs}, true},
        {{.penStyle = u"pencil"_qs, .pattern = u"wave"_qs}, true},
        {{.penStyle = u"crayon"_qs, .pattern = u"wave:40"_qs}, true},
        {{.penStyle = u"permanent"_qs}, true},
        {{.penStyle = u"marker"_qs, .marker = true}, true},
        {{.penStyle = u"marker"_qs, .pattern = u"fine"_qs, .marker = true}, false},
        {{.penStyle = u"fineliner"_qs}, false},
        {{.penStyle = u"cover"_qs}, false},
        {{.smooth = false}, false},
        {{.cover = true}, false},
        {{.pattern = u"outline:solid"_qs}, false},
        {{.pattern = u"dotted"_qs}, false},
    };
    for (const Case& c : cases) {
        // The ink has no points: the answer follows from the look alone and is known before the
        // first sample arrives.
        const auto ink = makeInk(c.look);
        EXPECT_EQ(LiveInkCache::supportsSplit(*ink), c.split) << c.look.penStyle.toStdString() << " "
                                                              << c.look.pattern.toStdString();
    }
}

TEST(LiveInkCache, SolidStrokeIsRecordedIn64SegmentPictures) {
    LiveInkCache cache;
    auto ink = makeInk({});
    // 193 points make 192 segments, so a third piece would end exactly on the last point. That
    // point can still move when the next sample is smoothed in, so the piece waits and the stable
    // end stays at 128.
    writeUntil(cache, *ink, 193);
    EXPECT_EQ(cache.pictures().size(), 2);
    EXPECT_EQ(cache.stableEnd(), 128);
    writeUntil(cache, *ink, 200);
    EXPECT_EQ(cache.pictures().size(), 3);  // segments 0-64, 64-128, 128-192
    EXPECT_EQ(cache.stableEnd(), 192);
    EXPECT_EQ(cache.generation(), 1 + 3);  // the first sight of the stroke, then three pictures
}

// A round pen's pieces keep the outline the pen painter fills; replayed at any scale they
// lay down exactly the pixels of the pictures the painter records for the same points.
TEST(LiveInkCache, RoundPenPiecesPlayAsTheirRecordedPictures) {
    // Room for the stroke at 2.5 times its size: the samples reach about x = 386 and y = 190,
    // which is 965 by 475 pixels.
    const QSize size(1100, 620);
    const Samples s = wanderingSamples(300);
    // The third look is translucent, so it takes the grouped path, where pieces are kept opaque
    // and the opacity belongs to the stroke as a whole.
    for (const Look& look : {Look{}, Look{.penStyle = u"ballpoint"_qs, .width = 5}, Look{.color = 0x80203080}}) {
        SCOPED_TRACE(look.penStyle.toStdString() + " " + std::to_string(look.color));
        LiveInkCache cache;
        auto ink = makeInk(look);
        writeInto(cache, *ink, s);
        ASSERT_GE(cache.pictures().size(), 3);
        QList<QPicture> recorded;
        const QList<QPointF>& points = cache.geometry().points();
        QColor color = QColor::fromRgba(ink->color());
        // A grouped stroke gets its transparency once, around all its pieces. The reference must
        // be recorded opaque too, or it would be compared with pieces of another colour.
        if (cache.groupedOpacity())
            color.setAlpha(255);
        for (qsizetype i = 0; i < cache.pictures().size(); ++i) {
            EXPECT_TRUE(cache.pictures()[i].isOutline());
            // Piece 1 runs from point 64 to point 128, which is 65 points: neighbouring pieces
            // share the vertex between them, hence the + 1 in the subspans below.
            const qsizetype from = i * LiveInkCache::kChunkSegments, to = from + LiveInkCache::kChunkSegments;
            PenStrokeOptions options;
            // A later piece starts with the direction of the segment before it, so that its
            // beginning follows on from the piece already drawn. The first piece has no segment
            // before it and keeps the default.
            if (from >= 1) {
                const QPointF step = points[from] - points[from - 1];
                options.initialDirection = std::atan2(step.y(), step.x());
            }
            options.pressures = spanOf(cache.geometry().pressures()).subspan(from, to - from + 1);
            options.nibs = spanOf(cache.geometry().nibs()).subspan(from, to - from + 1);
            options.wetInk = true;
            QPicture picture;
            QPainter recorder(&picture);
            recorder.setRenderHint(QPainter::Antialiasing);
            paintPenStroke(recorder, spanOf(points).subspan(from, to - from + 1), color, ink->width(),
                           ink->penKind(), options);
            // The recording is complete only once its painter has ended, so this comes before the
            // picture is stored for replay.
            recorder.end();
            recorded << picture;
        }
        // Both versions are played through the same enlargement. A piece that had been turned into
        // pixels at its original size, or an outline flattened differently, would show up here.
        const auto atScale = [&](const std::function<void(QPainter&)>& play) {
            return paintOnSheet(size, [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(2.5, 2.5);
                play(p);
            });
        };
        const QImage played = atScale([&](QPainter& p) { cache.paintStable(p); });
        const QImage pictures = atScale([&](QPainter& p) {
            for (const QPicture& picture : recorded)
                p.drawPicture(0, 0, picture);
        });
        EXPECT_EQ(pixelDifference(played, pictures).count, 0);
        // Two blank sheets would also be equal, so this makes sure that something was drawn.
        EXPECT_FALSE(inkedPixels(played).isEmpty());
    }
}

TEST(LiveInkCache, MarkerKeepsOneMoreSegmentOpen) {
    LiveInkCache cache;
    // 66 points make 65 segments, so the piece 0-64 would leave one segment after it, too few for
    // a marker. The 67th point adds a second one and the piece is recorded.
    auto ink = makeInk({.penStyle = u"marker"_qs, .marker = true});
    writeUntil(cache, *ink, 66);
    EXPECT_EQ(cache.pictures().size(), 0);  // limit 64: 0 + 64 < 64 fails
    writeUntil(cache, *ink, 67);
    EXPECT_EQ(cache.pictures().size(), 1);
    EXPECT_EQ(cache.stableEnd(), 64);
}

TEST(LiveInkCache, NonSplitStrokesRecordNothing) {
    for (const Look& look : {Look{.smooth = false}, Look{.cover = true}, Look{.pattern = u"outline:solid"_qs}}) {
        LiveInkCache cache;
        auto ink = makeInk(look);
        // Long enough to matter: a solid smoothed pen of 300 unit steps would have recorded four
        // pieces, ending at segments 64, 128, 192 and 256.
        writeInto(cache, *ink, straightSamples(300));
        EXPECT_TRUE(cache.pictures().isEmpty());
        EXPECT_EQ(cache.stableEnd(), 0);
        EXPECT_FALSE(cache.groupedOpacity());
    }
}

TEST(LiveInkCache, AnyChangeButAnAppendResets) {
    struct Case {
        const char* name;
        std::function<void(Ink&)> change;
        bool resets;
    };
    // The changes cover both ends of the list, since a check of the last point alone would miss a
    // moved first one. Preparing an unchanged stroke again has to cost nothing, because more than
    // one painter may ask for it.
    const Case cases[] = {
        {"append", [](Ink& ink) { ink.points.add(QPointF(500, 50)); }, false},
        {"resend", [](Ink&) {}, false},
        {"remove last", [](Ink& ink) { ink.points.removeLast(); }, true},
        {"move last", [](Ink& ink) { ink.points.set(ink.points.size() - 1, QPointF(0, 0)); }, true},
        {"move second last", [](Ink& ink) { ink.points.set(ink.points.size() - 2, QPointF(0, 0)); }, true},
        {"move first", [](Ink& ink) { ink.points.set(0, QPointF(0, 0)); }, true},
        {"clear", [](Ink& ink) { ink.points.clear(); }, true},
    };
    for (const Case& c : cases) {
        LiveInkCache cache;
        auto ink = makeInk({});
        // 150 points give 149 segments: pieces 0-64 and 64-128 are recorded and the rest stays
        // open. One point more or less does not change that number, so both outcomes can be
        // compared with 2.
        writeInto(cache, *ink, straightSamples(150));
        ASSERT_EQ(cache.pictures().size(), 2);
        // Recording a piece raises the generation by one and so does a reset. A change that resets
        // therefore adds 3 here, one reset and two pieces, while clearing adds only 1 because
        // nothing is left to record.
        const qint64 generation = cache.generation();
        c.change(*ink);
        cache.prepare(*ink);
        if (c.resets) {
            // One reset, then the pictures are recorded again from the first point.
            EXPECT_EQ(cache.generation(), generation + 1 + cache.pictures().size()) << c.name;
            EXPECT_EQ(cache.sourceCount(), ink->points.size()) << c.name;
            EXPECT_EQ(cache.pictures().size(), ink->points.isEmpty() ? 0 : 2) << c.name;
        } else {
            EXPECT_EQ(cache.generation(), generation) << c.name;
            EXPECT_EQ(cache.pictures().size(), 2) << c.name;
        }
    }
}

TEST(LiveInkCache, AnotherStrokeResets) {
    LiveInkCache cache;
    // All 150 points arrive at once: a single prepare must record every finished piece, not just
    // one per call.
    auto first = makeInk({}, straightSamples(150).points);
    cache.prepare(*first);
    ASSERT_EQ(cache.pictures().size(), 2);
    // Three points are only 2 units long, so no dash is finished and no picture is recorded. The
    // dash cursor shows that the cache took over the new pattern as well as the new points.
    auto second = makeInk({.pattern = u"fine"_qs}, straightSamples(3).points);
    cache.prepare(*second);
    EXPECT_TRUE(cache.pictures().isEmpty());
    EXPECT_NE(cache.dashCursor(), nullptr);
    EXPECT_EQ(cache.sourceCount(), 3);
}

TEST(LiveInkCache, ResetForgetsEverything) {
    LiveInkCache cache;
    auto ink = makeInk({.penStyle = u"pencil"_qs, .pattern = u"wave"_qs}, wanderingSamples(400).points);
    cache.prepare(*ink);
    ASSERT_FALSE(cache.pictures().isEmpty());
    // The pigment must have moved from its starting value first, otherwise finding that value
    // after the reset would prove nothing.
    ASSERT_NE(cache.pigment(), PigmentCursor());
    const qint64 generation = cache.generation();
    cache.reset();
    // The counter goes on rising through a reset instead of returning to zero, so anyone who
    // remembers an earlier generation can tell that the pieces are gone.
    EXPECT_EQ(cache.generation(), generation + 1);
    EXPECT_TRUE(cache.pictures().isEmpty());
    EXPECT_EQ(cache.wave(), nullptr);
    EXPECT_EQ(cache.pigment(), PigmentCursor());
    EXPECT_TRUE(cache.geometry().points().isEmpty());
    EXPECT_FALSE(cache.pointBounds().has_value());
    EXPECT_EQ(cache.stableEnd(), 0);
    EXPECT_EQ(cache.sourceCount(), 0);
    // Preparing again rebuilds the same pieces.
    cache.prepare(*ink);
    EXPECT_FALSE(cache.pictures().isEmpty());
}

TEST(LiveInkCache, DashLengthsFollowTheWidth) {
    struct Case {
        QString pattern;
        double width;
        double dash;
        double gap;
    };
    // Dash and gap grow with the width but have a lower limit. Fine goes from 2 and 3 at width 2
    // to 4 and 6 at width 4, yet at width 0.5 it is still 2 and 3, so thin lines keep visible
    // dashes.
    const Case cases[] = {{u"fine"_qs, 2, 2, 3}, {u"coarse"_qs, 2, 8, 5}, {u"fine"_qs, 4, 4, 6},
                          {u"coarse"_qs, 4, 12, 8}, {u"fine"_qs, 0.5, 2, 3}};
    for (const Case& c : cases) {
        LiveInkCache cache;
        auto ink = makeInk({.pattern = c.pattern, .width = c.width}, straightSamples(2).points);
        cache.prepare(*ink);
        ASSERT_NE(cache.dashCursor(), nullptr);
        EXPECT_EQ(cache.dashCursor()->dash(), c.dash);
        EXPECT_EQ(cache.dashCursor()->gap(), c.gap);
    }
}

TEST(LiveDashCursor, PatternContinuesAcrossSegments) {
    // Segments of 3.5 units with dash 2 and gap 3: dashes begin every 5 units along the
    // line, whatever segment they begin in, and a dash over a vertex repeats it.
    LiveStrokeGeometry geometry;
    // Seven samples 3.5 apart run from x = 10 to x = 31. The step is no multiple of the 5 unit
    // period, so dashes begin at different places within the segments.
    const Samples s = straightSamples(7, 3.5);
    geometry.update(spanOf(s.points), spanOf(s.pressures), spanOf(s.nibs));
    const QList<QPointF>& vertices = geometry.points();
    ASSERT_EQ(vertices.last(), QPointF(31, 50));
    LiveDashCursor cursor(2, 3);
    QList<LiveDashRun> runs;
    // Segment i joins point i - 1 to point i. The segments go in once each and in order, because
    // the cursor carries its phase and its open dash from one to the next.
    for (qsizetype i = 1; i < vertices.size(); ++i)
        cursor.segment(geometry, i, [&](LiveDashRun&& run) { runs.append(std::move(run)); });
    // Length 21: dashes [0,2], [5,7], [10,12], [15,17], and [20,21] still open.
    ASSERT_EQ(runs.size(), 4);
    int bent = 0;
    for (int k = 0; k < 4; ++k) {
        const LiveDashRun& run = runs[k];
        EXPECT_NEAR(run.points.first().x(), 10 + 5 * k, 1e-9) << k;
        EXPECT_NEAR(run.points.last().x(), 12 + 5 * k, 1e-9) << k;
        EXPECT_EQ(run.points.size(), run.pressures.size());
        EXPECT_EQ(run.points.size(), run.nibs.size());
        EXPECT_EQ(run.points.size() % 2, 0);
        // A run is stored as start and end pairs, one per segment it touches, so the inner points
        // come twice. The dash from x = 20 to 22 crosses the vertex at 20.5 and is held as 20,
        // 20.5, 20.5, 22.
        for (qsizetype j = 1; j + 1 < run.points.size(); j += 2) {
            EXPECT_EQ(run.points[j], run.points[j + 1]);
            EXPECT_TRUE(vertices.contains(run.points[j]));
            ++bent;
        }
    }
    EXPECT_GT(bent, 0) << "some dash crosses a vertex";
    // The fifth dash begins at 10 + 20 = 30 and has not reached its full length. The cursor keeps
    // it instead of handing it over, and its phase is 21 - 4 * 5 = 1.
    ASSERT_FALSE(cursor.run().isEmpty());
    EXPECT_NEAR(cursor.run().points.first().x(), 30, 1e-9);
    EXPECT_NEAR(cursor.phase(), 1, 1e-9);
}

TEST(LiveDashCursor, ZeroLengthAndTinySegmentsEnd) {
    LiveStrokeGeometry geometry;
    // The steps are 0, 1e-9 and just under 2, together exactly one dash. The tiny steps must
    // neither stall the cursor nor produce dashes of their own, and the rounding at the end must
    // not lose or repeat the one real dash.
    const QList<QPointF> points{{0, 0}, {0, 0}, {1e-9, 0}, {2, 0}};
    geometry.update(spanOf(points), {}, {});
    LiveDashCursor cursor(2, 3);
    int handed = 0;
    for (qsizetype i = 1; i < geometry.points().size(); ++i)
        cursor.segment(geometry, i, [&](LiveDashRun&&) { ++handed; });
    EXPECT_EQ(handed, 1);
}

TEST(LiveInkCache, DashedStrokeRecordsEachFinishedDashAndKeepsTheTailOpen) {
    LiveInkCache cache;
    auto ink = makeInk({.pattern = u"fine"_qs, .width = 2});
    writeInto(cache, *ink, straightSamples(23, 1.0));  // 22 units: dashes [0,2], [5,7], [10,12], [15,17]
    // The last segment is held back because its end point may still move; the cursor has consumed
    // the segments before it.
    EXPECT_EQ(cache.lastDashSegment(), cache.geometry().points().size() - 2);
    // Dashed strokes get one picture per finished dash instead of one per 64 segments. The fifth
    // dash would be complete at 22 units, but that falls in the held back segment, so there are
    // four.
    EXPECT_EQ(cache.pictures().size(), 4);
    // The last segment [21,22] holds the beginning of the dash at 20.
    ASSERT_EQ(cache.tailRuns().size(), 1);
    // The tail run joins the dash left open by the cursor to the held back segment, from 10 + 20 =
    // 30 to 10 + 22 = 32.
    EXPECT_NEAR(cache.tailRuns()[0].points.first().x(), 30, 1e-9);
    EXPECT_NEAR(cache.tailRuns()[0].points.last().x(), 32, 1e-9);
    EXPECT_FALSE(cache.groupedOpacity());

    // A single point draws a dot.
    LiveInkCache dotCache;
    auto dot = makeInk({.pattern = u"coarse"_qs, .width = 4}, {QPointF(40, 40)});
    // This cache was not prepared before; paint alone must be enough to show the dot.
    const QImage image = paintOnSheet(QSize(80, 80), [&](QPainter& p) { dotCache.paint(p, *dot); });
    EXPECT_TRUE(inkedPixels(image).contains(QRect(39, 39, 2, 2)));
}

// The stroke being written, the committed stroke and its render bounds read the
// wavelength from the pattern the same way: else the live stroke would jump when it is
// committed, and bounds made for one wavelength would clip a wave of another.
TEST(LinePattern, EveryReaderTakesTheSameWavelength) {
    struct Case {
        QString pattern;
        double wavelength;
    };
    // Text that is missing, unreadable or not finite gives 24, and so does 1e400, which overflows
    // a double. Finite numbers are held between 8 and 100, so -5 becomes 8 and 400 becomes 100.
    // Spaces around the number are ignored, and in wave:x:50 the part after the last colon counts.
    const Case cases[] = {{u"wave"_qs, 24},     {u"wave:"_qs, 24},       {u"wave:abc"_qs, 24},  {u"wave:3"_qs, 8},
                          {u"wave:400"_qs, 100}, {u"wave:40"_qs, 40},     {u"wave:x:50"_qs, 50}, {u"wave: 36 "_qs, 36},
                          {u"wave:inf"_qs, 24},  {u"wave:-inf"_qs, 24},   {u"wave:nan"_qs, 24},  {u"wave:1e400"_qs, 24},
                          {u"wave:-5"_qs, 8},    {u"wave:8.5"_qs, 8.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_EQ(waveLengthOf(c.pattern), c.wavelength);

        LiveInkCache cache;
        auto ink = makeInk({.pattern = c.pattern, .width = 3}, straightSamples(30).points);
        cache.prepare(*ink);
        ASSERT_NE(cache.wave(), nullptr);
        EXPECT_EQ(cache.wave()->wavelength(), c.wavelength);
        const QRectF inner = cache.bounds();
        const QRectF outer = cache.opacityBounds();
        // The layer for the opacity needs room for the swing of the wave beyond the ordinary
        // bounds: at wavelength 40 that is 6.4 units on each side.
        EXPECT_NEAR(inner.left() - outer.left(), 0.16 * c.wavelength, 1e-9);
        EXPECT_NEAR(outer.bottom() - inner.bottom(), 0.16 * c.wavelength, 1e-9);

        const QRectF samples = inkSampleBounds(ink);
        const QRectF render = inkRenderBounds(ink);
        // The committed stroke has a margin of its own. For width 3 and wavelength 40 it is 18 + 2
        // + 8 = 28 units around the samples.
        EXPECT_NEAR(samples.left() - render.left(), 3 * 6 + 2 + 0.2 * c.wavelength, 1e-9);
    }
}

TEST(LiveInkCache, BoundsAreThePointBoxInflated) {
    LiveInkCache cache;
    // The margin is five times the width plus 2: 7 for width 1 and 17 for width 3. Without a
    // stroke it surrounds the origin.
    EXPECT_EQ(cache.bounds(), QRectF(-7, -7, 14, 14));  // width 1 without a stroke
    auto ink = makeInk({.width = 3});
    writeInto(cache, *ink, straightSamples(40));
    // A level line has a box of height 0, which Qt counts as an empty rectangle. It must still be
    // taken as a real box, not as the absence of one.
    EXPECT_EQ(*cache.pointBounds(), QRectF(10, 50, 39, 0));
    EXPECT_EQ(cache.bounds(), QRectF(10 - 17, 50 - 17, 39 + 34, 34));
    EXPECT_EQ(cache.opacityBounds(), cache.bounds());
}

TEST(LiveInkCache, OpacityGrouping) {
    struct Case {
        const char* name;
        Look look;
        bool grouped;
        double opacity;
    };
    // Grouping concerns pens whose pieces would darken where they overlap. Pencil, crayon, dashed
    // pen and unsmoothed ink are left ungrouped with an opacity of 1, while permanent ink is
    // grouped even when dashed. The marker uses 0.28 although its colour is fully opaque; the
    // others take the alpha of the colour, 0x80 / 255.
    const Case cases[] = {
        {"opaque pen", {}, false, 1},
        {"translucent pen", {.color = 0x80203080}, true, 128 / 255.0},
        {"translucent pencil", {.penStyle = u"pencil"_qs, .color = 0x80203080}, false, 1},
        {"translucent crayon", {.penStyle = u"crayon"_qs, .color = 0x80203080}, false, 1},
        {"translucent dashes", {.pattern = u"fine"_qs, .color = 0x80203080}, false, 1},
        {"translucent unsmoothed", {.color = 0x80203080, .smooth = false}, false, 1},
        {"marker", {.penStyle = u"marker"_qs, .color = 0xffffe000, .marker = true}, true, 0.28},
        {"translucent permanent", {.penStyle = u"permanent"_qs, .color = 0x80203080}, true, 128 / 255.0},
        {"translucent permanent dashes",
         {.penStyle = u"permanent"_qs, .pattern = u"coarse"_qs, .color = 0x80203080},
         true,
         128 / 255.0},
    };
    for (const Case& c : cases) {
        LiveInkCache cache;
        EXPECT_FALSE(cache.groupedOpacity());
        EXPECT_EQ(cache.opacity(), 1.0);
        auto ink = makeInk(c.look, straightSamples(5).points);
        cache.prepare(*ink);
        EXPECT_EQ(cache.groupedOpacity(), c.grouped) << c.name;
        EXPECT_DOUBLE_EQ(cache.opacity(), c.opacity) << c.name;
    }
}

TEST(LiveInkCache, GroupedStrokeIsPaintedOpaqueInsideItsOpacity) {
    // A translucent stroke crossing itself does not darken where it overlaps.
    Samples loop;
    for (int i = 0; i <= 200; ++i) {
        // The angle runs to 2.4 pi, so the first 0.4 pi of the circle is drawn twice. Angle 0 lies
        // in that part and angle pi does not.
        const double t = i / 200.0 * 2 * M_PI * 1.2;
        loop.points.append(QPointF(60 + 40 * std::cos(t), 60 + 40 * std::sin(t)));
        loop.pressures.append(1);
        loop.nibs.append(QPointF());
    }
    LiveInkCache cache;
    auto ink = makeInk({.color = 0x80000000, .width = 6});
    writeInto(cache, *ink, loop);
    const QImage image = paintOnSheet(QSize(120, 120), [&](QPainter& p) { cache.paint(p, *ink); });
    const QRgb single = image.pixel(20, 60);   // angle pi: painted once
    const QRgb overlap = image.pixel(100, 60);  // angle 0: painted twice
    // Black with alpha 128 over white leaves 255 - 128 = 127. If each pass were blended
    // separately, the overlap would fall to about 63.
    EXPECT_NEAR(qGray(single), 127, 3);
    EXPECT_NEAR(qGray(overlap), qGray(single), 2);
}

// Live ink drawn piece by piece matches the whole stroke drawn at once.

namespace {

// One pen with its look and its tolerance. The name also becomes part of the test's name, so it
// must stay unique once its spaces are replaced.
struct PenCase {
    const char* name;
    Look look;
    // Pixels allowed to differ by more than 48 (antialiasing at the seams). The fountain
    // pen's ink mesh is laid per piece and differs a little more along its joins.
    qsizetype seamPixels = 40;
};

// The whole stroke at once: its smoothed points painted in one call, grouped the way
// the cache groups it.
QImage wholeStroke(const Ink& ink, const LiveInkCache& settled, QSize size) {
    // Smoothing starts afresh with all the samples in one update, so the comparison also covers
    // whether smoothing point by point ends in the same line.
    LiveStrokeGeometry geometry;
    geometry.update(spanOf(ink.points.items()), spanOf(ink.pressures.items()), spanOf(ink.nibs.items()));
    QColor color = QColor::fromRgba(ink.color());
    const bool grouped = settled.groupedOpacity();
    // A marker is drawn with an opaque colour whether or not it is grouped; its transparency comes
    // from the group's opacity, not from its colour.
    if (grouped || ink.marker())
        color.setAlpha(255);
    auto draw = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        PenStrokeOptions options;
        options.nibs = spanOf(geometry.nibs());
        options.pressures = spanOf(geometry.pressures());
        // Here the pen painter applies the dashes or the wave itself, independently of the cursors
        // with which the cache carries them from piece to piece.
        options.line = ink.lineStyle();
        options.wetInk = true;
        paintPenStroke(p, spanOf(geometry.points()), color, ink.width(), ink.penKind(), options);
    };
    return paintOnSheet(size, [&](QPainter& p) {
        if (!grouped) {
            draw(p);
            return;
        }
        // The stroke is drawn opaque on a layer of its own, which is then laid on the sheet once
        // with the opacity. Overlaps within the stroke thus count only once.
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        {
            // The inner scope ends this painter, so the layer is finished before it is drawn onto
            // the sheet.
            QPainter lp(&layer);
            draw(lp);
        }
        p.setCompositionMode(ink.blendsWithPaper() ? QPainter::CompositionMode_Multiply
                                                   : QPainter::CompositionMode_SourceOver);
        p.setOpacity(settled.opacity());
        p.drawImage(0, 0, layer);
    });
}

}  // namespace

class LivePieces : public ::testing::TestWithParam<PenCase> {};

TEST_P(LivePieces, MatchWholeStroke) {
    const PenCase& c = GetParam();
    const QSize size(420, 240);
    const Samples s = wanderingSamples(420);
    LiveInkCache cache;
    auto ink = makeInk(c.look);
    writeInto(cache, *ink, s);
    ASSERT_TRUE(LiveInkCache::supportsSplit(*ink));
    // Dashed strokes are excluded because their pictures are counted by dash and not by 64
    // segments. For the others, fewer than three pictures would leave hardly any seams to test.
    if (!cache.dashCursor()) {
        ASSERT_GE(cache.pictures().size(), 3) << "the stroke spans several pictures";
    }
    const QImage pieces = paintOnSheet(size, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        cache.paint(p, *ink);
    });
    const QImage whole = wholeStroke(*ink, cache, size);
    // Two limits work together: few pixels may differ strongly, by more than 48, and below, those
    // differing by more than 16 may number at most two per column of the inked width, for instance
    // 720 for a stroke 360 pixels wide.
    const PixelDifference d = pixelDifference(pieces, whole, 48);
    const QRect inked = inkedPixels(whole);
    ASSERT_FALSE(inked.isEmpty());
    // A few seam pixels may differ by antialiasing; nothing is missing or added.
    EXPECT_LE(d.count, c.seamPixels) << c.name << " largest " << d.largest;
    EXPECT_LE(pixelDifference(pieces, whole, 16).count, inked.width() * 2) << c.name;
}

// The number after the fountain look replaces the default seam allowance of 40. The looks cover
// solid, dashed and wave lines as well as grouped and ungrouped opacity, and each has to be one
// that splits, which the test asserts.
INSTANTIATE_TEST_SUITE_P(
    EveryPen, LivePieces,
    ::testing::Values(PenCase{"pen", {}}, PenCase{"ballpoint", {.penStyle = u"ballpoint"_qs}},
                      PenCase{"fountain", {.penStyle = u"fountain"_qs, .width = 4}, 400},
                      PenCase{"brush", {.penStyle = u"brush"_qs, .width = 6}},
                      PenCase{"pencil", {.penStyle = u"pencil"_qs, .color = 0xcc303030, .width = 4}},
                      PenCase{"crayon", {.penStyle = u"crayon"_qs, .color = 0xffc03030, .width = 6}},
                      PenCase{"permanent", {.penStyle = u"permanent"_qs, .width = 5}},
                      PenCase{"translucent permanent", {.penStyle = u"permanent"_qs, .color = 0x99203080, .width = 5}},
                      PenCase{"marker", {.penStyle = u"marker"_qs, .color = 0xffffd000, .width = 14, .marker = true}},
                      PenCase{"translucent pen", {.color = 0x80203080, .width = 4}},
                      PenCase{"fine", {.pattern = u"fine"_qs, .width = 2}},
                      PenCase{"coarse", {.penStyle = u"ballpoint"_qs, .pattern = u"coarse"_qs, .width = 3}},
                      PenCase{"wave", {.pattern = u"wave"_qs, .width = 2}},
                      PenCase{"pencil wave", {.penStyle = u"pencil"_qs, .pattern = u"wave:40"_qs, .width = 3}}),
    [](const ::testing::TestParamInfo<PenCase>& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so "pencil wave" becomes
        // pencil_wave. The cast matters because isalnum is undefined for negative char values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(LiveInkCache, TailNeverAdvancesThePigment) {
    LiveInkCache cache;
    auto ink = makeInk({.penStyle = u"pencil"_qs, .width = 4}, wanderingSamples(150).points);
    cache.prepare(*ink);
    // The cursor stands where the recorded pieces end. The tail is repainted until its points are
    // finished, so it must work from a copy of this state; if painting moved it, the grain would
    // change with each repaint.
    const PigmentCursor before = cache.pigment();
    const QImage a = paintOnSheet(QSize(420, 240), [&](QPainter& p) { cache.paintTail(p, *ink); });
    const QImage b = paintOnSheet(QSize(420, 240), [&](QPainter& p) { cache.paintTail(p, *ink); });
    EXPECT_EQ(cache.pigment(), before);
    EXPECT_EQ(pixelDifference(a, b).count, 0);
}

// A round pen's tail drawn for a clip (or a small device) leaves out the points that cannot
// reach it, and inside the clip every pixel is the same as from the whole tail, also where
// the tail crosses itself.
TEST(LiveInkCache, ClippedTailMatchesTheWholeTailInsideTheClip) {
    struct Case {
        const char* name;
        QString penStyle;
        double scale;
        QRect clip;  // sheet pixels
    } cases[] = {
        {"pen, the end", u"pen"_qs, 1, QRect(150, 60, 60, 50)},
        {"pen, a crossing", u"pen"_qs, 1, QRect(100, 90, 40, 40)},
        {"ballpoint at 2.5, the end", u"ballpoint"_qs, 2.5, QRect(300, 120, 120, 90)},
        {"ballpoint at 2.5, a thin band", u"ballpoint"_qs, 2.5, QRect(0, 200, 420, 7)},
        {"pen at 2.5, everything", u"pen"_qs, 2.5, QRect(0, 0, 420, 400)},
    };
    // Loops that cross back over the tail, with changing pressure.
    const Samples s = crossingLoops(60, QPointF(110, 80), QPointF(60, 45));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveInkCache cache;
        auto ink = makeInk({.penStyle = c.penStyle, .width = 4});
        writeInto(cache, *ink, s);
        ASSERT_TRUE(cache.localTail());
        // The tail has to be long enough for a clip to leave some of its points out, otherwise the
        // clipped path would not be tested.
        ASSERT_GT(cache.geometry().points().size() - cache.stableEnd(), 20) << "a long tail";
        const QSize size(420, 400);
        const auto paint = [&](const QRect& clip) {
            return paintOnSheet(size, [&](QPainter& p) {
                // The clip is set before the scale because setClipRect takes logical coordinates:
                // set afterwards, it would be enlarged as well. At 2.5 the clip from x = 300 to
                // 420 shows stroke units 120 to 168.
                if (!clip.isNull())
                    p.setClipRect(clip);
                p.scale(c.scale, c.scale);
                p.setRenderHint(QPainter::Antialiasing);
                cache.paintTail(p, *ink);
            });
        };
        const QImage whole = paint(QRect());
        ASSERT_FALSE(inkedPixels(whole.copy(c.clip)).isEmpty()) << "the clip shows some of the stroke";
        EXPECT_EQ(pixelDifference(paint(c.clip).copy(c.clip), whole.copy(c.clip)).count, 0);
    }
}

// Painters of the same points at two scales (the writing zoom window's strip and the page
// canvas) share the tail's outline, built as finely as the finer one asks; each shows
// inside its clip what the whole tail shows at its scale.
TEST(LiveInkCache, PaintersOfTheSamePointsShareTheTailOutline) {
    const Samples s = crossingLoops(50, QPointF(60, 70), QPointF(40, 30));
    LiveInkCache cache;
    auto ink = makeInk({.penStyle = u"ballpoint"_qs, .width = 4});
    writeInto(cache, *ink, s);
    ASSERT_TRUE(cache.localTail());
    const QSize size(420, 300);
    // The end of the stroke at a scale: 20 pixels each way around its last point.
    const auto paint = [&](double scale, bool clipped) {
        // The last point is scaled by hand because the clip is given in sheet pixels, before the
        // painter is scaled.
        const QPointF end = cache.geometry().points().last() * scale;
        const QRect clip(end.toPoint() - QPoint(20, 20), QSize(40, 40));
        QImage image = paintOnSheet(size, [&](QPainter& p) {
            if (clipped)
                p.setClipRect(clip);
            p.scale(scale, scale);
            p.setRenderHint(QPainter::Antialiasing);
            cache.paintTail(p, *ink);
        });
        return image.copy(clip);
    };
    const auto sample = [&](int i) {
        // New samples continue from the end of the written stroke, and each is prepared at once,
        // which makes the previous tail outline out of date.
        ink->points.add(s.points.last() + QPointF(i * 0.8, 4 * std::sin(i * 0.5)));
        ink->pressures.add(0.9);
        ink->nibs.add(QPointF());
        cache.prepare(*ink);
    };
    // The first canvas outline is coarser than the strip asks for.
    paint(1, true);
    paint(2.5, true);
    EXPECT_EQ(cache.tailOutlinesBuilt(), 2);
    for (int i = 1; i <= 4; ++i) {
        sample(i);
        // The canvas paints first, at the coarser scale. A single build for both shows that the
        // cache remembers the finer request and uses it already for the canvas; otherwise the
        // strip would need a second one.
        const qint64 built = cache.tailOutlinesBuilt();
        const QImage canvas = paint(1, true);
        const QImage strip = paint(2.5, true);
        // Counted before the unclipped comparison paints below, so that whatever they build does
        // not enter the number.
        EXPECT_EQ(cache.tailOutlinesBuilt(), built + 1) << "one outline for both at sample " << i;
        EXPECT_EQ(pixelDifference(strip, paint(2.5, false)).count, 0) << i;
        EXPECT_EQ(pixelDifference(canvas, paint(1, false)).count, 0) << i;
    }
}

// The layers keeping pieces of a stroke share the pieces' outlines: each is built once, as
// finely as the finest painter asked for, only for finished points, and goes when the
// stroke changes other than by appended points.
TEST(LiveInkCache, PieceOutlinesAreBuiltOnceAsFinelyAsAskedAndGoWithAReset) {
    const Samples s = crossingLoops(60, QPointF(110, 80), QPointF(60, 45));
    LiveInkCache cache;
    auto ink = makeInk({.penStyle = u"pen"_qs, .width = 4});
    EXPECT_FALSE(cache.keepsPieces());
    // Asked for before the first sample is written, so the cache knows from the start that layers
    // are going to keep pieces.
    cache.keepPieces();
    writeInto(cache, *ink, s);
    ASSERT_TRUE(cache.localTail());
    // These are tolerances: the smaller number asks for the finer outline.
    const double coarse = 0.1, fine = 0.04;
    const QPainterPath first = cache.pieceOutline(0, 8, coarse);
    EXPECT_EQ(cache.pieceOutlinesBuilt(), 1);
    EXPECT_TRUE(first == cache.localOutline(0, 8, coarse));
    EXPECT_TRUE(cache.pieceOutline(0, 8, coarse) == first);
    EXPECT_EQ(cache.pieceOutlinesBuilt(), 1) << "kept";
    EXPECT_TRUE(cache.pieceOutline(0, 8, fine) == cache.localOutline(0, 8, fine));
    EXPECT_EQ(cache.pieceOutlinesBuilt(), 2) << "built again, finer";
    // The result equals the fine outline, not a coarse one: an outline that is finer than asked is
    // handed out as it is.
    EXPECT_TRUE(cache.pieceOutline(0, 8, coarse) == cache.localOutline(0, 8, fine));
    EXPECT_EQ(cache.pieceOutlinesBuilt(), 2) << "the finer one serves the coarser painter";
    // A range that reaches the last point is refused with an empty path. An outline kept for it
    // would be wrong as soon as the next sample moved that point.
    const qsizetype last = cache.geometry().points().size() - 1;
    EXPECT_TRUE(cache.pieceOutline(last - 8, last, fine).isEmpty()) << "the last point may still move";

    // Points taken away: the cache starts again, and so do the pieces' outlines.
    ink->points.removeRange(30, ink->points.size());
    ink->pressures.removeRange(30, ink->pressures.size());
    ink->nibs.removeRange(30, ink->nibs.size());
    cache.prepare(*ink);
    EXPECT_TRUE(cache.keepsPieces()) << "the pieces are the layers', not the points'";
    const qint64 built = cache.pieceOutlinesBuilt();
    // The first 30 points are the same as before, so points 0 to 8 are still there, yet their
    // outline is built anew: after a reset nothing old is reused. The finer request is forgotten
    // too, as the result now matches the coarse outline.
    EXPECT_TRUE(cache.pieceOutline(0, 8, coarse) == cache.localOutline(0, 8, coarse));
    EXPECT_EQ(cache.pieceOutlinesBuilt(), built + 1);
}

// The tail after the pieces is drawn from a given point on and shared like the cache's own
// tail, but never taken from an outline that begins before the point a painter leaves to
// its pieces (those points are drawn already).
TEST(LiveInkCache, TailsAfterPiecesAreSharedFromTheirFirstPointOn) {
    const Samples s = crossingLoops(60, QPointF(110, 80), QPointF(60, 45));
    LiveInkCache cache;
    auto ink = makeInk({.penStyle = u"pen"_qs, .width = 4});
    writeInto(cache, *ink, s);
    ASSERT_TRUE(cache.localTail());
    const QSize size(420, 400);
    // The base is the index of the first smoothed point to draw; what comes before it is left to
    // the painter's own pieces.
    const auto paint = [&](LiveInkCache& from, qsizetype base) {
        return paintOnSheet(size, [&](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            from.paintLocalTail(p, base);
        });
    };
    const QImage fromStart = paint(cache, 0);
    EXPECT_EQ(cache.tailOutlinesBuilt(), 1);
    EXPECT_EQ(pixelDifference(paint(cache, 0), fromStart).count, 0);
    EXPECT_EQ(cache.tailOutlinesBuilt(), 1) << "kept for the same points";
    // Reusing the outline from point 0 would draw points 0 to 40 a second time, over pieces that
    // already show them.
    const QImage fromLater = paint(cache, 40);
    EXPECT_EQ(cache.tailOutlinesBuilt(), 2) << "not the outline from the first point";
    EXPECT_GT(pixelDifference(fromLater, fromStart).count, 0);
    // The reference comes from a cache that has not built an outline from point 0, so it cannot
    // contain any of the earlier points.
    LiveInkCache fresh;
    auto same = makeInk({.penStyle = u"pen"_qs, .width = 4});
    writeInto(fresh, *same, s);
    EXPECT_EQ(pixelDifference(fromLater, paint(fresh, 40)).count, 0);
}

// A narrower rule than splitting: fountain, brush, pencil, permanent, marker and dashed or wave
// pens can be split into pieces, yet their tails are not local. Translucency makes no difference,
// as the ballpoint case shows.
TEST(LiveInkCache, OnlySolidRoundPensHaveALocalTail) {
    struct Case {
        Look look;
        bool local;
    } cases[] = {
        {{.penStyle = u"pen"_qs}, true},
        {{.penStyle = u"ballpoint"_qs, .color = 0x80203080}, true},
        {{.penStyle = u"fountain"_qs}, false},
        {{.penStyle = u"brush"_qs}, false},
        {{.penStyle = u"pencil"_qs}, false},
        {{.penStyle = u"permanent"_qs}, false},
        {{.penStyle = u"marker"_qs, .marker = true}, false},
        {{.penStyle = u"pen"_qs, .pattern = u"fine"_qs}, false},
        {{.penStyle = u"pen"_qs, .pattern = u"wave"_qs}, false},
        {{.penStyle = u"pen"_qs, .smooth = false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look.penStyle.toStdString() + " " + c.look.pattern.toStdString());
        LiveInkCache cache;
        auto ink = makeInk(c.look);
        writeInto(cache, *ink, wanderingSamples(30));
        EXPECT_EQ(cache.localTail(), c.local);
    }
}
