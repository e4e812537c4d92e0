// One stroke's way through the editor: a second stroke on a page, sent as real pen events
// through the canvas, becomes one committed stroke and one undo step. The stroke is written
// in a function of its own, so that a profiler can collect exactly what it runs
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*writeMeasuredStroke*'),
// and what it sets off after its events (the posted events the program's loop runs next) in
// another (--toggle-collect='*runStrokeReactions*').

#include "EditorInputFixture.h"

using namespace notes;
using namespace notes::testing;

namespace {

class StrokePathTest : public EditorInputFixture {};

// A pen stroke of a down, five moves and the lift, 8 ms apart, from `from` to the right.
[[gnu::noinline]] void writeStroke(series::testing::PointerScript& input, QPointF from,
                                           const std::function<QPointF(QPointF)>& toCanvas) {
    input.penDown(toCanvas(from), series::testing::PenSample(0.5));
    for (int i = 1; i <= 5; ++i) {
        input.wait(8);
        input.penMove(toCanvas(from + QPointF(20 * i, 2 * i)), series::testing::PenSample(0.5));
    }
    input.wait(8);
    input.penUp(toCanvas(from + QPointF(100, 10)), series::testing::PenSample(0));
}

// The stroke a profiler collects.
[[gnu::noinline]] void writeMeasuredStroke(series::testing::PointerScript& input, QPointF from,
                                           const std::function<QPointF(QPointF)>& toCanvas) {
    writeStroke(input, from, toCanvas);
}

// What the stroke set off, as the program's loop runs it after the stroke's events.
[[gnu::noinline]] void runStrokeReactions() { testing_support::drainPostedEvents(); }

TEST_F(StrokePathTest, ASecondStrokeThroughTheCanvasIsCommittedAsOneUndoStep) {
    open(blankNotebook());
    series::testing::PointerScript& input = script();
    input.setTime(1000);
    auto canvasPoint = [this](QPointF page) { return toCanvas(page); };
    // The first stroke makes what a stroke makes once (the chrome's first placing, the caches).
    writeStroke(input, QPointF(100, 200), canvasPoint);
    // The program runs its loop between strokes.
    testing_support::drainPostedEvents();
    input.wait(400);
    ASSERT_EQ(page()->ink.size(), 1);
    const qsizetype undoBefore = editor().undoHistory().undoEntries().size();

    writeMeasuredStroke(input, QPointF(100, 320), canvasPoint);
    runStrokeReactions();

    ASSERT_EQ(page()->ink.size(), 2) << "the second stroke joined the page";
    EXPECT_EQ(page()->ink.last()->points.first(), QPointF(100, 320));
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), undoBefore + 1) << "as one undo step";
    EXPECT_TRUE(editor().undoHistory().redoEntries().isEmpty());
}

// An editor built at a widget's first size and then given its real size (the canvas lays
// itself out again, no build follows): a stroke written next is one stroke on its page,
// not cut where the page stood at the first size.
TEST_F(StrokePathTest, AStrokeAfterTheFirstSizeGaveWayWithoutABuildStaysOneStroke) {
    editors.push_back(std::make_unique<EditorScreenState>(
        EditorScreen{.notebook = blankNotebook(), .library = library.get()}, window.get()));
    EditorScreenState& made = *editors.back();
    made.show();
    made.setState();
    testing_support::drainPostedEvents();
    ASSERT_LT(made.width(), window->width());
    made.setGeometry(window->rect());
    testing_support::drainPostedEvents();
    series::testing::PointerScript& input = script();
    input.setTime(1000);
    writeStroke(input, QPointF(100, 300), [this](QPointF page) { return toCanvas(page); });
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink.first()->points.first(), QPointF(100, 300));
    EXPECT_GE(page()->ink.first()->points.size(), 6) << "every sample joined the one stroke";
}

}  // namespace
