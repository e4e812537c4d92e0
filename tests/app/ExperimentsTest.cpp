// The experiments screen: its cards in order (those of screens this build lacks
// disabled) and the update notice preview, which contacts no store.

#include "account_ui/LoginScreen.h"
#include "aids/MathConversionDialog.h"
#include "aids/MathDrawing.h"
#include "aids/MathDrawingDialog.h"
#include "app/CoachExperiment.h"
#include "coach/CoachAnswerText.h"
#include "coach/CoachPage.h"
#include "coach/StudyCoachPanel.h"
#include "app/NotesExperimentsScreen.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotesIcon.h"
#include "library/CreateLibraryCard.h"
#include "model/Library.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesSnackBar.h"
#include "shell/NotesUpdateSheet.h"
#include "shell/PdfExportProgress.h"
#include "shell/PageWindow.h"
#include "shell/SettingsRows.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::ManualAnimationDriver;

// Drives the experiments screen and the update notice preview in a real 1280 x 800 window whose
// animations run on a hand-advanced clock. The card tests open the screen over the page content,
// settle, find it by type in the window, then click a card and settle again before looking up what
// it opened. Driver and window belong to the fixture, so each test starts with fresh ones, while
// the icon assets folder is static state that has to be put back. The last test needs no window:
// it checks on disk that a preview library leaves nothing behind.
class ExperimentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotesIcon::setAssetsFolder(QStringLiteral(QV_SOURCE_DIR "/assets"));
        page.show(QSize(1280, 800), driver);
        page.navigator->overlay();  // the window's overlay hosts the snack bars
    }
    // The window closes while the assets folder is still set. The folder outlives the fixture, so
    // it is emptied for whatever test runs next in the process.
    void TearDown() override {
        page.close();
        NotesIcon::setAssetsFolder(QString());
    }
    void settle(int ms = 700) { testing_support::PageWindow::settle(driver, ms); }

    // Declared before the page that is shown with it: members are destroyed in reverse order, so
    // the driver outlives the page.
    ManualAnimationDriver driver;
    testing_support::PageWindow page;
};

// The whole key list is compared at once, so a card that is added, dropped or moved fails here.
// Then each key must lead to an existing, enabled card; none is clicked.
TEST_F(ExperimentsTest, TwentyCardsInOrderAndEveryOneRuns) {
    const QStringList keys = {
        "experiment-create-note",       "experiment-create-folder",    "experiment-create-page",
        "experiment-pdf-progress",      "experiment-introduction",     "experiment-login",
        "experiment-qr-camera",         "experiment-qr-confirm",       "experiment-qr-login",
        "experiment-registration",      "experiment-profile-setup",    "experiment-handedness",
        "experiment-writing-settings",  "experiment-app-update",       "experiment-whats-new",
        "experiment-coach-question",    "experiment-coach-answer",     "experiment-coach-drawing",
        "experiment-math",              "experiment-hand-illustrations"};
    NotesExperimentsScreen::open(page.pageContent);
    settle();
    auto* screen = page.window->findChild<NotesExperimentsScreen*>();
    ASSERT_TRUE(screen);
    QStringList shown;
    for (const NotesExperiment& experiment : NotesExperimentsScreen::experiments())
        shown.append(experiment.key);
    EXPECT_EQ(shown, keys);
    for (const QString& key : keys) {
        QWidget* card = screen->card(key);
        // Stops at the first missing card, because the next check dereferences it; the streamed
        // key tells which pass failed.
        ASSERT_TRUE(card) << key.toStdString();
        EXPECT_TRUE(card->isEnabled()) << key.toStdString();
    }
}

// One screen serves both passes: false clicks the login card and expects registering() to be
// false, true clicks the registration card and expects true.
TEST_F(ExperimentsTest, TheLoginCardsOpenThePreviewInTheirModes) {
    NotesExperimentsScreen::open(page.pageContent);
    settle();
    auto* screen = page.window->findChild<NotesExperimentsScreen*>();
    ASSERT_TRUE(screen);
    for (const bool registration : {false, true}) {
        QWidget* card =
            screen->card(registration ? QStringLiteral("experiment-registration") : QStringLiteral("experiment-login"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 20));
        settle();
        auto* login = page.window->findChild<LoginScreen*>();
        ASSERT_TRUE(login);
        EXPECT_TRUE(login->options().preview);
        EXPECT_EQ(login->registering(), registration);
        EXPECT_TRUE(login->closeWithoutLogin());
        settle();
        // The first preview has to be gone before the second pass, or findChild could return the
        // old login screen and its old mode.
        EXPECT_FALSE(page.window->findChild<LoginScreen*>());
    }
}

