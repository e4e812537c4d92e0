// The PDF page and the photos on the page canvas: the PDF page lies under the ink (also
// against a stored image; scripts/update-goldens writes it anew) and follows page
// switches, photo objects decode while they are in view and come back at once, and the
// paper hash takes a background photo's identity.

#include "corvelle_ui/support/PointerScript.h"
#include "design/PagePreview.h"
#include "documents/PdfEngine.h"
#include "documents/PdfRasterCache.h"
#include "editor/EditorObservables.h"
#include "editor/NoteImageNode.h"
#include "editor/NoteObjectNode.h"
#include "editor/PageCanvas.h"
#include "editor/PageSurfaceNode.h"
#include "editor/PdfPageSurfaceNode.h"
#include "ink/CommittedInkLayer.h"
#include "ink/LiveInkCache.h"
#include "model/Ink.h"
#include "model/NoteText.h"
#include "support/GoldenImage.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Two A4 pages: the first with a black square at (100, 100)-(300, 300) points, the second
// blank.
QByteArray squarePdf() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRectF(100, 100, 200, 200), Qt::black);
    writer.newPage();
    painter.end();
    return bytes;
}

QByteArray jpeg(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

struct Canvas {
    series::testing::ManualGestureTimers timers;
    RepaintCounter liveRepaint;
    LiveInkCache liveCache;
    CommittedInkRetainer retainer;
    PageCanvas canvas;
    PageCanvasInput input;

    explicit Canvas(QList<NotePagePtr> pages, PdfDocumentPtr pdf = nullptr, bool previewsPaused = false) {
        input.pages = std::move(pages);
        input.previewsPaused = previewsPaused;
        input.liveRepaint = &liveRepaint;
        input.liveCache = &liveCache;
        input.committedInk = &retainer;
        input.pdfDocument = std::move(pdf);
        canvas.resize(700, 990);
        canvas.build(input);
        canvas.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        testing_support::drainPostedEvents();
    }
    ~Canvas() { canvas.root()->clearChildren(); }

    QImage shot() {
        QImage image(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        canvas.render(&image);
        return image;
    }
    // A page point on the canvas (zoom 1).
    QPoint at(QPointF pagePoint) const {
        const CanvasLayout& layout = canvas.layout();
        return (layout.pageBox.topLeft() + pagePoint * layout.pageScale).toPoint();
    }
};

NotePagePtr pdfPage(int number) {
    return std::make_shared<NotePage>(NotePageOptions{.width = 595, .height = 842, .pdfPage = number});
}

// Whether the PDF node shows an image at least as wide as the render it asked for last.
bool pdfSharp(Canvas& c) {
    PdfPageSurfaceNode* node = c.canvas.pdfNode();
    c.canvas.update();
    return node && !node->model().image().isNull() && node->model().lastRequestedSize() &&
           node->model().image().width() >= node->model().lastRequestedSize()->width();
}

// Rendered pages agree with the stored one when at most one pixel in a hundred differs by
// more than a few shades (the rasteriser's antialiasing may move a little).
::testing::AssertionResult closeEnough(const QImage& rendered, const QImage& stored) {
    const QImage a = rendered.convertToFormat(QImage::Format_ARGB32);
    const QImage b = stored.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                std::abs(qBlue(p) - qBlue(q)) > 24 || std::abs(qAlpha(p) - qAlpha(q)) > 24)
                ++differing;
        }
    if (differing <= qint64(a.width()) * a.height() / 100)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ";
}

}  // namespace

