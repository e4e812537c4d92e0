/*
 * Exercises the library screen's icons, folder covers and tile decorations by number rather than
 * against reference pictures. Where a shape is computed, the tests read the points, rectangles and
 * colours the painters derive. Where only the drawn result tells, they paint into a transparent
 * image and probe single pixels picked from the design proportions. Timed changes run on a manual
 * driver that is advanced to the middle and then the end of a transition, so the expected values
 * are exact. The tests share two small helpers and no state.
 */
#include "design/FolderCover.h"
#include "library/LibraryActionIcon.h"
#include "library/LibraryFavoriteIcon.h"
#include "library/LibraryTileDimmed.h"
#include "library/LibraryTileHighlight.h"
#include "model/FolderDesign.h"

#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace notes;

namespace {

// A new QImage starts with undefined pixels, so it has to be filled before painting; with a
// transparent start, an alpha of 0 means that nothing was drawn there.
QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

TEST(FolderDesigns, KnownIdsPassAndEverythingElseIsPlain) {
    const QStringList ids = {"plain", "stripe", "dot",  "grid",  "diagonal", "wave",
                             "check", "star",   "bookmark", "flower", "arch", "diamond"};
    ASSERT_EQ(folderDesigns().size(), 12);
    // Checks order as well as content: each id must sit at its own index, and a known id must come
    // back unchanged. The size assertion above keeps the indexing in range.
    for (int i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(folderDesigns()[i].id, ids[i]);
        EXPECT_EQ(validFolderDesign(ids[i]), ids[i]);
    }
    EXPECT_EQ(folderDesigns()[5].label, QStringLiteral("ウェーブ"));
    // The match is exact. An empty id, a capital letter or a trailing space is enough to fall back
    // to plain.
    for (const QString& other : {QString(), QStringLiteral("Wave"), QStringLiteral("wave "), QStringLiteral("zigzag")})
        EXPECT_EQ(validFolderDesign(other), QStringLiteral("plain")) << other.toStdString();
}

TEST(ActionPainter, ScalesTheGlyphAndItsStrokeWithTheArea) {
    // The folder's bottom edge runs along y = 21 design units: on a 48 x 48 area it lies at
    // 42 with a stroke of 3.4, so it covers rows 40.3 .. 43.7.
    QImage large = blank(48, 48);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&large);
        ActionPainter(QStringLiteral("move"), Qt::black).paint(painter, QSizeF(48, 48));
    }
    // Rows 41 and 42 lie wholly inside the stroke and must be nearly opaque. Row 43 is covered
    // only down to 43.7, about 70 percent, hence the lower bound. Rows 38 and 45 lie outside it
    // and must stay empty.
    EXPECT_GT(qAlpha(large.pixel(24, 41)), 200);
    EXPECT_GT(qAlpha(large.pixel(24, 42)), 200);
    EXPECT_GT(qAlpha(large.pixel(24, 43)), 100);
    EXPECT_EQ(qAlpha(large.pixel(24, 45)), 0);
    EXPECT_EQ(qAlpha(large.pixel(24, 38)), 0);

    QImage small = blank(24, 24);
    {
        QPainter painter(&small);
        ActionPainter(QStringLiteral("move"), Qt::black).paint(painter, QSizeF(24, 24));
    }
    // At half the size the edge is at y = 21 with a stroke of 1.7, covering 20.15 to 21.85. Row 21
    // is about 85 percent covered and row 23 is untouched.
    EXPECT_GT(qAlpha(small.pixel(12, 21)), 100);
    EXPECT_EQ(qAlpha(small.pixel(12, 23)), 0);
}

