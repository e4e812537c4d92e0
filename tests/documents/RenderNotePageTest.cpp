#include "documents/RenderNotePage.h"

#include "DocumentTestSupport.h"
#include "RenderNotePageTestSupport.h"
#include "PdfCraft.h"
#include "documents/PagePhotoCodec.h"
#include "engine/Futures.h"
#include "ink/InkActivity.h"
#include "model/FormatError.h"
#include "support/HeapPeak.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace notes;
using doctest::settle;
using doctest::solidPng;

namespace {

// Bytes whose header no picture reader recognises: decoding them fails the render.
const QByteArray kUndecodable("not a picture, decoding these fails");

NotePagePtr plainPage(double width = 800, double height = 1132) {
    return std::make_shared<NotePage>(NotePageOptions{.paper = "plain", .width = width, .height = height});
}

QImage rendered(const NotePagePtr& page, RenderNotePageOptions options = {}) {
    QFuture<QByteArray> rendering = settle(renderNotePage(page, std::move(options)));
    QImage image;
    image.loadFromData(engine::takeResult(rendering), "PNG");
    return image;
}

// The message of a render that failed with a StateError; empty when it succeeded or
// failed otherwise.
QString stateFailure(QFuture<QByteArray> rendering) {
    try {
        settle(rendering).waitForFinished();
    } catch (const StateError& error) {
        return error.message();
    } catch (...) {
    }
    return {};
}

// Ink input that the test turns on and off; off again after every test.
class RenderNotePageTest : public ::testing::Test {
protected:
    void TearDown() override {
        setRenderInterruptionProbe({});
        write(false);
    }
    void write(bool writing) { InkActivity::instance()->setWriting(this, writing, true); }
};

}  // namespace

// The scale rule: pixelRatio, shrunk (never raised) by maxDimension; sides rounded, halves
// away from zero, at least one pixel; the region cut to the page unless a content region
// is given.
TEST_F(RenderNotePageTest, OutputSizeFollowsTheScaleRule) {
    const struct {
        const char* name;
        RenderNotePageOptions options;
        QSize size;
    } cases[] = {
        {"preview bound", {.maxDimension = 720}, QSize(509, 720)},
        {"PDF export", {.maxDimension = 8192, .pixelRatio = 3.125}, QSize(2500, 3538)},
        {"bound above the ratio", {.maxDimension = 4000, .pixelRatio = 2}, QSize(1600, 2264)},
        {"default", {}, QSize(800, 1132)},
        {"thin region", {.region = QRectF(10, 10, 0.3, 20)}, QSize(1, 20)},
        {"half rounds away from zero", {.region = QRectF(0, 0, 100.5, 10.5)}, QSize(101, 11)},
        {"region cut to the page", {.region = QRectF(-100, -50, 300, 150)}, QSize(200, 100)},
        {"content region keeps the region whole",
         {.contentRegion = QRectF(0, 0, 50, 50), .region = QRectF(-100, -50, 300, 150)},
         QSize(300, 150)},
        {"fill tool", {.maxDimension = 1600, .pixelRatio = 2}, QSize(1131, 1600)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rendered(plainPage(), c.options).size(), c.size) << c.name;
}

TEST_F(RenderNotePageTest, RegionWithoutAreaFails) {
    for (const QRectF& region : {QRectF(900, 0, 100, 100), QRectF(0, -300, 100, 200), QRectF(10, 10, 0, 50),
                                 QRectF(10, 10, 50, -5), QRectF(qQNaN(), 0, 10, 10)}) {
        EXPECT_EQ(stateFailure(renderNotePage(plainPage(), {.region = region})), QStringLiteral("範囲が空です"))
            << region.x() << "," << region.y() << " " << region.width() << "x" << region.height();
    }
}

// With a content region the pattern shows around it, the content only inside it, and
// the part of the region beyond the page stays white.
TEST_F(RenderNotePageTest, ContentRegionClipsTheContentAndShowsThePatternAround) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "ruled", .ruleWidth = 2, .ruleColor = 0xFF0000FF});
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{0, 30}, {800, 30}, {800, 30}}, 0xFF000000, 12,
                                           InkOptions{.z = 1}));
    const std::optional<QRectF> content = QRectF(100, 0, 100, 100);
    const QImage image = rendered(page, {.contentRegion = content, .region = QRectF(-100, 0, 400, 400)});
    ASSERT_EQ(image.size(), QSize(400, 400));
    const auto at = [&](double x, double y) { return QColor(image.pixel(int(x + 100), int(y))); };
    EXPECT_EQ(at(150, 30), QColor(Qt::black));  // the stroke, inside the content region
    EXPECT_EQ(at(50, 30), QColor(Qt::white));   // the stroke, clipped away
    EXPECT_EQ(at(-50, 30), QColor(Qt::white));  // beyond the page
    // A rule of the pattern crosses the page outside the content region.
    int blue = 0;
    for (int y = 100; y < 400; ++y)
        blue += at(50, y).blue() > 200 && at(50, y).red() < 100;
    EXPECT_GT(blue, 0);
}

