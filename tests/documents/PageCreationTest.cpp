// Pages from PDF documents and pictures: sizes, PDF page numbers across joins, and a
// result that stays as it was when something fails.

#include "ImportTestSupport.h"
#include "PdfCraft.h"

#include "documents/ImageHandle.h"
#include "documents/PageCreation.h"
#include "documents/PagePhotoCodec.h"
#include "documents/PdfEngine.h"
#include "documents/PdfJoin.h"

#include <QSet>

// qpdf's handles are std::shared_ptr throughout (no PointerHolder).
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>

using doctest::CraftedPdfPage;
using doctest::craftPdf;
using doctest::failureText;
using notes::PageCreationResult;

namespace {

// Page size in points. At the notebook width of 800 it gives a height of 800 * 841.89 / 595.28 =
// 1131.4, and 565.7 when turned, the figures the tests below expect.
const QSizeF kA4(595.28, 841.89);

// The tests compare a fresh call with bytes kept from an earlier one, so equal arguments must give
// equal bytes.
QByteArray pdfOfPages(int count, QSizeF size = kA4) {
    return craftPdf(QList<CraftedPdfPage>(count, CraftedPdfPage{size}));
}

// The document qpdf writes of `pdf` with the given passwords.
QByteArray protectedPdf(const QByteArray& pdf, const char* user, const char* owner) {
    // qpdf reads from the memory of `pdf` without copying it, so those bytes have to stay alive
    // until the writer is done.
    QPDF source;
    source.setSuppressWarnings(true);
    source.processMemoryFile("test", pdf.constData(), size_t(pdf.size()));
    QPDFWriter writer(source);
    writer.setOutputMemory();
    // Every permission is granted, so the passwords alone decide what a reader can do. An empty
    // user password gives a file that opens without asking.
    writer.setR6EncryptionParameters(user, owner, true, true, true, true, true, true, qpdf_r3p_full, true);
    writer.write();
    // The buffer exists only after write(). It is copied into the returned array because it goes
    // away with this shared pointer.
    const auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// Page sizes in points as the PDF reader sees them.
QList<QSizeF> pageSizes(const QByteArray& pdf) {
    notes::PdfDocumentPtr document = testing_support::waitFor(notes::openPdfDocument(pdf));
    QList<QSizeF> sizes;
    for (const notes::PdfPageInfo& page : document->pages())
        sizes.append(QSizeF(page.width, page.height));
    // The sizes are copied out first, then the document is let go of explicitly, since a later
    // test counts the documents still alive.
    document->dispose();
    return sizes;
}

// The result is taken by value and moved on, so a caller that passes a named result keeps its own
// and can check that it did not change.
PageCreationResult appended(PageCreationResult result, const QByteArray& pdf) {
    return testing_support::waitFor(notes::appendPdfPages(std::move(result), pdf));
}

// PDF page numbers start at 1, which leaves 0 free to mark a page that shows no PDF page.
QList<qint64> pdfPages(const PageCreationResult& result) {
    QList<qint64> numbers;
    for (const notes::NotePagePtr& page : result.pages)
        numbers.append(page->pdfPage.value_or(0));
    return numbers;
}

}  // namespace

TEST(PageCreation, PageHeightFollowsTheSourceWithinItsBounds) {
    // The height is 800 * height / width, held between 300 and 2400: 100 x 500 would give 4000 and
    // is cut to 2400, 1000 x 100 would give 80 and is raised to 300. A width of 0 gives the upper
    // bound instead of a division by zero.
    const struct {
        double width, height, expected;
    } table[] = {
        {595.28, 841.89, 1131.4}, {841.89, 595.28, 565.7}, {100, 500, 2400}, {1000, 100, 300},
        {0, 500, 2400},           {0, 0, 2400},            {800, 800, 800},
    };
    for (const auto& row : table)
        EXPECT_NEAR(notes::importedPageHeight(row.width, row.height), row.expected, 0.05)
            << row.width << " x " << row.height;
}

TEST(PageCreation, PdfPagesBecomePlainPagesOfTheirProportions) {
    const QByteArray pdf = craftPdf({CraftedPdfPage{kA4}, CraftedPdfPage{kA4.transposed()},
                                     CraftedPdfPage{QSizeF(100, 500)}, CraftedPdfPage{QSizeF(1000, 100)}});
    const PageCreationResult result = appended({}, pdf);
    // Asserted, not expected, because the loop below indexes four pages.
    ASSERT_EQ(result.pages.size(), 4);
    EXPECT_EQ(result.pdf, pdf);  // the first PDF is kept exactly as given
    EXPECT_EQ(pdfPages(result), (QList<qint64>{1, 2, 3, 4}));
    const double heights[] = {1131.4, 565.7, 2400, 300};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(result.pages[i]->paper, "plain");
        EXPECT_EQ(result.pages[i]->width, 800);
        EXPECT_NEAR(result.pages[i]->height, heights[i], 0.05) << i;
    }
}

