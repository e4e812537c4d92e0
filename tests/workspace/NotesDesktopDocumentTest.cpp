/*
 * Drives the desktop text editor of a notebook page and checks what a save leaves in the notebook,
 * in the field and in the status line. CountingLibrary stands between the view and a real store in
 * a temporary folder: it counts the requests and can refuse or delay them, which brings about
 * failures and overlapping saves on demand. Each test opens a view on its own notebook, types or
 * sets text, and waits for the future of the save or page action. The fixture then removes the
 * view, lets held writes run and waits for the library before the folder goes.
 */
#include "workspace/NotesDesktopDocument.h"

#include "design/GlassButton.h"
#include "engine/Futures.h"
#include "ink/InkPainter.h"
#include "ink/TextMeasurer.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "shell/NotesActionButton.h"
#include "support/TestSupport.h"

#include "corvelle_ui/controls/SeriesSelect.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::drainPostedEvents;
using testing_support::waitFor;

// A catalogue over a temporary folder that counts the saves asked of it, can refuse them
// or hold them until released.
class CountingLibrary : public Library {
public:
    using Library::Library;
    int fullSaves = 0;
    int pageSaves = 0;
    bool refuse = false;
    bool hold = false;

    // While inner_ is set the call comes from the base class's page save, which falls back to this
    // virtual method. It goes straight through, because the page save around it has already been
    // counted and has passed the refuse and hold checks.
    QFuture<bool> save(const NotebookPtr& notebook) override {
        if (inner_)
            return Library::save(notebook);
        ++fullSaves;
        return answer([this, notebook] { return Library::save(notebook); });
    }
    // A page save that falls back to a full save counts once.
    QFuture<bool> savePages(const NotebookPtr& notebook, const QSet<QString>& ids) override {
        ++pageSaves;
        return answer([this, notebook, ids] {
            // The flag covers only the time in which the base call itself runs. It is cleared
            // before the returned future needs to be finished, so later full saves are counted as
            // usual.
            inner_ = true;
            QFuture<bool> written = Library::savePages(notebook, ids);
            inner_ = false;
            return written;
        });
    }
    void release() {
        // The list is emptied before its writes run, so a save asked for by one of them goes into
        // a fresh list and does not change the one being walked. Clear hold before calling this,
        // or such follow-up saves are held again.
        const auto held = std::exchange(held_, {});
        for (const auto& run : held)
            run();
    }

private:
    // Refusing comes before holding, and a refused save has already been counted although it
    // writes nothing. A held write has not started: it runs on release, and the caller's future
    // takes its result once that write is done.
    QFuture<bool> answer(std::function<QFuture<bool>()> write) {
        if (refuse)
            return engine::readyFuture(false);
        if (!hold)
            return write();
        auto promise = engine::startedPromise<bool>();
        held_.append([promise, write] {
            engine::whenDone(write(), [promise](QFuture<bool> done) {
                engine::finishWith(promise, engine::answeredYes(done));
            });
        });
        return promise->future();
    }
    // Held writes in the order they were asked for. Each keeps its own pointer to the notebook, so
    // the notebook stays alive until release.
    QList<std::function<void()>> held_;
    bool inner_ = false;
};

class NotesDesktopDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        LocalStoreOptions options;
        const QString path = folder.path();
        options.supportFolder = [path] { return path; };
        library = std::make_shared<CountingLibrary>(LibraryOptions{.store = std::make_shared<LocalStore>(options)});
    }
    // The view goes first so that it asks for nothing more. Hold is cleared before the release so
    // that follow-up saves are written too, and the wait keeps the folder in place until the
    // library is idle.
    void TearDown() override {
        view.reset();
        library->hold = false;
        library->release();
        waitFor(library->whenIdle());
        drainPostedEvents();
    }

    NotebookPtr notebook(int pages = 1, bool autoSave = false) {
        QList<NotePagePtr> list;
        for (int i = 0; i < pages; ++i)
            list.append(std::make_shared<NotePage>());
        return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = list, .autoSave = autoSave});
    }

    NotesDesktopDocument& open(const NotebookPtr& note, int start = 0) {
        // The new view is built before the assignment destroys the old one, so two views exist for
        // a moment when a test opens several. A reference from an earlier call ends here.
        view = std::make_unique<NotesDesktopDocument>(note, library, start);
        view->resize(1000, 760);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }

    // Types through the input method: a pre-edit first, then its commit.
    static void typeJapanese(QWidget* field, const QString& preedit, const QString& commit) {
        // Pre-edit text is only displayed while composing. The commit string is what enters the
        // document, so the field must end with the commit alone and not with both.
        QInputMethodEvent composing(preedit, {});
        QCoreApplication::sendEvent(field, &composing);
        QInputMethodEvent committed;
        committed.setCommitString(commit);
        QCoreApplication::sendEvent(field, &committed);
    }

    // Declared first and so destroyed last, after the view and the library that use the folder.
    QTemporaryDir folder;
    std::shared_ptr<CountingLibrary> library;
    std::unique_ptr<NotesDesktopDocument> view;
};

TEST_F(NotesDesktopDocumentTest, AWordSavedOnAPageWithoutBodyMakesABodyThatFitsWhatThePageDraws) {
    const NotebookPtr note = notebook();
    NotesDesktopDocument& doc = open(note);
    EXPECT_TRUE(doc.field()->hasFocus());
    typeJapanese(doc.field(), QStringLiteral("にほん"), QStringLiteral("日本"));
    EXPECT_EQ(doc.text(), QStringLiteral("日本"));
    ASSERT_TRUE(doc.dirty());
    ASSERT_TRUE(waitFor(doc.save()));

    const NoteTextPtr body = NotesDesktopDocument::bodyOf(*note->pages[0]);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->text, QStringLiteral("日本"));
    EXPECT_DOUBLE_EQ(body->x, 40);
    EXPECT_DOUBLE_EQ(body->y, 40);
    EXPECT_DOUBLE_EQ(body->fontSize, 20);
    EXPECT_EQ(body->color, 0xFF161B1Au);
    EXPECT_EQ(body->layerId(), QStringLiteral("base"));
    // The text is measured in the page width of 800 less a margin of 40 on each side and another
    // 16, which is 704. The saved box is the widest line plus 16.5, half a unit more than those
    // 16, so the word does not wrap when it is laid out again.
    const TextExtent word = FontTextMeasurer().measure(body->span(1), 800 - 80 - 16);
    EXPECT_DOUBLE_EQ(body->width, word.widestLine + 16.5);
    EXPECT_DOUBLE_EQ(body->height, 30 + 36);  // one line of 20 at 1.5
    // The page painter lays the saved box out in one line too.
    const StyledTextLayout painted = layOutNoteText(*body);
    ASSERT_TRUE(painted.layout);
    EXPECT_EQ(painted.layout->lineCount(), 1);
    EXPECT_LE(painted.extent.height, noteTextContentRect(*body).height());
    EXPECT_EQ(doc.status(), NotesDesktopDocument::kSaved);
    EXPECT_EQ(doc.statusLine()->text(), NotesDesktopDocument::kSaved);
    // Page saves and full saves are added up, so the check does not depend on which of the two the
    // view asks for.
    EXPECT_EQ(library->pageSaves + library->fullSaves, 1);

    // Saving again without a change writes nothing.
    EXPECT_TRUE(waitFor(doc.save()));
    EXPECT_EQ(library->pageSaves + library->fullSaves, 1);
    // Typing clears the status line; without the notebook's auto-save nothing is pending.
    QTest::keyClick(doc.field(), Qt::Key_A);
    EXPECT_FALSE(doc.status().has_value());
    EXPECT_FALSE(doc.statusLine()->isVisible());
    EXPECT_FALSE(doc.autoSaveTimer()->isActive());
}