TEST_F(RenderNotePageTest, BackgroundImageFitsThePageAndHidesThePdfPage) {
    // An image of another shape lies centred in the page, fitted inside it.
    auto page = plainPage(800, 1000);
    page->image = solidPng(QSize(100, 50), QColor(0, 160, 0));
    page->pdfPage = 3;  // no document needed: the image wins
    const QImage image = rendered(page);
    ASSERT_EQ(image.size(), QSize(800, 1000));
    // The image is scaled to 800 x 400 and lies from 300 to 700.
    for (const auto& [y, color] : {std::pair{295, QColor(Qt::white)}, std::pair{305, QColor(0, 160, 0)},
                                   std::pair{695, QColor(0, 160, 0)}, std::pair{705, QColor(Qt::white)}})
        EXPECT_EQ(QColor(image.pixel(400, y)), color) << y;
}

TEST_F(RenderNotePageTest, PdfBackedPagesNeedTheirDocumentAndAPageInIt) {
    auto page = plainPage();
    page->pdfPage = 1;
    EXPECT_EQ(stateFailure(renderNotePage(page)), QStringLiteral("PDF読み込み中です"));

    PdfDocumentPtr document =
        settle(openPdfDocument(doctest::craftPdf({{QSizeF(595, 842)}}))).takeResult();
    page->pdfPage = 2;
    QFuture<QByteArray> beyond = settle(renderNotePage(page, {.document = document}));
    EXPECT_THROW(beyond.waitForFinished(), PdfPageRangeError);
    document->dispose();
}

