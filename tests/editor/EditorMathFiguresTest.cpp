// The editor's math figures: when a figure may open, the pen it is drawn in, and the new
// page inserted after the page asked about, shown when saved and taken out again when
// this save fails.

#include "EditorSavingFixture.h"

#include "editor/EditorFigures.h"

namespace saving_testing {
namespace {

// Each test plays the part of the figure window. The opener installed here only records the
// request and returns a future, so drawMath stays pending until the test completes answer. In
// between, a test passes a page to the request's insert function and checks the notebook, the
// shown page and the store. insertFigure takes the last recorded request, so a drawMath call that
// reached the opener has to come first.
class EditorMathFiguresTest : public EditorSavingTest {
protected:
    void SetUp() override {
        EditorSavingTest::SetUp();
        EditorFigures::setOpener([this](QWidget*, FigureRequest request) {
            requests.append(request);
            // Each request gets a new promise and answer keeps only the latest, so an earlier
            // drawing has to be finished before the next one is asked for.
            answer = engine::startedPromise<bool>();
            return answer->future();
        });
    }
    void TearDown() override {
        // The opener is set through a static call and captures this fixture, so it must not
        // outlive it.
        EditorFigures::setOpener({});
        // A test may end with its drawing still open. Answering false completes that future before
        // the base fixture is torn down.
        if (answer && !answer->future().isFinished())
            engine::finishWith(answer, false);
        EditorSavingTest::TearDown();
    }

    // Inserts a new page through the last request's inserter; true when it was added.
    bool insertFigure(NotePagePtr figure) {
        QFuture<void> inserted = requests.last().insert(std::move(figure));
        // EXPECT rather than ASSERT, because an ASSERT macro returns without a value and cannot
        // stand in a function that returns bool.
        EXPECT_TRUE(testing_support::waitUntil([&] { return inserted.isFinished(); }));
        return !engine::failureOf(inserted);
    }

    QList<FigureRequest> requests;
    std::shared_ptr<QPromise<bool>> answer;
};

TEST_F(EditorMathFiguresTest, NothingOpensWhenAFigureCannotBeMadeNow) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = openOnNavigator(note);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        EditorScreenState::DrawMathOptions options{};
    };
    // The order matters: the last case removes the opener and its undo does not put it back, so a
    // case added after it would be refused for that reason alone.
    const Case cases[] = {
        {"reading mode", [&] { editor.tools().setEditing(false); }, [&] { editor.tools().setEditing(true); }},
        {"busy", [&] { editor.setBusy(true); }, [&] { editor.setBusy(false); }},
        {"a contact", [&] { editor.pointerRouter().holdContact(7); }, [&] { editor.pointerRouter().releaseContact(); }},
        {"no such page", [] {}, [] {}, {.sourcePageId = QStringLiteral("gone")}},
        {"no figure service", [] { EditorFigures::setOpener({}); }, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        QFuture<bool> drawn = editor.drawMath(QStringLiteral("y=x^2のグラフを描いて"), c.options);
        // A refusal is known as soon as the call returns, which also means that result() below
        // cannot block.
        ASSERT_TRUE(drawn.isFinished());
        EXPECT_FALSE(drawn.result());
        c.undo();
    }
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(EditorMathFiguresTest, AFigureAboutPageThreeBecomesPageFourAndIsShown) {
    const NotebookPtr note = notebook(8);
    note->pages[2]->paper = QStringLiteral("dot");
    note->pages[2]->ruleSpacing = 20;
    EditorScreenState& editor = openOnNavigator(note);
    // Page seven is shown while the figure is asked for about page three, so a figure placed after
    // the shown page would land at index 7 instead of 3.
    editor.changePage(6);
    const QString seventh = note->pages[6]->id;
    QFuture<bool> drawn = editor.drawMath(QStringLiteral("y=x^2のグラフを描いて"),
                                          {.sourcePageId = note->pages[2]->id});
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].source, note->pages[2]);
    EXPECT_FALSE(requests[0].existing);
    auto figure = std::make_shared<NotePage>();
    ASSERT_TRUE(insertFigure(figure));
    ASSERT_EQ(note->pages.size(), 9);
    EXPECT_EQ(note->pages[3], figure);
    // The seventh page moves from index 6 to 7 because the new page went in before it.
    EXPECT_EQ(note->pages[7]->id, seventh);
    EXPECT_EQ(editor.page(), figure);
    EXPECT_TRUE(editor.undoHistory().undoEntries().isEmpty()) << "no undo step";
    // Pending saves have to finish before the notebook is read back from the store.
    settle();
    const NotebookPtr reread = testing_support::waitFor(store->readNotebookModel(note->id()));
    ASSERT_EQ(reread->pages.size(), 9);
    EXPECT_EQ(reread->pages[3]->id, figure->id);
    // The page was added while the drawing was still open; the value given here is what drawMath
    // finally reports.
    engine::finishWith(answer, true);
    EXPECT_TRUE(testing_support::waitFor(drawn));
}

