#include "editor/LiveInkLayer.h"

#include "corvelle_ui/canvas/CanvasHost.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace notes;

namespace {

InkPtr liveInk(quint32 color, const QString& penStyle = u"pen"_qs, bool marker = false) {
    return std::make_shared<Ink>(QList<QPointF>{}, color, 3,
                                 InkOptions{.penStyle = penStyle, .smooth = true, .marker = marker});
}

QPointF sample(int i) { return QPointF(20 + i * 0.8, 60 + 30 * std::sin(i * 0.05)); }

const QSize kShown(400, 240);

// Paints the layer as the canvas does, its page scaled to the size, over a background.
QImage paintLayer(LiveInkLayer& layer, QSize size, QColor background = Qt::white) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    const double scale = size.width() / layer.pageSize().width();
    painter.scale(scale, size.height() / layer.pageSize().height());
    series::CanvasPaintContext context;
    context.deviceScale = scale;
    context.deviceTransform = painter.worldTransform();
    layer.paint(painter, context);
    painter.end();
    return image;
}

// The layer over a white page, as the window shows it.
QImage shown(LiveInkLayer& layer) { return paintLayer(layer, kShown); }

// The cache's own paint of the same stroke, scaled the same way.
QImage expected(const InkPtr& ink, QSize size, QSizeF page) {
    LiveInkCache cache;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size.width() / page.width(), size.height() / page.height());
    cache.paint(painter, *ink);
    painter.end();
    return image;
}

int largestDifference(const QImage& a, const QImage& b, qsizetype* count, int tolerance) {
    int largest = 0;
    *count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            largest = std::max(largest, d);
            if (d > tolerance)
                ++*count;
        }
    return largest;
}

// One stroke shown on the page canvas at its own size and in a strip of 232 x 64 units
// from (30, 40) at two and a half times, each host repainted only where its layer asks.
struct CanvasAndStrip {
    struct Shown {
        series::CanvasHost host;
        LiveInkLayer* layer = nullptr;
        QImage window;
    };
    Shown canvas, strip;

    CanvasAndStrip(const InkPtr& ink, QSizeF page) {
        canvas.host.resize(400, 600);
        strip.host.resize(580, 160);
        for (Shown* each : {&canvas, &strip}) {
            each->host.setBackground(Qt::white);
            each->host.setRecordUpdates(true);
            each->layer = each->host.root()->addChild(std::make_unique<LiveInkLayer>(ink, page));
            each->window = QImage(each->host.size(), QImage::Format_ARGB32_Premultiplied);
        }
        strip.layer->setTransform(QTransform::fromTranslate(-30 * 2.5, -40 * 2.5).scale(2.5, 2.5));
        for (Shown* each : {&canvas, &strip})
            each->host.render(&each->window);
    }
    // Each host repaints what its layer asked for since the last repaint.
    void repaintAsked() {
        for (Shown* each : {&canvas, &strip}) {
            QRegion dirty;
            for (const QRect& rect : each->host.recordedUpdates())
                dirty += rect;
            each->host.clearRecordedUpdates();
            if (!dirty.isEmpty())
                each->host.render(&each->window, dirty.boundingRect().topLeft(), dirty);
        }
    }
    // Each host's repaints show what a whole repaint of it shows.
    void expectWhole(const char* when) {
        SCOPED_TRACE(when);
        for (Shown* each : {&canvas, &strip}) {
            QImage whole(each->host.size(), QImage::Format_ARGB32_Premultiplied);
            each->host.render(&whole);
            qsizetype count = 0;
            largestDifference(each->window, whole, &count, 8);
            EXPECT_EQ(count, 0) << (each == &strip ? "strip" : "canvas");
        }
    }
};

}  // namespace