TEST(PageBackgroundNodes, ThePdfPageLiesUnderTheInkAndIsSharpOnceRendered) {
    PdfRasterCache::shared().clear();
    PdfDocumentPtr pdf = testing_support::waitFor(openPdfDocumentWhenReady(squarePdf()));
    NotePagePtr first = pdfPage(1);
    // A thick red stroke across the square.
    first->ink.append(std::make_shared<Ink>(QList<QPointF>{{120, 200}, {280, 200}}, 0xFFFF0000, 12.0));
    Canvas c({first, pdfPage(2)}, pdf);

    PdfPageSurfaceNode* node = c.canvas.pdfNode();
    ASSERT_NE(node, nullptr);
    // Above the paper, beneath the page's layers.
    const auto& children = c.canvas.pageBox()->children();
    int surfaceAt = -1, pdfAt = -1, layersAt = -1;
    for (int i = 0; i < int(children.size()); ++i) {
        if (children[i].get() == c.canvas.surfaceNode())
            surfaceAt = i;
        if (children[i].get() == node)
            pdfAt = i;
        if (children[i].get() == c.canvas.pageLayersNode())
            layersAt = i;
    }
    EXPECT_LT(surfaceAt, pdfAt);
    EXPECT_LT(pdfAt, layersAt);

    ASSERT_TRUE(waitUntil([&] { return pdfSharp(c); }));
    // The request follows the page box at zoom 1 (device pixel ratio 1 offscreen).
    EXPECT_EQ(node->model().lastRequestedSize()->width(), int(std::ceil(c.canvas.layout().pageBox.width() - 1e-6)));
    const QImage shot = c.shot();
    EXPECT_LT(qGray(shot.pixel(c.at({150, 150}))), 40) << "the PDF's black square";
    EXPECT_GT(qGray(shot.pixel(c.at({400, 500}))), 230) << "white beside it";
    const QColor ink = shot.pixelColor(c.at({200, 200}));
    EXPECT_GT(ink.red(), 200);
    EXPECT_LT(ink.green(), 60) << "the ink lies above the PDF";
    EXPECT_EQ(node->model().retiredImages(), 0) << "the frame drawn let the replaced images go";

    // A switch to the second page never shows the first page's image.
    const qint64 shownKey = node->model().image().image().cacheKey();
    c.input.index = 1;
    c.canvas.build(c.input);
    ASSERT_EQ(c.canvas.pdfNode(), node);
    EXPECT_EQ(node->model().inputs().pageNumber, 2);
    EXPECT_TRUE(node->model().image().isNull() || node->model().image().image().cacheKey() != shownKey);

    // A page without a PDF page has no PDF node.
    c.input.pages[1] = std::make_shared<NotePage>();
    c.canvas.build(c.input);
    EXPECT_EQ(c.canvas.pdfNode(), nullptr);
}

// The whole canvas of a PDF page with a square and text lines, written over in two
// colours, against the stored image.
TEST(PdfPageUnderInkGolden, APdfPageWithInkAgreesWithTheStoredImage) {
    PdfRasterCache::shared().clear();
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(QRectF(100, 100, 200, 200), Qt::black);
        for (int i = 0; i < 12; ++i)
            painter.fillRect(QRectF(60, 360 + i * 30, 470, 2), QColor(90, 90, 90));
        painter.setPen(QPen(QColor(200, 40, 40), 3));
        painter.drawRect(QRectF(380, 120, 150, 120));
        painter.end();
    }
    PdfDocumentPtr pdf = testing_support::waitFor(openPdfDocumentWhenReady(bytes));
    NotePagePtr page = pdfPage(1);
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{120, 200}, {200, 240}, {280, 200}}, 0xFFFF0000, 12.0));
    page->ink.append(
        std::make_shared<Ink>(QList<QPointF>{{80, 420}, {200, 470}, {320, 430}, {500, 520}}, 0xFF1E50C8, 5.0));
    Canvas c({page}, pdf);
    ASSERT_TRUE(waitUntil([&] { return pdfSharp(c); }));
    testing_support::drainPostedEvents();
    EXPECT_TRUE(testing_support::matchesGolden(c.shot(), QStringLiteral(QV_TEST_DATA_DIR "/golden"),
                                               QStringLiteral("pdf_page_under_ink"), closeEnough));
}