TEST_F(ExperimentsTest, TheCreationCardsOpenTheCardOverAPreviewLibraryAndTheProgressCardCancels) {
    NotesExperimentsScreen::open(page.pageContent);
    settle();
    auto* screen = page.window->findChild<NotesExperimentsScreen*>();
    ASSERT_TRUE(screen);
    QTest::mouseClick(screen->card(QStringLiteral("experiment-create-folder")), Qt::LeftButton, {}, QPoint(40, 20));
    settle();
    auto* card = page.window->findChild<CreateLibraryCard*>();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->folderType());
    // Takes the creation card off again, so the progress card is opened from the experiments
    // screen itself.
    page.navigator->maybePop();
    settle();

    QTest::mouseClick(screen->card(QStringLiteral("experiment-pdf-progress")), Qt::LeftButton, {}, QPoint(40, 20));
    settle();
    // A guarded pointer, since cancelling may delete the card while the wait below still looks at
    // it; it then reads as null.
    QPointer<PdfExportProgressCard> progress = page.window->findChild<PdfExportProgressCard*>();
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->line(), QStringLiteral("3/20ページ"));
    progress->cancelButton()->click();
    // Cancelling changes the line at once, and the card goes later, so the text is checked before
    // any time passes.
    EXPECT_EQ(progress->line(), QStringLiteral("取り消しています…"));
    // Each poll moves the manual clock on by 16 ms, as a closing animation on that clock would
    // otherwise stand still. Hidden and deleted both count as gone.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        driver.advanceBy(16);
        return !progress || !progress->isVisible();
    }));
}

TEST_F(ExperimentsTest, TheCoachSamplesShowTheirPanelsAndFigureWithoutSendingOrSaving) {
    NotesExperimentsScreen::open(page.pageContent);
    settle();
    auto* screen = page.window->findChild<NotesExperimentsScreen*>();
    ASSERT_TRUE(screen);
    // The question pass comes first and expects no messages; the answer pass expects exactly one
    // and also looks into its formulas.
    for (const bool answer : {false, true}) {
        QTest::mouseClick(screen->card(answer ? QStringLiteral("experiment-coach-answer")
                                              : QStringLiteral("experiment-coach-question")),
                          Qt::LeftButton, {}, QPoint(40, 20));
        settle();
        auto* panel = page.window->findChild<StudyCoachPanel*>();
        ASSERT_TRUE(panel);
        // The panel may still be loading after the animations settle, so the picture is checked
        // only once it is no longer busy.
        EXPECT_TRUE(testing_support::waitUntil([&] { return !panel->busy(); }));
        EXPECT_TRUE(panel->image());
        EXPECT_EQ(panel->current().source.label, QStringLiteral("サンプルノート · 選択範囲"));
        EXPECT_FALSE(panel->sendButton()->isEnabled()) << "a preview sends nothing";
        EXPECT_EQ(panel->messages().size(), answer ? 1 : 0);
        if (answer) {
            // The answer's formulas are typeset in its lines.
            auto* text = panel->findChild<CoachAnswerText*>();
            ASSERT_TRUE(text);
            int formulas = 0;
            for (const CoachAnswerBlock& block : text->blocks())
                for (const CoachInlinePiece& piece : block.pieces)
                    formulas += piece.kind == CoachInlinePiece::Kind::formula;
            EXPECT_EQ(formulas, 6);
        }
        // Closes this pass's panel, so the lookup in the next pass cannot find it again.
        page.navigator->maybePop();
        settle();
        EXPECT_FALSE(page.window->findChild<StudyCoachPanel*>());
    }
    // Loads the sample picture directly, without the panel. Bytes that do not decode give a null
    // image of size 0 x 0, so the size check covers that failure too.
    const QImage image = QImage::fromData(testing_support::waitFor(coachExperimentQuestion().loadImage()));
    EXPECT_EQ(image.size(), QSize(900, 900));
    const MathDrawing figure = coachExperimentFigure();
    ASSERT_EQ(figure.items().size(), 1);
    EXPECT_EQ(figure.title(), QStringLiteral("y = x²"));
    QTest::mouseClick(screen->card(QStringLiteral("experiment-coach-drawing")), Qt::LeftButton, {}, QPoint(40, 20));
    settle();
    EXPECT_TRUE(page.window->findChild<MathDrawingDialog*>());
}

// The view must follow the field both for the sample formula and after a text that is too long has
// been cut.
TEST_F(ExperimentsTest, TheFormulaCardTypesetsWhatIsTyped) {
    NotesExperimentsScreen::open(page.pageContent);
    settle();
    auto* screen = page.window->findChild<NotesExperimentsScreen*>();
    ASSERT_TRUE(screen);
    QTest::mouseClick(screen->card(QStringLiteral("experiment-math")), Qt::LeftButton, {}, QPoint(40, 20));
    settle();
    auto* field = page.window->findChild<QPlainTextEdit*>(QStringLiteral("math-experiment-text"));
    auto* view = page.window->findChild<MathExpressionView*>();
    ASSERT_TRUE(field && view);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("y = \\frac{x^{2}+1}{\\sqrt{3}}"));
    EXPECT_EQ(view->text(), field->toPlainText());
    // 600 characters go in and 500 stay. The view is checked as well, so it has to show the
    // shortened text and not the one that was set.
    field->setPlainText(QString(600, u'x'));
    EXPECT_EQ(field->toPlainText().size(), 500);
    EXPECT_EQ(view->text().size(), 500);
}