TEST_F(NotesDesktopDocumentTest, AnExistingBodyKeepsItsPlaceAndStyle) {
    const NotebookPtr note = notebook();
    NotePage& page = *note->pages[0];
    // An ordinary text comes first in the list. The editor has to pick the body by its
    // documentBody mark and not by its position.
    page.texts.append(std::make_shared<NoteText>(QStringLiteral("メモ"), 0xFF000000u, 300, 300));
    page.texts.append(std::make_shared<NoteText>(QStringLiteral("本文"), 0xFF224466u, 60, 80,
                                                 NoteTextOptions{.fontSize = 30, .bold = true, .documentBody = true}));
    NotesDesktopDocument& doc = open(note);
    EXPECT_EQ(doc.text(), QStringLiteral("本文"));
    EXPECT_EQ(doc.field()->font().pixelSize(), 30);
    EXPECT_TRUE(doc.field()->font().bold());
    const QString id = page.texts[1]->id();
    doc.field()->setPlainText(QStringLiteral("本文です"));
    ASSERT_TRUE(waitFor(doc.save()));
    ASSERT_EQ(page.texts.size(), 2);
    // The entry is looked up in the page again after the save, so the check holds whether the save
    // changed the object or put a new one in its place. The id has to be the same in both cases.
    EXPECT_EQ(page.texts[1]->id(), id);
    EXPECT_EQ(page.texts[1]->text, QStringLiteral("本文です"));
    EXPECT_DOUBLE_EQ(page.texts[1]->x, 60);
    EXPECT_EQ(page.texts[1]->color, 0xFF224466u);
    EXPECT_TRUE(page.texts[1]->bold);
}

TEST_F(NotesDesktopDocumentTest, RefusedTextsWriteNothingAndStayInTheField) {
    struct Case {
        const char* what;
        double bodyX;
        double bodyY;
        int repeat;
        QString status;
    };
    // A bodyX of -1 means that the page has no body. The first text is 5 characters repeated 600
    // times, 3000 in all. A left of 760 leaves 800 - 760 = 40, less than 48, and a top of 1132 -
    // 79 leaves 79, one less than the 80 that margin + 40 asks for.
    const QList<Case> cases{
        {"too long for the page", -1, -1, 600, NotesDesktopDocument::kTooLong},
        {"body within 48 of the right edge", 760, 100, 1, NotesDesktopDocument::kMisplaced},
        {"body top less than margin + 40 above the bottom", 100, 1132 - 79, 1, NotesDesktopDocument::kMisplaced},
    };
    for (const Case& c : cases) {
        const NotebookPtr note = notebook();
        if (c.bodyX >= 0)
            note->pages[0]->texts.append(std::make_shared<NoteText>(
                QStringLiteral("x"), 0xFF000000u, c.bodyX, c.bodyY, NoteTextOptions{.documentBody = true}));
        // The list holds shared pointers and is compared by them, so a body that was added,
        // removed or replaced shows up as a difference.
        const QList<NoteTextPtr> before = note->pages[0]->texts;
        const LocalDateTime updated = note->updated;
        NotesDesktopDocument& doc = open(note);
        const QString typed = QStringLiteral("長い文章 ").repeated(c.repeat);
        doc.field()->setPlainText(typed);
        EXPECT_FALSE(waitFor(doc.save())) << c.what;
        EXPECT_EQ(doc.status(), c.status) << c.what;
        EXPECT_EQ(doc.text(), typed) << c.what;
        EXPECT_EQ(note->pages[0]->texts, before) << c.what;
        EXPECT_EQ(note->updated, updated) << c.what;
        // The counters are not reset between the cases. The view of an earlier case is destroyed
        // with unsaved text when the next one opens, so a write caused by that would show here
        // too.
        EXPECT_EQ(library->pageSaves + library->fullSaves, 0) << c.what;
    }
}