TEST(PageBackgroundNodes, PhotoObjectsDecodeInViewAndReappearAtOnce) {
    NoteImageModel::clearReady();
    auto page = std::make_shared<NotePage>();
    auto photo = std::make_shared<NoteText>(
        QString(), 0xFF000000, 100, 100,
        NoteTextOptions{.z = page->nextZ(), .width = 300, .height = 200, .photo = jpeg({900, 600}, Qt::blue)});
    page->texts.append(photo);
    Canvas c({page});

    NoteObjectNode* node = nullptr;
    for (series::CanvasNode* layer : c.canvas.pageLayerNodes())
        if (auto* object = dynamic_cast<NoteObjectNode*>(layer))
            node = object;
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->photo(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !node->photo()->picture().isNull(); }));
    // Fill, 2048 at most; drawn by the object's painter.
    EXPECT_EQ(node->photo()->model()->fit(), NoteImageFit::Fill);
    testing_support::drainPostedEvents();
    const QImage shot = c.shot();
    const QColor inside = shot.pixelColor(c.at({250, 200}));
    EXPECT_GT(inside.blue(), 200);
    EXPECT_LT(inside.red(), 60);

    // Scrolled away: no decode is kept. Back: the last picture shows at once.
    c.canvas.setVisibleRegion(QRectF(0, 700, 800, 400));
    EXPECT_FALSE(node->photo()->kept());
    c.canvas.setVisibleRegion(QRectF(0, 0, 800, 400));
    EXPECT_TRUE(node->photo()->kept());
    EXPECT_FALSE(node->photo()->picture().isNull());
    // Touching at an edge is not in view.
    c.canvas.setVisibleRegion(QRectF(0, 300, 800, 400));
    EXPECT_FALSE(node->photo()->kept());
}

TEST(PageBackgroundNodes, TheBackgroundPhotoIsContainedAndThePaperHashTakesItsIdentity) {
    const QByteArray bytes = jpeg({400, 200}, Qt::green);
    auto page = std::make_shared<NotePage>(NotePageOptions{.image = bytes});
    Canvas c({page});
    NoteImageNode* background = c.canvas.backgroundNode();
    ASSERT_NE(background, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !background->picture().isNull(); }));
    EXPECT_EQ(background->model()->fit(), NoteImageFit::Contain);
    c.canvas.update();
    testing_support::drainPostedEvents();
    const QImage shot = c.shot();
    // Contained: the picture's band across the middle, the sheet above it.
    EXPECT_GT(shot.pixelColor(c.at({400, 566})).green(), 200);
    EXPECT_LT(shot.pixelColor(c.at({400, 566})).red(), 60);
    EXPECT_GT(qGray(shot.pixel(c.at({400, 60}))), 200);

    // The same buffer hashes the same; equal bytes in another buffer count as another photo.
    NotePage same(NotePageOptions{.image = page->image});
    QByteArray copy(bytes.constData(), bytes.size());
    NotePage other(NotePageOptions{.image = copy});
    EXPECT_EQ(paperHash(*page), paperHash(same));
    EXPECT_NE(paperHash(*page), paperHash(other));
}

