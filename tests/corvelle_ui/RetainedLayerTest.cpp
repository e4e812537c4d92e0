/*
 * Tests a cache of rendered pictures by counting how often it asks for its content and by
 * comparing pixels. paint() takes a frame, with transform, bounds, clip, revision and pixel ratio,
 * and a callback that the layer runs when it has no raster it can use. Counted supplies that
 * callback and notes its calls, while the layer's own counters tell full redraws, scaled draws and
 * partial redraws apart. Layers can share a RetainedBudget: beginFrame() comes first, then the
 * layers paint, then trim() drops rasters that the frame did not use.
 */
#include "corvelle_ui/canvas/RetainedLayer.h"
#include "corvelle_ui/support/ImageCompare.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

using namespace series;

namespace {

// A picture with curves and thin lines that cross many pixel and tile boundaries.
void drawPicture(QPainter& painter, const QRectF& bounds) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(bounds.adjusted(10, 10, -10, -10), QColor(240, 236, 220));
    painter.setPen(QPen(QColor(20, 40, 160, 200), 1.3));
    // The inset keeps the 1.3 wide strokes inside the bounds, so a raster of just the bounds does
    // not cut them off.
    const QRectF inner = bounds.adjusted(2, 2, -2, -2);
    // Dividing by 41.3 and 97.1 puts the line ends at fractions of a pixel and gives the lines
    // different slopes, so a small shift shows up in the comparison.
    for (int i = 0; i < 40; ++i)
        painter.drawLine(QPointF(inner.left() + inner.width() * i / 41.3, inner.top()),
                         QPointF(inner.right() - inner.width() * i / 97.1, inner.bottom()));
    painter.setBrush(QColor(200, 30, 30, 120));
    painter.drawEllipse(bounds.center(), bounds.width() / 3, bounds.height() / 4);
}

struct Counted {
    bool plain = false;  // one flat colour over the bounds
    int renders = 0;
    QList<QRectF> clips;
    QRectF bounds;
    // The callback points back to this object, which has to outlive the paint call. It reads the
    // bounds and the plain flag when it runs, and a render is counted then, not when the callback
    // is made.
    RetainedLayer::Render render() {
        return [this](QPainter& painter, const QRectF& clip, const QTransform&) {
            ++renders;
            clips.append(clip);
            if (plain)
                painter.fillRect(bounds, QColor(240, 236, 220));
            else
                drawPicture(painter, bounds);
        };
    }
};

QImage blank(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Starting from opaque white gives compared images the
    // same background.
    image.fill(Qt::white);
    return image;
}

// Members not set here, such as viewMoving, keep their defaults.
RetainedLayer::Frame frameAt(const QTransform& device, const QRectF& bounds, const QRectF& clip, quint64 revision = 1,
                             qreal dpr = 1) {
    RetainedLayer::Frame frame;
    frame.device = device;
    frame.localBounds = bounds;
    frame.deviceClip = clip;
    frame.revision = revision;
    frame.devicePixelRatio = dpr;
    return frame;
}

}  // namespace