// The bitmap of a background PDF page: 1200 wide at ratio 1, else the page's output width
// clamped into [600, bound]; then both sides within the bound, the shape kept. A page
// without area once divided by zero; it has no size (PDFium itself gives pages without
// area the default size, so this is checked here rather than through a document).
TEST_F(RenderNotePageTest, BackgroundPdfBitmapSize) {
    const struct {
        const char* name;
        PdfPageInfo pdf;
        double scale, pixelRatio;
        int bound;
        std::optional<QSize> size;
    } cases[] = {
        {"ratio 1", {595, 842}, 1, 1, 2400, QSize(1200, 1698)},
        {"ratio 1 under a preview bound", {595, 842}, 720 / 1132.0, 1, 2400, QSize(1200, 1698)},
        {"PDF export", {595, 842}, 3.125, 3.125, 8192, QSize(2500, 3537)},
        {"small preview", {595, 842}, 0.2, 0.2, 2400, QSize(600, 849)},
        {"shortcut preview", {595, 842}, 480 / 1132.0, 480 / 1132.0, 720, QSize(508, 720)},
        {"wide preview", {595, 842}, 2, 2, 720, QSize(508, 720)},
        {"tall strip", {10, 14400}, 1, 1, 2400, QSize(1, 2400)},
        {"tall strip, exported", {10, 14400}, 3.125, 3.125, 8192, QSize(5, 8192)},
        {"wide strip", {14400, 10}, 3.125, 3.125, 2400, QSize(2400, 1)},
        {"no width", {0, 842}, 1, 1, 2400, std::nullopt},
        {"no height", {595, 0}, 1, 1, 2400, std::nullopt},
        {"negative", {-595, 842}, 1, 1, 2400, std::nullopt},
        {"infinite", {595, qInf()}, 1, 1, 2400, std::nullopt},
        {"not a number", {qQNaN(), 842}, 1, 1, 2400, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backgroundPdfBitmapSize(c.pdf, 800, c.scale, c.pixelRatio, c.bound), c.size) << c.name;
}

TEST_F(RenderNotePageTest, PdfPageLiesUnderTheContent) {
    PdfDocumentPtr document = settle(openPdfDocument(doctest::craftPdf(
                                         {{QSizeF(612, 792), 0, 0, 1}, {QSizeF(800, 1132), 1, 0, 0}})))
                                  .takeResult();
    auto page = std::make_shared<NotePage>(NotePageOptions{.pdfPage = 2});
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{0, 500}, {800, 500}}, 0xFF00FF00, 20, InkOptions{.z = 1}));
    for (double ratio : {1.0, 3.125}) {
        const QImage image = rendered(page, {.document = document, .imageMaxDimension = 8192, .pixelRatio = ratio});
        ASSERT_EQ(image.width(), std::lround(800 * ratio));
        EXPECT_EQ(QColor(image.pixel(int(200 * ratio), int(200 * ratio))), QColor(255, 0, 0)) << ratio;
        EXPECT_EQ(QColor(image.pixel(int(600 * ratio), int(200 * ratio))), QColor(Qt::white)) << ratio;
        EXPECT_EQ(QColor(image.pixel(int(200 * ratio), int(500 * ratio))), QColor(0, 255, 0)) << ratio;
    }
    document->dispose();
}

// A PDF page of 10 x 14,400 pt once asked for a bitmap 1,728,000 pixels high.
TEST_F(RenderNotePageTest, VeryTallPdfPageRendersWithinTheBound) {
    PdfDocumentPtr document =
        settle(openPdfDocument(doctest::craftPdf({{QSizeF(10, 14400), 1, 0, 0}}))).takeResult();
    auto page = std::make_shared<NotePage>(NotePageOptions{.width = 800, .height = 2400, .pdfPage = 1});
    for (double ratio : {1.0, 2.0}) {
        const QImage image = rendered(page, {.document = document, .pixelRatio = ratio});
        EXPECT_EQ(image.size(), QSize(800, 2400) * ratio);
    }
    document->dispose();
}

TEST_F(RenderNotePageTest, WhiteboardsRenderTheirBoundedSnapshot) {
    auto empty = std::make_shared<NotePage>(NotePageOptions{.whiteboard = true, .width = 100000, .height = 100000});
    EXPECT_EQ(rendered(empty).size(), QSize(880, 680));

    auto wide = std::make_shared<NotePage>(NotePageOptions{.paper = "plain", .whiteboard = true});
    wide->ink.append(std::make_shared<Ink>(QList<QPointF>{{1, 0}, {4999, 0}}, 0xFF000000, 1, InkOptions{.z = 1}));
    const double d = 2000 / 5080.0;
    EXPECT_EQ(rendered(wide).size(), QSize(2000, int(std::lround(82 * d))));
}