TEST(LiveInkLayer, PrefixIsRasterisedOnlyWhenAPictureIsRecorded) {
    auto ink = liveInk(0xff203080);
    LiveInkLayer layer(ink, QSizeF(200, 120));
    int i = 0;
    auto write = [&](int samples) {
        for (int k = 0; k < samples; ++k, ++i) {
            ink->points.add(sample(i));
            layer.schedule();
            shown(layer);
        }
    };
    write(20);
    const qint64 rasterised = layer.prefixRasterisations();
    const qint64 prefixTick = layer.prefixTick();
    write(20);
    EXPECT_TRUE(layer.cache().pictures().isEmpty());
    EXPECT_EQ(layer.prefixRasterisations(), rasterised);
    EXPECT_EQ(layer.prefixTick(), prefixTick);
    EXPECT_EQ(layer.tailTick(), 40);

    // Writing on until pictures exist re-rasterises once per new picture at most.
    write(200);
    const qsizetype pictures = layer.cache().pictures().size();
    ASSERT_GE(pictures, 2);
    EXPECT_LE(layer.prefixRasterisations() - rasterised, pictures);
    EXPECT_GE(layer.prefixRasterisations() - rasterised, 1);

    // What the layer shows is the stroke as the cache paints it.
    qsizetype count = 0;
    largestDifference(shown(layer), expected(ink, kShown, layer.pageSize()), &count, 48);
    EXPECT_LE(count, 20);

    // Erasing the last points restarts the cache and the prefix.
    ink->points.removeRange(ink->points.size() - 150, ink->points.size());
    const qint64 before = layer.prefixRasterisations();
    layer.schedule();
    EXPECT_GT(layer.prefixTick(), prefixTick);
    largestDifference(shown(layer), expected(ink, kShown, layer.pageSize()), &count, 48);
    EXPECT_LE(count, 20);
    EXPECT_EQ(layer.prefixRasterisations(), before + 1);
}

