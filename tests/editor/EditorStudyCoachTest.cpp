// The editor's side of the study coach: what it asks about, and its answers to the
// coach's requests (show a page, make a figure, add an answer to the page).

#include "EditorSavingFixture.h"

#include "editor/EditorCoach.h"
#include "editor/EditorFigures.h"
#include "editor/EditorSelection.h"
#include "model/FormatError.h"

namespace saving_testing {
namespace {

// The fixture puts a recorder in the coach's place. What the editor asks lands in questions, and
// the hooks passed along with the latest question are kept in hooks, so a test can act as the
// coach by calling them. pasted() judges the other direction, the future of an answer put on a
// page.
class EditorStudyCoachTest : public EditorSavingTest {
protected:
    void SetUp() override {
        EditorSavingTest::SetUp();
        // The opener is set by a static call and captures this fixture, so TearDown has to replace
        // it; left in place, a later call would write into a destroyed object.
        EditorCoach::setStudyOpener([this](QWidget*, EditorStudyQuestion question, EditorStudyHooks given) {
            questions.append(question);
            hooks = given;
            return engine::readyFuture();
        });
    }
    void TearDown() override {
        EditorCoach::setStudyOpener({});
        EditorSavingTest::TearDown();
    }
    // Waits for the paste to finish, then reads its outcome. Without a failure text the paste must
    // have succeeded; with one it must have failed with a StateError carrying exactly that
    // message, and another exception type counts as a test failure.
    static void pasted(QFuture<void> future, const char* failure = nullptr) {
        EXPECT_TRUE(testing_support::waitUntil([&] { return future.isFinished(); }));
        const std::exception_ptr error = engine::failureOf(future);
        if (!failure) {
            EXPECT_FALSE(error);
            return;
        }
        // Rethrowing a null exception_ptr is undefined, so the helper must stop here when the
        // paste unexpectedly succeeded.
        ASSERT_TRUE(error);
        try {
            std::rethrow_exception(error);
        } catch (const notes::StateError& state) {
            EXPECT_EQ(state.message(), QString::fromLatin1(failure));
        } catch (...) {
            ADD_FAILURE() << "another failure";
        }
    }

    QList<EditorStudyQuestion> questions;
    EditorStudyHooks hooks;
};

TEST_F(EditorStudyCoachTest, ALassoOfTwoPointsAsksNothingAndARegionAsksAboutTheSelection) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = openOnNavigator(note);
    editor.page()->ink.append(stroke(10));
    editor.page()->ink.append(stroke(50));
    // Two points enclose no area. A stroke is selected as well, so the missing region alone must
    // hold the question back.
    editor.selection().setLassoPath({{0, 0}, {100, 40}});
    editor.selection().addInk(1);
    (void)editor.studyWithCoach(true);
    EXPECT_TRUE(questions.isEmpty());

    editor.selection().setLassoPath({{0, 0}, {100, 0}, {100, 40}});
    // Stroke 1 is still selected from before and 0 joins it after, yet the question is expected to
    // list {0, 1}: page order, not the order of selecting.
    editor.selection().addInk(0);
    (void)editor.studyWithCoach(true);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].selectionOnly);
    EXPECT_EQ(questions[0].strokes, (QList<int>{0, 1}));
    EXPECT_EQ(questions[0].noteTitle, QStringLiteral("ノート"));
    EXPECT_EQ(questions[0].current, 0);

    // The whole-page question offers every page with the shown one first asked.
    editor.changePage(1);
    (void)editor.studyWithCoach(false);
    ASSERT_EQ(questions.size(), 2);
    EXPECT_FALSE(questions[1].selectionOnly);
    EXPECT_EQ(questions[1].pages.size(), 2);
    EXPECT_EQ(questions[1].current, 1);
}

