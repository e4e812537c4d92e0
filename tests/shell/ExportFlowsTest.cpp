// Handing exports to the desktop (save dialog, sharing as saving, printing) and the two
// sheets of an export: the Quillvane-file options and the PDF progress card.

#include "shell/ExportOptionsSheet.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesAppearance.h"
#include "shell/PdfExportProgress.h"
#include "shell/PlatformFiles.h"

#include "design/GlassDialog.h"
#include "design/NotesSwitchRow.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "model/FormatError.h"

#include "PageWindow.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace notes;
using testing_support::FakePlatform;
using testing_support::ManualAnimationDriver;
using testing_support::PageWindow;

const QString kSelector = QString::fromLatin1(engine::channels::kFileSelector);
const QString kPrinting = QString::fromLatin1(engine::channels::kPrinting);

// A file that cannot be opened reads as empty, so comparing with expected contents fails instead
// of stopping the test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <typename T>
std::exception_ptr failureWhenDone(QFuture<T> future) {
    // A timeout is recorded as a failed expectation. The returned pointer is null when the future
    // succeeded, which is how the callers tell the two outcomes apart.
    EXPECT_TRUE(testing_support::waitUntil([&] { return future.isFinished(); }, 60000));
    return engine::failureOf(future);
}

// Builds pages that each carry one three-point stroke, so none is blank. With a background, every
// page refers to the same page number of that PDF.
NotebookPtr notebookOfPages(int count, std::optional<QByteArray> pdf = {}) {
    QList<NotePagePtr> pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_shared<NotePage>(NotePageOptions{.pdfPage = pdf ? std::optional<qint64>(1) : std::nullopt});
        page->ink.append(std::make_shared<Ink>(QList<QPointF>{{80, 80}, {400, 500}, {700, 1000}}, 0xFF203040, 4.0));
        pages.append(page);
    }
    // The background is moved only here, after the loop, because each page still has to test
    // whether there is one.
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = pages, .pdf = std::move(pdf)});
}

// The save dialog chooses a path in a temporary folder (a relative answer is taken in it,
// an empty one is a cancelled dialog, "!" a platform error).
class SaveDialogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FakePlatform platform;
    // One entry per dialog, used up from the front. A test fills it just before the save it is
    // meant for.
    QStringList answers;

    void SetUp() override {
        platform.answer(kSelector, [this](const engine::MethodCall&) {
            // Running out of answers acts like a cancelled dialog, so a test with too few entries
            // sees false instead of an error.
            const QString next = answers.isEmpty() ? QString() : answers.takeFirst();
            if (next == QLatin1String("!"))
                return engine::MethodResult::error(QStringLiteral("broken"));
            // The selector reports a cancelled dialog as a successful call with a null value,
            // which keeps it apart from the error above.
            return engine::MethodResult::success(next.isEmpty() ? QCborValue(nullptr) : QCborValue(dir.filePath(next)));
        });
    }
};

