#include "ink/LassoPathCache.h"
#include "ink/LassoPreviewPainter.h"

#include <QImage>
#include <QPainter>
#include <QPicture>

#include <cmath>

#include <gtest/gtest.h>

using namespace notes;

namespace {

QList<QPointF> zigzag(int count) {
    QList<QPointF> points;
    for (int i = 0; i < count; ++i)
        points << QPointF(10 + i * 0.5, 10 + (i % 2) * 3);
    return points;
}

// The sub-paths of a path as (start, end) pairs of a straight dash each.
QList<QLineF> dashes(const QPainterPath& path) {
    QList<QLineF> lines;
    for (int i = 0; i + 1 < path.elementCount(); ++i) {
        const QPainterPath::Element a = path.elementAt(i);
        const QPainterPath::Element b = path.elementAt(i + 1);
        if (a.isMoveTo() && b.isLineTo())
            lines << QLineF(a.x, a.y, b.x, b.y);
    }
    return lines;
}

int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

QImage paint(const QList<QPointF>& points, LassoPathCache& cache, bool solid, bool hidden = false) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    LassoPreviewPainter(&points, &cache, 200, [solid] { return solid; }, [hidden] { return hidden; })
        .paint(painter, QSizeF(200, 200));
    return image;
}

}  // namespace

TEST(LassoPathCache, ALongSolidLassoIsFrozenInPicturesOf256Segments) {
    LassoPathCache cache;
    const QList<QPointF> points = zigzag(600);
    // Drawn in three growing steps, as the pointer delivers it.
    cache.update(points.mid(0, 100), true);
    EXPECT_EQ(cache.consumed(), 100);
    cache.update(points.mid(0, 400), true);
    EXPECT_EQ(cache.pictures().size(), 1);
    cache.update(points, true);
    EXPECT_EQ(cache.pictures().size(), 2);
    EXPECT_EQ(cache.segments(), 87);
    EXPECT_EQ(cache.consumed(), 600);

    // Clearing the lasso frees the pictures at the next update.
    cache.update({}, true);
    EXPECT_TRUE(cache.pictures().isEmpty());
    EXPECT_EQ(cache.consumed(), 0);
}

TEST(LassoPathCache, DashesRunFiveOnFiveOffAcrossShortSegments) {
    LassoPathCache cache;
    QList<QPointF> points;
    for (int x = 0; x <= 23; ++x)
        points << QPointF(x, 0);
    cache.update(points, false);
    const QList<QLineF> drawn = dashes(cache.path());
    ASSERT_GE(drawn.size(), 3);
    // Each unit segment adds its piece: the pieces of one dash join end to end.
    QList<std::pair<double, double>> runs;
    for (const QLineF& piece : drawn) {
        if (!runs.isEmpty() && std::abs(runs.last().second - piece.x1()) < 1e-9)
            runs.last().second = piece.x2();
        else
            runs.append({piece.x1(), piece.x2()});
    }
    ASSERT_EQ(runs.size(), 3);
    EXPECT_NEAR(runs[0].first, 0, 1e-9);
    EXPECT_NEAR(runs[0].second, 5, 1e-9);
    EXPECT_NEAR(runs[1].first, 10, 1e-9);
    EXPECT_NEAR(runs[1].second, 15, 1e-9);
    EXPECT_NEAR(runs[2].first, 20, 1e-9);
    EXPECT_NEAR(runs[2].second, 23, 1e-9);
    EXPECT_NEAR(cache.dashPhase(), 3, 1e-9);

    // One segment with the phase carried in.
    QPainterPath path;
    EXPECT_NEAR(LassoPathCache::dash(path, {0, 0}, {0, 12}, 7), 9, 1e-9);
    ASSERT_EQ(dashes(path).size(), 1);
    EXPECT_EQ(dashes(path)[0], QLineF(0, 3, 0, 8));
    EXPECT_EQ(LassoPathCache::dash(path, {4, 4}, {4, 4}, 2.5), 2.5) << "a zero-length segment keeps the phase";
}

TEST(LassoPathCache, StartsOverWhenTheLassoMovesOrChangesStyle) {
    LassoPathCache cache;
    QList<QPointF> points = zigzag(300);
    cache.update(points, true);
    ASSERT_EQ(cache.pictures().size(), 1);
    // The same points dashed: all of them again.
    cache.update(points, false);
    EXPECT_FALSE(cache.solid());
    EXPECT_EQ(cache.consumed(), 300);
    // Moved by a transform: the first point differs.
    for (QPointF& p : points)
        p += QPointF(5, 0);
    cache.update(points, false);
    EXPECT_EQ(cache.firstPoint(), points.first());
    EXPECT_EQ(cache.consumed(), 300);
}