TEST_F(RenderNotePageTest, BoardSnapshotBoundsMovesAndScalesTheBoard) {
    auto board = std::make_shared<NotePage>(NotePageOptions{
        .paper = "grid", .ruleSpacing = 10, .ruleWidth = 1, .whiteboard = true,
        .drawingLayers = {{"base", "レイヤー1"}, {"hidden", "隠し", false}}});
    auto stroke = std::make_shared<Ink>(QList<QPointF>{{1, 0}, {4999, 0}}, 0xFF112233, 1,
                                        InkOptions{.z = 4, .penStyle = "pencil", .smooth = true,
                                                   .linePattern = "coarse", .pressures = {0.5, 0.9},
                                                   .nibs = {{0.9, 0.3}, {0.9, 0.3}}, .marker = true,
                                                   .stickyId = QStringLiteral("s1"),
                                                   .commentId = QStringLiteral("ink:1"),
                                                   .liveId = QStringLiteral("live")});
    // Hidden strokes and objects do not widen the board, yet they move with it.
    auto hidden = std::make_shared<Ink>(QList<QPointF>{{-9000, -9000}}, 0xFF000000, 4,
                                        InkOptions{.layerId = "hidden"});
    auto box = std::make_shared<NoteText>(QStringLiteral("メモ"), 0xFF000000, 100, 10,
                                          NoteTextOptions{.z = 2, .strokeWidth = 4, .width = 30, .height = 40,
                                                          .fontSize = 20});
    auto hiddenBox = std::make_shared<NoteText>(QString(), 0xFF000000, 9000, 9000,
                                                NoteTextOptions{.layerId = "hidden"});
    board->ink = {stroke, hidden};
    board->texts = {box, hiddenBox};
    const QByteArray before = QByteArray::fromStdString(boost::json::serialize(board->toJson()));

    const std::shared_ptr<const NotePage> snapshot = boardSnapshot(board);
    // Bounds: the stroke's squares (0..5000 by -1..1) and the box's square (side 50
    // around (115, 30): 90..140 by 5..55); grown by 40.
    const QRectF b(-40, -41, 5080, 136);
    const double d = 2000 / 5080.0;
    EXPECT_FALSE(snapshot->whiteboard);
    EXPECT_DOUBLE_EQ(snapshot->width, 2000);
    EXPECT_DOUBLE_EQ(snapshot->height, b.height() * d);
    EXPECT_DOUBLE_EQ(snapshot->ruleSpacing, 8);  // 10 x d, but never below 8
    EXPECT_DOUBLE_EQ(snapshot->ruleWidth, d);

    ASSERT_EQ(snapshot->ink.size(), 2);
    const Ink& moved = *snapshot->ink[0];
    EXPECT_NE(&moved, stroke.get());
    EXPECT_DOUBLE_EQ(moved.points[0].x(), (1 + 40) * d);
    EXPECT_DOUBLE_EQ(moved.points[0].y(), 41 * d);
    EXPECT_DOUBLE_EQ(moved.width(), d);
    EXPECT_EQ(moved.color(), 0xFF112233u);
    EXPECT_EQ(moved.pressures.items(), (QList<double>{0.5, 0.9}));
    EXPECT_EQ(moved.nibs.items(), (QList<QPointF>{{0.9, 0.3}, {0.9, 0.3}}));
    EXPECT_EQ(moved.penStyle(), QStringLiteral("pencil"));
    EXPECT_EQ(moved.linePattern(), QStringLiteral("coarse"));
    EXPECT_TRUE(moved.smooth());
    EXPECT_TRUE(moved.marker());
    EXPECT_EQ(moved.z(), 4);
    EXPECT_FALSE(moved.stickyId());
    EXPECT_FALSE(moved.commentId);
    EXPECT_FALSE(moved.liveId());
    EXPECT_EQ(snapshot->ink[1]->layerId(), QStringLiteral("hidden"));
    EXPECT_DOUBLE_EQ(snapshot->ink[1]->points[0].x(), (-9000 + 40) * d);

    const NoteText& scaled = *snapshot->texts[0];
    EXPECT_DOUBLE_EQ(scaled.x, 140 * d);
    EXPECT_DOUBLE_EQ(scaled.y, 51 * d);
    EXPECT_DOUBLE_EQ(scaled.width, 30 * d);
    EXPECT_DOUBLE_EQ(scaled.height, 40 * d);
    EXPECT_DOUBLE_EQ(scaled.fontSize, 20 * d);
    EXPECT_DOUBLE_EQ(scaled.strokeWidth, 4 * d);
    EXPECT_EQ(scaled.text, QStringLiteral("メモ"));

    // The board itself is untouched, and an ordinary page is its own snapshot.
    EXPECT_EQ(QByteArray::fromStdString(boost::json::serialize(board->toJson())), before);
    const std::shared_ptr<const NotePage> ordinary = plainPage();
    EXPECT_EQ(boardSnapshot(ordinary), ordinary);
}

