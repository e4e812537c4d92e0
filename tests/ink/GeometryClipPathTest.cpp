/*
 * Checks how GeometryClip polygons restrict paths, points and painters. A clip is a list of
 * corners and a flag: false keeps the inside, true cuts it away; corners are multiplied by a size
 * where one is passed. The same rules are reached through clippedGeometry for paths,
 * allowedByClips for single points, applyGeometryClips for a QPainter and clippedBounds for
 * rectangles, and several tests hold two of these against each other.
 */
#include "ink/GeometryClipPath.h"
#include "model/FormatError.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <limits>

using notes::GeometryClip;

namespace {

QPainterPath rectPath(const QRectF& rect) {
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// The corners are fractions of the size passed along with the clip: for 200 x 100 they cover x 0
// to 100 over the full height.
const QList<QPointF> kLeftHalf{{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}};

}  // namespace

TEST(GeometryClipPath, PathIsTheClosedScaledPolygon) {
    // No size is given, so the corners count as they stand, and the triangle spans 20 x 10 from
    // (10, 10).
    const QPainterPath plain = notes::geometryClipPath(GeometryClip({{10, 10}, {30, 10}, {30, 20}}, false));
    EXPECT_EQ(plain.fillRule(), Qt::WindingFill);
    EXPECT_EQ(plain.boundingRect(), QRectF(10, 10, 20, 10));
    EXPECT_TRUE(plain.contains(QPointF(28, 12)));
    // The last corner is joined back to the first.
    const QPainterPath::Element last = plain.elementAt(plain.elementCount() - 1);
    EXPECT_EQ(QPointF(last.x, last.y), QPointF(10, 10));

    // The clip is an excluding one, yet its path is still the polygon itself, 0.5 * 200 = 100
    // wide; the flag matters only when clips are combined.
    const QPainterPath scaled = notes::geometryClipPath(GeometryClip(kLeftHalf, true), QSizeF(200, 100));
    EXPECT_EQ(scaled.boundingRect(), QRectF(0, 0, 100, 100));
    EXPECT_TRUE(notes::geometryClipPath(GeometryClip({}, false)).isEmpty());
}

TEST(GeometryClipPath, ClipsCombineInOrderByIntersectionAndDifference) {
    const QRectF box(0, 0, 200, 100);
    const GeometryClip keep(kLeftHalf, false);                                           // x 0..100
    const GeometryClip cut({{0.25, 0}, {0.75, 0}, {0.75, 0.5}, {0.25, 0.5}}, true);      // x 50..150, top half
    struct Case {
        const char* name;
        QList<GeometryClip> clips;
        QList<QPointF> inside;
        QList<QPointF> outside;
    };
    // With both clips, (90, 25) is inside the kept half but also inside the cut, and (110, 90) is
    // below the cut but right of the kept half, so both are hidden in either order. An empty
    // polygon has no inside: keeping it leaves nothing, excluding it removes nothing.
    const Case cases[] = {
        {"none", {}, {{10, 10}, {190, 90}}, {}},
        {"keep", {keep}, {{10, 10}, {90, 90}}, {{110, 50}}},
        {"exclude", {cut}, {{10, 10}, {100, 90}}, {{100, 25}}},
        {"keep then exclude", {keep, cut}, {{10, 10}, {90, 90}}, {{90, 25}, {110, 90}}},
        {"exclude then keep", {cut, keep}, {{10, 10}, {90, 90}}, {{90, 25}, {110, 90}}},
        {"empty keep hides all", {GeometryClip({}, false)}, {}, {{10, 10}, {100, 50}}},
        {"empty exclude hides nothing", {GeometryClip({}, true)}, {{10, 10}, {190, 90}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPainterPath result = notes::clippedGeometry(rectPath(box), c.clips, box.size());
        for (QPointF p : c.inside) {
            EXPECT_TRUE(result.contains(p)) << p.x() << "," << p.y();
            // The point test must give the same answer as the clipped path, so a change to one has
            // to be matched in the other.
            EXPECT_TRUE(notes::allowedByClips(p, c.clips, box.size()));
        }
        for (QPointF p : c.outside) {
            EXPECT_FALSE(result.contains(p)) << p.x() << "," << p.y();
            EXPECT_FALSE(notes::allowedByClips(p, c.clips, box.size()));
        }
    }
}

TEST(GeometryClipPath, NonFiniteGeometryIsAnError) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QRectF box(0, 0, 100, 100);
    EXPECT_THROW(notes::clippedGeometry(rectPath(box), {GeometryClip({{0, 0}, {nan, 0}, {1, 1}}, false)}),
                 notes::StateError);
    // The clip is finite here, but scaling it by an infinite width is not: 0.5 times infinity is
    // infinite and 0 times infinity is NaN.
    EXPECT_THROW(notes::clippedGeometry(rectPath(box), {GeometryClip(kLeftHalf, false)},
                                        QSizeF(std::numeric_limits<double>::infinity(), 1)),
                 notes::StateError);
    QPainterPath broken;
    broken.moveTo(0, 0);
    broken.lineTo(10, 0);
    broken.lineTo(10, 10);
    // The NaN is set on an existing element because QPainterPath::lineTo ignores a point that is
    // not finite.
    broken.setElementPositionAt(1, nan, 0);
    EXPECT_THROW(notes::clippedGeometry(broken, {GeometryClip(kLeftHalf, true)}), notes::StateError);
    // Without clips the path is handed back untouched.
    EXPECT_EQ(notes::clippedGeometry(broken, {}).elementCount(), broken.elementCount());
}

TEST(GeometryClipPath, PainterIsClippedWithHardEdges) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Antialiasing is on deliberately: the slanted edge would be blended if the clip followed this
    // hint.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.save();
    // A keep clip with a slanted edge: left of the diagonal from (10,0) to (30,20).
    notes::applyGeometryClips(painter, {GeometryClip({{0, 0}, {10, 0}, {30, 20}, {0, 20}}, false)},
                              QRectF(0, 0, 40, 20));
    EXPECT_TRUE(painter.hasClipping());
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));  // the caller's hint stays
    painter.fillRect(image.rect(), Qt::black);
    // The clip stays on the painter until the caller's own save and restore take it off.
    painter.restore();
    EXPECT_FALSE(painter.hasClipping());
    // No clips: nothing changes.
    notes::applyGeometryClips(painter, {}, QRectF(0, 0, 40, 20));
    EXPECT_FALSE(painter.hasClipping());
    painter.end();

    // In row 10 the diagonal passes x = 20, so pixel 2 lies in the kept part and pixel 38 outside
    // it.
    EXPECT_EQ(image.pixel(2, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(38, 10), qRgb(255, 255, 255));
    // Every pixel is either fully painted or untouched: the clip edge has no blend.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            EXPECT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << x << "," << y;
        }
    }
}

