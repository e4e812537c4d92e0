/*
 * Paints small pages into memory and checks single pixels or the bounds of what was inked, with
 * expected values worked out from the stroke geometry. Pages and images are both 200 square unless
 * a test says otherwise, so a page unit is a pixel. One render() makes a new painter for each
 * call; the other takes a painter that the test keeps, for checks that depend on an earlier paint.
 * Strokes are shared pointers, so an edit made through a test's own handle reaches the page.
 */
#include "ink/CommittedInkLayer.h"
#include "ink/InkPainter.h"
#include "ink/PaperCenterPainter.h"
#include "ink/LiveInkCache.h"
#include "ink/StrokeRenderCache.h"
#include "PenPaintTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <cmath>
#include <functional>

using namespace notes;
using ink_testing::pixelDifference;

namespace {

std::shared_ptr<NotePage> blankPage(QString paper = QStringLiteral("plain")) {
    return std::make_shared<NotePage>(NotePageOptions{.paper = paper, .width = 200, .height = 200});
}

InkPtr line(QList<QPointF> points, quint32 color, double width, InkOptions options = {}) {
    return std::make_shared<Ink>(std::move(points), color, width, std::move(options));
}

QImage render(InkPainter& painter, QSize size = {200, 200}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter canvas(&image);
    painter.paint(canvas, QSizeF(size));
    canvas.end();
    return image;
}

QImage render(const std::shared_ptr<NotePage>& page, InkPainterOptions options = {}, QSize size = {200, 200}) {
    InkPainter painter(page, std::move(options));
    return render(painter, size);
}

bool isWhite(QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; }

}  // namespace

TEST(InkPainter, CoversArePaintedOnlyByTheCoverPass) {
    auto page = blankPage(QStringLiteral("grid"));
    page->ink.append(line({{20, 50}, {180, 50}}, 0xFF000000, 6));
    page->ink.append(line({{20, 150}, {180, 150}}, 0xFFD03030, 10, {.penStyle = "marker", .cover = true}));

    const QImage coverOnly = render(page, {.coverOnly = true});
    EXPECT_TRUE(isWhite(coverOnly.pixel(100, 50)));      // the pen stroke is left out
    EXPECT_FALSE(isWhite(coverOnly.pixel(100, 150)));    // the cover is drawn
    EXPECT_TRUE(isWhite(coverOnly.pixel(100, 100)));     // no paper although drawPaper is set

    for (bool layered : {true, false}) {
        const QImage without = render(page, {.includeCovers = false, .layered = layered});
        EXPECT_FALSE(isWhite(without.pixel(100, 50)));
        EXPECT_TRUE(isWhite(without.pixel(100, 150))) << layered;
        const QImage with = render(page, {.layered = layered});
        // A cover hides what is below it: its exact colour is expected, not the light tint that
        // marker = true gives, although its pen style is the marker's.
        EXPECT_EQ(QColor(with.pixel(100, 150)), QColor(0xD0, 0x30, 0x30)) << layered;
    }
}

TEST(InkPainter, RevealedCoverShowsAtOneFifth) {
    auto page = blankPage();
    auto cover = line({{20, 100}, {180, 100}}, 0xFF000000, 12, {.cover = true});
    page->ink.append(cover);
    EXPECT_EQ(qRed(render(page).pixel(100, 100)), 0);
    cover->setRevealed(true);
    // Black at a fifth over white leaves 255 * 4 / 5 = 204.
    EXPECT_NEAR(qRed(render(page).pixel(100, 100)), 204, 2);
}

TEST(InkPainter, BackgroundImageOrPdfPageTakesThePlaceOfThePaper) {
    auto page = blankPage(QStringLiteral("grid"));
    // The page is painted anew at each call, so it sees the edits made in between. The high
    // threshold of 250 is there for pale paper lines.
    const auto inked = [&] { return ink_testing::inkedPixels(render(page, {}), 250); };
    EXPECT_FALSE(inked().isEmpty());
    page->pdfPage = 1;
    EXPECT_TRUE(inked().isEmpty());
    page->pdfPage.reset();
    page->image = QByteArray("png");
    EXPECT_TRUE(inked().isEmpty());
}