TEST(ActionPainter, UnknownNamesDrawACrossAndRepaintFollowsNameAndColour) {
    EXPECT_EQ(ActionPainter::glyph(QStringLiteral("anything")), ActionPainter::glyph(QString()));
    EXPECT_NE(ActionPainter::glyph(QStringLiteral("move")), ActionPainter::glyph(QStringLiteral("share")));
    // Any unknown name will do here; the cross spans 6 to 18 on both axes of the design grid.
    const QRectF cross = ActionPainter::glyph(QStringLiteral("x")).boundingRect();
    EXPECT_EQ(cross, QRectF(6, 6, 12, 12));

    const ActionPainter a(QStringLiteral("move"), Qt::black);
    // An equal name and colour must not ask for a repaint; a change in either one must.
    EXPECT_FALSE(ActionPainter(QStringLiteral("move"), Qt::black).shouldRepaint(a));
    EXPECT_TRUE(ActionPainter(QStringLiteral("share"), Qt::black).shouldRepaint(a));
    EXPECT_TRUE(ActionPainter(QStringLiteral("move"), Qt::red).shouldRepaint(a));

    LibraryActionIcon icon(QStringLiteral("share"));
    EXPECT_EQ(icon.size(), QSize(24, 24));
    EXPECT_EQ(icon.resolvedColor(), QColor(Qt::black));
}

TEST(FavoriteMorph, StarAtZeroCircleAtOneAndTheFillFades) {
    const QRectF area(0, 0, 100, 100);
    const QPointF centre(50, 50);
    const double r = 43;

    const QList<QPointF> star = FavoriteMorph::starPoints(centre, r);
    ASSERT_EQ(star.size(), 10);
    // The first point is straight above the centre: 50 - 43 = 7. Odd points are the inner corners,
    // the first of them at 0.48 x 43 = 20.64 from the centre.
    EXPECT_NEAR(star[0].x(), 50, 1e-9);
    EXPECT_NEAR(star[0].y(), 7, 1e-9);
    EXPECT_NEAR(distance(star[1], centre), 0.48 * r, 1e-9);

    const QPainterPath starPath = FavoriteMorph::outline(area, 0);
    EXPECT_NEAR(starPath.elementAt(0).x, 50, 1e-9);
    EXPECT_NEAR(starPath.elementAt(0).y, 7, 1e-9);
    const QPainterPath circle = FavoriteMorph::outline(area, 1);
    // At 1 every sample must lie on the circle of radius r, so no trace of the star's corners is
    // left.
    for (int i = 0; i < FavoriteMorph::kSamples; ++i)
        EXPECT_NEAR(distance(circle.elementAt(i), centre), r, 1e-9) << i;

    const QColor gold(0xFF, 0xC1, 0x07);
    // Without selection the fill's alpha is one minus the morph, so 0.25 leaves 0.75. At 1, or
    // with the third argument false, the colour is invalid rather than merely transparent. With
    // the second argument true the fill stays at full strength whatever the morph, and the check
    // mark's opacity equals the morph.
    EXPECT_EQ(FavoriteMorph(0, false, true, gold).fill(), gold);
    EXPECT_NEAR(FavoriteMorph(0.25, false, true, gold).fill().alphaF(), 0.75, 0.01);
    EXPECT_FALSE(FavoriteMorph(1, false, true, gold).fill().isValid());
    EXPECT_FALSE(FavoriteMorph(0, false, false, gold).fill().isValid());
    EXPECT_EQ(FavoriteMorph(0.3, true, false, gold).fill(), gold);
    EXPECT_DOUBLE_EQ(FavoriteMorph(0.3, true, false, gold).checkOpacity(), 0.3);
    EXPECT_DOUBLE_EQ(FavoriteMorph(0.3, false, true, gold).checkOpacity(), 0.0);
}

TEST(LibraryFavoriteIcon, MorphsOver260MillisecondsWhenSelectionStarts) {
    // Declared before the icon, so it is destroyed after it and outlives the running animation.
    testing_support::ManualAnimationDriver driver;
    const QColor gold(0xFF, 0xC1, 0x07);
    LibraryFavoriteIcon icon(false, false, true, gold, 20);
    EXPECT_EQ(icon.morph(), 0.0);
    EXPECT_EQ(icon.painter().fill(), gold);

    icon.setSelecting(true);
    driver.advanceBy(130);
    EXPECT_NEAR(icon.morph(), 0.5, 0.01);  // the middle of an ease-in-out curve
    EXPECT_NEAR(icon.painter().fill().alphaF(), 0.5, 0.02);
    driver.advanceBy(130);
    EXPECT_DOUBLE_EQ(icon.morph(), 1.0);
    EXPECT_FALSE(icon.painter().fill().isValid());

    // Selecting brings the fill back at once, with no time advanced, because it no longer depends
    // on the morph.
    icon.setSelected(true);
    EXPECT_EQ(icon.painter().fill(), gold);
    EXPECT_DOUBLE_EQ(icon.painter().checkOpacity(), 1.0);

    // The icon is still selected here. The check mark disappears only because its opacity follows
    // the morph back to 0.
    icon.setSelecting(false);
    driver.advanceBy(260);
    EXPECT_DOUBLE_EQ(icon.morph(), 0.0);
    EXPECT_DOUBLE_EQ(icon.painter().checkOpacity(), 0.0);
}

