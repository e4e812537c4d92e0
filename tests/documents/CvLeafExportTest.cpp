/*
 * Runs exportCvLeafs and cvThumbnail and checks the files, the closing sentences and the errors
 * that come out. Each export goes through FakeSteps, which stands in for the options dialog, the
 * save and share calls and the "still shown" test, and records what it was handed. A test sets the
 * fake's answers first, waits for the export's future, then compares the recorded files with the
 * expected ones. The bytes are also decoded again with the codec, the ZIP library or the image
 * reader, so names and contents are both covered.
 */
#include "documents/CvLeafExport.h"

#include "ExportTestSupport.h"
#include "PdfCraft.h"
#include "corvelle_ui/support/ImageCompare.h"
#include "documents/CvLeafCodec.h"
#include "documents/CvLeafJobs.h"
#include "documents/CvLeafTransport.h"
#include "documents/PdfEngine.h"
#include "model/FormatError.h"

#include <QImage>
#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <limits>

using namespace notes;
using doctest::notebookOf;
using doctest::strokedPage;
using testing_support::waitFor;

namespace {

// The screens' and the platform's side of an export, answering at once.
struct FakeSteps {
    // An empty optional is how the fake reports that the options screen was closed without a
    // choice.
    std::optional<CvExportOptions> options = CvExportOptions{};
    int cancelSave = 0;  // the save call (from 1) that the user cancels; 0: none
    std::optional<CvShareOutcome> shareOutcome;
    // With 1 the first test answers yes and leaves 0, and the second answers no. That no moves the
    // counter to -1, which means yes again, so the export has to stop at the first no.
    int shownFor = -1;  // how many "still shown" tests answer yes; -1: all
    QList<CvExportFile> saved;
    QList<CvExportFile> shared;
    int saveCalls = 0;
    int shareCalls = 0;

    // The callbacks capture this object by pointer, so it must stay alive and in place until the
    // export's future has finished.
    CvExportSteps steps() {
        return CvExportSteps{
            .askOptions = [this] { return engine::readyFuture(options); },
            .save =
                [this](CvExportFile file) {
                    // Counted before the cancel check, so a cancelled call has a number too: with
                    // cancelSave at 2 the first file is recorded and the second is not.
                    ++saveCalls;
                    if (saveCalls == cancelSave)
                        return engine::readyFuture(false);
                    saved.append(std::move(file));
                    return engine::readyFuture(true);
                },
            .share =
                [this](QList<CvExportFile> files) {
                    ++shareCalls;
                    // The files are recorded whatever the outcome, even when the sheet is reported
                    // as unavailable.
                    shared = std::move(files);
                    return engine::readyFuture(shareOutcome.value_or(CvShareOutcome::Completed));
                },
            .stillShown = [this] { return shownFor < 0 || shownFor-- > 0; },
        };
    }
};

// Bytes that do not decode give a null image, so callers assert the size before they read a pixel.
QImage pngImage(QByteArrayView bytes) { return QImage::fromData(bytes.toByteArray(), "PNG"); }

// The assets folder is set through a free function and outlasts a single fixture object, so it is
// set before each test and reset after it.
class CvLeafExportTest : public ::testing::Test {
protected:
    void SetUp() override { setCvThumbnailAssetsFolder(QStringLiteral(QV_SOURCE_DIR "/assets")); }
    void TearDown() override { setCvThumbnailAssetsFolder(QString()); }