TEST_F(NotesDesktopDocumentTest, AutoSaveRunsOnlyWithTheNotebooksAutoSave) {
    for (const bool autoSave : {false, true}) {
        NotesDesktopDocument& doc = open(notebook(1, autoSave));
        QTest::keyClicks(doc.field(), QStringLiteral("abc"));
        EXPECT_EQ(doc.autoSaveTimer()->isActive(), autoSave);
        EXPECT_EQ(doc.autoSaveTimer()->interval(), 850);
        EXPECT_TRUE(doc.autoSaveTimer()->isSingleShot());
    }
    // The timer's run saves.
    NotesDesktopDocument& doc = open(notebook(1, true));
    QTest::keyClicks(doc.field(), QStringLiteral("abc"));
    // Read after the new view is open and typed into, so anything that closing the earlier views
    // may have written is not counted.
    const int before = library->pageSaves + library->fullSaves;
    // Fires the timer at once instead of waiting 850 ms. The timeout signal is private to QTimer,
    // so it is emitted by name through the meta-object.
    QMetaObject::invokeMethod(doc.autoSaveTimer(), "timeout", Qt::DirectConnection);
    ASSERT_TRUE(testing_support::waitUntil([&] { return doc.status() == NotesDesktopDocument::kSaved; }));
    EXPECT_EQ(library->pageSaves + library->fullSaves, before + 1);
}

TEST_F(NotesDesktopDocumentTest, ASaveAskedDuringARunningSaveWaitsAndSavesWhatIsLeft) {
    NotesDesktopDocument& doc = open(notebook(1, true));
    QTest::keyClicks(doc.field(), QStringLiteral("abc"));
    // Set after the typing, so the save started next stays unfinished and the busy state can be
    // looked at for as long as the test needs.
    library->hold = true;
    QFuture<bool> first = doc.save();
    ASSERT_TRUE(doc.busy());
    EXPECT_TRUE(doc.field()->isReadOnly());
    EXPECT_FALSE(doc.saveButton()->isEnabled());
    EXPECT_FALSE(doc.backButton()->isEnabled());
    // Ctrl+S while the first save runs.
    QTest::keyClick(doc.field(), Qt::Key_S, Qt::ControlModifier);
    QFuture<bool> second = doc.save();
    EXPECT_FALSE(second.isFinished());
    // The order matters: with hold still set, a save that follows the first one would be held in
    // turn and the second future would not finish.
    library->hold = false;
    library->release();
    EXPECT_TRUE(waitFor(first));
    EXPECT_TRUE(waitFor(second));
    EXPECT_FALSE(doc.busy());
    EXPECT_EQ(doc.status(), NotesDesktopDocument::kSaved);
}

TEST_F(NotesDesktopDocumentTest, AFailedSaveBeforeLeavingKeepsTheView) {
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 760);
    auto* navigator = new series::SeriesNavigator(window.get());
    navigator->setGeometry(window->rect());
    const NotebookPtr note = notebook();
    // The route's builder creates the view and the navigator removes it with the route, so the
    // test keeps only a pointer that clears itself.
    QPointer<NotesDesktopDocument> doc;
    navigator->push(new series::SeriesPageRoute([&](series::SeriesRoute&) { return new QWidget; }));
    navigator->push(new series::SeriesPageRoute([&](series::SeriesRoute&) {
        doc = new NotesDesktopDocument(note, library, 0);
        return doc.data();
    }));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(testing_support::waitUntil([&] { return doc && doc->isVisible(); }));
    // The route's focus lands in the field.
    EXPECT_TRUE(testing_support::waitUntil([&] { return doc->field()->hasFocus(); }));
    QTest::keyClicks(doc->field(), QStringLiteral("abc"));
    library->refuse = true;
    // The system back action runs the close, which fails and stays.
    navigator->maybePop();
    ASSERT_TRUE(testing_support::waitUntil([&] { return doc->status().has_value(); }));
    EXPECT_EQ(doc->status(), NotesDesktopDocument::kSaveFailed);
    EXPECT_EQ(doc->text(), QStringLiteral("abc"));
    // The page had no body before typing, so after the refused save it must have none again. The
    // typed text is left in the field alone.
    EXPECT_TRUE(NotesDesktopDocument::bodyOf(*note->pages[0]) == nullptr);
    // Lets a pop that was merely posted happen before the routes are counted, as the count of 2
    // would otherwise prove little.
    drainPostedEvents();
    EXPECT_EQ(navigator->routes().size(), 2);
    // Once saving works, back leaves.
    library->refuse = false;
    navigator->maybePop();
    ASSERT_TRUE(testing_support::waitUntil([&] { return navigator->routes().size() == 1; }));
    EXPECT_EQ(NotesDesktopDocument::bodyOf(*note->pages[0])->text, QStringLiteral("abc"));
    // This window is not the fixture's view, so it is destroyed here, while the library it uses is
    // still whole.
    window.reset();
    drainPostedEvents();
}