TEST(LiveInkLayer, TranslucentStrokeIsGroupedAndClippedToItsBounds) {
    auto ink = liveInk(0x80000000);
    LiveInkLayer layer(ink, QSizeF(200, 120));
    // A loop over itself: the crossing is no darker than the line.
    for (int k = 0; k <= 240; ++k) {
        const double t = k / 200.0 * 2 * M_PI;
        ink->points.add(QPointF(100 + 40 * std::cos(t), 60 + 40 * std::sin(t)));
        layer.schedule();
    }
    ASSERT_TRUE(layer.cache().groupedOpacity());
    const QImage image = shown(layer);
    const int single = qGray(image.pixel(2 * 60, 2 * 60));    // angle pi: once
    const int overlap = qGray(image.pixel(2 * 140, 2 * 60));  // angle 0: twice
    EXPECT_NEAR(single, 127, 4);
    EXPECT_NEAR(overlap, single, 4);
    // Nothing outside the stroke's bounds.
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

TEST(LiveInkLayer, MarkerIsMultipliedOntoThePage) {
    auto ink = liveInk(0xffffd000, u"marker"_qs, true);
    LiveInkLayer layer(ink, QSizeF(200, 120));
    for (int k = 0; k < 100; ++k) {
        ink->points.add(QPointF(20 + k, 60));
        layer.schedule();
    }
    const QImage page = paintLayer(layer, QSize(200, 120), QColor(0, 0, 255));
    // Yellow multiplied onto blue at 0.28 darkens the blue and adds no red.
    const QColor c = page.pixelColor(70, 60);
    EXPECT_LT(c.red(), 10);
    EXPECT_LT(c.blue(), 240);
    EXPECT_GT(c.blue(), 150);
    EXPECT_EQ(page.pixelColor(70, 5), QColor(0, 0, 255));
}

// Appending repaints the tail only, and what the window shows after those repaints is what a
// whole repaint shows; a change other than appending repaints the whole stroke.
TEST(LiveInkLayer, AppendedPointsRepaintTheTailOnly) {
    struct Case {
        const char* name;
        QString penStyle;
        quint32 color;
        // A round pen repaints only around its end; others the tail of up to 64 segments.
        qint64 lastArea;
    } cases[] = {{"opaque pen", u"pen"_qs, 0xff203080, 40 * 40},
                 {"translucent ballpoint", u"ballpoint"_qs, 0x80203080, 40 * 40},
                 {"translucent fountain", u"fountain"_qs, 0x80203080, 400 * 240 / 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        series::CanvasHost host;
        host.resize(400, 240);
        host.setBackground(Qt::white);
        host.setRecordUpdates(true);
        auto ink = liveInk(c.color, c.penStyle);
        auto* layer = host.root()->addChild(std::make_unique<LiveInkLayer>(ink, QSizeF(400, 240)));
        QImage window(host.size(), QImage::Format_ARGB32_Premultiplied);
        host.render(&window);

        QRect last;
        for (int i = 0; i < 400; ++i) {
            ink->points.add(QPointF(20 + (i % 200) * 1.8, 40 + (i / 200) * 90 + 30 * std::sin(i * 0.08)));
            ink->pressures.add(0.6 + 0.5 * std::sin(i * 0.21));
            host.clearRecordedUpdates();
            layer->schedule();
            QRegion dirty;
            for (const QRect& rect : host.recordedUpdates())
                dirty += rect;
            if (!dirty.isEmpty())
                host.render(&window, dirty.boundingRect().topLeft(), dirty);
            last = dirty.boundingRect();
        }
        ASSERT_GE(layer->cache().pictures().size(), 3);
        // The last sample's repaint is a small part of the stroke's area.
        EXPECT_LT(qint64(last.width()) * last.height(), c.lastArea) << last.width() << "x" << last.height();

        QImage whole(host.size(), QImage::Format_ARGB32_Premultiplied);
        host.render(&whole);
        qsizetype count = 0;
        largestDifference(window, whole, &count, 8);
        EXPECT_EQ(count, 0);

        // Points taken away: the whole stroke, as it was, is repainted.
        ink->points.removeRange(ink->points.size() - 300, ink->points.size());
        host.clearRecordedUpdates();
        layer->schedule();
        QRegion dirty;
        for (const QRect& rect : host.recordedUpdates())
            dirty += rect;
        host.render(&window, dirty.boundingRect().topLeft(), dirty);
        host.render(&whole);
        largestDifference(window, whole, &count, 8);
        EXPECT_EQ(count, 0);
    }
}

// The strip of the writing zoom window and the page canvas draw the same stroke through
// one cache: each host, repainted only where its layer asks after every sample, shows
// what a whole repaint of it shows, the enlarged one with a prefix raster of its view
// only; the cache goes with the last layer of its stroke.
TEST(LiveInkLayer, LayersOfOneStrokeShareOneCacheAndEachShowsTheWholeStroke) {
    const QSizeF page(400, 600);
    auto ink = liveInk(0xff203080);
    CanvasAndStrip shown(ink, page);
    auto& [canvas, strip] = shown;
    EXPECT_EQ(&canvas.layer->cache(), &strip.layer->cache());
    const std::weak_ptr<const LiveInkCache> shared = canvas.layer->sharedCache();

    const auto write = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            ink->points.add(QPointF(35 + i * 0.5, 70 + 18 * std::sin(i * 0.21)));
            ink->pressures.add(0.6 + 0.4 * std::sin(i * 0.13));
            // One layer brings the cache up to date, the other finds it so.
            (i % 2 ? canvas : strip).layer->schedule();
            (i % 2 ? strip : canvas).layer->schedule();
            shown.repaintAsked();
        }
    };
    write(0, 300);
    ASSERT_GE(canvas.layer->cache().pictures().size(), 3);
    shown.expectWhole("written");
    // The enlarged prefix holds the strip's view and a margin, not the page at 2.5 times.
    const QSize prefix = strip.layer->prefixPixels();
    EXPECT_GT(prefix.width() * prefix.height(), 0);
    EXPECT_LE(qint64(prefix.width()) * prefix.height(), qint64(2 * 580) * (2 * 160) + 4 * 580);

    // The strip moves beyond its prefix: it is made again there.
    strip.layer->setTransform(QTransform::fromTranslate(-120 * 2.5, -40 * 2.5).scale(2.5, 2.5));
    strip.host.render(&strip.window);
    write(300, 360);
    shown.expectWhole("the strip moved");

    // A layer of another stroke has a cache of its own; the cache goes with the last layer.
    LiveInkLayer other(liveInk(0xff203080), page);
    EXPECT_NE(&other.cache(), &canvas.layer->cache());
    canvas.host.root()->takeChild(canvas.layer);
    EXPECT_FALSE(shared.expired());
    strip.host.root()->takeChild(strip.layer);
    EXPECT_TRUE(shared.expired());
    LiveInkLayer again(ink, page);
    EXPECT_FALSE(again.sharedCache().expired());
    EXPECT_EQ(again.cache().sourceCount(), ink->points.size());
}