TEST_F(EditorStudyCoachTest, AnAnswerIsAddedAtFortySixtyInTheSizeThePageAllows) {
    const NotebookPtr note = notebook(2);
    // The second page is too small for a 420 by 340 box at (40, 60). The expected 220 by 100 ends
    // at 260 of 300 across and 160 of 200 down, which leaves 40 on both sides.
    note->pages[1]->width = 300;
    note->pages[1]->height = 200;
    EditorScreenState& editor = openOnNavigator(note);
    struct Case {
        int page;
        bool sticky;
        double width;
        double height;
    };
    for (const Case& c : {Case{0, true, 420, 340}, Case{1, false, 220, 100}}) {
        const NotePagePtr target = note->pages[c.page];
        pasted(editor.pasteCoachAnswer(QStringLiteral("答え"), note->id(), target->id, QStringLiteral("ノート · 1ページ"), c.sticky));
        EXPECT_EQ(editor.page(), target) << "the editor moves to the page";
        ASSERT_EQ(target->texts.size(), 1);
        const NoteTextPtr& box = target->texts[0];
        EXPECT_EQ(box->text, QStringLiteral("答え\n\n参照：ノート · 1ページ"));
        EXPECT_EQ(QRectF(box->x, box->y, box->width, box->height), QRectF(40, 60, c.width, c.height));
        EXPECT_EQ(box->fontSize, 20);
        EXPECT_EQ(box->color, 0xFF243C37u);
        EXPECT_EQ(box->sticky, c.sticky);
        EXPECT_EQ(box->coachReferenceValue(u"pageId"), target->id);
    }
    settle();
    // Read from the store, because the note in memory would show the box even if nothing had been
    // saved.
    const NotebookPtr reread = testing_support::waitFor(store->readNotebookModel(note->id()));
    EXPECT_EQ(reread->pages[1]->texts.size(), 1) << "saved at once";
    // One undo takes the box away.
    editor.history(true);
    EXPECT_TRUE(note->pages[1]->texts.isEmpty());
}

TEST_F(EditorStudyCoachTest, APasteThatCannotLandLeavesThePageUnchanged) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    const NotePagePtr page = note->pages[0];
    pasted(editor.pasteCoachAnswer(QStringLiteral("答え"), note->id(), QStringLiteral("gone"), QStringLiteral("L"), true),
           "page removed");
    // From here the page id is valid, so the lock is what stops the paste.
    page->drawingLayers[0].locked = true;
    pasted(editor.pasteCoachAnswer(QStringLiteral("答え"), note->id(), page->id, QStringLiteral("L"), true), "locked layer");
    EXPECT_TRUE(page->texts.isEmpty());
    // Unlocked again, or the next paste would fail on the layer and never get as far as the save.
    page->drawingLayers[0].locked = false;
    store->refuse = true;
    pasted(editor.pasteCoachAnswer(QStringLiteral("答え"), note->id(), page->id, QStringLiteral("L"), true), "save");
    EXPECT_TRUE(page->texts.isEmpty()) << "an unsaved answer is taken away again";
    store->refuse = false;
}

TEST_F(EditorStudyCoachTest, TheCitedPageOpensWithItsNoticeAndAFigureIsDrawnForItsPage) {
    const NotebookPtr note = notebook(3);
    EditorScreenState& editor = openOnNavigator(note);
    (void)editor.studyWithCoach(false);
    // The question was asked just to obtain the hooks; both must be set before they are called.
    ASSERT_TRUE(hooks.openSource && hooks.drawFigure);
    hooks.openSource(note->pages[2]->id, QStringLiteral("ノート · 3ページ"));
    EXPECT_EQ(editor.page(), note->pages[2]);
    EXPECT_TRUE(notices().contains(QStringLiteral("ノート · 3ページを開きました。")));

    QList<FigureRequest> figures;
    // This opener captures the local list by reference, so it is cleared right after the call,
    // before the list goes out of scope.
    EditorFigures::setOpener([&](QWidget*, FigureRequest request) {
        figures.append(request);
        return engine::readyFuture(false);
    });
    (void)hooks.drawFigure(QStringLiteral("y=x^2のグラフを描いて"), note->pages[1]->id, {});
    EditorFigures::setOpener({});
    ASSERT_EQ(figures.size(), 1);
    // The editor now shows the third page, so this proves that the figure belongs to the page
    // named in the request and not to the one on screen.
    EXPECT_EQ(figures[0].source, note->pages[1]);
}

}  // namespace
}  // namespace saving_testing