TEST_F(SaveDialogTest, SavesWhereTheDialogSaysWithTheTypesFilterAndNothingWhenCancelled) {
    const struct {
        QString answer;
        QString suggested;
        QString mime;
        QString written;  // empty: nothing written, the save answers false
        QString filterLabel;
    } cases[] = {
        {QStringLiteral("a.pdf"), QStringLiteral("Quillvane.pdf"), QStringLiteral("application/pdf"),
         QStringLiteral("a.pdf"), QStringLiteral("PDF")},
        // A chosen name without an extension gets the suggested one.
        {QStringLiteral("b"), QStringLiteral("ノート.png"), QStringLiteral("image/png"), QStringLiteral("b.png"),
         QStringLiteral("PNG画像")},
        {QStringLiteral("c.zip"), QStringLiteral("Quillvane-1.zip"), QStringLiteral("application/zip"),
         QStringLiteral("c.zip"), QStringLiteral("ZIP")},
        {QString(), QStringLiteral("Quillvane-1.cvleaf"), QStringLiteral("application/vnd.corvelle.cvleaf"), QString(),
         QStringLiteral("Quillvaneファイル")},
    };
    for (const auto& c : cases) {
        answers = {c.answer};
        // The contents include the suggested name, so a file written by the wrong case would be
        // noticed.
        const bool saved = testing_support::waitFor(saveFileAs("bytes of " + c.suggested.toUtf8(), c.suggested, c.mime));
        // Cancelling is not a failure: the future finishes normally with false.
        EXPECT_EQ(saved, !c.written.isEmpty()) << c.suggested.toStdString();
        if (!c.written.isEmpty()) {
            EXPECT_EQ(readAll(dir.filePath(c.written)), "bytes of " + c.suggested.toUtf8());
        }
        // The platform keeps the calls of all cases so far, so the last one belongs to this case.
        const QCborMap call = platform.calls(kSelector).last().arguments.toMap();
        EXPECT_EQ(platform.calls(kSelector).last().method, QStringLiteral("getSavePath"));
        EXPECT_EQ(call.value(QStringLiteral("suggestedName")).toString(), c.suggested);
        const QCborMap filter = call.value(QStringLiteral("acceptedTypes")).toArray().at(0).toMap();
        EXPECT_EQ(filter.value(QStringLiteral("label")).toString(), c.filterLabel);
    }
    // No stray temporary file is left beside the saved ones.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(SaveDialogTest, APlatformErrorOrAnUnwritablePlaceFails) {
    answers = {QStringLiteral("!")};
    EXPECT_NE(failureWhenDone(saveFileAs("x", QStringLiteral("a.pdf"), QStringLiteral("application/pdf"))), nullptr);
    // The folder was never created, so the dialog succeeds and the write is what fails.
    answers = {QStringLiteral("missing-folder/a.pdf")};
    EXPECT_NE(failureWhenDone(saveFileAs("x", QStringLiteral("a.pdf"), QStringLiteral("application/pdf"))), nullptr);
    // The queue is empty by now, so the fixture's platform would report a cancelled dialog, which
    // is no failure. The error expected below can thus come only from the missing handler.
    FakePlatform nobody;  // no file selector at all
    EXPECT_NE(failureWhenDone(saveFileAs("x", QStringLiteral("a.pdf"), QStringLiteral("application/pdf"))), nullptr);
}

// Sharing opens one save dialog per file, in list order, and answers true only when all of them
// were saved.
TEST_F(SaveDialogTest, SharingSavesEachFileAndStopsAtTheFirstCancelledDialog) {
    const QList<PlatformFile> files{{QStringLiteral("1.pdf"), QStringLiteral("application/pdf"), "one"},
                                    {QStringLiteral("2.pdf"), QStringLiteral("application/pdf"), "two"},
                                    {QStringLiteral("3.pdf"), QStringLiteral("application/pdf"), "three"}};
    answers = {QStringLiteral("x1.pdf"), QStringLiteral("x2.pdf"), QStringLiteral("x3.pdf")};
    EXPECT_TRUE(testing_support::waitFor(shareFiles(files)));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("x3.pdf"))), "three");

    // The empty second answer cancels that dialog. The third must not be opened, or y3.pdf would
    // appear.
    answers = {QStringLiteral("y1.pdf"), QString(), QStringLiteral("y3.pdf")};
    EXPECT_FALSE(testing_support::waitFor(shareFiles(files)));
    // Files saved before the cancelled dialog stay; nothing is rolled back.
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("y1.pdf"))), "one");
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("y3.pdf"))));
}

TEST(PrintPdfTest, HandsNameAndBytesOnAndReadsTheOutcome) {
    const struct {
        engine::MethodResult answer;
        std::optional<PrintOutcome> outcome;  // none: fails
    } cases[] = {
        {engine::MethodResult::success(QStringLiteral("printed")), PrintOutcome::Printed},
        {engine::MethodResult::success(QStringLiteral("cancelled")), PrintOutcome::Cancelled},
        {engine::MethodResult::error(QStringLiteral("print-failed")), std::nullopt},
        {engine::MethodResult::error(QStringLiteral("unavailable")), std::nullopt},
    };
    for (const auto& c : cases) {
        // A new platform for each case, so the first recorded call is the one made by this case.
        FakePlatform platform;
        platform.answer(kPrinting, [&](const engine::MethodCall&) { return c.answer; });
        QFuture<PrintOutcome> printed = printPdf(QStringLiteral("数学"), "%PDF-bytes");
        const std::exception_ptr failure = failureWhenDone(printed);
        // A cancelled print is an outcome like a finished one. Only an error answer makes the
        // future fail.
        EXPECT_EQ(failure == nullptr, c.outcome.has_value());
        // Asking a failed future for its result would throw the failure again, so that case is
        // skipped.
        if (c.outcome && !failure) {
            EXPECT_EQ(printed.result(), *c.outcome);
        }
        // Yields an empty call when none was recorded, so the expectations below fail without an
        // out-of-range access.
        const engine::MethodCall call = platform.calls(kPrinting).value(0);
        EXPECT_EQ(call.method, QStringLiteral("printPdf"));
        EXPECT_EQ(call.arguments.toMap().value(QStringLiteral("name")).toString(), QStringLiteral("数学"));
        EXPECT_EQ(call.arguments.toMap().value(QStringLiteral("bytes")).toByteArray(), "%PDF-bytes");
    }
}