TEST(InkPainter, PhotosLieBelowObjectsAndStrokesAboveBoth) {
    auto page = blankPage();
    auto photo = std::make_shared<NoteText>(QString(), 0xFF000000, 20, 20, NoteTextOptions{.width = 160, .height = 160, .photo = QByteArray("x")});
    auto missing = std::make_shared<NoteText>(QString(), 0xFF000000, 0, 0, NoteTextOptions{.width = 20, .height = 20, .photo = QByteArray("y")});
    auto shape = std::make_shared<NoteText>(QString(), 0xFF2040C0, 60, 60, NoteTextOptions{.shape = "rectangle", .filled = true, .width = 80, .height = 80});
    // Pixel (30, 30) lies in the photo alone, (100, 80) in photo and shape, (100, 100) under the
    // stroke as well, and (5, 5) only in the object whose photo has no entry in photos.
    page->texts = {shape, photo, missing};  // the photo comes later in the list
    page->ink.append(line({{0, 100}, {200, 100}}, 0xFF000000, 8, {.z = 1}));
    QImage green(4, 4, QImage::Format_ARGB32);
    green.fill(QColor(0, 200, 0));
    for (bool layered : {false, true}) {
        InkPainterOptions options{.layered = layered, .photos = {{photo, green}}};
        const QImage image = render(page, options);
        if (!layered) {
            EXPECT_EQ(QColor(image.pixel(30, 30)), QColor(0, 200, 0));
            EXPECT_EQ(QColor(image.pixel(100, 80)), QColor(0x20, 0x40, 0xC0));  // object above photo
        }
        EXPECT_EQ(QColor(image.pixel(100, 100)), QColor(0, 0, 0)) << layered;  // stroke on top
        EXPECT_TRUE(isWhite(image.pixel(5, 5))) << layered;                    // no decoded image: nothing
    }
}

TEST(InkPainter, OutlineRunsDrawEveryOutlineBeforeEveryFill) {
    const QString pattern = QStringLiteral("outline:0xFF0000FF:0.5");
    // Two overlapping strokes of one run: where the second's outline would cross the
    // first's fill, the fill stays.
    auto page = blankPage();
    page->ink = {line({{40, 100}, {100, 100}}, 0xFFFFFF00, 20, {.linePattern = pattern}),
                 line({{100, 100}, {160, 100}}, 0xFFFFFF00, 20, {.linePattern = pattern})};
    // Both fills reach 10 to each side. At (88, 100) the first stroke's fill meets the second's
    // outline, as the second's own fill reaches back only to x 90; yellow there means the fills
    // came last. (100, 88) is 12 above the centre line, outside both fills, so the outline shows.
    QImage merged = render(page, {.layered = false});
    EXPECT_EQ(QColor(merged.pixel(88, 100)), QColor(255, 255, 0));
    EXPECT_EQ(QColor(merged.pixel(100, 100)), QColor(255, 255, 0));
    EXPECT_EQ(QColor(merged.pixel(100, 88)), QColor(0, 0, 255));
    // A stroke between them breaks the run: the second outline covers the first's fill.
    page->ink.insert(1, line({{10, 10}, {12, 10}}, 0xFF000000, 2));
    const QImage split = render(page, {.layered = false});
    EXPECT_EQ(QColor(split.pixel(88, 100)), QColor(0, 0, 255));
    EXPECT_EQ(render(page, {.layered = true}), split);

    // One point: a dot of the outline colour with a smaller dot of the stroke colour.
    auto dot = blankPage();
    dot->ink = {line({{100, 100}}, 0xFFFFFF00, 20, {.linePattern = QStringLiteral("outline:bad")})};
    // The fill has radius 10 and the fallback outline adds 20 * 0.25 = 5, giving 15: a pixel 14
    // above the centre is outline, one 17 above is paper.
    const QImage image = render(dot, {.layered = false});
    EXPECT_EQ(QColor(image.pixel(100, 100)), QColor(255, 255, 0));
    EXPECT_EQ(QColor(image.pixel(100, 86)), QColor(0x30, 0x34, 0x3C));  // fallback colour, ratio 0.25: r 15
    EXPECT_TRUE(isWhite(image.pixel(100, 83)));
}

TEST(InkPainter, SinglePointStrokes) {
    struct Case {
        const char* style;
        bool marker;
        QRect expected;  // inked pixels, or empty: only that something is drawn
    };
    // "pen" factor 1 x pressure 1: a circle of diameter 20; a marker square of side 20.
    const Case cases[] = {{"pen", false, QRect(90, 90, 20, 20)},
                          {"ballpoint", false, QRect(93, 93, 14, 14)},  // factor 0.72
                          {"marker", true, QRect(90, 90, 20, 20)},
                          {"pencil", false, QRect()}};
    for (const Case& c : cases) {
        auto page = blankPage();
        page->ink = {line({{100, 100}}, 0xFF000000, 20, {.penStyle = c.style, .marker = c.marker})};
        // A black marker at 0.28 leaves 255 * 0.72, about 184, on white, so the threshold must lie
        // above that for it to count as ink.
        const QRect inked = ink_testing::inkedPixels(render(page, {.cacheStrokes = false}), 200);  // a marker multiplies at 0.28
        if (c.expected.isEmpty()) {
            EXPECT_FALSE(inked.isEmpty()) << c.style;
        } else {
            // The ballpoint gives 20 * 0.72 = 14.4, so its bounds start near 93. A pixel of blur
            // at each edge moves the left side by 1 and widens the box by 2, hence the two
            // tolerances.
            EXPECT_LE(std::abs(inked.left() - c.expected.left()), 1) << c.style;
            EXPECT_LE(std::abs(inked.width() - c.expected.width()), 2) << c.style;
            EXPECT_LE(std::abs(inked.height() - c.expected.height()), 2) << c.style;
        }
    }
    // The marker's square corner is inked, a circle's is not.
    auto page = blankPage();
    // (91, 91) is about 12 from the centre along the diagonal: inside the square of half side 10,
    // outside the circle of radius 10.
    page->ink = {line({{100, 100}}, 0xFF000000, 20, {.penStyle = "marker", .marker = true})};
    EXPECT_FALSE(isWhite(render(page).pixel(91, 91)));
    page->ink = {line({{100, 100}}, 0xFF000000, 20, {.penStyle = "pen"})};
    EXPECT_TRUE(isWhite(render(page).pixel(91, 91)));
}