TEST(RetainedLayer, RasterIsKeptUnderTranslationAndDrawnAgainForANewRevisionScaleOrPixelRatio) {
    RetainedBudget budget;
    RetainedLayer layer(&budget);
    Counted content;
    content.bounds = QRectF(0, 0, 200, 150);
    QImage image = blank(QSize(400, 300));
    QPainter painter(&image);
    const QRectF all(0, 0, 400, 300);

    struct Step {
        const char* what;
        QTransform device;
        quint64 revision;
        qreal dpr;
        int rasterizations;  // in total after the step
    };
    // The rows run in order on one layer, so each total includes those before it. Panning adds
    // nothing. Going back to scale 1 adds nothing either, because the raster drawn for revision 2
    // is kept beside the one for 1.5.
    const Step steps[] = {
        {"first paint", QTransform(), 1, 1, 1},
        {"panned", QTransform::fromTranslate(37, 12), 1, 1, 1},
        {"panned by a fraction", QTransform::fromTranslate(-20.25, 3.5), 1, 1, 1},
        {"new revision", QTransform::fromTranslate(-20.25, 3.5), 2, 1, 2},
        {"zoomed", QTransform::fromScale(1.5, 1.5), 2, 1, 3},
        {"zoomed and panned", QTransform::fromScale(1.5, 1.5) * QTransform::fromTranslate(-40, 8), 2, 1, 3},
        {"back to the first scale, still kept", QTransform::fromTranslate(5, 5), 2, 1, 3},
        {"same scale on a screen of pixel ratio 2", QTransform::fromTranslate(5, 5), 2, 2, 4},
        {"rotated", QTransform().rotate(30), 2, 1, 5},
    };
    for (const Step& step : steps) {
        layer.paint(painter, frameAt(step.device, content.bounds, all, step.revision, step.dpr), content.render());
        EXPECT_EQ(layer.rasterizations(), step.rasterizations) << step.what;
        // The content fits one raster here, so one rasterization is one call of the callback.
        EXPECT_EQ(content.renders, step.rasterizations) << step.what;
        EXPECT_LE(layer.bucketCount(), RetainedLayer::kBuckets) << step.what;
    }
}

TEST(RetainedLayer, WhileTheViewMovesANearbyScaleIsDrawnScaledAndAFarOneIsDrawnAgain) {
    RetainedBudget budget;
    RetainedLayer layer(&budget);
    Counted content;
    // With a flat colour, a scaled raster and a sharp one give the same pixels away from the
    // edges, so exact colours can be compared.
    content.plain = true;
    content.bounds = QRectF(0, 0, 100, 100);
    QImage image = blank(QSize(500, 500));
    QPainter painter(&image);
    const QRectF all(0, 0, 500, 500);
    layer.paint(painter, frameAt(QTransform(), content.bounds, all), content.render());

    RetainedLayer::Frame moving = frameAt(QTransform::fromScale(1.9, 1.9), content.bounds, all);
    moving.viewMoving = true;
    // The raster at hand has scale 1, and 1.9 is less than twice that, so it is stretched instead
    // of drawn again.
    layer.paint(painter, moving, content.render());
    EXPECT_EQ(layer.rasterizations(), 1);
    EXPECT_EQ(layer.scaledDraws(), 1);
    // The scaled raster covers the scaled place.
    painter.end();
    // The square now ends at 100 * 1.9 = 190, so x 180 is inside it and x 195 is still background.
    EXPECT_EQ(image.pixel(180, 40), QColor(240, 236, 220).rgb());
    EXPECT_EQ(image.pixel(195, 40), qRgb(255, 255, 255));
    painter.begin(&image);

    moving.device = QTransform::fromScale(2.1, 2.1);
    layer.paint(painter, moving, content.render());
    EXPECT_EQ(layer.rasterizations(), 2) << "more than twice the raster's scale";

    // Settled at 1.9: drawn sharp for that scale.
    RetainedLayer::Frame settled = frameAt(QTransform::fromScale(1.9, 1.9), content.bounds, all);
    // The raster drawn for 2.1 is close enough for a moving view, but this frame is not moving and
    // needs one for exactly 1.9.
    layer.paint(painter, settled, content.render());
    EXPECT_EQ(layer.rasterizations(), 3);
}