TEST(ExportFailureSentenceTest, AFormatErrorSaysItsOwnSentenceOthersTheGenericOne) {
    const QString generic = QStringLiteral("書き出せませんでした。");
    EXPECT_EQ(exportFailureSentence(std::make_exception_ptr(FormatError(QStringLiteral("背景PDFは約21 MBまでです。"))),
                                    generic),
              QStringLiteral("背景PDFは約21 MBまでです。"));
    // The text of any other error must not reach the user, so "broken" is replaced by the generic
    // sentence.
    EXPECT_EQ(exportFailureSentence(std::make_exception_ptr(StateError(QStringLiteral("broken"))), generic), generic);
    // Cancelling also travels as an exception, so callers need this check to tell it from a real
    // failure.
    EXPECT_TRUE(isCancelledPdfExport(std::make_exception_ptr(PdfExportCancelled())));
    EXPECT_FALSE(isCancelledPdfExport(std::make_exception_ptr(StateError(QStringLiteral("x")))));
}

// Sheets over a shown page.
class ExportSheetsTest : public ::testing::Test {
protected:
    // Animation time moves only when a test advances it, so sheets do not open or close by
    // themselves.
    ManualAnimationDriver driver;
    PageWindow page;
    QTemporaryDir dir;
    NotesAppearance appearance;

    void SetUp() override {
        // Set before a sheet can write a preference, so that nothing lands outside the temporary
        // folder.
        appearance.setSupportFolder(dir.path());
        page.show(QSize(1000, 800), driver);
    }
    void TearDown() override { page.close(); }
    // Runs the sheet transitions to their end. Without it, a test would look at a sheet that is
    // still opening or closing.
    void settle(int ms = 600) { PageWindow::settle(driver, ms); }
    // One route is the page alone; an open sheet or card makes it two.
    int routes() const { return int(page.navigator->routes().size()); }

    // Finds a visible widget of the given type below the page's window, the last one if there are
    // several, or null. Hidden ones are passed over, so callers check for null before use.
    template <typename T>
    T* shown() const {
        T* found = nullptr;
        for (T* each : page.window->findChildren<T*>()) {
            if (each->isVisible())
                found = each;
        }
        return found;
    }
};

TEST_F(ExportSheetsTest, TitlesAndTheCoverSubtitleFollowTheSwitches) {
    const struct {
        bool share;
        bool protect;
        bool firstPage;
        const char* title;
        const char* subtitle;
    } cases[] = {
        {false, false, false, "Quillvane形式で保存", "本文の保護にはパスワードが必要です"},
        {true, true, false, "Quillvane形式で共有", "表紙はアプリアイコンになります"},
        {false, true, true, "Quillvane形式で保存", "表紙はパスワードなしで見られます"},
    };
    // Both switches start off each time a sheet opens, so a case clicks only those it wants on.
    // The subtitle asks for a password while protection is off. With protection on, it names the
    // app icon, or the openly visible cover once the first page is chosen.
    for (const auto& c : cases) {
        QFuture<std::optional<CvExportOptions>> asked =
            askCvExport(page.pageContent, c.share, ExportZipPreference::appearance(&appearance));
        settle();
        auto* dialog = shown<ExportOptionsDialog>();
        ASSERT_NE(dialog, nullptr);
        auto* sheet = shown<GlassDialog>();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->options().title, QString::fromUtf8(c.title));
        if (c.protect)
            QTest::mouseClick(dialog->protectRow(), Qt::LeftButton);
        if (c.firstPage)
            QTest::mouseClick(dialog->coverRow(), Qt::LeftButton);
        EXPECT_EQ(dialog->coverRow()->subtitle(), QString::fromUtf8(c.subtitle));
        EXPECT_EQ(dialog->passwordField()->isVisible(), c.protect);
        // Leaving the sheet without continuing completes the question with an empty answer, which
        // callers read as cancelled.
        page.navigator->pop();
        settle();
        EXPECT_EQ(testing_support::waitFor(asked), std::nullopt);
    }
}