TEST_F(EditorMathFiguresTest, AFailedSaveTakesThePageOutAndARetrySucceeds) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = openOnNavigator(note);
    (void)editor.drawMath(QStringLiteral("y=x^2のグラフを描いて"));
    ASSERT_EQ(requests.size(), 1);
    store->refuse = true;
    // The failed save is reported through the future of insert, and the page count is back to 2 by
    // then.
    EXPECT_FALSE(insertFigure(std::make_shared<NotePage>()));
    EXPECT_EQ(note->pages.size(), 2);
    EXPECT_EQ(editor.page(), note->pages[0]);
    store->refuse = false;
    // The same request is used again, so a failed insert must leave it usable. Without a source
    // page id the figure follows the shown page, index 0, and lands at index 1.
    const auto figure = std::make_shared<NotePage>();
    EXPECT_TRUE(insertFigure(figure));
    EXPECT_EQ(note->pages.size(), 3);
    EXPECT_EQ(note->pages[1], figure);
}

TEST_F(EditorMathFiguresTest, AnotherPendingSaveDoesNotFailIt) {
    const NotebookPtr note = notebook(2);
    EditorScreenState& editor = openOnNavigator(note);
    (void)editor.drawMath(QStringLiteral("y=x^2のグラフを描いて"));
    ASSERT_EQ(requests.size(), 1);
    // While the figure's page is written, a stroke asks for a save that then waits for a
    // contact: the editor does not count as all saved, the figure's own save succeeded.
    library->hold = true;
    const auto figure = std::make_shared<NotePage>();
    QFuture<void> inserted = requests[0].insert(figure);
    // Waiting for the held write makes sure that the figure's save is already under way when the
    // stroke arrives.
    ASSERT_TRUE(testing_support::waitUntil([&] { return library->heldCount() == 1; }));
    write(editor);
    (void)editor.persist(EditorScreenState::PersistOptions{.defer = true});
    editor.pointerRouter().holdContact(3);
    library->hold = false;
    library->release();
    ASSERT_TRUE(testing_support::waitUntil([&] { return inserted.isFinished(); }));
    // Checked while the contact is still held, since the stroke's deferred save may go ahead once
    // it is released.
    EXPECT_FALSE(editor.saves().allSaved());
    EXPECT_FALSE(engine::failureOf(inserted));
    editor.pointerRouter().releaseContact();
    EXPECT_EQ(note->pages.size(), 3);
    EXPECT_EQ(note->pages[1], figure);
}

TEST_F(EditorMathFiguresTest, WithTheEraserTheFigureTakesThePenUsedBefore) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    editor.chooseTool(Tool::marker);
    editor.tools().setPenColor(0xFF3366CC);
    editor.tools().setPenWidth(7);
    editor.chooseTool(Tool::eraser);
    // Black is set with the eraser chosen and must not reach the request, which still expects the
    // marker's colour, width 7 and marker flag.
    editor.tools().setPenColor(0xFF000000);
    (void)editor.drawMath(QStringLiteral("y=x^2のグラフを描いて"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].pen.color, 0xFF3366CCu);
    EXPECT_EQ(requests[0].pen.width, 7);
    EXPECT_TRUE(requests[0].pen.marker);
    engine::finishWith(answer, false);

    editor.chooseTool(Tool::pen);
    editor.tools().setPenColor(0xFF112233);
    (void)editor.drawMath(QStringLiteral("y=x^2のグラフを描いて"));
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].pen.color, 0xFF112233u);
    EXPECT_FALSE(requests[1].pen.marker);
}

}  // namespace
}  // namespace saving_testing
