#include "documents/PdfEngine.h"

#include "DocumentTestSupport.h"
#include "RenderNotePageTestSupport.h"
#include "PdfCraft.h"
#include "engine/Futures.h"
#include "model/FormatError.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace notes;
using doctest::settle;
using doctest::craftPdf;

namespace {

// Runs the event loop until the future has finished and gives it back.
PdfDocumentPtr openCrafted(const QList<doctest::CraftedPdfPage>& pages) {
    QFuture<PdfDocumentPtr> opening = settle(openPdfDocument(craftPdf(pages)));
    return engine::takeResult(opening);
}

PdfBitmapPtr render(const PdfDocumentPtr& document, qint64 index, QSize size) {
    return engine::takeResult(settle(renderPdfPage(document, index, size)));
}

}  // namespace

TEST(PdfEngine, OpensFromBytesWithEachPageSizeInPoints) {
    settle(pdfEngineReady());
    const qint64 before = PdfDocument::liveDocuments();
    PdfDocumentPtr document = openCrafted({{QSizeF(595.5, 842)}, {QSizeF(300, 200)}});
    ASSERT_EQ(document->pageCount(), 2);
    EXPECT_DOUBLE_EQ(document->pages()[0].width, 595.5);
    EXPECT_DOUBLE_EQ(document->pages()[0].height, 842);
    EXPECT_DOUBLE_EQ(document->pages()[1].width, 300);
    EXPECT_DOUBLE_EQ(document->pages()[1].height, 200);
    EXPECT_EQ(PdfDocument::liveDocuments(), before + 1);

    // Two documents of equal bytes are two documents, each with a serial of its own.
    PdfDocumentPtr second = openCrafted({{QSizeF(595.5, 842)}, {QSizeF(300, 200)}});
    EXPECT_NE(document->serial(), second->serial());

    document->dispose();
    second->dispose();
    EXPECT_TRUE(document->isDisposed());
    EXPECT_EQ(document->pageCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(PdfDocument::liveDocuments(), before);
}

TEST(PdfEngine, BytesThatAreNoPdfFailToOpen) {
    QByteArray damaged = craftPdf({{QSizeF(200, 100)}});
    damaged.truncate(60);
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("not a pdf at all"), doctest::pngThumbnail(), damaged, QByteArray("%PDF-1.7\n")}) {
        QFuture<PdfDocumentPtr> opening = settle(openPdfDocument(bytes));
        EXPECT_THROW(opening.waitForFinished(), PdfOpenError);
    }
}

TEST(PdfEngine, RendersTheWholePageOnWhiteAtTheSizeAsked) {
    PdfDocumentPtr document = openCrafted({{QSizeF(200, 100), 1, 0, 0}});
    const qint64 bitmaps = PdfBitmap::liveBitmaps();
    PdfBitmapPtr bitmap = render(document, 0, QSize(400, 200));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(400, 200));
    EXPECT_EQ(PdfBitmap::liveBitmaps(), bitmaps + 1);

    ImageHandle image = engine::takeResult(settle(pdfBitmapImage(bitmap)));
    bitmap->release();
    EXPECT_EQ(PdfBitmap::liveBitmaps(), bitmaps);
    ASSERT_EQ(image.image().size(), QSize(400, 200));
    // The left half is the page's red fill, the right half the white of the page.
    EXPECT_EQ(image.image().pixel(50, 100), qRgb(255, 0, 0));
    EXPECT_EQ(image.image().pixel(350, 100), qRgb(255, 255, 255));
    document->dispose();
}

TEST(PdfEngine, RenderRefusesPagesOutsideTheDocumentAndDisposedDocuments) {
    PdfDocumentPtr document = openCrafted({{QSizeF(200, 100)}});
    for (qint64 index : {qint64(-1), qint64(1), qint64(1) << 40}) {
        QFuture<PdfBitmapPtr> rendering = settle(renderPdfPage(document, index, QSize(10, 10)));
        EXPECT_THROW(rendering.waitForFinished(), PdfPageRangeError) << index;
    }
    // A size without pixels renders nothing.
    EXPECT_EQ(render(document, 0, QSize(0, 10)), nullptr);
    document->dispose();
    QFuture<PdfBitmapPtr> rendering = settle(renderPdfPage(document, 0, QSize(10, 10)));
    EXPECT_THROW(rendering.waitForFinished(), StateError);
}

// A document disposed while a page renders stays open for that render, which finishes.
TEST(PdfEngine, DisposeDuringARenderLetsTheRenderFinish) {
    PdfDocumentPtr document = openCrafted({{QSizeF(200, 100)}});
    const qint64 open = PdfDocument::liveDocuments();
    QFuture<PdfBitmapPtr> rendering = renderPdfPage(document, 0, QSize(800, 400));
    document->dispose();
    PdfBitmapPtr bitmap = engine::takeResult(settle(rendering));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->size(), QSize(800, 400));
    QCoreApplication::processEvents();
    EXPECT_EQ(PdfDocument::liveDocuments(), open - 1);
}