TEST_F(ExportSheetsTest, PasswordsMustMatchAndFitIn1024Bytes) {
    // The limit counts UTF-8 bytes, not characters. The pair ending in "é" has 1,024 characters
    // but 1,023 + 2 = 1,025 bytes and is refused, while 1,024 times "a" just fits.
    const QString kilo(1024, QLatin1Char('a'));
    const struct {
        QString password;
        QString confirmation;
        bool accepted;
    } cases[] = {
        {QStringLiteral("secret1"), QStringLiteral("secret2"), false},
        {QString(), QString(), false},
        {kilo + QLatin1Char('a'), kilo + QLatin1Char('a'), false},
        {kilo.left(1023) + QStringLiteral("é"), kilo.left(1023) + QStringLiteral("é"), false},  // 1,025 bytes
        {kilo, kilo, true},
    };
    for (const auto& c : cases) {
        QFuture<std::optional<CvExportOptions>> asked =
            askCvExport(page.pageContent, false, ExportZipPreference::appearance(&appearance));
        settle();
        auto* dialog = shown<ExportOptionsDialog>();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->protectRow(), Qt::LeftButton);
        dialog->passwordField()->setText(c.password);
        dialog->confirmationField()->setText(c.confirmation);
        dialog->continueButton()->click();
        settle();
        if (c.accepted) {
            const std::optional<CvExportOptions> options = testing_support::waitFor(asked);
            ASSERT_TRUE(options.has_value());
            EXPECT_EQ(options->password, c.password);
            // Protection was switched on and the cover row left alone, so the export shows the
            // icon instead of the first page.
            EXPECT_EQ(options->thumbnail, QStringLiteral("icon"));
            continue;
        }
        // One sentence covers all refusals, whether the entries differ, are empty or are too long.
        EXPECT_EQ(dialog->error(), QStringLiteral("同じパスワードを2回入力してください（最大1024バイト）。"));
        EXPECT_FALSE(asked.isFinished());  // the sheet stays
        // Removes the refused sheet, so the next case finds only its own dialog.
        page.navigator->pop();
        settle();
    }
}

TEST_F(ExportSheetsTest, TheZipChoiceIsStoredQuietlyAndAFailedWriteRestoresIt) {
    // Watches that storing the choice does not announce a change, since listeners would otherwise
    // react to a setting that only this sheet uses.
    QSignalSpy notified(&appearance, &NotesAppearance::changed);
    QFuture<std::optional<CvExportOptions>> asked =
        askCvExport(page.pageContent, true, ExportZipPreference::appearance(&appearance));
    settle();
    auto* dialog = shown<ExportOptionsDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->zip());
    QTest::mouseClick(dialog->zipRow(), Qt::LeftButton);
    EXPECT_EQ(dialog->zipRow()->subtitle(), QStringLiteral(".cvleafのまま書き出します"));
    // Continuing stores the changed choice first and completes the question only when that worked.
    dialog->continueButton()->click();
    const std::optional<CvExportOptions> options = testing_support::waitFor(asked);
    ASSERT_TRUE(options.has_value());
    EXPECT_FALSE(options->zip);
    // Without protection the password is absent, not an empty string.
    EXPECT_EQ(options->password, std::nullopt);
    EXPECT_FALSE(appearance.zipNoteExports);
    // Looks for the exact bytes, so it relies on the settings being written without spaces after
    // the colon.
    EXPECT_TRUE(readAll(appearance.filePath()).contains("\"zipNoteExports\":false"));
    EXPECT_EQ(notified.count(), 0);
    settle();

    // The next sheet opens with it off; turning it on again cannot be stored.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path now names a regular file, so no settings file can be created below it and the write
    // must fail.
    appearance.setSupportFolder(blocker.fileName());  // a file where the folder should be
    asked = askCvExport(page.pageContent, true, ExportZipPreference::appearance(&appearance));
    settle();
    dialog = shown<ExportOptionsDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->zip());
    QTest::mouseClick(dialog->zipRow(), Qt::LeftButton);
    dialog->continueButton()->click();
    // Waits for both conditions, because the error text alone would not show that the dialog has
    // left its saving state.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !dialog->saving() && !dialog->error().isEmpty(); }));
    EXPECT_EQ(dialog->error(), QStringLiteral("書き出し設定を保存できませんでした。"));
    // The click asked for true. After the failed write the preference is back at the stored false,
    // so memory and disk agree.
    EXPECT_FALSE(appearance.zipNoteExports);
    EXPECT_TRUE(dialog->continueButton()->isEnabled());
    // The sheet stays open with its button enabled, so the user can try again or leave.
    EXPECT_FALSE(asked.isFinished());
    page.navigator->pop();
    settle();
}