TEST(PageBackgroundNodes, ANeighbouringPageShowsItsPdfPageAndPhotoUntilItsPictureArrives) {
    PdfRasterCache::shared().clear();
    PdfDocumentPtr pdf = testing_support::waitFor(openPdfDocumentWhenReady(squarePdf()));
    // The current page is the blank second PDF page; the one below shows the square.
    NotePagePtr current = pdfPage(2);
    NotePagePtr below = pdfPage(1);
    NotePagePtr photoPage = std::make_shared<NotePage>(NotePageOptions{.image = jpeg({200, 100}, Qt::green)});
    // The pictures of the neighbours wait (as while writing): their fallback shows.
    Canvas c({current, below, photoPage}, pdf, /*previewsPaused=*/true);
    c.canvas.setViewTransform(QTransform::fromScale(0.3, 0.3));
    c.canvas.buildNeighbours();

    PagePreview* preview = c.canvas.neighbourPreviews().value(QStringLiteral("adjacent-") + below->id);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(preview->showsFallback());
    PdfPageSurfaceNode* surface = nullptr;
    for (const auto& child : preview->fallbackLayer()->children())
        if (auto* node = dynamic_cast<PdfPageSurfaceNode*>(child.get()))
            surface = node;
    ASSERT_NE(surface, nullptr);
    const PdfPageSurfaceInputs& inputs = surface->model().inputs();
    EXPECT_EQ(inputs.pageNumber, 1);
    EXPECT_EQ(inputs.dpi, std::optional<int>(PageCanvas::kNeighbourPdfDpi));
    EXPECT_EQ(inputs.zoom, nullptr);
    EXPECT_DOUBLE_EQ(inputs.scale, 0.3);
    EXPECT_EQ(c.canvas.pdfNode()->model().inputs().pageNumber, 2) << "the current page keeps its own";

    ASSERT_TRUE(waitUntil([&] {
        c.canvas.update();
        return !surface->model().image().isNull() && surface->model().lastRequestedSize();
    }));
    // At most 144 dpi: two pixels per point.
    EXPECT_LE(surface->model().lastRequestedSize()->width(), 2 * 595);
    const QImage shot = c.shot();
    const double unit = preview->bounds().width() / 595;
    const QPointF inSquare = preview->deviceTransform().map(QPointF(200, 200) * unit);
    const QPointF beside = preview->deviceTransform().map(QPointF(450, 600) * unit);
    ASSERT_TRUE(QRectF(shot.rect()).contains(inSquare));
    EXPECT_LT(qGray(shot.pixel(inSquare.toPoint())), 60) << "the neighbour's PDF square";
    EXPECT_GT(qGray(shot.pixel(beside.toPoint())), 200);

    // The photo page's fallback fills its box with the photo at scale 1.
    PagePreview* photoPreview = c.canvas.neighbourPreviews().value(QStringLiteral("adjacent-") + photoPage->id);
    if (photoPreview) {
        NoteImageNode* photo = nullptr;
        for (const auto& child : photoPreview->fallbackLayer()->children())
            if (auto* node = dynamic_cast<NoteImageNode*>(child.get()))
                photo = node;
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->model()->fit(), NoteImageFit::Fill);
    }

    // The pages switch: the page that was below becomes current and its node shows page 1,
    // never page 2's image; the former current page is now a neighbour with page 2.
    const qint64 page2Key = c.canvas.pdfNode()->model().image().isNull()
                                ? -1
                                : c.canvas.pdfNode()->model().image().image().cacheKey();
    c.input.index = 1;
    c.canvas.build(c.input);
    EXPECT_EQ(c.canvas.pdfNode()->model().inputs().pageNumber, 1);
    const ImageHandle& shown = c.canvas.pdfNode()->model().image();
    EXPECT_TRUE(shown.isNull() || shown.image().cacheKey() != page2Key);
    PagePreview* above = c.canvas.neighbourPreviews().value(QStringLiteral("adjacent-") + current->id);
    ASSERT_NE(above, nullptr);
    bool abovePdf = false;
    for (const auto& child : above->fallbackLayer()->children())
        if (auto* node = dynamic_cast<PdfPageSurfaceNode*>(child.get()))
            abovePdf = node->model().inputs().pageNumber == 2;
    EXPECT_TRUE(abovePdf);
}

TEST(PageBackgroundNodes, APinchOfSixtyStepsAsksAtMostOneSharpRenderPerHalfStep) {
    PdfRasterCache::shared().clear();
    PdfDocumentPtr pdf = testing_support::waitFor(openPdfDocumentWhenReady(squarePdf()));
    Canvas c({pdfPage(1)}, pdf);
    PdfPageSurfaceNode* node = c.canvas.pdfNode();
    ASSERT_NE(node, nullptr);
    auto sharp = [&] {
        c.canvas.update();
        return !node->model().isZoomTimerPending() && node->model().lastRequestedSize() &&
               !node->model().image().isNull() &&
               node->model().image().width() >= node->model().lastRequestedSize()->width();
    };
    ASSERT_TRUE(waitUntil(sharp));
    const qint64 before = node->model().generation();
    const QSize atOne = *node->model().lastRequestedSize();

    // From zoom 1 to 2 about the middle, one frame per step, as fast as frames come.
    const QPointF focus(350, 495);
    for (int step = 1; step <= 60; ++step) {
        const double zoom = 1.0 + step / 60.0;
        c.canvas.setViewTransform(QTransform::fromTranslate(focus.x(), focus.y())
                                      .scale(zoom, zoom)
                                      .translate(-focus.x(), -focus.y()));
        c.canvas.repaint();
        QCoreApplication::processEvents();
    }
    // The zoom in use changes first; the request for its size comes with the next build.
    ASSERT_TRUE(waitUntil([&] {
        return node->model().zoomInUse() == 2.0 && node->model().lastRequestedSize() &&
               node->model().lastRequestedSize()->width() > atOne.width() && sharp();
    }));
    // Two half steps crossed (1.5 and 2): at most one render each; once the zoom rests,
    // exactly the one of zoom 2 is shown.
    const qint64 renders = node->model().generation() - before;
    EXPECT_GE(renders, 1);
    EXPECT_LE(renders, 2);
    EXPECT_NEAR(node->model().lastRequestedSize()->width(), 2 * atOne.width(), 1);
}
