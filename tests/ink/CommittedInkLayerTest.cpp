/*
 * Checks how committed strokes are divided into tiles, held in recorded layers and painted again.
 * committedInkTiles picks the rectangles, CommittedInkLayer paints a batch through them, and
 * CommittedInkRetainer hands back its previous layer, lets it take an added stroke, or supplies
 * another. Painting is judged by pixels, against InkPainter drawing directly or a layer recorded
 * afresh. Batches hold strokes by shared pointer, so a test that moves a point also changes the
 * stroke inside the batches that contain it.
 */
#include "ink/CommittedInkLayer.h"
#include "ink/CommittedInkTiles.h"
#include "ink/InkPainter.h"
#include "ink/InkRenderBounds.h"
#include "PenPaintTestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace notes;

namespace {

// The two points lie one unit apart, so a dot touches a single tile cell unless it is placed close
// to an edge.
InkPtr dot(QPointF at, double width = 1) {
    return std::make_shared<Ink>(QList<QPointF>{at, at + QPointF(1, 1)}, 0xFF000000, width,
                                 InkOptions{.penStyle = "pen", .smooth = true});
}

}  // namespace

TEST(CommittedInkTiles, TileTables) {
    // At most two tiles' area: one tile, whatever the strokes.
    const QRectF narrow(0, 0, 384, 700);
    EXPECT_EQ(committedInkTiles({dot({10, 10}), dot({300, 650})}, narrow), QList<QRectF>{narrow});
    const QRectF exactly(0, 0, 384, 768);
    // 384 x 768 is exactly the area of two 384 x 384 tiles, so the limit for a single tile
    // includes equality.
    EXPECT_EQ(committedInkTiles({dot({10, 10}), dot({300, 700})}, exactly), QList<QRectF>{exactly});

    // Strokes in each of the 3 x 3 cells of (0, 0, 1000, 1000): nine tiles, cut to the
    // bounds, in the order the strokes touch them.
    QList<InkPtr> grid;
    // The dots start at 100, 484 and 868 in each direction, well inside the cells that begin at 0,
    // 384 and 768.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            grid.append(dot({column * 384 + 100.0, row * 384 + 100.0}));
    const QRectF square(0, 0, 1000, 1000);
    const QList<QRectF> tiles = committedInkTiles(grid, square);
    ASSERT_EQ(tiles.size(), 9);
    EXPECT_EQ(tiles[0], QRectF(0, 0, 384, 384));
    // The third column begins at 768 and the bounds end at 1000, which leaves a width of 232.
    EXPECT_EQ(tiles[2], QRectF(768, 0, 232, 384));
    EXPECT_EQ(tiles[8], QRectF(768, 768, 232, 232));

    // Only touched cells; a stroke across a cell edge touches both.
    const QList<QRectF> two = committedInkTiles({dot({100, 100}), dot({380, 900})}, square);
    EXPECT_EQ(two, (QList<QRectF>{QRectF(0, 0, 384, 384), QRectF(0, 768, 384, 232), QRectF(384, 768, 384, 232)}));

    // More than 64 cells: one tile.
    QList<InkPtr> many;
    // 9 rows of 8 dots touch 72 cells, which is over the limit.
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 8; ++column)
            many.append(dot({column * 384 + 100.0, row * 384 + 100.0}));
    const QRectF large(0, 0, 8 * 384, 9 * 384);
    EXPECT_EQ(committedInkTiles(many, large), QList<QRectF>{large});
    // The first 64 strokes fill 8 complete rows, so exactly 64 cells are touched and each keeps
    // its own tile.
    many.resize(64);
    EXPECT_EQ(committedInkTiles(many, large).size(), 64);
}