TEST(GeometryClipPath, PainterClipFollowsTheWorldTransform) {
    QImage image(80, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(2, 2);  // page units at zoom 2
    // An object clip: the left half of a 40 x 20 box, then an exclude clip of its top-left quarter.
    notes::applyGeometryClips(painter,
                              {GeometryClip(kLeftHalf, false),
                               GeometryClip({{0, 0}, {0.25, 0}, {0.25, 0.5}, {0, 0.5}}, true)},
                              QRectF(0, 0, 40, 20), QSizeF(40, 20));
    // The clips are scaled to the box for their own use only; the caller's transform must come
    // back unchanged.
    EXPECT_EQ(painter.worldTransform(), QTransform::fromScale(2, 2));
    painter.fillRect(QRectF(0, 0, 40, 20), Qt::black);
    painter.end();
    // Image pixels are twice the page units. The excluded part covers page 0 to 10 in both
    // directions, which is pixels 0 to 20, and the kept half ends at page x 20, pixel 40.
    EXPECT_EQ(image.pixel(30, 30), qRgb(0, 0, 0));        // page (15, 15): kept
    EXPECT_EQ(image.pixel(10, 5), qRgb(255, 255, 255));   // page (5, 2.5): excluded quarter
    EXPECT_EQ(image.pixel(30, 5), qRgb(0, 0, 0));         // page (15, 2.5): kept
    EXPECT_EQ(image.pixel(50, 30), qRgb(255, 255, 255));  // page (25, 15): right half
}

// The record layer's bounds of a clipped box (which page objects use for their visible
// area) agree with the bounds of the clipped path.
TEST(GeometryClipPath, BoundsAgreeWithTheRecordLayer) {
    const QRectF box(0, 0, 200, 100);
    const QList<QList<GeometryClip>> lists{
        {},
        {GeometryClip(kLeftHalf, false)},
        {GeometryClip(kLeftHalf, true)},
        {GeometryClip({{0.1, 0.1}, {0.9, 0.2}, {0.5, 0.9}}, false), GeometryClip(kLeftHalf, true)},
        {GeometryClip({}, false)},
    };
    for (const QList<GeometryClip>& clips : lists) {
        SCOPED_TRACE(clips.size());
        // The bounds are worked out separately from the path. Excluding the left half, for
        // instance, must give x 100 to 200 from both, and an empty keep clip must give the empty
        // rectangle at the origin that an empty path reports.
        const QRectF expected = notes::clippedBounds(box, clips, box.size());
        const QRectF actual = notes::clippedGeometry(rectPath(box), clips, box.size()).boundingRect();
        // A tolerance is needed because scaled fractions and edge crossings are rounded
        // differently on the two ways.
        EXPECT_NEAR(actual.left(), expected.left(), 1e-6);
        EXPECT_NEAR(actual.top(), expected.top(), 1e-6);
        EXPECT_NEAR(actual.width(), expected.width(), 1e-6);
        EXPECT_NEAR(actual.height(), expected.height(), 1e-6);
    }
}