namespace {

// One pen of OwnPiecesShowTheStrokeAndGoWhenItChanges.
void ownPiecesCase(const QString& penStyle, quint32 color) {
    const QSizeF page(400, 600);
    // A strip of 232 x 64 units from (30, 40) at two and a half times.
    QTransform toStrip = QTransform::fromTranslate(-30 * 2.5, -40 * 2.5).scale(2.5, 2.5);
    auto ink = liveInk(color, penStyle);
    series::CanvasHost host;
    host.resize(580, 160);
    host.setBackground(Qt::white);
    host.setRecordUpdates(true);
    auto* layer = host.root()->addChild(std::make_unique<LiveInkLayer>(ink, page));
    layer->setTransform(toStrip);
    layer->setOwnPieces(true);
    QImage window(host.size(), QImage::Format_ARGB32_Premultiplied);
    host.render(&window);
    const auto repaint = [&] {
        QRegion dirty;
        for (const QRect& rect : host.recordedUpdates())
            dirty += rect;
        host.clearRecordedUpdates();
        if (!dirty.isEmpty())
            host.render(&window, dirty.boundingRect().topLeft(), dirty);
    };
    const auto whole = [&] {
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        host.render(&image);
        return image;
    };
    const auto cachePaint = [&] {
        LiveInkCache cache;
        QImage image(host.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(toStrip);
        cache.paint(painter, *ink);
        painter.end();
        return image;
    };
    const auto write = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            ink->points.add(QPointF(35 + i * 0.5, 70 + 18 * std::sin(i * 0.21)));
            ink->pressures.add(0.6 + 0.4 * std::sin(i * 0.13));
            layer->schedule();
            repaint();
            const qsizetype drawn = layer->cache().geometry().points().size() - layer->piecesEnd();
            ASSERT_LE(drawn, LiveInkLayer::kPiecePoints + 2) << "sample " << i;
        }
    };
    const auto expectStroke = [&](const char* when) {
        SCOPED_TRACE(when);
        qsizetype count = 0;
        largestDifference(window, whole(), &count, 8);
        EXPECT_EQ(count, 0) << "repaints against a whole repaint";
        const QImage stroke = cachePaint();
        largestDifference(window, stroke, &count, 48);
        EXPECT_LE(count, 60) << "seams";
        largestDifference(window, stroke, &count, 128);
        EXPECT_EQ(count, 0) << "nothing missing or added";
    };
    write(0, 300);
    ASSERT_TRUE(layer->cache().localTail());
    EXPECT_GE(layer->piecesEnd(), 280);
    expectStroke("written");

    // Points taken away: the pieces go, and the stroke is shown as it is now.
    ink->points.removeRange(200, ink->points.size());
    layer->schedule();
    repaint();
    EXPECT_LE(layer->piecesEnd(), layer->cache().geometry().points().size() - 2);
    expectStroke("shortened");