TEST(FolderCover, PapersOnlyWithItemsTiltedAndRisingAsItOpens) {
    const QColor blue(0x3E, 0x5D, 0x83);
    EXPECT_TRUE(FolderCoverLayout::compute(QSizeF(200, 160), blue, false, 0).papers.isEmpty());

    const FolderCoverLayout closed = FolderCoverLayout::compute(QSizeF(200, 160), blue, true, 0);
    ASSERT_EQ(closed.papers.size(), 3);
    EXPECT_DOUBLE_EQ(closed.papers[0].rotation, -0.035);
    EXPECT_DOUBLE_EQ(closed.papers[1].rotation, 0.0);
    EXPECT_DOUBLE_EQ(closed.papers[2].rotation, 0.035);
    EXPECT_EQ(closed.papers[0].color, QColor(Qt::white));
    EXPECT_DOUBLE_EQ(closed.papers[0].rect.left(), 20);
    EXPECT_DOUBLE_EQ(closed.papers[0].rect.right(), 200 - 30);
    EXPECT_DOUBLE_EQ(closed.papers[2].rect.left(), 30);
    // Each paper starts 0.025 of the height below the one before it, so the middle one is at 0.245
    // x 160 = 39.2.
    EXPECT_DOUBLE_EQ(closed.papers[1].rect.top(), (0.22 + 0.025) * 160);
    EXPECT_DOUBLE_EQ(closed.papers[1].rect.bottom(), 160 - 0.12 * 160);

    const FolderCoverLayout open = FolderCoverLayout::compute(QSizeF(200, 160), blue, true, 1);
    // Opening lifts the paper by 0.055 x 160 = 8.8.
    EXPECT_NEAR(closed.papers[1].rect.top() - open.papers[1].rect.top(), 0.055 * 160, 1e-9);
}

TEST(FolderCover, TheFlapTiltsAboutItsBottomEdgeAndItsShadowDeepens) {
    const QColor blue(0x3E, 0x5D, 0x83);
    const FolderCoverLayout closed = FolderCoverLayout::compute(QSizeF(200, 160), blue, false, 0);
    EXPECT_DOUBLE_EQ(closed.flapTilt, 0);
    EXPECT_TRUE(closed.flapTransform.isIdentity());
    EXPECT_NEAR(closed.shadowOpacity, 0.12, 1e-12);
    EXPECT_DOUBLE_EQ(closed.shadowOffset.y(), 4);  // clamp(0.045 x 160, 1, 4)
    EXPECT_DOUBLE_EQ(closed.shadowBlur, 12);         // clamp(0.12 x 200, 3, 12)
    EXPECT_EQ(closed.flap, QRectF(QPointF(8, 0.29 * 160), QPointF(192, 160 - 0.08 * 160)));

    const FolderCoverLayout open = FolderCoverLayout::compute(QSizeF(200, 160), blue, false, 1);
    EXPECT_DOUBLE_EQ(open.flapTilt, -0.5);
    EXPECT_NEAR(open.shadowOpacity, 0.18, 1e-12);
    // The limit of 4 holds for the closed cover only; opening takes the offset beyond it.
    EXPECT_DOUBLE_EQ(open.shadowOffset.y(), 9);
    // The bottom edge stays; the top edge comes down and draws in.
    const QPointF bottomLeft = open.flapTransform.map(open.flap.bottomLeft());
    EXPECT_NEAR(bottomLeft.x(), open.flap.left(), 1e-9);
    EXPECT_NEAR(bottomLeft.y(), open.flap.bottom(), 1e-9);
    const QPointF topLeft = open.flapTransform.map(open.flap.topLeft());
    // y grows downwards, so a larger y means that the top edge has dropped.
    EXPECT_GT(topLeft.y(), open.flap.top());
    EXPECT_GT(topLeft.x(), open.flap.left());
}

