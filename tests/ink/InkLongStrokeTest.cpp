// Strokes of very many points: painting holds memory in proportion to the stroke and the
// page raster, not to the rasteriser's view of one giant outline, and the picture is the
// one the stroke painted whole gives.

#include "ink/InkPainter.h"
#include "ink/StrokeRenderCache.h"
#include "PenPaintTestSupport.h"
#include "support/HeapPeak.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

using namespace notes;
using ink_testing::pixelDifference;

namespace {

// A scribble turning back and forth over a page of the given size.
QList<QPointF> scribble(int points, QSizeF page) {
    QList<QPointF> samples;
    samples.reserve(points);
    for (int i = 0; i < points; ++i) {
        const double t = double(i);
        samples.append(QPointF(page.width() / 2 + page.width() * 0.45 * std::sin(t * 0.0005) + 6 * std::sin(t * 0.37),
                               page.height() / 2 + page.height() * 0.45 * std::sin(t * 0.00031) + 6 * std::cos(t * 0.41)));
    }
    return samples;
}

QImage paintPage(const std::shared_ptr<NotePage>& page, QSize size, InkPainterOptions options = {}) {
    return ink_testing::paintOnSheet(
        size, [&](QPainter& canvas) { InkPainter(page, std::move(options)).paint(canvas, QSizeF(size)); });
}

}  // namespace

TEST(InkLongStroke, APaintHoldsLittleMoreThanTheStrokeAndThePage) {
    if (!testing_support::HeapPeak::available())
        GTEST_SKIP() << "the heap is counted only in the sanitized build";
    constexpr int kPoints = 200'000;
    const QSizeF pageSize(800, 1132);
    QList<double> pressures;
    for (int i = 0; i < kPoints; ++i)
        pressures.append(0.55 + 0.4 * std::sin(i * 0.013));
    // A pen with pressures (the pen's own painter) and the plain ballpoint (a polyline).
    const QList<InkPtr> strokes = {
        std::make_shared<Ink>(scribble(kPoints, pageSize), 0xFF243C37, 2.5,
                              InkOptions{.penStyle = QStringLiteral("pen"), .smooth = true, .pressures = pressures}),
        std::make_shared<Ink>(scribble(kPoints, pageSize), 0xFF243C37, 2.5),
    };
    const std::size_t strokeBytes = kPoints * (sizeof(QPointF) + sizeof(double));
    for (const InkPtr& ink : strokes) {
        SCOPED_TRACE(ink->penStyle().toStdString());
        const auto page = std::make_shared<NotePage>(NotePageOptions{.width = pageSize.width(),
                                                                     .height = pageSize.height(), .ink = {ink}});
        QImage image(pageSize.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        StrokeRenderCache::instance().clear();
        std::size_t peak = 0;
        {
            testing_support::HeapPeak heap;
            QPainter canvas(&image);
            InkPainter painter(page, {});
            painter.paint(canvas, pageSize);
            canvas.end();
            peak = heap.peakBytes();
        }
        const std::size_t raster = std::size_t(image.sizeInBytes());
        EXPECT_LE(peak, raster + 6 * strokeBytes) << "peak " << peak << " bytes";
        // Ink reached the page.
        EXPECT_GT(pixelDifference(image, [&] {
                      QImage white(image.size(), image.format());
                      white.fill(Qt::white);
                      return white;
                  }()).count, 10'000);
    }
}

TEST(InkLongStroke, PiecesPaintTheSamePictureAsTheWholeStroke) {
    // A stroke long enough to be painted in pieces, against the same samples painted as
    // three strokes short enough to be painted whole (opaque, so that where they overlap
    // changes nothing).
    const QSizeF pageSize(300, 300);
    const QList<QPointF> points = scribble(6000, pageSize);
    const auto pageOf = [](QList<InkPtr> ink) {
        return std::make_shared<NotePage>(
            NotePageOptions{.paper = QStringLiteral("plain"), .width = 300, .height = 300, .ink = std::move(ink)});
    };
    const QImage pieced =
        paintPage(pageOf({std::make_shared<Ink>(points, 0xFF243C37, 3.0)}), QSize(300, 300), {.cacheStrokes = false});
    QList<InkPtr> thirds;
    for (qsizetype from = 0; from < 5999; from += 2000)
        thirds.append(std::make_shared<Ink>(points.mid(from, 2001), 0xFF243C37, 3.0));
    const QImage whole = paintPage(pageOf(thirds), QSize(300, 300), {.cacheStrokes = false});
    // Only the antialiased edge where two pieces meet may differ, and by little.
    const auto difference = pixelDifference(pieced, whole, 8);
    EXPECT_LE(difference.count, 100);
    EXPECT_LT(difference.largest, 64);
    EXPECT_GT(pixelDifference(pieced, paintPage(pageOf({}), QSize(300, 300))).count, 2000);

    // A translucent stroke crossing itself everywhere shows one coat of its colour.
    const QColor coat = QColor::fromRgba(0x80D73535);
    const QImage translucent =
        paintPage(pageOf({std::make_shared<Ink>(points, coat.rgba(), 3.0)}), QSize(300, 300), {.cacheStrokes = false});
    const auto once = [&](int channel) { return 255 - (255 - channel) * coat.alpha() / 255; };
    int darker = 0;
    int coated = 0;
    for (int y = 0; y < translucent.height(); ++y) {
        for (int x = 0; x < translucent.width(); ++x) {
            const QRgb p = translucent.pixel(x, y);
            darker += qRed(p) < once(coat.red()) - 2 || qGreen(p) < once(coat.green()) - 2 ||
                      qBlue(p) < once(coat.blue()) - 2;
            coated += std::abs(qGreen(p) - once(coat.green())) <= 2;
        }
    }
    EXPECT_EQ(darker, 0);
    EXPECT_GT(coated, 2000);
}