// Photos: only objects of visible layers whose covering square reaches into the region
// are decoded. Undecodable bytes tell whether a photo was decoded: decoding them fails.
TEST_F(RenderNotePageTest, OnlyVisiblePhotosReachingTheRegionAreDecoded) {
    const struct {
        const char* name;
        QString layer;
        double x, y, angle;
        bool decoded;
    } cases[] = {
        {"inside", "base", 100, 100, 0, true},
        {"on a hidden layer", "hidden", 100, 100, 0, false},
        {"outside the region", "base", 600, 600, 0, false},
        // Its box (245..345) misses the region (0..240), its square (224.3..365.7) does not.
        {"rotated into the region", "base", 245, 245, std::numbers::pi / 4, true},
        {"square just touching", "base", 240 + 50 * (std::sqrt(2.0) - 1) + 1, 100, 0, false},
    };
    for (const auto& c : cases) {
        auto page = std::make_shared<NotePage>(
            NotePageOptions{.paper = "plain", .drawingLayers = {{"base", "レイヤー1"}, {"hidden", "隠し", false}}});
        page->texts.append(std::make_shared<NoteText>(
            QString(), 0xFF000000, c.x, c.y,
            NoteTextOptions{.z = 1, .layerId = c.layer, .width = 100, .height = 100,
                            .angle = c.angle, .photo = kUndecodable}));
        QFuture<QByteArray> rendering = settle(renderNotePage(page, {.region = QRectF(0, 0, 240, 240)}));
        if (c.decoded)
            EXPECT_THROW(rendering.waitForFinished(), PagePhotoDecodeError) << c.name;
        else
            EXPECT_NO_THROW(rendering.waitForFinished()) << c.name;
    }
}

TEST_F(RenderNotePageTest, PhotoOnAHiddenLayerIsNotPainted) {
    for (bool visible : {true, false}) {
        auto page = std::make_shared<NotePage>(
            NotePageOptions{.paper = "plain", .drawingLayers = {{"base", "レイヤー1"}, {"photos", "写真", visible}}});
        page->texts.append(std::make_shared<NoteText>(
            QString(), 0xFF000000, 100, 100,
            NoteTextOptions{.z = 1, .layerId = "photos", .width = 200, .height = 100,
                            .photo = solidPng(QSize(40, 20), QColor(200, 30, 30))}));
        const QImage image = rendered(page);
        EXPECT_EQ(QColor(image.pixel(200, 150)), visible ? QColor(200, 30, 30) : QColor(Qt::white)) << visible;
    }
}

