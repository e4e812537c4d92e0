#include "documents/PdfExport.h"

#include "ExportTestSupport.h"
#include "PdfCraft.h"
#include "PdfInspect.h"
#include "documents/PdfEngine.h"
#include "documents/PdfPageWriter.h"
#include "documents/PageImagePng.h"
#include "documents/RenderNotePage.h"
#include "model/FormatError.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRandomGenerator>

#include <cmath>
#include <utility>

using namespace notes;
using doctest::failsWith;
using doctest::notebookOf;
using doctest::strokedPage;

namespace {

struct Progress {
    QList<std::pair<int, int>> calls;
    PdfExportProgress callback() {
        return [this](int done, int total) { calls.append({done, total}); };
    }
};


// The page `index` of a PDF rendered at `size` through the PDF engine.
QImage renderedPage(const QByteArray& pdf, qint64 index, QSize size) {
    PdfDocumentPtr document = testing_support::waitFor(openPdfDocument(pdf));
    PdfBitmapPtr bitmap = testing_support::waitFor(renderPdfPage(document, index, size));
    QImage page = bitmap ? testing_support::waitFor(pdfBitmapImage(bitmap)).image().copy() : QImage();
    if (bitmap)
        bitmap->release();
    document->dispose();
    return page.convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one colour channel between two images of the same size.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto* l = reinterpret_cast<const QRgb*>(left.constScanLine(y));
        const auto* r = reinterpret_cast<const QRgb*>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            largest = std::max({largest, std::abs(qRed(l[x]) - qRed(r[x])), std::abs(qGreen(l[x]) - qGreen(r[x])),
                                std::abs(qBlue(l[x]) - qBlue(r[x]))});
    }
    return largest;
}

class PdfExportTest : public ::testing::Test {
protected:
    void TearDown() override {
        setRenderInterruptionProbe({});
        setPdfExportSaveProbe({});
        EXPECT_EQ(scratch.leftovers(), QStringList());
    }

    QByteArray exported(QList<NotebookPtr> notebooks, PdfExportOptions options = {}) {
        QFuture<QByteArray> future =
            notebooksPdf(std::move(notebooks), std::make_shared<PdfExportControl>(), progress.callback(), options);
        EXPECT_EQ(doctest::failureOnceDone(future), nullptr);
        return future.isFinished() && future.resultCount() ? future.result() : QByteArray();
    }

    doctest::ScratchFolder scratch;
    Progress progress;
};

// The rasteriser is painted at 300 dpi: an A4 page keeps its size in points and carries
// its image at full resolution; a whiteboard page goes in as its bounded snapshot; pages
// of other sizes keep their own sizes in the same document.
TEST_F(PdfExportTest, EachPageKeepsItsOwnSizeAndResolution) {
    auto board = strokedPage(400, 300, {.whiteboard = true});
    const auto snapshot = boardSnapshot(board);
    ASSERT_NE(snapshot.get(), board.get());

    const QByteArray pdf = exported({notebookOf({strokedPage(), board}), notebookOf({strokedPage(600, 400)})});

    const QList<doctest::InspectedPdfPage> pages = doctest::inspectPdf(pdf);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].mediaBox, QSizeF(600, 849));
    EXPECT_EQ(pages[0].images, QList<QSize>{QSize(2500, 3538)});
    EXPECT_NEAR(pages[1].mediaBox.width(), snapshot->width * 0.75, 0.01);
    EXPECT_NEAR(pages[1].mediaBox.height(), snapshot->height * 0.75, 0.01);
    const double scale = std::min(3.125, 8192 / std::max(snapshot->width, snapshot->height));
    EXPECT_EQ(pages[1].images,
              QList<QSize>{QSize(int(std::round(snapshot->width * scale)), int(std::round(snapshot->height * scale)))});
    EXPECT_EQ(pages[2].mediaBox, QSizeF(450, 300));
    EXPECT_EQ(pages[2].images, QList<QSize>{QSize(1875, 1250)});
    EXPECT_EQ(progress.calls, (QList<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));

    // The image fills its page: the stroke through (60, 40), (300, 160) and (540, 360) of
    // the 600 x 400 page lies where the page has it.
    PdfDocumentPtr document = testing_support::waitFor(openPdfDocument(pdf));
    PdfBitmapPtr bitmap = testing_support::waitFor(renderPdfPage(document, 2, QSize(600, 400)));
    ASSERT_TRUE(bitmap);
    const QImage page = testing_support::waitFor(pdfBitmapImage(bitmap)).image().copy();
    bitmap->release();
    document->dispose();
    for (const QPoint dark : {QPoint(61, 41), QPoint(300, 160), QPoint(539, 359)})
        EXPECT_LT(qGray(page.pixel(dark)), 128) << dark.x() << "," << dark.y();
    for (const QPoint light : {QPoint(300, 60), QPoint(300, 300), QPoint(540, 40)})
        EXPECT_GT(qGray(page.pixel(light)), 200) << light.x() << "," << light.y();
}