TEST(LassoPreviewPainter, DrawsNothingForOnePointOrWhileHidden) {
    LassoPathCache cache;
    EXPECT_EQ(inkedPixels(paint({QPointF(50, 50)}, cache, true)), 0) << "one point";
    const QList<QPointF> square{{20, 20}, {180, 20}, {180, 180}, {20, 180}};
    EXPECT_EQ(inkedPixels(paint(square, cache, false, true)), 0) << "hidden while the selection is dragged";

    // Shown again, dashed and closed: the closing side is drawn too.
    const QImage closed = paint(square, cache, false);
    EXPECT_GT(qAlpha(closed.pixel(20, 101)) + qAlpha(closed.pixel(20, 103)) + qAlpha(closed.pixel(20, 98)), 0);
    // Solid while drawn: the open side stays empty.
    LassoPathCache drawing;
    const QImage open = paint(square, drawing, true);
    for (int y = 30; y < 170; y += 7)
        EXPECT_EQ(qAlpha(open.pixel(20, y)), 0) << y;
    EXPECT_GT(qAlpha(open.pixel(100, 20)), 0);
    // In the lasso's colour (painted 4 times larger, where the line covers whole pixels).
    QImage large(800, 800, QImage::Format_ARGB32);
    large.fill(Qt::transparent);
    QPainter painter(&large);
    LassoPathCache again;
    LassoPreviewPainter(&square, &again, 200, [] { return true; }, [] { return false; }).paint(painter, QSizeF(800, 800));
    painter.end();
    const QColor seen = QColor::fromRgba(large.pixel(400, 80));
    const QColor lasso = QColor::fromRgba(LassoPathCache::kColor);
    EXPECT_NEAR(seen.red(), lasso.red(), 3);
    EXPECT_NEAR(seen.green(), lasso.green(), 3);
    EXPECT_NEAR(seen.blue(), lasso.blue(), 3);
}

TEST(LassoPreviewPainter, TheFrozenPartIsOneRasterThatLooksLikeTheLasso) {
    // A circle of 700 points: two frozen pictures and an open tail.
    QList<QPointF> points;
    for (int i = 0; i < 700; ++i)
        points << QPointF(100 + 80 * std::cos(i * 0.0089), 100 + 80 * std::sin(i * 0.0089));
    LassoPathCache cache;
    const QImage shown = paint(points, cache, true);
    ASSERT_EQ(cache.pictures().size(), 2);

    // What replaying the pictures and the tail paints.
    QImage replayed(200, 200, QImage::Format_ARGB32_Premultiplied);
    replayed.fill(Qt::transparent);
    {
        QPainter painter(&replayed);
        painter.setRenderHint(QPainter::Antialiasing, true);
        for (const QPicture& picture : cache.pictures())
            painter.drawPicture(0, 0, picture);
        painter.setPen(LassoPathCache::pen());
        painter.drawPath(cache.path());
    }
    int differing = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            differing += std::abs(qAlpha(shown.pixel(x, y)) - qAlpha(replayed.pixel(x, y))) > 8;
    EXPECT_EQ(differing, 0) << "the raster lands on the pictures' own pixels";

    // The raster is kept while the lasso grows inside it, and made anew at another scale.
    QRectF first;
    const QSize size = cache.finishedRaster(QTransform(), &first).size();
    for (int i = 700; i < 800; ++i)
        points << QPointF(100 + 80 * std::cos(i * 0.0089), 100 + 80 * std::sin(i * 0.0089));
    cache.update(points, true);
    ASSERT_EQ(cache.pictures().size(), 3);
    QRectF covered;
    EXPECT_EQ(cache.finishedRaster(QTransform(), &covered).size(), size);
    EXPECT_EQ(covered, first);
    // Another scale or pixel grid draws it anew; a turned device replays the pictures.
    const int doubled = cache.finishedRaster(QTransform::fromScale(2, 2), &covered).width();
    EXPECT_EQ(doubled, qRound(covered.width() * 2));
    const QTransform shifted = QTransform::fromTranslate(10.25, 3.5);
    cache.finishedRaster(shifted, &covered);
    EXPECT_EQ(shifted.map(covered.topLeft()), shifted.map(covered.topLeft()).toPoint().toPointF());
    EXPECT_TRUE(cache.finishedRaster(QTransform().rotate(30), &covered).isNull());
    // A cleared lasso frees it.
    cache.update({}, true);
    EXPECT_TRUE(cache.finishedRaster(QTransform(), &covered).isNull());
}
