/*
 * Checks how ink strokes are recorded, measured and grouped for painting. The cache tests count
 * how often a drawing callback runs, which tells a replay from a fresh drawing, and probe the
 * limits on entries and points. The bounds tests compare exact rectangles with and without
 * patterns and clips. The batching tests look at where a list of layers is split and at when a
 * batch's paint revision changes.
 */
#include "ink/InkLayerBatch.h"
#include "ink/InkRenderBounds.h"
#include "ink/StrokeRenderCache.h"
#include "model/NoteText.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace notes {
namespace {

// x wraps at 100, so a stroke of 80001 points still spans only 0 to 99. Each call makes a separate
// Ink, so equal arguments still give distinct strokes.
InkPtr stroke(qsizetype points = 2, InkOptions options = {}, quint32 color = 0xFF000000) {
    QList<QPointF> list;
    for (qsizetype i = 0; i < points; ++i) list.append(QPointF(static_cast<double>(i % 100), 1));
    return std::make_shared<Ink>(list, color, 2, std::move(options));
}

// `draws` rises only when the cache runs the callback, so a paint that leaves it unchanged was a
// replay.
struct CacheFixture : ::testing::Test {
    StrokeRenderCache cache;
    QImage image{10, 10, QImage::Format_ARGB32_Premultiplied};
    int draws = 0;
    void paint(const InkPtr& ink) {
        QPainter painter(&image);
        cache.paint(painter, ink, [this](QPainter& p) {
            ++draws;
            p.drawPoint(1, 1);
        });
    }
};

TEST_F(CacheFixture, ReplaysUntilRevisionChanges) {
    const InkPtr ink = stroke();
    paint(ink);
    paint(ink);
    EXPECT_EQ(draws, 1);
    ink->points.set(0, QPointF(5, 5));
    paint(ink);
    EXPECT_EQ(draws, 2);
    // The new recording replaces the old one: a second entry would give a size of 2 and 4 points.
    EXPECT_EQ(cache.size(), 1);
    EXPECT_EQ(cache.totalPoints(), 2);
}

TEST_F(CacheFixture, StrokesDrawnThroughImagesAreDrawnEveryTimeNeverRecorded) {
    for (const char* style : {"pencil", "crayon", "permanent", "marker"}) {
        const InkPtr ink = stroke(2, InkOptions{.penStyle = style});
        EXPECT_TRUE(drawsThroughImages(*ink)) << style;
        paint(ink);
        paint(ink);
        EXPECT_FALSE(cache.contains(ink)) << style;
    }
    // Four styles painted twice each give 8 draws.
    EXPECT_EQ(draws, 8);
    EXPECT_EQ(cache.recordings(), 0);
    EXPECT_FALSE(drawsThroughImages(*stroke(2, InkOptions{.penStyle = "ballpoint"})));
}

TEST_F(CacheFixture, EvictsLeastRecentlyPaintedAtEntryLimit) {
    QList<InkPtr> inks;
    for (int i = 0; i < 256; ++i) inks.append(stroke());
    for (const InkPtr& ink : inks) paint(ink);
    paint(inks[0]);  // now the most recent; inks[1] is the oldest
    const InkPtr extra = stroke();
    paint(extra);
    EXPECT_EQ(cache.size(), 256);
    EXPECT_TRUE(cache.contains(inks[0]));
    EXPECT_FALSE(cache.contains(inks[1]));
    EXPECT_TRUE(cache.contains(inks[2]));
}

TEST_F(CacheFixture, PointLimit) {
    const InkPtr small = stroke(10);
    paint(small);
    const InkPtr huge = stroke(80001);
    paint(huge);
    paint(huge);
    // One draw for the small stroke and two for the huge one, which is over the limit by itself
    // and so is neither stored nor allowed to push out the small one.
    EXPECT_EQ(draws, 3);
    EXPECT_FALSE(cache.contains(huge));
    EXPECT_TRUE(cache.contains(small));
    // Exactly 80000 points still fit, but not beside the 10 already held, so the older stroke
    // goes.
    const InkPtr exact = stroke(80000);
    paint(exact);
    EXPECT_TRUE(cache.contains(exact));
    EXPECT_FALSE(cache.contains(small));
    EXPECT_EQ(cache.totalPoints(), 80000);
}

TEST(InkRenderBounds, SampleAndRenderBounds) {
    const auto one = std::make_shared<Ink>(QList<QPointF>{{10, 20}}, 0xFF000000, 3);
    EXPECT_EQ(inkSampleBounds(one), QRectF(10, 20, 0, 0));
    EXPECT_EQ(inkRenderBounds(one), QRectF(10 - 20, 20 - 20, 40, 40));
    const auto none = std::make_shared<Ink>(QList<QPointF>{}, 0xFF000000, 3);
    EXPECT_EQ(inkSampleBounds(none), QRectF());
    InkOptions wave;
    wave.linePattern = "wave:50";
    const auto waved = std::make_shared<Ink>(QList<QPointF>{{0, 0}, {10, 10}}, 0xFF000000, 1, wave);
    // The box from 0 to 10 grows by 18 on each side: 10 + 2 * 18 = 46.
    EXPECT_EQ(inkRenderBounds(waved), QRectF(-18, -18, 46, 46));
    // Bounds were already read for this stroke, so this catches a stale result after an edit.
    waved->points.set(1, QPointF(20, 10));
    EXPECT_EQ(inkSampleBounds(waved), QRectF(0, 0, 20, 10));
}

TEST(InkRenderBounds, KeepClipsShrinkExcludeClipsDoNot) {
    const auto ink = std::make_shared<Ink>(QList<QPointF>{{0, 0}, {100, 100}}, 0xFF000000, 1);
    const QRectF plain = inkRenderBounds(ink);
    // With true the clip leaves the bounds alone; with false they shrink to the clip's own box, x
    // 10 to 50 and y 10 to 40.
    ink->setClips({GeometryClip({{10, 10}, {50, 10}, {50, 40}}, true)});
    EXPECT_EQ(inkRenderBounds(ink), plain);
    ink->setClips({GeometryClip({{10, 10}, {50, 10}, {50, 40}}, false)});
    EXPECT_EQ(inkRenderBounds(ink), QRectF(10, 10, 40, 30));
}

// Gives -1 for an element that is not a batch, which no real batch size can equal.
qsizetype batchSize(const InkLayerElement& element) {
    return std::holds_alternative<InkLayerBatch>(element) ? std::get<InkLayerBatch>(element).inks.size() : -1;
}

TEST(BatchInkLayers, RunsAndLoneItems) {
    QList<std::shared_ptr<NoteLayer>> items;
    for (int i = 0; i < 33; ++i) items.append(stroke());
    QList<InkLayerElement> out = batchInkLayers(items);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(batchSize(out[0]), 32);
    // The 33rd stroke starts a new batch and stays a batch even though it is alone.
    EXPECT_EQ(batchSize(out[1]), 1);

    InkOptions marker;
    marker.marker = true;
    InkOptions cover;
    cover.cover = true;
    out = batchInkLayers({stroke(), stroke(2, marker), stroke()});
    ASSERT_EQ(out.size(), 3);
    out = batchInkLayers({stroke(), stroke(2, cover), stroke()});
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(batchSize(out[1]), -1);

    const InkPtr live = stroke();
    // The live stroke stands alone and splits its neighbours, whereas below a live outline stroke
    // stays in its group.
    out = batchInkLayers({stroke(), live, stroke()}, live);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(batchSize(out[1]), -1);
    InkOptions outline;
    outline.linePattern = "outline:a";
    const InkPtr liveOutline = stroke(2, outline);
    out = batchInkLayers({stroke(2, outline), liveOutline}, liveOutline);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(batchSize(out[0]), 2);
}

TEST(BatchInkLayers, OutlineGroupsRunPastLimit) {
    InkOptions outline;
    outline.linePattern = "outline:g";
    QList<std::shared_ptr<NoteLayer>> items;
    for (int i = 0; i < 40; ++i) items.append(stroke(2, outline));
    // Same pattern but another colour, so it does not join the 40, which themselves exceed the
    // usual 32.
    items.append(stroke(2, outline, 0xFFFF0000));
    QList<InkLayerElement> out = batchInkLayers(items);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(batchSize(out[0]), 40);
}

TEST(BatchInkLayers, PaintRevisionFollowsStrokesAndOrder) {
    const InkPtr a = stroke(), b = stroke();
    const quint64 ab = (InkLayerBatch{{a, b}}.paintRevision());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((InkLayerBatch{{a, b}}.paintRevision()), ab);
    EXPECT_NE((InkLayerBatch{{b, a}}.paintRevision()), ab);
    a->points.set(0, QPointF(9, 9));
    EXPECT_NE((InkLayerBatch{{a, b}}.paintRevision()), ab);
}

}  // namespace
}  // namespace notes