// A page with a background image and two photos passes eight interruption tests: at the
// start, after the background, before and after each photo, before painting and after
// painting and encoding (one piece of work in a worker). Writing that starts at any of
// them ends the render with PreviewNotNeeded, and everything it decoded is given up.
TEST_F(RenderNotePageTest, InkInputInterruptsAtEveryTestAndReleasesEverything) {
    auto page = plainPage();
    page->image = solidPng(QSize(80, 113), QColor(220, 220, 180));
    for (double x : {100.0, 400.0}) {
        page->texts.append(std::make_shared<NoteText>(
            QString(), 0xFF000000, x, 300,
            NoteTextOptions{.z = 1, .width = 200, .height = 150, .photo = solidPng(QSize(60, 45), QColor(20, 90, 160))}));
    }
    PdfDocumentPtr document =
        settle(openPdfDocument(doctest::craftPdf({{QSizeF(595, 842)}}))).takeResult();
    auto pdfPage = std::make_shared<NotePage>(NotePageOptions{.pdfPage = 1});

    const struct {
        const char* name;
        NotePagePtr page;
        int tests;
    } pages[] = {{"image and photos", page, 8}, {"PDF page", pdfPage, 4}};
    for (const auto& p : pages) {
        int made = 0;
        setRenderInterruptionProbe([&](int test) { made = test; });
        ASSERT_NO_THROW(rendered(p.page, {.document = document, .interruptible = true})) << p.name;
        EXPECT_EQ(made, p.tests) << p.name;

        for (int at = 1; at <= p.tests; ++at) {
            const qint64 handles = ImageHandle::liveHandles();
            const qint64 pixels = ImageHandle::livePixels();
            const qint64 decoders = PagePhotoDecoder::liveDecoders();
            const qint64 bitmaps = PdfBitmap::liveBitmaps();
            setRenderInterruptionProbe([&](int test) {
                if (test == at)
                    write(true);
            });
            QFuture<QByteArray> rendering = renderNotePage(p.page, {.document = document, .interruptible = true});
            // Writing that is already going on ends the render before it waits for anything.
            if (at == 1) {
                EXPECT_TRUE(rendering.isFinished());
            }
            settle(rendering);
            EXPECT_THROW(rendering.waitForFinished(), PreviewNotNeeded) << p.name << " at " << at;
            EXPECT_EQ(ImageHandle::liveHandles(), handles) << p.name << " at " << at;
            EXPECT_EQ(ImageHandle::livePixels(), pixels) << p.name << " at " << at;
            EXPECT_EQ(PagePhotoDecoder::liveDecoders(), decoders) << p.name << " at " << at;
            EXPECT_EQ(PdfBitmap::liveBitmaps(), bitmaps) << p.name << " at " << at;
            write(false);
        }
    }
    // A render that may not give way ignores the writing.
    setRenderInterruptionProbe({});
    write(true);
    EXPECT_EQ(rendered(page).size(), QSize(800, 1132));
    document->dispose();
}

TEST_F(RenderNotePageTest, FailuresReleaseWhatWasDecoded) {
    auto page = plainPage();
    page->image = solidPng(QSize(80, 113), QColor(220, 220, 180));
    page->texts.append(std::make_shared<NoteText>(
        QString(), 0xFF000000, 100, 100,
        NoteTextOptions{.z = 1, .width = 100, .height = 100, .photo = solidPng(QSize(10, 10), Qt::red)}));
    page->texts.append(std::make_shared<NoteText>(
        QString(), 0xFF000000, 300, 100, NoteTextOptions{.z = 2, .width = 100, .height = 100, .photo = kUndecodable}));
    const qint64 handles = ImageHandle::liveHandles();
    const qint64 decoders = PagePhotoDecoder::liveDecoders();
    QFuture<QByteArray> rendering = settle(renderNotePage(page));
    EXPECT_THROW(rendering.waitForFinished(), PagePhotoDecodeError);
    EXPECT_EQ(ImageHandle::liveHandles(), handles);
    EXPECT_EQ(PagePhotoDecoder::liveDecoders(), decoders);
}

TEST_F(RenderNotePageTest, RenderLeavesThePageAsItWas) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.whiteboard = true});
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{10, 10}, {3000, 900}}, 0xFF000000, 3, InkOptions{.z = 1}));
    page->texts.append(std::make_shared<NoteText>(QStringLiteral("text"), 0xFF000000, 50, 50, NoteTextOptions{.z = 2}));
    const std::string before = boost::json::serialize(page->toJson());
    const qint64 revision = page->ink[0]->revision();
    rendered(page, {.maxDimension = 500});
    EXPECT_EQ(boost::json::serialize(page->toJson()), before);
    EXPECT_EQ(page->ink[0]->revision(), revision);
}