TEST(InkPainter, MarkersMultiplyWithWhatLiesBelow) {
    auto page = blankPage();
    // A black line under a yellow marker stays black; the marker on white is a light tint.
    page->ink = {line({{100, 20}, {100, 180}}, 0xFF000000, 4),
                 line({{20, 100}, {180, 100}}, 0xFFFFD000, 20, {.penStyle = "marker", .marker = true})};
    for (bool layered : {false, true}) {
        const QImage image = render(page, {.layered = layered});
        // Multiplying leaves black at 0 whatever the marker's colour. On white, the yellow's full
        // red stays 255 and its zero blue brings the page down by 0.28 * 255, to about 184.
        EXPECT_LT(qRed(image.pixel(100, 100)), 10) << layered;
        const QRgb tint = image.pixel(50, 100);
        EXPECT_EQ(qRed(tint), 255);
        EXPECT_NEAR(qBlue(tint), 255 - 0.28 * 255, 3);
    }
}

TEST(InkPainter, ViewportMapsPartOfThePageOntoTheSize) {
    auto page = blankPage(QStringLiteral("grid"));
    page->ink = {line({{20, 20}, {180, 180}}, 0xFF203040, 6, {.penStyle = "pen", .smooth = true}),
                 line({{20, 180}, {180, 20}}, 0xFF802020, 3, {.penStyle = "ballpoint", .smooth = true})};
    // Both paints have two pixels to the page unit: 200 units over 400 pixels, and 100 over 200.
    // The viewport's x 100 to 200 is therefore pixel columns 200 to 400 of the whole page, which
    // copy() cuts out; grid lines and strokes must fall on the same places.
    const QImage whole = render(page, {}, QSize(400, 400));
    const QImage quarter = render(page, {.viewport = QRectF(100, 0, 100, 100)}, QSize(200, 200));
    EXPECT_LE(pixelDifference(whole.copy(200, 0, 200, 200), quarter, 8).count, 40);
}

TEST(InkPainter, ClipToPageAndSelectionFrame) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "plain", .width = 100, .height = 100});
    page->ink = {line({{50, 50}, {150, 50}}, 0xFF000000, 10)};
    // Twice the page's width at one pixel to the unit, so x 120 lies outside the page but on the
    // stroke, which runs to 150.
    const QRectF wide(0, 0, 200, 100);
    EXPECT_FALSE(isWhite(render(page, {.viewport = wide}, QSize(200, 100)).pixel(120, 50)));
    EXPECT_TRUE(isWhite(render(page, {.clipToPage = true, .viewport = wide}, QSize(200, 100)).pixel(120, 50)));
    const QImage framed = render(page, {.layered = false, .selection = QRectF(10, 10, 30, 30)}, QSize(100, 100));
    EXPECT_EQ(QColor(framed.pixel(10, 25)).rgb() & 0xFFFFFF, 0x4B8876u);
}

TEST(InkPainter, CoverHitTest) {
    auto page = blankPage();
    page->ink = {line({{20, 100}, {180, 100}}, 0xFF000000, 10, {.cover = true}),
                 line({{20, 40}, {180, 40}}, 0xFF000000, 10)};
    InkPainter normal(page);
    EXPECT_EQ(normal.hitTest({100, 100}), std::nullopt);
    InkPainter covers(page, {.coverOnly = true});
    EXPECT_EQ(covers.hitTest({100, 100}), false);  // not painted yet
    // Painted at 400, the page has two pixels to the unit, so position (200, 212) is page point
    // (100, 106). The hit test answers for covers only after a paint, so the same painter must be
    // used throughout.
    render(covers, QSize(400, 400));
    EXPECT_EQ(covers.hitTest({200, 200}), true);
    EXPECT_EQ(covers.hitTest({200, 212}), true);   // 6 page units off: within 2 + 5
    EXPECT_EQ(covers.hitTest({200, 220}), false);  // 10 off
    EXPECT_EQ(covers.hitTest({200, 80}), false);   // an ordinary stroke
}