TEST(CommittedInkLayer, RetainerHandsBackTheSameLayerUntilTheBatchChanges) {
    const InkPtr a = dot({100, 100}, 4);
    const InkPtr b = dot({900, 900}, 4);
    InkLayerBatch batch{{a, b}};
    auto region = std::make_shared<InkVisibleRegion>();
    CommittedInkRetainer retainer;
    const auto layer = retainer.retain(batch, QSizeF(1000, 1000), region, 1.5);
    EXPECT_EQ(layer->recordings(), 1);
    // The strokes sit near opposite corners, so the cells between them get no tile.
    EXPECT_EQ(layer->tiles().size(), 2);
    EXPECT_EQ(retainer.retain(batch, QSizeF(1000, 1000), region, 1.5), layer);

    // Another scale, region or list, or a moved point: a new layer.
    EXPECT_NE(retainer.retain(batch, QSizeF(1000, 1000), region, 2), layer);
    const auto atTwo = retainer.retain(batch, QSizeF(1000, 1000), region, 2);
    EXPECT_NE(retainer.retain(batch, QSizeF(1000, 1000), std::make_shared<InkVisibleRegion>(), 2), atTwo);
    // Asks again with the original region, so that the next layer differs from this one in nothing
    // but the moved point.
    const auto current = retainer.retain(batch, QSizeF(1000, 1000), region, 2);
    // The stroke is changed in place and the batch still holds the same pointers, so the retainer
    // can notice this only through the content of the strokes.
    b->points.set(0, QPointF(800, 800));
    const auto changed = retainer.retain(batch, QSizeF(1000, 1000), region, 2);
    EXPECT_NE(changed, current);
    EXPECT_EQ(changed->recordings(), 1);
    EXPECT_NE(changed->revision(), current->revision());
}

TEST(CommittedInkLayer, TilesShowTheBatchAndHideOutsideTheVisibleRegion) {
    // Pencil strokes lay image stamps: their layer paints them directly, not from a picture.
    for (const char* style : {"pen", "pencil"}) {
        SCOPED_TRACE(style);
        const InkPtr a = std::make_shared<Ink>(QList<QPointF>{{50, 50}, {950, 950}}, 0xFF000000, 6,
                                               InkOptions{.penStyle = style, .smooth = true});
        const InkPtr b = std::make_shared<Ink>(QList<QPointF>{{950, 50}, {50, 950}}, 0xFF000000, 6,
                                               InkOptions{.penStyle = style, .smooth = true});
        auto region = std::make_shared<InkVisibleRegion>();
        // At scale 0.5 the 1000 unit page fills the 500 pixel images used below.
        CommittedInkLayer layer(InkLayerBatch{{a, b}}, QSizeF(1000, 1000), 0.5, region);
        EXPECT_TRUE(layer.hasRepaintBoundaries());
        EXPECT_GT(layer.tiles().size(), 1);
        EXPECT_EQ(layer.paintsDirectly(), QByteArray(style) == "pencil");
        const auto paint = [&] {
            return ink_testing::paintOnSheet(QSize(500, 500), [&](QPainter& p) { layer.paint(p); });
        };
        // The same pixels as the page painter draws directly.
        auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "plain", .width = 1000, .height = 1000});
        page->ink = {a, b};
        const QImage direct = ink_testing::paintOnSheet(QSize(500, 500), [&](QPainter& p) {
            InkPainter(page, {.cacheStrokes = false}).paint(p, QSizeF(500, 500));
        });
        const QImage tiled = paint();
        EXPECT_FALSE(ink_testing::inkedPixels(tiled).isEmpty());
        // Against another painter a few differing pixels are allowed; a second paint of the same
        // layer must match exactly.
        EXPECT_LE(ink_testing::pixelDifference(tiled, direct, 40).count, 60);
        EXPECT_EQ(paint(), tiled);  // from the kept rasters

        // The layer shares this region object, so the new rectangle applies to the next paint
        // without another recording.
        region->rect = QRectF(0, 0, 300, 300);
        const QImage part = paint();
        EXPECT_FALSE(ink_testing::inkedPixels(part.copy(0, 0, 150, 150)).isEmpty());
        // The region ends at pixel 150 (page 300). The empty part is looked for only from pixel
        // 250 (page 500), which leaves room for a tile reaching past the region.
        EXPECT_TRUE(ink_testing::inkedPixels(part.copy(250, 250, 250, 250)).isEmpty());
    }
}

