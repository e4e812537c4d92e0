// The editor's export through its view of the editor: the format panel at the download
// button, the busy state, the file name, the current page's picture and the notices.

#include "editor/EditorExport.h"

#include "design/NotesSwitchRow.h"
#include "shell/ExportOptionsSheet.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesAppearance.h"
#include "shell/PdfExportProgress.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "engine/MethodChannel.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace notes;

// Runs the editor's export against a fake platform and a bare window, without a real editor. SetUp
// answers the save dialog with a path in a temporary folder, shows a page that holds a plain
// widget as the download button, and builds a five-page notebook. make() gives the exporter
// lambdas that read and write the fixture's fields, so a test steers it through busy, current and
// saveAnswers and reads the outcome from busyChanges, notices and the files in the folder. Exports
// finish later than the call that starts them, so a test passes the future to finish() before it
// checks results.
const QString kSelector = QString::fromLatin1(engine::channels::kFileSelector);

class EditorExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    testing_support::FakePlatform platform;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its child, so it dies when TearDown resets the window.
    series::SeriesNavigator* navigator = nullptr;
    QPointer<QWidget> editor;
    QWidget* button = nullptr;
    NotebookPtr notebook;
    // Zero-based index into notebook->pages.
    int current = 0;
    bool busy = false;
    // Each value given to setBusy, in order. The flag alone could not tell an export that never
    // set it from one that set and cleared it.
    QList<bool> busyChanges;
    QStringList notices;
    // False makes the save dialog answer null, as for a cancelled save.
    bool saveAnswers = true;
    QString previousSupport;

    void SetUp() override {
        previousSupport = NotesAppearance::instance().supportFolder();
        // The appearance object is shared by the whole process, hence the saved value put back in
        // TearDown. A subfolder keeps support data out of the tests' file counts, which list only
        // files directly in dir.
        NotesAppearance::instance().setSupportFolder(dir.filePath(QStringLiteral("support")));
        platform.answer(kSelector, [this](const engine::MethodCall& call) {
            // Read at the time of the call, so a test can switch from saving to cancelling between
            // two exports.
            if (!saveAnswers)
                return engine::MethodResult::success(QCborValue(nullptr));
            // The suggested name becomes the real file name, so tests check the naming by looking
            // for the file on disk.
            const QString name = call.arguments.toMap().value(QStringLiteral("suggestedName")).toString();
            return engine::MethodResult::success(dir.filePath(name));
        });
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        // editor and button stay null until the route builds its page, so nothing may use them
        // before the push.
        auto* page = new series::SeriesPageRoute([this](series::SeriesRoute&) {
            editor = new QWidget;
            button = new QWidget(editor);
            button->setGeometry(900, 20, 44, 44);
            return editor.data();
        });
        page->settings().transitionMs = 0;
        navigator->push(page);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        testing_support::drainPostedEvents();

        QList<NotePagePtr> pages;
        for (int i = 1; i <= 5; ++i) {
            // Widths run 350, 400, 450, 500, 550, so the width of a picture tells which page was
            // drawn.
            auto page = std::make_shared<NotePage>(NotePageOptions{.width = 300.0 + 50 * i, .height = 400});
            page->ink.append(std::make_shared<Ink>(QList<QPointF>{{10, 10}, {50, 60}}, 0xFF203040, 3.0));
            pages.append(page);
        }
        // The slash and the colon cannot stay in the file name: the tests expect "数学_第2章_ 関数",
        // with the space kept.
        notebook = std::make_shared<Notebook>(QStringLiteral("数学/第2章: 関数"), NotebookOptions{.pages = pages});
    }

    void TearDown() override {
        window.reset();
        testing_support::drainPostedEvents();
        NotesAppearance::instance().setSupportFolder(previousSupport);
    }

    EditorExport make() {
        // The lambdas copy this guarded pointer, so context and shown report a deleted editor as
        // gone. The others capture the fixture, which must outlive the exporter.
        QPointer<QWidget> context = editor;
        return EditorExport(EditorExportView{
            .context = [context] { return context.data(); },
            .anchor = [this] { return button; },
            .shown = [context] { return !context.isNull(); },
            .busy = [this] { return busy; },
            .setBusy = [this](bool value) {
                busy = value;
                busyChanges << value;
            },
            .notebook = [this] { return notebook; },
            .currentPage = [this] { return notebook->pages[current]; },
            .pdfDocument = [] { return PdfDocumentPtr(); },
            .notice = [this](const QString& text) { notices << text; }});
    }

    void finish(QFuture<void> done) {
        // A timeout fails the test but does not stop it, so later checks still run and may fail
        // too.
        EXPECT_TRUE(testing_support::waitUntil([&] { return done.isFinished(); }, 60000));
        testing_support::drainPostedEvents();
    }

    template <typename T>
    T* shown() const {
        // Searches the whole widget tree and skips hidden matches. Returning null lets callers
        // poll until the widget appears.
        for (T* each : window->findChildren<T*>()) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    }
};