TEST(PageCreation, AppendingJoinsThePdfAndNumbersTheNewPagesAfterIt) {
    const QSizeF letter(612, 792);
    const PageCreationResult five = appended({}, pdfOfPages(5));
    // The three added pages differ in size from their neighbours, so a wrong order or a shifted
    // number shows up in the sizes read back. Their numbers run on from the five before: 6, 7, 8.
    const PageCreationResult eight = appended(five, craftPdf({CraftedPdfPage{letter}, CraftedPdfPage{kA4},
                                                                CraftedPdfPage{QSizeF(300, 150)}}));
    EXPECT_EQ(pdfPages(eight), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(eight.pages[i], five.pages[i]);  // the earlier pages as they were
    EXPECT_EQ(five.pages.size(), 5);               // the result passed in is not changed
    EXPECT_EQ(five.pdf, pdfOfPages(5));
    // The PDF is optional, and reading it while empty would be undefined, so the test stops here
    // without one.
    ASSERT_TRUE(eight.pdf);
    const QList<QSizeF> sizes = pageSizes(*eight.pdf);
    const QList<QSizeF> expected{kA4, kA4, kA4, kA4, kA4, letter, kA4, QSizeF(300, 150)};
    ASSERT_EQ(sizes.size(), expected.size());
    for (int i = 0; i < sizes.size(); ++i) {
        EXPECT_NEAR(sizes[i].width(), expected[i].width(), 0.01) << i;
        EXPECT_NEAR(sizes[i].height(), expected[i].height(), 0.01) << i;
    }
}

TEST(PageCreation, ManyPagesGetIdsOfTheirOwn) {
    const PageCreationResult result = appended({}, pdfOfPages(300, QSizeF(200, 200)));
    // Repeated ids fall together in a set, so it holds 300 only when no two pages share one.
    QSet<QString> ids;
    for (const notes::NotePagePtr& page : result.pages)
        ids.insert(page->id);
    EXPECT_EQ(ids.size(), 300);
}

TEST(PageCreation, MergingMovesPdfPagesPastTheNotebooksOwn) {
    const notes::NotePagePtr picture = testing_support::waitFor(notes::imageNotePage(doctest::encodeImage(40, 30, "PNG")));
    PageCreationResult result = appended({}, pdfOfPages(2, QSizeF(300, 400)));
    // The pages are now PDF page 1, the picture, PDF page 2 and a blank page, so numbered and
    // unnumbered pages alternate.
    result.pages.insert(1, picture);
    result.pages.append(std::make_shared<notes::NotePage>());

    // Nothing to merge without a PDF on both sides.
    const PageCreationResult unmerged = testing_support::waitFor(notes::mergePageCreation(std::nullopt, result));
    EXPECT_EQ(unmerged.pages, result.pages);

    // The ten pages already there come first, so 1 and 2 become 10 + 1 = 11 and 10 + 2 = 12, while
    // pages without a PDF page stay without one.
    const PageCreationResult merged = testing_support::waitFor(notes::mergePageCreation(pdfOfPages(10), result));
    EXPECT_EQ(pdfPages(merged), (QList<qint64>{11, 0, 12, 0}));
    EXPECT_EQ(pdfPages(result), (QList<qint64>{1, 0, 2, 0}));  // copies were changed, not the pages
    EXPECT_EQ(merged.pages[1]->id, picture->id);
    // Even a page whose number does not change is a new object; it keeps its id and its picture.
    EXPECT_NE(merged.pages[1], picture);
    EXPECT_EQ(merged.pages[1]->image, picture->image);
    ASSERT_TRUE(merged.pdf);
    const QList<QSizeF> sizes = pageSizes(*merged.pdf);
    ASSERT_EQ(sizes.size(), 12);
    // Index 10 is the first page of the added PDF, 400 points high where the ten before it are
    // 841.89.
    EXPECT_NEAR(sizes[10].height(), 400, 0.01);
}

TEST(PageCreation, FailuresLeaveTheResultAsItWasAndReleaseEverything) {
    const PageCreationResult five = appended({}, pdfOfPages(5));
    // Anything still posted from building `five` runs before the count is taken, so that it cannot
    // shift the baseline.
    testing_support::drainPostedEvents();
    const qint64 openBefore = notes::PdfDocument::liveDocuments();
    const struct {
        const char* what;
        QByteArray pdf;
        const char* message;  // a fragment of the failure's text
    } table[] = {
        {"no PDF", QByteArray("just some text, not a document"), "not a PDF"},
        {"damaged", QByteArray("%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 9 0 R"), "<other error"},
        {"password", protectedPdf(pdfOfPages(2), "user", "owner"), "password"},
        {"no pages", craftPdf({}), "PDFにページがありません。"},
    };
    for (const auto& row : table) {
        // Each bad PDF is tried both as the first one and as an addition to five pages, where a
        // join would be needed.
        for (const PageCreationResult& base : {PageCreationResult{}, five}) {
            const QString failure = failureText(notes::appendPdfPages(base, row.pdf));
            EXPECT_TRUE(failure.contains(QString::fromUtf8(row.message))) << row.what << ": " << failure.toStdString();
            // Here the bad PDF takes the place of the notebook's own, and the good one is what
            // gets added.
            const QString merging = failureText(notes::mergePageCreation(row.pdf, five));
            // What merging says about a PDF without pages is not checked. The merge still runs, so
            // documents it left open would show in the count below.
            if (QByteArrayView(row.message) != "PDFにページがありません。") {
                EXPECT_TRUE(merging.startsWith("<other error")) << row.what << ": " << merging.toStdString();
            }
        }
        // Counted after each row, so a document left open is reported against the input that
        // caused it.
        testing_support::drainPostedEvents();
        EXPECT_EQ(notes::PdfDocument::liveDocuments(), openBefore) << row.what;
    }
    EXPECT_EQ(five.pages.size(), 5);
    EXPECT_EQ(five.pdf, pdfOfPages(5));
}

TEST(PageCreation, JoinedPdfCarriesNoEncryption) {
    // Protected by an owner password only: readable, so it may be joined.
    const QByteArray ownerOnly = protectedPdf(pdfOfPages(3), "", "owner");
    // A first PDF is kept byte for byte, encryption included, so a one-page PDF goes in before it
    // to make a real join happen.
    const PageCreationResult result = appended(appended({}, pdfOfPages(1)), ownerOnly);
    ASSERT_TRUE(result.pdf);
    // Asked of qpdf directly: a file with an empty user password opens like a plain one, so
    // reading its pages would not reveal the encryption.
    QPDF joined;
    joined.setSuppressWarnings(true);
    joined.processMemoryFile("joined", result.pdf->constData(), size_t(result.pdf->size()));
    EXPECT_FALSE(joined.isEncrypted());
    EXPECT_EQ(pageSizes(*result.pdf).size(), 4);
}

TEST(PageCreation, PicturesBecomePagesOfTheirProportions) {
    // Both counts are compared with their values at the start, as they are shared by the whole
    // process.
    const qint64 decodersBefore = notes::PagePhotoDecoder::liveDecoders();
    const qint64 pixelsBefore = notes::ImageHandle::livePixels();
    const QByteArray photo = doctest::encodeImage(4000, 3000, "JPEG", 60);
    const notes::NotePagePtr page = testing_support::waitFor(notes::imageNotePage(photo));
    EXPECT_EQ(page->paper, "plain");
    EXPECT_EQ(page->width, 800);
    EXPECT_EQ(page->height, 600);
    // The page keeps the encoded bytes it was given, not a picture encoded anew.
    EXPECT_EQ(page->image, photo);
    EXPECT_FALSE(page->pdfPage);
    EXPECT_EQ(testing_support::waitFor(notes::imageNotePage(doctest::encodeImage(100, 1000, "PNG")))->height, 2400);
    EXPECT_EQ(testing_support::waitFor(notes::imageNotePage(doctest::encodeImage(1000, 100, "PNG")))->height, 300);
    // A photo taken on its side is as tall as it looks.
    QImage portrait(300, 400, QImage::Format_RGB32);
    portrait.fill(Qt::gray);
    // 800 * 400 / 300 = 1066.7, rounded to 1067; with the sides taken the wrong way round it would
    // be 600. Heights from pictures are whole numbers, unlike those from PDF pages.
    EXPECT_EQ(testing_support::waitFor(notes::imageNotePage(doctest::quarterTurnedJpeg(portrait)))->height,
              std::round(400 * 800.0 / 300));
    // The decoded frame and the decoder are let go of once the page is made; the last
    // holder may be a continuation that ends on a worker just after the page is handed on.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        return notes::PagePhotoDecoder::liveDecoders() == decodersBefore &&
               notes::ImageHandle::livePixels() == pixelsBefore;
    })) << notes::PagePhotoDecoder::liveDecoders() << " decoders, " << notes::ImageHandle::livePixels() << " pixels";
}