TEST(RetainedLayer, BlitsMatchDirectPaintingForOneRasterAndForTiles) {
    struct Case {
        const char* what;
        QTransform device;
        QRectF bounds;
        QSize image;
        bool tiled;
    };
    // At 2.7 the 800 units become 2160 pixels, more than one 1920 tile. Shifted by -60, the first
    // column ends at x 1860, inside the 2100 wide image, so the seam is compared too.
    const Case cases[] = {
        {"one raster", QTransform::fromTranslate(31, -17), QRectF(0, 0, 400, 300), QSize(450, 300), false},
        {"tiles at high zoom", QTransform::fromScale(2.7, 2.7) * QTransform::fromTranslate(-60, -40),
         QRectF(0, 0, 800, 800), QSize(2100, 2100), true},
    };
    for (const Case& c : cases) {
        RetainedBudget budget;
        RetainedLayer layer(&budget);
        Counted content;
        content.bounds = c.bounds;
        QImage viaLayer = blank(c.image);
        QImage direct = blank(c.image);
        {
            // The block ends the painter before the image is read. The direct picture below uses
            // the same transform and drawing function, so only the way through the layer differs.
            QPainter painter(&viaLayer);
            layer.paint(painter, frameAt(c.device, c.bounds, QRectF(QPointF(), c.image)), content.render());
        }
        {
            QPainter painter(&direct);
            painter.setTransform(c.device);
            drawPicture(painter, c.bounds);
        }
        EXPECT_EQ(layer.tileCount() > 1, c.tiled) << c.what;
        // Blending into a transparent raster first rounds differently from blending onto
        // white (a few levels where translucent strokes cross); a pixel off by one, a gap
        // between tiles or a pixel blended twice differs by far more.
        EXPECT_TRUE(testing_support::imagesAgree(viaLayer, direct, {.channel = 10})) << c.what;
    }
}

TEST(RetainedLayer, TilesAreDrawnOnlyWhereThePaintNeedsThem) {
    RetainedBudget budget;
    RetainedLayer layer(&budget);
    Counted content;
    content.bounds = QRectF(0, 0, 800, 1132);
    QImage image = blank(QSize(600, 400));
    QPainter painter(&image);
    // Zoom 5: the page would be 4000 x 5660 pixels; a tile is 1920.
    const QTransform zoomed = QTransform::fromScale(5, 5);
    layer.paint(painter, frameAt(zoomed, content.bounds, QRectF(0, 0, 600, 400)), content.render());
    EXPECT_EQ(layer.tileCount(), 1);
    // Four bytes a pixel. The tile is held at full size although the view shows just 600 x 400 of
    // it.
    EXPECT_EQ(layer.bytes(), 1920ll * 1920 * 4);
    // Panned so that the view straddles the first tile column boundary.
    layer.paint(painter, frameAt(zoomed * QTransform::fromTranslate(-1700, 0), content.bounds, QRectF(0, 0, 600, 400)),
                content.render());
    // The view now spans page pixels 1700 to 2300 and crosses the boundary at 1920. The first tile
    // is kept, so this paint draws one more.
    EXPECT_EQ(layer.tileCount(), 2);
    EXPECT_EQ(layer.rasterizations(), 2);
}

TEST(RetainedLayer, AMarkedPartIsDrawnAgainAloneAndAppearsOnTheNextBlit) {
    RetainedBudget budget;
    RetainedLayer layer(&budget);
    Counted content;
    content.bounds = QRectF(0, 0, 200, 200);
    QImage image = blank(QSize(200, 200));
    QPainter painter(&image);
    layer.paint(painter, frameAt(QTransform(), content.bounds, QRectF(0, 0, 200, 200)), content.render());

    bool marked = false;
    // Wraps the counting callback, so renders and clips go on being recorded, and adds the mark
    // once the flag is set.
    const RetainedLayer::Render withMark = [&](QPainter& p, const QRectF& clip, const QTransform& t) {
        content.render()(p, clip, t);
        if (marked)
            p.fillRect(QRectF(50, 60, 10, 10), Qt::black);
    };
    marked = true;
    // The revision stays 1, so without this call the layer would use its raster again and the mark
    // would not appear.
    layer.invalidate(QRectF(50, 60, 10, 10));
    layer.paint(painter, frameAt(QTransform(), content.bounds, QRectF(0, 0, 200, 200)), withMark);
    painter.end();
    // A partial redraw has its own counter and leaves this one alone.
    EXPECT_EQ(layer.rasterizations(), 1);
    EXPECT_EQ(layer.partialRedraws(), 1);
    ASSERT_EQ(content.clips.size(), 2);
    EXPECT_TRUE(content.clips[1].contains(QRectF(50, 60, 10, 10)));
    // The marked part is 10 wide, which leaves room for 2 extra on each side but not for a redraw
    // of the whole width.
    EXPECT_LE(content.clips[1].width(), 14);
    EXPECT_EQ(image.pixel(55, 65), qRgb(0, 0, 0));
    EXPECT_NE(image.pixel(45, 65), qRgb(0, 0, 0));
}