// A very tall background PDF page stays within 8192 pixels on every side, in the
// decoded background and in the page image.
TEST_F(PdfExportTest, TallBackgroundPdfPageStaysBounded) {
    const QByteArray background = doctest::craftPdf({{QSizeF(10, 14'400)}});
    auto page = std::make_shared<NotePage>(NotePageOptions{.width = 10 * 96.0 / 72, .height = 14'400 * 96.0 / 72, .pdfPage = 1});
    const qint64 bitmaps = PdfBitmap::liveBitmaps();

    const QList<doctest::InspectedPdfPage> pages = doctest::inspectPdf(exported({notebookOf({page}, background)}));

    ASSERT_EQ(pages.size(), 1);
    EXPECT_NEAR(pages[0].mediaBox.width(), 10, 0.01);
    EXPECT_NEAR(pages[0].mediaBox.height(), 14'400, 0.01);
    ASSERT_EQ(pages[0].images.size(), 1);
    EXPECT_EQ(pages[0].images[0].height(), 8192);
    EXPECT_LE(pages[0].images[0].width(), 8192);
    EXPECT_EQ(PdfBitmap::liveBitmaps(), bitmaps);
}

// Each notebook's background PDF is opened once for all its pages, and released before
// the next notebook begins and at the end.
TEST_F(PdfExportTest, BackgroundPdfIsOpenedOncePerNotebook) {
    const QByteArray background = doctest::craftPdf({{QSizeF(600, 849)}, {QSizeF(600, 849)}});
    const auto pdfPage = [](qint64 n) {
        return std::make_shared<NotePage>(NotePageOptions{.pdfPage = n});
    };
    const qint64 opened = PdfDocument::openedDocuments();
    const qint64 live = PdfDocument::liveDocuments();
    QList<qint64> liveWhileRendering;
    setRenderInterruptionProbe([&](int test) {
        if (test == 1)
            liveWhileRendering.append(PdfDocument::liveDocuments() - live);
    });

    const QByteArray pdf = exported({notebookOf({pdfPage(1), pdfPage(2)}, background), notebookOf({strokedPage()}),
                                     notebookOf({pdfPage(2), pdfPage(1)}, background)},
                                    {.pixelRatio = 0.5});

    EXPECT_EQ(doctest::inspectPdf(pdf).size(), 5);
    EXPECT_EQ(PdfDocument::openedDocuments() - opened, 2);
    EXPECT_EQ(liveWhileRendering, (QList<qint64>{1, 1, 0, 1, 1}));
    EXPECT_EQ(PdfDocument::liveDocuments(), live);
}

// Cancelling stops at the next test of the flag: before anything renders, after the
// page that is rendering (which is then not added, and no later page starts), or after
// the final save.
TEST_F(PdfExportTest, CancelStopsAtTheNextTest) {
    struct Case {
        const char* name;
        int cancelAtRenderTest;  // 0: not during a render
        bool cancelBefore;
        bool cancelInLastProgress;
        bool cancelInSave;
        QList<std::pair<int, int>> progress;
        int renders;
        int saves;
    };
    const QList<Case> cases = {
        {"before the export", 0, true, false, false, {}, 0, 0},
        {"while the first page renders", 1, false, false, false, {{0, 2}}, 1, 0},
        {"after the last page", 0, false, true, false, {{0, 2}, {1, 2}, {2, 2}}, 2, 0},
        {"during the final save", 0, false, false, true, {{0, 2}, {1, 2}, {2, 2}}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto control = std::make_shared<PdfExportControl>();
        if (c.cancelBefore)
            control->cancel();
        int renders = 0;
        int saves = 0;
        // The first interruption test of each render starts it.
        setRenderInterruptionProbe([&](int test) {
            if (test != 1)
                return;
            ++renders;
            if (renders == c.cancelAtRenderTest)
                control->cancel();
        });
        setPdfExportSaveProbe([&] {
            ++saves;
            if (c.cancelInSave)
                control->cancel();
        });
        QList<std::pair<int, int>> calls;
        const NotebookPtr notebook = notebookOf({strokedPage(), strokedPage()});
        const QByteArray before = notebook->toJsonText();

        QFuture<QByteArray> future = notebooksPdf({notebook}, control,
                                                  [&](int done, int total) {
                                                      calls.append({done, total});
                                                      if (c.cancelInLastProgress && done == total)
                                                          control->cancel();
                                                  },
                                                  {.pixelRatio = 0.25});

        EXPECT_TRUE(failsWith<PdfExportCancelled>(future));
        EXPECT_EQ(calls, c.progress);
        EXPECT_EQ(renders, c.renders);
        EXPECT_EQ(saves, c.saves);
        EXPECT_EQ(notebook->toJsonText(), before);
        EXPECT_EQ(scratch.leftovers(), QStringList());
    }
}

// Content that cannot be loaded, a background PDF that does not open and a PDF page
// without a background PDF end the export with their own errors; the notebooks stay as
// they were and every opened document is released.
TEST_F(PdfExportTest, BadInputFailsWithItsOwnError) {
    const QByteArray background = doctest::craftPdf({{QSizeF(600, 849)}});
    const auto pdfPage = [](qint64 n) {
        return std::make_shared<NotePage>(NotePageOptions{.pdfPage = n});
    };
    boost::json::object summaryJson = notebookOf({strokedPage()})->toJson();
    summaryJson["_summary"] = true;
    const NotebookPtr summary = Notebook::fromJson(summaryJson);
    ASSERT_TRUE(summary->summaryOnly());
    summary->contentLoader = [] {
        return engine::failedFuture<void>(FormatError(QStringLiteral("読み込めません")));
    };
    const qint64 live = PdfDocument::liveDocuments();

    const auto errorOf = [&](NotebookPtr broken) {
        const NotebookPtr fine = notebookOf({strokedPage()});
        const QByteArray before = fine->toJsonText();
        const std::exception_ptr failure = doctest::failureOnceDone(
            notebooksPdf({fine, broken}, std::make_shared<PdfExportControl>(), {}, {.pixelRatio = 0.25}));
        EXPECT_EQ(fine->toJsonText(), before);
        EXPECT_EQ(PdfDocument::liveDocuments(), live);
        EXPECT_EQ(scratch.leftovers(), QStringList());
        try {
            if (failure)
                std::rethrow_exception(failure);
        } catch (const FormatError& e) {
            return QStringLiteral("format: ") + e.message();
        } catch (const StateError& e) {
            return QStringLiteral("state: ") + e.message();
        } catch (const PdfOpenError&) {
            return QStringLiteral("open");
        } catch (const PdfPageRangeError&) {
            return QStringLiteral("range");
        } catch (...) {
            return QStringLiteral("other");
        }
        return QStringLiteral("none");
    };

    EXPECT_EQ(errorOf(summary), QStringLiteral("format: 読み込めません"));
    EXPECT_EQ(errorOf(notebookOf({pdfPage(1)}, QByteArray("%PDF-1.4 broken"))), QStringLiteral("open"));
    EXPECT_EQ(errorOf(notebookOf({pdfPage(1)})), QStringLiteral("state: PDF読み込み中です"));
    EXPECT_EQ(errorOf(notebookOf({pdfPage(1), pdfPage(3)}, background)), QStringLiteral("range"));
}

// The page writer puts the rows of an 8-bit RGB PNG into the document as they are (no
// decoding, no second compression) and a PDF reader shows them pixel for pixel; any other
// PNG goes in decoded. Noise shows a wrong row width, predictor or channel order at once.
TEST_F(PdfExportTest, PageWriterKeepsPageImagesLossless) {
    // 237 x 153 points: a page size the writer keeps exactly.
    QImage noise(316, 204, QImage::Format_RGB32);
    QRandomGenerator random(35);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    const auto pngOf = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "PNG"));
        return bytes;
    };
    struct Case {
        const char* name;
        QByteArray png;
        QImage pixels;
        bool embedded;
    };
    const QImage palette = noise.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QImage deep = noise.convertToFormat(QImage::Format_RGBX64);
    const QList<Case> cases = {
        {"page image", encodePageImage(noise), noise, true},
        {"palette", pngOf(palette), palette, false},
        {"16 bits per sample", pngOf(deep), deep, false},
        {"Qt's own 8-bit RGB", pngOf(noise), noise, true},
    };

    QByteArray pdf;
    {
        PdfPageWriter writer;
        writer.prepare();
        for (const Case& c : cases)
            writer.addPage(c.png, QSizeF(noise.width() * 0.75, noise.height() * 0.75));
        writer.finish();
        pdf = writer.read();
    }

    EXPECT_EQ(doctest::qpdfCheckProblems(pdf), QStringList());
    QPDF document;
    document.processMemoryFile("export.pdf", pdf.constData(), size_t(pdf.size()));
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
    ASSERT_EQ(pages.size(), size_t(cases.size()));
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::map<std::string, QPDFObjectHandle> images = pages[size_t(i)].getImages();
        ASSERT_EQ(images.size(), size_t(1));
        QPDFObjectHandle image = images.begin()->second;
        EXPECT_EQ(image.getDict().getKey("/Width").getIntValue(), noise.width());
        EXPECT_EQ(image.getDict().getKey("/Height").getIntValue(), noise.height());
        QPDFObjectHandle parameters = image.getDict().getKey("/DecodeParms");
        EXPECT_EQ(parameters.isDictionary() && parameters.getKey("/Predictor").isInteger(), c.embedded);
        if (c.embedded) {
            // The stream is the PNG's image data as it is: only the chunk framing is gone.
            const std::shared_ptr<Buffer> raw = image.getRawStreamData();
            const QByteArray stream(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize()));
            EXPECT_TRUE(c.png.contains(stream.left(4096)));
            EXPECT_GT(stream.size(), c.png.size() * 0.98);
            EXPECT_LT(stream.size(), c.png.size());
            EXPECT_FALSE(image.getDict().hasKey("/SMask"));
        }
        const QImage shown = renderedPage(pdf, i, noise.size());
        ASSERT_EQ(shown.size(), noise.size());
        EXPECT_LE(largestDifference(shown, c.pixels), c.embedded ? 0 : 2);
    }
}

// An exported page shows its rendered page image unchanged.
TEST_F(PdfExportTest, ExportedPageShowsItsImagePixelForPixel) {
    const NotePagePtr page = strokedPage(600, 400);
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{20, 380}, {580, 20}}, 0xFFC02060, 9.0));
    const QImage image =
        QImage::fromData(testing_support::waitFor(renderNotePage(page, {.pixelRatio = 1.5})), "PNG");
    ASSERT_EQ(image.size(), QSize(900, 600));

    const QByteArray pdf = exported({notebookOf({strokedPage(300, 500), page})}, {.pixelRatio = 1.5});

    const QList<doctest::InspectedPdfPage> pages = doctest::inspectPdf(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].mediaBox, QSizeF(225, 375));
    EXPECT_EQ(pages[1].mediaBox, QSizeF(450, 300));
    EXPECT_EQ(pages[1].images, QList<QSize>{image.size()});
    EXPECT_LE(largestDifference(renderedPage(pdf, 1, image.size()), image), 0);
}

// The exported document passes qpdf's own check: every object reads, every page image
// decodes through its predictor, every page's content parses. A cut-off copy does not.
TEST_F(PdfExportTest, ExportedDocumentPassesQpdfCheck) {
    const NotePagePtr written = strokedPage(600, 400);
    written->ink.append(std::make_shared<Ink>(QList<QPointF>{{20, 380}, {580, 20}}, 0xFFC02060, 9.0));
    const QByteArray pdf = exported({notebookOf({strokedPage(300, 500), written}), notebookOf({strokedPage(800, 1132)})},
                                    {.pixelRatio = 1.5});
    ASSERT_EQ(doctest::inspectPdf(pdf).size(), 3);
    EXPECT_EQ(doctest::qpdfCheckProblems(pdf), QStringList());
    EXPECT_NE(doctest::qpdfCheckProblems(pdf.left(pdf.size() * 2 / 3)), QStringList());
}

}  // namespace