TEST_F(NotesDesktopDocumentTest, OnePageHasNoDropDownUntilAPageIsAdded) {
    const NotebookPtr note = notebook();
    note->pages[0]->paper = QStringLiteral("dots");
    note->pages[0]->width = 700;
    NotesDesktopDocument& doc = open(note);
    EXPECT_FALSE(doc.pagePicker()->isVisible());
    QTest::keyClicks(doc.field(), QStringLiteral("first"));
    // Adding a page also saves the text typed on the current one, and the new page takes over its
    // paper and width. The picker shows page numbers from 1, so index 1 reads as page 2.
    ASSERT_TRUE(waitFor(doc.addPage()));
    ASSERT_EQ(note->pages.size(), 2);
    EXPECT_EQ(note->pages[1]->paper, QStringLiteral("dots"));
    EXPECT_DOUBLE_EQ(note->pages[1]->width, 700);
    EXPECT_EQ(NotesDesktopDocument::bodyOf(*note->pages[0])->text, QStringLiteral("first"));
    EXPECT_EQ(doc.currentPage(), 1);
    EXPECT_EQ(doc.text(), QString());
    EXPECT_FALSE(doc.status().has_value());
    EXPECT_TRUE(doc.pagePicker()->isVisible());
    EXPECT_EQ(doc.pagePicker()->items().size(), 2);
    EXPECT_EQ(doc.pagePicker()->shownText(), QStringLiteral("2ページ"));

    // A page choice saves first and shows the chosen page's text.
    QTest::keyClicks(doc.field(), QStringLiteral("second"));
    ASSERT_TRUE(waitFor(doc.choosePage(0)));
    EXPECT_EQ(doc.text(), QStringLiteral("first"));
    EXPECT_EQ(NotesDesktopDocument::bodyOf(*note->pages[1])->text, QStringLiteral("second"));

    // A failed addition removes the page again.
    library->refuse = true;
    EXPECT_FALSE(waitFor(doc.addPage()));
    EXPECT_EQ(note->pages.size(), 2);
    EXPECT_EQ(doc.status(), NotesDesktopDocument::kPageAddFailed);
}

TEST_F(NotesDesktopDocumentTest, StartPageIsClampedAndTheNotebookIsHeldWhileShown) {
    const NotebookPtr note = notebook(3);
    int released = 0;
    // Connected before the view opens, so a signal sent on opening would be counted as well. The
    // comparison adds 1 for this notebook's id and 0 for others, and the total of 1 has to come
    // from the view's end.
    QObject::connect(library.get(), &Library::notebookChanged, [&](const QString& id) { released += id == note->id(); });
    // With three pages the last index is 2, so a start of 7 becomes 2.
    open(note, 7);
    EXPECT_EQ(view->currentPage(), 2);
    view.reset();
    drainPostedEvents();
    EXPECT_EQ(released, 1);
}

}  // namespace
}  // namespace notes