TEST_F(EditorExportTest, APictureIsTheCurrentPageAloneNamedAfterTheTitle) {
    EditorExport exporter = make();
    current = 4;  // page 5
    finish(exporter.exportAs(QStringLiteral("png")));
    const QImage picture(dir.filePath(QStringLiteral("数学_第2章_ 関数.png")));
    // 300 + 50 * 5 = 550: the fifth page, at one pixel per page unit.
    EXPECT_EQ(picture.size(), QSize(550, 400));
    EXPECT_EQ(notices, QStringList{QStringLiteral("画像を保存しました。")});
    EXPECT_EQ(busyChanges, (QList<bool>{true, false}));
    // One file for five pages, with nothing temporary left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(EditorExportTest, APdfHoldsEveryPageAndACancelledDialogSaysSo) {
    EditorExport exporter = make();
    finish(exporter.exportAs(QStringLiteral("share")));
    QFile file(dir.filePath(QStringLiteral("数学_第2章_ 関数.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Declared before the document so that it is destroyed after it: the document reads from the
    // buffer without owning it.
    QBuffer buffer;
    buffer.setData(file.readAll());
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    EXPECT_EQ(document.pageCount(), 5);
    saveAnswers = false;
    finish(exporter.exportAs(QStringLiteral("share")));
    EXPECT_EQ(notices, (QStringList{QStringLiteral("PDFを保存しました。"), QStringLiteral("保存をキャンセルしました。")}));
    EXPECT_FALSE(busy);
}

TEST_F(EditorExportTest, CancellingThePdfEndsSilentlyAndAFailedRenderSaysTheEditorsSentence) {
    EditorExport exporter = make();
    QFuture<void> done = exporter.exportAs(QStringLiteral("share"));
    // Looked up without waiting, so exportAs must show the card before it returns.
    PdfExportProgressCard* card = shown<PdfExportProgressCard>();
    ASSERT_NE(card, nullptr);
    card->cancelButton()->click();
    finish(done);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_FALSE(busy);

    // A page of a background PDF that is not open cannot be drawn.
    notebook->pages[0]->pdfPage = 1;
    // current is still 0, so the page just changed is the one to be drawn, and pdfDocument gives
    // null.
    finish(exporter.exportAs(QStringLiteral("png")));
    EXPECT_EQ(notices, QStringList{EditorExport::kFailed});
    EXPECT_FALSE(busy);
    // Neither the cancelled PDF nor the failed picture leaves a file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(EditorExportTest, NothingRunsWhileBusyAndADismissedPanelNeverSetsBusy) {
    EditorExport exporter = make();
    // Set directly and not through setBusy, so busyChanges records only what the exporter does.
    busy = true;
    finish(exporter.exportAs(QStringLiteral("png")));
    EXPECT_TRUE(busyChanges.isEmpty());
    EXPECT_TRUE(platform.calls(kSelector).isEmpty());
    busy = false;

    // Without a laid-out button nothing opens.
    button->hide();
    finish(exporter.exportMenu());
    // The one route is the page pushed in SetUp; an open panel would be the second.
    EXPECT_EQ(navigator->routes().size(), 1);
    button->show();
    QFuture<void> menu = exporter.exportMenu();
    testing_support::waitUntil([&] { return navigator->routes().size() == 2; });
    EXPECT_EQ(navigator->routes().size(), 2);
    navigator->maybePop();
    finish(menu);
    EXPECT_TRUE(busyChanges.isEmpty());
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(EditorExportTest, AQuillvaneFileAsksItsOptionsAndReportsTheSave) {
    EditorExport exporter = make();
    QFuture<void> done = exporter.exportAs(QStringLiteral("cvleaf-share"));
    ExportOptionsDialog* dialog = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] { return (dialog = shown<ExportOptionsDialog>()) != nullptr; }));
    // Clicked only when zip is on, so the export is a single notebook file whatever the dialog
    // starts with.
    if (dialog->zip())
        QTest::mouseClick(dialog->zipRow(), Qt::LeftButton);
    QTest::mouseClick(dialog->coverRow(), Qt::LeftButton);  // the first page as the cover
    dialog->continueButton()->click();
    finish(done);
    EXPECT_EQ(notices, QStringList{QStringLiteral("1冊のファイルを保存しました。")});
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Quillvane-1.cvleaf"))));
    EXPECT_FALSE(busy);
}

}  // namespace
