#include "documents/PdfExport.h"

#include "ExportTestSupport.h"
#include "PdfCraft.h"
#include "PdfInspect.h"
#include "documents/PdfEngine.h"
#include "documents/RenderNotePage.h"
#include "model/FormatError.h"

#include <gtest/gtest.h>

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

}  // namespace
