/*
 * Checks how a sweep, given as a segment with a radius, cuts an ink stroke into new strokes. The
 * stroke is resampled, the samples within reach of the sweep are dropped, and the runs left over
 * become the pieces, in the order of the stroke. The tests cover the number of pieces, the sampled
 * points with their pressures and nibs, and the properties that pass from the source to its
 * pieces.
 */
#include "ink/InkCut.h"
#include "model/Ink.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>

using notes::GeometryClip;
using notes::Ink;
using notes::InkPtr;

namespace {

// A horizontal stroke from (0, 0) to (100, 0) with light, then heavy pressure.
Ink line() {
    // Both pressures lie outside the range from 0.85 to 1.15 that the pieces come out with, so the
    // limits show in the results.
    return Ink({{0, 0}, {100, 0}}, 0xFF112233, 2, {.pressures = {0.5, 2.0}, .nibs = {{1, 0}, {0, 1}}});
}

double gapBetween(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

TEST(InkCut, PieceCounts) {
    struct Case {
        const char* name;
        QPointF a, b;
        // Samples are 2 apart and radius 5 reaches 6.2. At x = 20 the samples 14 to 26 go, leaving
        // 0 to 12 and 28 to 100; at x = 0 the samples 0 to 6 go, leaving one piece.
        double radius;
        int pieces;
    } cases[] = {
        {"far away", {0, 50}, {100, 50}, 5, 1},
        {"covers everything", {50, 0}, {50, 0}, 100, 0},
        {"across the middle", {50, -10}, {50, 10}, 5, 2},
        {"across the start", {0, -10}, {0, 10}, 5, 1},
        {"near the start", {20, -10}, {20, 10}, 5, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(notes::cutInk(line(), c.a, c.b, c.radius).size(), c.pieces) << c.name;
}

TEST(InkCut, FarSweepResamplesTheWholeStroke) {
    const Ink source = line();
    const QList<InkPtr> pieces = notes::cutInk(source, {0, 50}, {100, 50}, 5);
    ASSERT_EQ(pieces.size(), 1);
    const Ink& piece = *pieces[0];
    ASSERT_EQ(piece.points.size(), 51);  // 100 long, at most 2 apart
    EXPECT_EQ(piece.points.first(), QPointF(0, 0));
    EXPECT_EQ(piece.points.last(), QPointF(100, 0));
    for (qsizetype i = 1; i < piece.points.size(); ++i)
        EXPECT_LE(gapBetween(piece.points[i - 1], piece.points[i]), 2.0 + 1e-9);
    // The first sample keeps point 0's pressure and nib; every later one carries point 1's.
    EXPECT_DOUBLE_EQ(piece.pressures[0], 0.85);
    EXPECT_EQ(piece.nibs[0], QPointF(1, 0));
    for (qsizetype i = 1; i < piece.pressures.size(); ++i) {
        EXPECT_DOUBLE_EQ(piece.pressures[i], 1.15);
        EXPECT_EQ(piece.nibs[i], QPointF(0, 1));
    }
}

TEST(InkCut, MiddleSweepLeavesTwoPiecesInOrder) {
    // reach = 0.6 x 2 + 5 = 6.2: the samples at 44 .. 56 go.
    const QList<InkPtr> pieces = notes::cutInk(line(), {50, -10}, {50, 10}, 5);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces[0]->points.first(), QPointF(0, 0));
    // 42 is 8 away from the sweep and stays; 44 is 6 away, inside the reach of 6.2, and goes.
    EXPECT_DOUBLE_EQ(pieces[0]->points.last().x(), 42);
    EXPECT_DOUBLE_EQ(pieces[1]->points.first().x(), 58);
    EXPECT_EQ(pieces[1]->points.last(), QPointF(100, 0));
}

TEST(InkCut, MissingPressuresAndNibsGiveDefaults) {
    const Ink bare({{0, 0}, {10, 0}}, 0xFF000000, 2);
    const QList<InkPtr> pieces = notes::cutInk(bare, {0, 50}, {10, 50}, 1);
    ASSERT_EQ(pieces.size(), 1);
    for (double p : pieces[0]->pressures)
        EXPECT_EQ(p, 1.0);
    for (const QPointF& n : pieces[0]->nibs)
        EXPECT_EQ(n, QPointF(0, 0));
    // A stroke without points gives no pieces, not one empty piece.
    EXPECT_TRUE(notes::cutInk(Ink({}, 0xFF000000, 2), {0, 0}, {1, 1}, 1).isEmpty());
}

TEST(InkCut, PiecesKeepTheLookAndDropCommentAndLiveIds) {
    const QList<GeometryClip> clips{GeometryClip({{0, 0}, {10, 0}, {10, 10}}, true)};
    // The options carry recognisable values, so a piece that lost one would differ. commentId and
    // liveId are set too, because their absence on the pieces proves something only if the source
    // had them.
    const Ink source({{0, 0}, {20, 0}}, 0x80FF0000, 1,
                     {.z = 7, .layerId = "top", .penStyle = "fountain", .smooth = true, .linePattern = "wave:30",
                      .marker = true, .cover = true, .revealed = true, .stickyId = "note", .clips = clips,
                      .audioId = "rec", .audioMs = 1234, .commentId = "c1", .liveId = "live"});
    const QList<InkPtr> pieces = notes::cutInk(source, {10, -5}, {10, 5}, 1);
    ASSERT_EQ(pieces.size(), 2);
    for (const InkPtr& piece : pieces) {
        EXPECT_EQ(piece->color(), 0x80FF0000u);
        EXPECT_EQ(piece->width(), 1);
        EXPECT_EQ(piece->z(), 7);
        EXPECT_EQ(piece->layerId(), "top");
        EXPECT_EQ(piece->penStyle(), "fountain");
        EXPECT_TRUE(piece->smooth());
        EXPECT_EQ(piece->linePattern(), "wave:30");
        EXPECT_TRUE(piece->marker());
        EXPECT_TRUE(piece->cover());
        EXPECT_TRUE(piece->revealed());
        EXPECT_EQ(piece->stickyId(), "note");
        EXPECT_EQ(piece->clips(), clips);
        EXPECT_EQ(piece->audioId(), "rec");
        EXPECT_EQ(piece->audioMs(), 1234);
        EXPECT_FALSE(piece->commentId.has_value());
        EXPECT_FALSE(piece->liveId().has_value());
        // The pieces are new strokes, so their revision starts at 0.
        EXPECT_EQ(piece->revision(), 0);
    }
}