    // Taken away again, painted before the next schedule: no piece of the old points shows.
    ink->points.removeRange(100, ink->points.size());
    qsizetype stale = 0;
    largestDifference(whole(), cachePaint(), &stale, 128);
    EXPECT_EQ(stale, 0) << "painted before the schedule";
    layer->schedule();
    repaint();
    expectStroke("shortened, painted first");

    // The strip moves on beyond the prefix: drawn again from the pieces.
    write(100, 260);
    toStrip = QTransform::fromTranslate(-100 * 2.5, -40 * 2.5).scale(2.5, 2.5);
    layer->setTransform(toStrip);
    window = whole();
    write(260, 330);
    expectStroke("the strip moved");
}

}  // namespace

// A layer shown enlarged with pieces of its own: repainted only where it asks after every
// sample, it shows what a whole repaint shows, and the stroke as the cache paints it but
// for antialiasing at the seams, while each paint draws only the few points after its last
// piece. The pieces go when the stroke changes other than by appended points (also before
// the next schedule), and the prefix is drawn again from them when the view moves on.
TEST(LiveInkLayer, OwnPiecesShowTheStrokeAndGoWhenItChanges) {
    // An opaque pen, and a translucent ballpoint drawn opaque in its group.
    const std::pair<QString, quint32> pens[] = {{u"pen"_qs, 0xff203080}, {u"ballpoint"_qs, 0x80203080}};
    for (const auto& [penStyle, color] : pens) {
        SCOPED_TRACE(penStyle.toStdString());
        ownPiecesCase(penStyle, color);
    }
}

// Once the strip's layer keeps pieces (here asked for after the stroke began), the page
// canvas's layer of the same stroke keeps them too: each, repainted only where it asks
// after every sample, shows what a whole repaint of it shows, and the stroke as the cache
// paints it but for antialiasing at the seams; the pieces' outlines and the tail after them
// are built once for both layers.
TEST(LiveInkLayer, TheOtherLayersOfAStrokeKeepThePiecesOneLayerAsksFor) {
    const QSizeF page(400, 600);
    auto ink = liveInk(0xff203080);
    CanvasAndStrip shown(ink, page);
    auto& [canvas, strip] = shown;
    const auto write = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            ink->points.add(QPointF(35 + i * 0.5, 70 + 18 * std::sin(i * 0.21)));
            ink->pressures.add(0.6 + 0.4 * std::sin(i * 0.13));
            canvas.layer->schedule();
            strip.layer->schedule();
            shown.repaintAsked();
        }
    };
    write(0, 100);
    EXPECT_EQ(canvas.layer->piecesEnd(), 0) << "no pieces before a layer asks for them";
    strip.layer->setOwnPieces(true);
    const qint64 tails = canvas.layer->cache().tailOutlinesBuilt();
    write(100, 300);
    EXPECT_FALSE(canvas.layer->ownPieces());
    EXPECT_GE(canvas.layer->piecesEnd(), 280) << "the canvas keeps the strip's pieces";
    EXPECT_EQ(canvas.layer->piecesEnd(), strip.layer->piecesEnd());
    const LiveInkCache& cache = canvas.layer->cache();
    EXPECT_LE(cache.pieceOutlinesBuilt(), canvas.layer->piecesEnd() / LiveInkLayer::kPiecePoints + 2);
    EXPECT_LE(cache.tailOutlinesBuilt() - tails, 200 + 4) << "one tail outline a sample for both";
    shown.expectWhole("repaints against a whole repaint");
    const QImage stroke = expected(ink, QSize(400, 600), page);
    qsizetype count = 0;
    largestDifference(canvas.window, stroke, &count, 48);
    EXPECT_LE(count, 60) << "seams";
    largestDifference(canvas.window, stroke, &count, 128);
    EXPECT_EQ(count, 0) << "nothing missing or added";

    // A layer joining the stroke now keeps the pieces from the start.
    LiveInkLayer late(ink, page);
    EXPECT_EQ(late.piecesEnd(), canvas.layer->piecesEnd());
}