TEST(PageCreation, UnreadablePicturesFailBeforeDecoding) {
    QByteArray brokenPixels = doctest::encodeImage(64, 64, "PNG");
    // The last 30 bytes are overwritten and the length stays the same. They cover the closing
    // 12-byte IEND chunk and 18 bytes before it, while the header with the size at the front stays
    // readable.
    brokenPixels.truncate(brokenPixels.size() - 30);
    brokenPixels.append(QByteArray(30, '\x7f'));
    // The three fail at different points: no picture header, a header whose claimed size is one
    // row of 6000 past 24,000,000 pixels, and a good header with a damaged end.
    const QByteArray table[] = {
        QByteArray("no picture at all"),
        doctest::pngClaiming(6000, 4001),  // 24,006,000 pixels
        brokenPixels,
    };
    const qint64 decodersBefore = notes::PagePhotoDecoder::liveDecoders();
    for (const QByteArray& bytes : table)
        EXPECT_TRUE(failureText(notes::imageNotePage(bytes)).startsWith("<other error")) << bytes.left(20).toHex().toStdString();
    // Lets posted work finish first, so that a decoder about to be released is not counted as left
    // over.
    testing_support::drainPostedEvents();
    EXPECT_EQ(notes::PagePhotoDecoder::liveDecoders(), decodersBefore);
}

TEST(PdfJoin, RefusesWhatItCannotJoinWhole) {
    // A part whose pages the joiner counts differently from the reader is not joined partly.
    EXPECT_THROW(notes::joinPdfDocuments({{pdfOfPages(2), 2}, {pdfOfPages(2), 3}}), notes::PdfJoinError);
    // One unreadable part fails the whole join, though the part before it is good.
    EXPECT_THROW(notes::joinPdfDocuments({{pdfOfPages(2), 2}, {QByteArray("garbage"), 1}}), notes::PdfJoinError);
    // The number beside each part is the page count it must have; here both match, and 2 + 1 pages
    // come out.
    EXPECT_EQ(pageSizes(notes::joinPdfDocuments({{pdfOfPages(2), 2}, {pdfOfPages(1), 1}})).size(), 3);
}