TEST(CommittedInkLayer, StrokesOffThePageOrBlendingWithIt) {
    // The stroke lies wholly outside the 100 x 100 page, so nothing is left to tile.
    CommittedInkLayer off(InkLayerBatch{{dot({-500, -500})}}, QSizeF(100, 100), 1);
    EXPECT_TRUE(off.isEmpty());
    EXPECT_TRUE(off.tiles().isEmpty());

    // These markers stretch over more than 3000 units, enough for many tiles. Because they blend
    // with what lies beneath, the layer must use one tile over its whole bounds and paint
    // directly.
    QList<InkPtr> markers;
    for (int i = 0; i < 9; ++i) {
        markers.append(std::make_shared<Ink>(QList<QPointF>{{i * 384 + 10.0, 10}, {i * 384 + 300.0, 900}}, 0xFFFFE000, 20,
                                             InkOptions{.penStyle = "marker", .smooth = true, .marker = true}));
    }
    CommittedInkLayer highlit(InkLayerBatch{markers}, QSizeF(4000, 1000), 1);
    EXPECT_FALSE(highlit.hasRepaintBoundaries());
    EXPECT_TRUE(highlit.paintsDirectly());
    EXPECT_EQ(highlit.tiles(), QList<QRectF>{highlit.bounds()});
}

namespace {

InkPtr line(QList<QPointF> points, InkOptions options = {.penStyle = "pen", .smooth = true}) {
    return std::make_shared<Ink>(std::move(points), 0xFF203040, 5, std::move(options));
}

}  // namespace