// The frozen copy has its own lists and objects; strokes and image bytes are shared.
TEST_F(RenderNotePageTest, PreviewSnapshotIsFrozenAgainstListAndObjectEdits) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.memo = QStringLiteral("memo")});
    page->image = solidPng(QSize(4, 4), Qt::blue);
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{1, 1}, {5, 5}}, 0xFF000000, 2, InkOptions{.z = 1}));
    page->texts.append(std::make_shared<NoteText>(QString(), 0xFF000000, 10, 20,
                                                  NoteTextOptions{.z = 2, .photo = solidPng(QSize(2, 2), Qt::red)}));
    const NotePagePtr snapshot = previewPageSnapshot(*page);

    ASSERT_EQ(snapshot->ink.size(), 1);
    EXPECT_EQ(snapshot->ink[0], page->ink[0]);
    EXPECT_EQ(snapshot->image->constData(), page->image->constData());
    ASSERT_EQ(snapshot->texts.size(), 1);
    EXPECT_NE(snapshot->texts[0], page->texts[0]);
    EXPECT_EQ(snapshot->texts[0]->photo->constData(), page->texts[0]->photo->constData());
    EXPECT_EQ(snapshot->id, page->id);
    EXPECT_EQ(snapshot->memo, page->memo);

    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{2, 2}}, 0xFF000000, 2, InkOptions{.z = 3}));
    page->ink.removeFirst();
    page->texts[0]->x = 500;
    page->texts.clear();
    ASSERT_EQ(snapshot->ink.size(), 1);
    EXPECT_EQ(snapshot->ink[0]->points.size(), 2);
    ASSERT_EQ(snapshot->texts.size(), 1);
    EXPECT_DOUBLE_EQ(snapshot->texts[0]->x, 10);
}

// On many workers the bands a page is painted in are shared out so that all workers'
// bands together hold no more than one page image: a printed page at 300 dpi rendered on
// sixteen workers holds its two halves' bands and their encoders in less than a quarter
// of its pixels (with bands of four megabytes each it holds a third).
TEST_F(RenderNotePageTest, BandsOnManyWorkersShareOnePageImage) {
    if (!testing_support::HeapPeak::available())
        GTEST_SKIP() << "the heap is counted only in the sanitized build";
    const NotePagePtr page = plainPage();
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{40, 40}, {760, 1090}}, 0xFF203080, 4.0));
    const int workers = pageRasterPool().maxThreadCount();
    pageRasterPool().setMaxThreadCount(16);
    std::size_t peak = 0;
    QByteArray png;
    {
        testing_support::HeapPeak heap;
        png = engine::takeResult(settle(renderNotePage(page, {.pixelRatio = 3.125})));
        peak = heap.peakBytes();
    }
    pageRasterPool().setMaxThreadCount(workers);
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_EQ(image.size(), QSize(2500, 3538));
    const std::size_t pixels = std::size_t(image.width()) * std::size_t(image.height()) * 4;
    EXPECT_LT(peak, pixels / 4) << "peak " << peak << " of " << pixels;
    EXPECT_NE(image.pixel(1250, 1766) & 0xFFFFFF, 0xFFFFFFu);  // the stroke is there
}

// A render to an image holds the pixels the PNG of the same render holds, opaque, whether
// the page is painted in one part or in two halves, in one band or in several; it fails
// as the PNG's render does.
TEST_F(RenderNotePageTest, AnImageRenderHoldsThePixelsOfItsPng) {
    const NotePagePtr page = std::make_shared<NotePage>(NotePageOptions{.paper = "grid"});
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{40, 40}, {420, 700}, {760, 1090}}, 0xFF203080, 4.0));
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{700, 60}, {90, 1000}}, 0x80C03020, 12.0));
    const int workers = pageRasterPool().maxThreadCount();
    const struct {
        int workers;
        double pixelRatio;
    } cases[] = {{1, 1}, {16, 1}, {16, 3.125}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workers * 1000 + c.pixelRatio);
        pageRasterPool().setMaxThreadCount(c.workers);
        const QImage image = engine::takeResult(settle(renderNotePageImage(page, {.pixelRatio = c.pixelRatio})));
        const QImage png = rendered(page, {.pixelRatio = c.pixelRatio}).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.format(), QImage::Format_RGB32);
        ASSERT_EQ(image.size(), png.size());
        EXPECT_TRUE(image == png);
    }
    pageRasterPool().setMaxThreadCount(workers);
    QString failure;
    try {
        settle(renderNotePageImage(plainPage(), {.region = QRectF(900, 0, 100, 100)})).waitForFinished();
    } catch (const StateError& error) {
        failure = error.message();
    }
    EXPECT_EQ(failure, QStringLiteral("範囲が空です"));
}