    // Blocks until the export ends, which keeps the caller's FakeSteps valid for the callbacks.
    QString run(QList<NotebookPtr> notebooks, bool share, FakeSteps& steps) {
        return waitFor(exportCvLeafs(std::move(notebooks), share, steps.steps()), 60000);
    }
};

// Saving three notebooks writes "Quillvane-1.cvleaf" to "-3.cvleaf" whatever their titles;
// each file carries the icon thumbnail and decodes back to its notebook.
TEST_F(CvLeafExportTest, SavesEachNotebookUnderItsNumber) {
    // The titles include non-ASCII text and a slash, neither of which may reach the file name; the
    // name depends on the position in the list alone.
    const QList<NotebookPtr> notebooks = {notebookOf({strokedPage()}, {}, QStringLiteral("数学")),
                                          notebookOf({strokedPage(), strokedPage(600, 400)}, {}, QStringLiteral("英語")),
                                          notebookOf({strokedPage()}, {}, QStringLiteral("a/b"))};
    FakeSteps steps;

    EXPECT_EQ(run(notebooks, false, steps), QStringLiteral("3冊のファイルを保存しました。"));

    ASSERT_EQ(steps.saved.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CvExportFile& file = steps.saved[i];
        EXPECT_EQ(file.name, QStringLiteral("Quillvane-%1.cvleaf").arg(i + 1));
        EXPECT_EQ(file.mimeType, QStringLiteral("application/vnd.corvelle.cvleaf"));
        const boost::json::object decoded = waitFor(decodeCvLeafJob({file.bytes, std::nullopt}));
        EXPECT_EQ(decoded, notebooks[i]->toJson());
        const CvLeafEntries entries = CvLeafCodec::entries(file.bytes);
        EXPECT_EQ(CvLeafCodec::header(entries).at("thumbnail"), "icon");
        const QImage thumbnail = pngImage(entries.thumbnail);
        ASSERT_EQ(thumbnail.size(), QSize(360, 480));
        // Two points must be white and a third must not be, so a blank image fails as well as one
        // with the picture in the wrong place.
        EXPECT_EQ(thumbnail.pixel(5, 5), qRgb(255, 255, 255));
        EXPECT_EQ(thumbnail.pixel(180, 120), qRgb(255, 255, 255));
        EXPECT_NE(thumbnail.pixel(100, 160), qRgb(255, 255, 255));
    }
}

// The sentence of every way an export ends early or goes to the share sheet; a cancelled
// save keeps the files saved before it.
TEST_F(CvLeafExportTest, EachEndingHasItsSentence) {
    // Each row exports two notebooks. An unavailable share sheet falls back to saving one by one,
    // so those rows expect one share call plus saved files, and a cancel during the fallback gives
    // the same sentence as in a plain save.
    const struct Case {
        const char* name;
        bool share;
        bool noOptions;
        int cancelSave;
        int shownFor;
        std::optional<CvShareOutcome> outcome;
        QString sentence;
        QStringList saved;
        int shareCalls;
    } cases[] = {
        {"options closed", false, true, 0, -1, {}, QStringLiteral("書き出しをキャンセルしました。"), {}, 0},
        {"second save cancelled", false, false, 2, -1, {},
         QStringLiteral("保存をキャンセルしました（完了済みのファイルは残ります）。"), {QStringLiteral("Quillvane-1.cvleaf")}, 0},
        {"screen gone before the second save", false, false, 0, 1, {}, QStringLiteral("書き出しを中止しました。"),
         {QStringLiteral("Quillvane-1.cvleaf")}, 0},
        {"screen gone before sharing", true, false, 0, 0, {}, QStringLiteral("書き出しを中止しました。"), {}, 0},
        {"share sheet dismissed", true, false, 0, -1, CvShareOutcome::Dismissed, QStringLiteral("共有をキャンセルしました。"), {}, 1},
        {"share sheet done", true, false, 0, -1, CvShareOutcome::Completed,
         QStringLiteral("共有シートを終了しました。保存結果は共有先で確認してください。"), {}, 1},
        {"no share sheet", true, false, 0, -1, CvShareOutcome::Unavailable, QStringLiteral("2冊のファイルを保存しました。"),
         {QStringLiteral("Quillvane-1.cvleaf"), QStringLiteral("Quillvane-2.cvleaf")}, 1},
        {"no share sheet, save cancelled", true, false, 2, -1, CvShareOutcome::Unavailable,
         QStringLiteral("保存をキャンセルしました（完了済みのファイルは残ります）。"), {QStringLiteral("Quillvane-1.cvleaf")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSteps steps;
        if (c.noOptions)
            steps.options.reset();
        steps.cancelSave = c.cancelSave;
        steps.shownFor = c.shownFor;
        steps.shareOutcome = c.outcome;

        EXPECT_EQ(run({notebookOf({strokedPage()}), notebookOf({strokedPage()})}, c.share, steps), c.sentence);

        QStringList saved;
        for (const CvExportFile& file : steps.saved)
            saved.append(file.name);
        EXPECT_EQ(saved, c.saved);
        // Tells an export that stopped before the share sheet (0 calls) from one that opened it
        // and was dismissed (1 call).
        EXPECT_EQ(steps.shareCalls, c.shareCalls);
    }
}

// With "ZIPにまとめる" the shared file is a one-entry ZIP holding the ".cvleaf" file.
TEST_F(CvLeafExportTest, ZipWrapsTheCvLeafFile) {
    const NotebookPtr notebook = notebookOf({strokedPage()});
    FakeSteps steps;
    steps.options = CvExportOptions{.zip = true};

    run({notebook}, true, steps);

    ASSERT_EQ(steps.shared.size(), 1);
    EXPECT_EQ(steps.shared[0].name, QStringLiteral("Quillvane-1.zip"));
    EXPECT_EQ(steps.shared[0].mimeType, QStringLiteral("application/zip"));
    // The ZIP source reads straight from this array without copying or owning it, so the array
    // must outlive the archive.
    const QByteArray zip = steps.shared[0].bytes;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    // ZIP_CHECKCONS adds consistency checks on the archive's structure, so a malformed ZIP fails
    // to open here.
    zip_t* archive = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zip_get_num_entries(archive, 0), 1);
    EXPECT_STREQ(zip_get_name(archive, 0, 0), "Quillvane-1.cvleaf");
    // Closes the archive without writing anything and also releases the source it took over when
    // it opened.
    zip_discard(archive);
    zip_error_fini(&error);
    EXPECT_EQ(waitFor(decodeCvLeafJob({CvLeafTransport::unwrap(zip), std::nullopt})), notebook->toJson());
}

// A notebook the codec refuses fails the export with the codec's own sentence before any
// file is saved.
TEST_F(CvLeafExportTest, RefusedNotebookFailsWithItsSentence) {
    QByteArray hugePdf("%PDF-1.4\n");
    // With the 9 header bytes this makes 20,971,529 bytes, 9 more than 20 MiB.
    hugePdf.append(20'971'520, ' ');
    auto crowded = strokedPage();
    for (int i = 0; i < 20'000; ++i)
        crowded->ink.append(std::make_shared<Ink>(QList<QPointF>{{10, 10}, {20, 20}}, 0xFF000000, 2.0));
    const struct {
        NotebookPtr notebook;
        QString sentence;
    } cases[] = {
        {notebookOf({strokedPage()}, hugePdf), QStringLiteral("背景PDFは約21 MBまでです。")},
        {notebookOf({crowded}), QStringLiteral("オブジェクト数が多すぎます。")},
        {notebookOf({strokedPage(std::numeric_limits<double>::quiet_NaN(), 1132)}), QStringLiteral("ページサイズが不正です。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sentence.toStdString());
        FakeSteps steps;
        const std::exception_ptr failure =
            doctest::failureOnceDone(exportCvLeafs({notebookOf({strokedPage()}), c.notebook}, false, steps.steps()));
        QString message;
        try {
            // If the export succeeds there is no exception to rethrow, the message stays empty and
            // the comparison below fails.
            if (failure)
                std::rethrow_exception(failure);
        } catch (const FormatError& e) {
            message = e.message();
        } catch (...) {
            // An exception of another type becomes a marker text, so it shows up as a mismatch
            // instead of ending the test.
            message = QStringLiteral("<another error>");
        }
        EXPECT_EQ(message, c.sentence);
        // The valid notebook comes first in the list and is already saved when the second one is
        // refused.
        EXPECT_EQ(steps.saved.size(), 1);
    }
}

// The first-page thumbnail of a PDF-backed landscape page: the page drawn 360 wide and
// letterboxed in white; the background PDF opened for it is closed again, also when the
// render fails.
TEST_F(CvLeafExportTest, FirstPageThumbnailIsLetterboxed) {
    // 849 by 600 has the same 1.415 ratio as the 1132 by 800 page, so the background fits the page
    // without distortion.
    const QByteArray background = doctest::craftPdf({{QSizeF(849, 600)}});
    auto page = std::make_shared<NotePage>(NotePageOptions{.width = 1132, .height = 800, .pdfPage = 1});
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{100, 700}, {566, 100}, {1032, 700}}, 0xFFB03020, 12.0));
    // The count is compared with this starting value, not with zero, so documents already open
    // elsewhere do not matter.
    const qint64 live = PdfDocument::liveDocuments();

    const QImage thumbnail = pngImage(waitFor(cvThumbnail(notebookOf({page}, background), QStringLiteral("firstPage"))));
    // Lets cleanup that was posted to the event loop run before the open documents are counted.
    testing_support::drainPostedEvents();
    EXPECT_EQ(PdfDocument::liveDocuments(), live);
    ASSERT_EQ(thumbnail.size(), QSize(360, 480));
    // At 360 wide the page is about 254 high (360 * 800 / 1132), and white fills the rest of the
    // 480. The pixel allowance comes to 345, since 172,800 / 500 is cut to a whole number.
    EXPECT_TRUE(testing_support::matchesGoldenWithin(thumbnail.convertToFormat(QImage::Format_ARGB32),
                                                     QStringLiteral(QV_TEST_DATA_DIR "/golden"),
                                                     QStringLiteral("cvleaf_first_page_thumbnail"),
                                                     {.channel = 24, .pixels = 360 * 480 / 500}));

    // Page numbers start at 1 and the background has one page, so page 2 makes the render fail.
    auto missing = std::make_shared<NotePage>(NotePageOptions{.pdfPage = 2});
    EXPECT_TRUE(doctest::failsWith<PdfPageRangeError>(cvThumbnail(notebookOf({missing}, background), QStringLiteral("firstPage"))));
    EXPECT_EQ(PdfDocument::liveDocuments(), live);
}

}  // namespace