TEST(FolderCover, RendersPapersAboveTheFlapOnlyWhenItHoldsSomething) {
    const QColor blue(0x3E, 0x5D, 0x83);
    auto render = [&](bool hasItems) {
        QImage image = blank(200, 160);
        QPainter painter(&image);
        FolderCover::paint(painter, QRectF(0, 0, 200, 160), blue, QStringLiteral("plain"), hasItems, 0);
        return image;
    };
    // Between the papers' top (0.27 H for the last) and the flap's top (0.29 H).
    const QColor withItems = QColor::fromRgba(render(true).pixel(100, 45));
    const QColor without = QColor::fromRgba(render(false).pixel(100, 45));
    // Row 45 falls between 43.2, the last paper's top, and 46.4, the flap's top. With items it
    // shows white paper. Without them it shows the folder, whose base blue has a lightness of
    // about (62 + 131) / 2 = 96.
    EXPECT_GT(withItems.lightness(), 200);
    EXPECT_LT(without.lightness(), 120);
}

TEST(FolderCover, OpensOver380Milliseconds) {
    testing_support::ManualAnimationDriver driver;
    FolderCover cover(Qt::blue, QStringLiteral("plain"), true, false);
    cover.setOpen(true);
    driver.advanceBy(190);
    EXPECT_NEAR(cover.openness(), 0.5, 0.01);
    driver.advanceBy(190);
    EXPECT_DOUBLE_EQ(cover.openness(), 1.0);
}

TEST(LibraryTile, HighlightGrowsByTwelveAndTheDimmingLetsPointersThrough) {
    const QRectF card(10, 20, 100, 150);
    // Twelve is added on each side, so the size grows by 24: 100 x 150 becomes 124 x 174. The
    // point at x = -1 is outside the card but inside the grown outline.
    EXPECT_EQ(LibraryTileHighlight::outerRect(card), QRectF(-2, 8, 124, 174));
    EXPECT_TRUE(LibraryTileHighlight::outerPath(card).contains(QPointF(-1, 90)));

    auto* content = new QWidget;
    LibraryTileDimmed tile(content, false);
    tile.resize(100, 150);
    // isVisible() is false for a child of a hidden parent, so the tile must be shown before the
    // overlay checks mean anything.
    tile.show();
    EXPECT_EQ(content->parentWidget(), &tile);
    EXPECT_EQ(content->geometry(), QRect(0, 0, 100, 150));
    EXPECT_FALSE(tile.overlay()->isVisible());
    tile.setDimmed(true);
    EXPECT_TRUE(tile.overlay()->isVisible());
    EXPECT_TRUE(tile.overlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // childAt() skips widgets that are transparent for mouse events, so it finds the content
    // beneath the visible overlay.
    EXPECT_EQ(tile.childAt(50, 50), content);
    const QImage image = tile.overlay()->grab().toImage();
    // The corner and the middle have the same alpha, so the overlay is an even layer that reaches
    // the very edge.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0x14);
    EXPECT_EQ(qAlpha(image.pixel(50, 75)), 0x14);
}

TEST(FolderCover, KeepsAMarginForItsShadowAroundTheBoxAndTakesNoPointers) {
    QWidget parent;
    auto* cover = new FolderCover(Qt::blue, QStringLiteral("plain"), false, false, &parent);
    EXPECT_TRUE(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
    cover->resize(140, 120);
    EXPECT_EQ(cover->box(), QRectF(0, 0, 140, 120));
    cover->setOverflow(FolderCover::kShadowOverflow);
    cover->placeBox(QRect(20, 30, 140, 120));
    // The widget grows by 16 on each side of the requested box: 20 - 16 = 4, 30 - 16 = 14 and 140
    // + 32 = 172. The box therefore starts at (16, 16) in the widget's own coordinates.
    EXPECT_EQ(cover->geometry(), QRect(4, 14, 172, 152));
    EXPECT_EQ(cover->box(), QRectF(16, 16, 140, 120));
    // The layout must be computed from the box, not from the enlarged widget, or the folder would
    // grow with its shadow margin.
    EXPECT_EQ(cover->layout().flap, FolderCoverLayout::compute(QSizeF(140, 120), Qt::blue, false, 0).flap);
}
