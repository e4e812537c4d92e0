// The whiteboard's saves and its life cycle: the save loop, a failing catalogue, closing.

#include "WhiteboardFixture.h"

namespace notes::testing {
namespace {

using WhiteboardSaving = WhiteboardFixture;

// Requests while a save runs fold into one more pass, and every request answers with the
// loop's last result.
TEST_F(WhiteboardSaving, ThreeRequestsDuringOneSaveGiveTwoSaves) {
    open();
    library->answerAtOnce = false;
    QFuture<bool> first = board().save();
    ASSERT_EQ(library->saves, 1);
    QList<QFuture<bool>> during{board().save(), board().save(), board().save()};
    EXPECT_TRUE(board().saveLoop()->saveAgain());
    library->answerNext(true);
    ASSERT_TRUE(testing_support::waitUntil([&] { return library->saves == 2; }));
    EXPECT_FALSE(first.isFinished());
    library->answerNext(true);
    for (QFuture<bool>& each : during << first)
        EXPECT_TRUE(testing_support::waitFor(each));
    testing_support::drainPostedEvents();
    EXPECT_EQ(library->saves, 2);
    EXPECT_FALSE(board().saveLoop()->running());
}

// A failing catalogue shows the sentence for four seconds and keeps the pane open; the
// strokes stay, and the next change saves again.
TEST_F(WhiteboardSaving, AFailedSaveKeepsThePaneOpenAndTheNextChangeSavesAgain) {
    open();
    library->answer = false;
    drag({QPointF(100, 100), QPointF(200, 150)});
    EXPECT_EQ(library->saves, 1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !notices().isEmpty(); }));
    EXPECT_EQ(notices(), QStringList{WhiteboardScreenState::kSaveFailed});
    TopSnackBarView* bar = nullptr;
    for (series::SeriesOverlayEntry* entry : series::SeriesOverlay::root(window.get())->entries())
        if (auto* view = qobject_cast<TopSnackBarView*>(entry->widget()))
            bar = view;
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(testing_support::waitUntil([&] { return bar->pendingTimeoutMs() == 4000; }, 3000));
    EXPECT_FALSE(testing_support::waitFor(board().prepareToClose()));
    EXPECT_EQ(page().ink.size(), 1);
    library->answer = true;
    drag({QPointF(100, 300), QPointF(200, 350)});
    EXPECT_EQ(library->saves, 3);
    EXPECT_TRUE(testing_support::waitFor(board().prepareToClose()));
}

// Closing commits what is in progress before it saves; the back button leaves only after
// a successful save.
TEST_F(WhiteboardSaving, PrepareToCloseCommitsTheLiveStrokeAndBackLeavesAfterTheSave) {
    int closed = 0;
    open(whiteboardNotebook(), WhiteboardScreen{.onCloseAll = [&] { ++closed; }});
    down(QPointF(100, 100));
    moveTo(QPointF(150, 100));
    EXPECT_TRUE(testing_support::waitFor(board().prepareToClose()));
    EXPECT_EQ(page().ink.size(), 1);
    EXPECT_FALSE(board().boardLiveInk);
    library->answer = false;
    board().back();
    testing_support::drainPostedEvents();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !board().saveLoop()->running(); }));
    testing_support::drainPostedEvents();
    EXPECT_EQ(closed, 0);
    library->answer = true;
    board().back();
    EXPECT_TRUE(testing_support::waitUntil([&] { return closed == 1; }));
}

// Disposing frees the scene and saves nothing.
TEST_F(WhiteboardSaving, DisposeSavesNothing) {
    open(whiteboardNotebook({strokeAt(0, 0)}));
    board().canvas()->renderView();
    EXPECT_EQ(board().scene().pictureCount(), 1);
    down(QPointF(100, 100));
    moveTo(QPointF(150, 100));
    boardHolder.reset();
    testing_support::drainPostedEvents();
    EXPECT_EQ(library->saves, 0);
}

// The paper sheet's choice becomes the board's paper as one undo step, and saves.
TEST_F(WhiteboardSaving, ThePaperChoiceIsOneUndoStep) {
    open();
    NotePage chosen(NotePageOptions{.paper = u"dots"_qs, .ruleSpacing = 20, .ruleWidth = 1.5, .ruleColor = 0xFF112233});
    board().applyPaper(chosen);
    EXPECT_EQ(page().paper, u"dots"_qs);
    EXPECT_EQ(page().ruleSpacing, 20.0);
    EXPECT_EQ(page().ruleWidth, 1.5);
    EXPECT_EQ(page().ruleColor, 0xFF112233u);
    EXPECT_EQ(board().boardHistory().undoCount(), 1);
    EXPECT_EQ(library->saves, 1);
    board().history(true);
    EXPECT_EQ(page().paper, u"grid"_qs);
    EXPECT_EQ(page().ruleSpacing, 32.0);
    EXPECT_EQ(page().ruleWidth, 0.8);
    EXPECT_EQ(page().ruleColor, 0xFFE2E8E3u);
    board().history(false);
    EXPECT_EQ(page().paper, u"dots"_qs);
}

}  // namespace
}  // namespace notes::testing