// A stroke committed after a layer's last one: the layer takes it by recording it alone, and
// paints exactly what a layer recorded afresh from the whole batch paints (the tiles it does
// not touch keep their rasters); where that cannot hold, the layer refuses and is recorded
// again.
TEST(CommittedInkLayer, AnAddedStrokeIsAppendedToTheRecordingWithThePixelsOfARecordingAfresh) {
    // `appended` is the answer expected from append(); `before`, where given, alters the recorded
    // strokes after the first paint and ahead of the append.
    struct Case {
        const char* name;
        std::function<InkPtr()> added;
        bool appended;
        std::function<void(const QList<InkPtr>&)> before = nullptr;
    };
    const Case cases[] = {
        {"inside the strokes' bounds", [] { return line({{500, 300}, {640, 420}, {700, 380}}); }, true},
        {"beyond them, right and below, over new tiles",
         [] { return line({{1300, 1200}, {1800, 1750}, {1900, 1500}}); }, true},
        {"on another drawing layer",
         [] { return line({{300, 700}, {900, 760}}, {.layerId = "second", .penStyle = "pen", .smooth = true}); }, true},
        {"a fountain pen stroke", [] { return line({{200, 500}, {400, 900}}, {.penStyle = "fountain", .smooth = true}); },
         true},
        {"above the others: the origin would move", [] { return line({{500, 20}, {600, 60}}); }, false},
        {"left of the others", [] { return line({{10, 500}, {60, 600}}); }, false},
        {"an outline stroke",
         [] { return line({{500, 300}, {700, 400}}, {.penStyle = "pen", .linePattern = "outline:0xFF0000FF:0.5"}); },
         false},
        {"a pencil stroke, painted through images",
         [] { return line({{500, 300}, {700, 400}}, {.penStyle = "pencil", .smooth = true}); }, false},
        {"a recorded stroke changed meanwhile", [] { return line({{500, 300}, {700, 400}}); }, false,
         [](const QList<InkPtr>& inks) { inks[1]->points.set(0, QPointF(420, 420)); }},
    };
    const QSizeF page(2000, 2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The points span x 100 to 1000 and y 100 to 1100, and the cases are placed against that
        // box: y 20 lies above it, x 10 left of it, and (1300, 1200) beyond its right and lower
        // edges.
        const QList<InkPtr> recorded{line({{100, 100}, {900, 900}, {1000, 400}}), line({{150, 800}, {900, 120}}),
                                     line({{400, 1000}, {1000, 1100}})};
        auto region = std::make_shared<InkVisibleRegion>();
        CommittedInkLayer layer(InkLayerBatch{recorded}, page, 0.5, region);
        const auto paint = [&](CommittedInkLayer& painted) {
            return ink_testing::paintOnSheet(QSize(1000, 1000), [&](QPainter& p) { painted.paint(p); });
        };
        // Painting before the append fills the rasters. Without this, a touched tile that wrongly
        // kept its old raster would go unnoticed.
        const QImage first = paint(layer);  // the tiles' rasters
        const quint64 revision = layer.revision();
        if (c.before)
            c.before(recorded);
        QList<InkPtr> all = recorded;
        all.append(c.added());

        ASSERT_EQ(layer.append(InkLayerBatch{all}, page), c.appended);
        // The count stays at 1 either way: taking a stroke is no new recording, and a layer that
        // refuses does not record itself again but leaves that to its caller.
        EXPECT_EQ(layer.recordings(), 1);
        if (!c.appended) {
            EXPECT_EQ(layer.appends(), 0);
            EXPECT_EQ(layer.batch().inks.size(), recorded.size()) << "nothing changed";
            EXPECT_EQ(layer.revision(), revision);
            // This holds even where a recorded stroke was moved: the refusing layer goes on
            // showing what it had recorded.
            EXPECT_EQ(paint(layer), first);
            continue;
        }
        EXPECT_EQ(layer.appends(), 1);
        EXPECT_EQ(layer.batch().inks, all);
        EXPECT_EQ(layer.revision(), InkLayerBatch{all}.paintRevision());
        EXPECT_FALSE(layer.appendedBounds().isEmpty());
        CommittedInkLayer afresh(InkLayerBatch{all}, page, 0.5, region);
        EXPECT_EQ(layer.bounds(), afresh.bounds());
        EXPECT_EQ(layer.tiles(), afresh.tiles());
        const QImage appended = paint(layer);
        // Rules out that both layers agree merely because the added stroke is missing from the
        // picture.
        EXPECT_NE(appended, first);
        EXPECT_EQ(appended, paint(afresh)) << "pixel for pixel";
        EXPECT_EQ(ink_testing::pixelDifference(appended, paint(afresh)).count, 0);
    }
}

TEST(CommittedInkLayer, TheRetainerHandsBackTheLayerThatTookTheStrokesAddedToItsBatch) {
    const InkPtr a = line({{100, 100}, {400, 400}});
    const InkPtr b = line({{200, 300}, {500, 350}});
    auto region = std::make_shared<InkVisibleRegion>();
    CommittedInkRetainer retainer;
    const auto layer = retainer.retain(InkLayerBatch{{a}}, QSizeF(1000, 1000), region, 1);
    // The batch has grown by one stroke at its end, so the kept layer is extended in place, and
    // whoever already holds it sees the new stroke too.
    EXPECT_EQ(retainer.retain(InkLayerBatch{{a, b}}, QSizeF(1000, 1000), region, 1), layer);
    EXPECT_EQ(layer->appends(), 1);
    EXPECT_EQ(layer->recordings(), 1);
    EXPECT_EQ(retainer.retain(InkLayerBatch{{a, b}}, QSizeF(1000, 1000), region, 1), layer) << "kept as it is";
    EXPECT_EQ(layer->appends(), 1);
    // Fewer strokes (an undo): recorded afresh.
    const auto undone = retainer.retain(InkLayerBatch{{a}}, QSizeF(1000, 1000), region, 1);
    // A layer can take strokes but not give them up, so the shorter batch needs another one.
    EXPECT_NE(undone, layer);
    EXPECT_EQ(undone->recordings(), 1);
}