TEST(PdfExportProgressCardTest, CountsPagesAndCancelsOnce) {
    int cancels = 0;
    // With a total of zero there is no fraction to show, so the card is indeterminate until
    // setProgress brings a real total.
    PdfExportProgressCard card(0, 0, false, [&] { ++cancels; });
    EXPECT_TRUE(card.indeterminate());
    EXPECT_EQ(card.line(), QStringLiteral("0/0ページ"));
    card.setProgress(3, 20, false);
    EXPECT_FALSE(card.indeterminate());
    EXPECT_EQ(card.line(), QStringLiteral("3/20ページ"));
    card.cancelButton()->click();
    // The first click disables the button, so the second does not reach the callback and the
    // export is cancelled once.
    card.cancelButton()->click();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(card.line(), QStringLiteral("取り消しています…"));
    EXPECT_FALSE(card.cancelButton()->isEnabled());
}

TEST_F(ExportSheetsTest, TheCardCountsEveryPageRefusesTheBackActionAndLeavesBeforeTheBytes) {
    // A pixel ratio of 0.25 is enough, since only the number of pages in the result is checked.
    QFuture<QByteArray> pdf = createPdfWithProgress(page.pageContent, {notebookOfPages(3)}, {.pixelRatio = 0.25});
    // The card is there before the export's first step.
    auto* card = shown<PdfExportProgressCard>();
    ASSERT_NE(card, nullptr);
    // Starts with the line already on the card, because it was set before the signal could be
    // connected.
    QStringList lines{card->line()};
    // Using the card as context ends the connection together with the card.
    QObject::connect(card, &PdfExportProgressCard::lineChanged, card, [&](const QString& line) { lines << line; });
    page.navigator->maybePop();  // the back action is refused
    EXPECT_EQ(routes(), 2);
    EXPECT_TRUE(testing_support::waitUntil([&] {
        // Each poll moves animation time by about one frame. Without it, anything waiting for an
        // animation would stand still until the timeout.
        driver.advanceBy(16);
        return pdf.isFinished();
    }, 60000));
    // Checked without settling first: the card must already be gone when the bytes arrive.
    EXPECT_EQ(routes(), 1);
    // Compares the whole sequence, so a skipped, repeated or reordered page count fails.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("0/3ページ"), QStringLiteral("1/3ページ"), QStringLiteral("2/3ページ"),
                                  QStringLiteral("3/3ページ")}));
    // The buffer reads from this array in place, so the array has to outlive it.
    QByteArray bytes = pdf.result();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    EXPECT_EQ(document.pageCount(), 3);
}

TEST_F(ExportSheetsTest, CancellingOrABrokenBackgroundEndsTheExportAndRemovesTheCard) {
    const struct {
        // The first case is cancelled by the user. The second has a PDF header with no valid
        // document behind it, so the export itself fails.
        bool cancel;
        std::optional<QByteArray> background;
    } cases[] = {{true, std::nullopt}, {false, QByteArray("%PDF-1.4 not really")}};
    for (const auto& c : cases) {
        QFuture<QByteArray> pdf =
            createPdfWithProgress(page.pageContent, {notebookOfPages(3, c.background)}, {.pixelRatio = 0.25});
        auto* card = shown<PdfExportProgressCard>();
        ASSERT_NE(card, nullptr);
        if (c.cancel)
            card->cancelButton()->click();
        std::exception_ptr failure;
        EXPECT_TRUE(testing_support::waitUntil([&] {
            driver.advanceBy(16);
            return pdf.isFinished();
        }, 60000));
        failure = engine::failureOf(pdf);
        ASSERT_NE(failure, nullptr);
        // Both cases end in an exception, but only the user's own cancel may be recognised as one.
        EXPECT_EQ(isCancelledPdfExport(failure), c.cancel);
        EXPECT_EQ(routes(), 1);
        // Lets events still queued by this case run before the next one opens its card.
        testing_support::drainPostedEvents();
    }
}

}  // namespace