// Transparent content that moves: drawn again over the whole raster or a part of it, the
// old place is empty afterwards.
TEST(RetainedLayer, ContentThatMovedLeavesNothingWhereItWas) {
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole);
        // A layer also works without a budget.
        RetainedLayer layer(nullptr);
        const QRectF bounds(0, 0, 200, 200);
        QPointF at(20, 20);
        const RetainedLayer::Render square = [&at](QPainter& p, const QRectF&, const QTransform&) {
            p.fillRect(QRectF(at, QSizeF(30, 30)), Qt::black);
        };
        QImage image = blank(QSize(200, 200));
        {
            QPainter painter(&image);
            layer.paint(painter, frameAt(QTransform(), bounds, bounds), square);
        }
        at = QPointF(120, 120);
        // An empty rectangle stands for the whole layer. The other one, 0 to 160, covers both the
        // old square at 20 to 50 and the new one at 120 to 150.
        layer.invalidate(whole ? QRectF() : QRectF(0, 0, 160, 160));
        // The target is cleared as well, so black at the old place could come only from the
        // layer's raster.
        image = blank(QSize(200, 200));
        {
            QPainter painter(&image);
            layer.paint(painter, frameAt(QTransform(), bounds, bounds), square);
        }
        EXPECT_EQ(image.pixel(30, 30), qRgb(255, 255, 255)) << "the old place";
        EXPECT_EQ(image.pixel(130, 130), qRgb(0, 0, 0));
    }
}

TEST(RetainedBudget, LeastRecentlyUsedRastersGoFirstButNotThoseOfTheCurrentFrame) {
    // 102 * 102 * 4 = 41,616 bytes, one pixel of fringe on each side.
    const qint64 oneLayer = 102ll * 102 * 4;  // 100 x 100 and the fringe
    // One and a half layers, 62,424 bytes: enough for one raster but not for two. The budget is
    // declared before the layers that point to it, so it is destroyed after them.
    RetainedBudget budget(oneLayer + oneLayer / 2);
    RetainedLayer first(&budget), second(&budget);
    Counted a, b;
    a.bounds = b.bounds = QRectF(0, 0, 100, 100);
    QImage image = blank(QSize(100, 100));
    QPainter painter(&image);
    const auto frame = frameAt(QTransform(), a.bounds, QRectF(0, 0, 100, 100));

    // Both drawn in one frame: both stay, over the budget.
    budget.beginFrame();
    first.paint(painter, frame, a.render());
    second.paint(painter, frame, b.render());
    // Both rasters belong to the current frame, so trimming leaves 83,232 bytes in use, more than
    // the limit.
    budget.trim();
    EXPECT_EQ(budget.used(), 2 * oneLayer);

    // Only the second drawn: the first, least recently used, goes.
    budget.beginFrame();
    second.paint(painter, frame, b.render());
    budget.trim();
    EXPECT_EQ(first.tileCount(), 0);
    EXPECT_EQ(second.tileCount(), 1);
    EXPECT_EQ(budget.used(), oneLayer);

    budget.beginFrame();
    first.paint(painter, frame, a.render());
    // Its raster was dropped, so it has to be drawn a second time. That makes the second layer the
    // one this frame did not use, and the trim takes it instead.
    EXPECT_EQ(first.rasterizations(), 2);
    budget.trim();
    EXPECT_EQ(second.tileCount(), 0);
}