TEST(InkPainter, OutlinePathFollowsTheStrokeRevision) {
    auto ink = line({{0, 0}, {10, 0}, {10, 10}}, 0xFF000000, 2, {.linePattern = "outline:1:0.2"});
    const QPainterPath first = outlinePath(ink);
    EXPECT_EQ(first.elementCount(), 3);
    EXPECT_EQ(outlinePath(ink), first);
    // The path is one move and a line to each further point, so three points give three elements.
    // Adding a point changes the same Ink object, so a path kept by object alone would still have
    // three.
    ink->points.add(QPointF(0, 10));
    EXPECT_EQ(outlinePath(ink).elementCount(), 4);
}

TEST(PaperCenterPainter, FitsThePageCentred) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "plain", .width = 100, .height = 200});
    auto frame = line({{0, 0}, {100, 0}, {100, 200}, {0, 200}, {0, 0}}, 0xFF000000, 4);
    page->ink = {frame};
    PaperCenterPainter painter(page, {.cacheStrokes = false});
    const QRect inked = ink_testing::inkedPixels(render(painter, QSize(300, 100)), 128);
    // Scale 0.5: a 50 x 100 page centred in 300 x 100.
    EXPECT_NEAR(inked.left(), 125, 1);
    // The left edge is (300 - 50) / 2 = 125; QRect::right() is the last column inside, hence 174
    // and not 175. The line of 4 units is 2 pixels wide at this scale, one of them outside the
    // page, which the tolerance admits.
    EXPECT_NEAR(inked.right(), 174, 1);
}

TEST(InkPainter, LiveStrokeGoesToTheLiveCacheOnlyWhereStrokesArePaintedAlone) {
    auto page = blankPage();
    auto live = line({{20, 100}, {100, 120}, {180, 100}}, 0xFF000000, 6, {.penStyle = "pen", .smooth = true});
    LiveInkCache cache;
    // Objects shown (strokes in their own pass): drawn directly although a cache is given.
    const QImage direct = render(page, {.layered = false, .live = live, .liveCache = &cache});
    EXPECT_EQ(cache.ink(), nullptr);
    EXPECT_FALSE(isWhite(direct.pixel(100, 116)));
    EXPECT_FALSE(StrokeRenderCache::instance().contains(live));
    // A stroke-only painter hands it to the cache.
    const QImage cached = render(page, {.drawPaper = false, .live = live, .liveCache = &cache, .showTexts = false});
    EXPECT_EQ(cache.ink(), live.get());
    EXPECT_LE(ink_testing::pixelDifference(cached, direct, 40).count, 150);  // edge pixels
}

// Cached renders (the painter's stroke pictures, the editor's committed layers) follow
// every edit of how a stroke looks or where it stands: none outlives an edit.
TEST(InkPainter, CachedRendersFollowEveryEditOfAStroke) {
    using Edit = std::function<void(Ink&)>;
    struct Case {
        const char* name;
        Edit edit;
    };
    // The last argument makes the clip hide what is inside it. Its corners lie 10 units outside
    // the page, so the stroke disappears whole.
    const GeometryClip hideAll({{-10, -10}, {210, -10}, {210, 210}, {-10, 210}}, true);
    const Case cases[] = {
        {"clips", [&](Ink& ink) { ink.setClips({hideAll}); }},
        {"z", [](Ink& ink) { ink.setZ(ink.z() + 5); }},
        {"sticky link", [](Ink& ink) { ink.setStickyId(u"note"_qs); }},
        {"point", [](Ink& ink) { ink.points.set(0, QPointF(30, 60)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = blankPage();
        const InkPtr ink = line({{20, 100}, {180, 100}}, 0xFF000000, 8, {.z = 1, .penStyle = "pen", .smooth = true});
        page->ink.append(ink);
        StrokeRenderCache::instance().clear();
        // Painted for its effect on the cache: a picture of the unedited stroke must be there for
        // the edit to make stale.
        render(page);
        CommittedInkRetainer retainer;
        const InkLayerBatch batch{{ink}};
        const auto layer = retainer.retain(batch, QSizeF(200, 200), nullptr, 1);
        const qint64 revision = ink->revision();

        c.edit(*ink);
        EXPECT_NE(ink->revision(), revision);
        // Same batch, size and last arguments as before; the stroke's changed state is the one
        // difference, and it must bring a new layer.
        EXPECT_NE(retainer.retain(batch, QSizeF(200, 200), nullptr, 1), layer);
        InkPainter uncached(page, {.cacheStrokes = false});
        EXPECT_EQ(render(page), render(uncached));
    }
}