TEST_F(ExperimentsTest, TheWhatsNewCardOpensTheSheet) {
    NotesExperimentsScreen::open(page.pageContent);
    settle();
    auto* screen = page.window->findChild<NotesExperimentsScreen*>();
    ASSERT_TRUE(screen);
    QWidget* card = screen->card(QStringLiteral("experiment-whats-new"));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, 20));
    settle();
    auto* sheet = page.window->findChild<NotesUpdateSheet*>();
    ASSERT_TRUE(sheet);
    // The update notice previews use the same sheet type, so finding a sheet is not enough; the
    // title tells which one opened.
    EXPECT_EQ(sheet->title(), QStringLiteral("アップデート情報"));
}

TEST_F(ExperimentsTest, TheRequiredUpdatePreviewCannotBeClosedButByItsButton) {
    auto* preview = new NotesUpdatePreview(page.pageContent);
    // The switch starts off, so one toggle makes the notice required. It is set before the sheet
    // is shown; the optional test below leaves it alone.
    preview->requiredSwitch()->toggle();
    EXPECT_TRUE(preview->required());
    preview->showSheet();
    settle();
    auto* sheet = page.window->findChild<NotesUpdateSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->closeControl(), nullptr);
    EXPECT_EQ(sheet->headline(), QStringLiteral("アップデートしてください"));
    EXPECT_EQ(sheet->options().version, QStringLiteral("2.2.0"));
    ASSERT_TRUE(sheet->secondaryButton());
    EXPECT_EQ(sheet->secondaryButton()->text(), QStringLiteral("もう一度確認"));

    // Neither the back action nor the update button closes it; the update opens no store.
    page.navigator->maybePop();
    settle();
    // Fatal on failure, since the sheet pointer found earlier is used again below and must still
    // be alive.
    ASSERT_TRUE(page.window->findChild<NotesUpdateSheet*>());
    sheet->primaryButton()->click();
    settle();
    auto* bar = page.window->findChild<NotesSnackBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->message(), QStringLiteral("プレビューのためストアは開きません。"));
    // Two routes are the page and the sheet over it, so the snack bar adds none. After the
    // secondary button only the page's route is left.
    EXPECT_EQ(page.navigator->routes().size(), 2);

    sheet->secondaryButton()->click();
    settle();
    EXPECT_EQ(page.navigator->routes().size(), 1);
}

// The counterpart with the switch untouched: a close control exists, and the secondary button
// offers to put the update off instead of checking again.
TEST_F(ExperimentsTest, TheOptionalUpdatePreviewHasItsCloseControl) {
    auto* preview = new NotesUpdatePreview(page.pageContent);
    preview->showSheet();
    settle();
    auto* sheet = page.window->findChild<NotesUpdateSheet*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->closeControl());
    EXPECT_EQ(sheet->secondaryButton()->text(), QStringLiteral("あとで"));
    EXPECT_FALSE(sheet->bodyTexts().contains(NotesUpdateSheet::kDefaultReleaseSentence));
}

}  // namespace
}  // namespace notes

namespace notes {
namespace {

// A preview's catalogue writes only inside its own temporary folder, which goes with it:
// the application-support folder stays byte-identical.
TEST(CreationPreview, WritesNothingOutsideItsOwnFolder) {
    QTemporaryDir support;
    // A null value means the variable was not set, which differs from set but empty; the end of
    // the test restores each case in its own way.
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // On Linux, Qt's standard paths take the data location from this variable, so it must point at
    // the empty folder before the library is made.
    qputenv("XDG_DATA_HOME", support.path().toUtf8());
    // Walks the folder recursively, hidden entries included, and collects paths. The folder starts
    // empty, so any path found later is a difference.
    const auto listing = [&] {
        QStringList files;
        QDirIterator it(support.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        return files;
    };
    const QStringList before = listing();
    QString previewFolder;
    {
        std::shared_ptr<Library> library = CreationPreviewStore::previewLibrary();
        // The path is copied out because the store goes with the library at the end of this block,
        // and the folder is checked after that.
        previewFolder = static_cast<CreationPreviewStore&>(library->store()).folder();
        auto notebook = std::make_shared<Notebook>(QStringLiteral("試し"));
        EXPECT_TRUE(testing_support::waitFor(library->createNotebook(notebook)));
        EXPECT_TRUE(testing_support::waitFor(library->createFolderWithId(QStringLiteral("試しのフォルダ"), 0xFF85A99C, QString())).has_value());
        // Shows that the preview really wrote something; without it, the unchanged listing below
        // would prove little.
        EXPECT_FALSE(QDir(previewFolder).isEmpty());
        // Lets pending work finish before the library is released, so no late write meets the
        // folder's removal.
        testing_support::waitFor(library->whenIdle());
    }
    EXPECT_FALSE(QDir(previewFolder).exists());
    EXPECT_EQ(listing(), before);
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

}  // namespace
}  // namespace notes
