// Saving driven through the editor's own pointer handlers: the pen-up of a stroke saves
// about 500 ms later, never while a pen is down, and undo waits for the pen.

#include "EditorInputFixture.h"
#include "EditorSavingFixture.h"

using namespace notes;
using saving_testing::RecordingLibrary;

namespace {

class EditorSavingInputTest : public notes::testing::EditorInputFixture {
protected:
    void SetUp() override {
        EditorInputFixture::SetUp();
        auto recording = std::make_unique<RecordingLibrary>(LibraryOptions{.store = store, .activity = NoteActivity::factory()});
        recorder = recording.get();
        library = std::move(recording);
    }
    void TearDown() override {
        EditorInputFixture::TearDown();
        testing_support::waitFor(library->whenIdle());
    }
    // The waits of the save logic pass only when the test advances this clock.
    testing_support::ManualAppClock clock;
    RecordingLibrary* recorder = nullptr;
};

}  // namespace

TEST_F(EditorSavingInputTest, AStrokesPenUpSavesItsPageAbout500MillisecondsLater) {
    EditorScreenState& editor = open(blankNotebook(2));
    const double end = stroke(Kind::Stylus, line({100, 100}, {300, 200}), 0);
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_FALSE(editor.saves().allSaved());
    clock.advance(499);
    EXPECT_TRUE(recorder->calls.isEmpty());
    clock.advance(1);
    ASSERT_EQ(recorder->calls.size(), 1);
    EXPECT_EQ(recorder->calls[0].ids, QSet<QString>{page()->id});
    testing_support::waitUntil([&] { return editor.saves().allSaved(); });
    EXPECT_TRUE(editor.saves().allSaved());

    // The next stroke's wait falls due while a pen is down again: nothing is written
    // until it lifts; undo meanwhile does nothing.
    stroke(Kind::Stylus, line({100, 300}, {300, 400}), end + 100);
    send(event(Kind::Stylus, Phase::Down, {400, 500}, end + 300));
    send(event(Kind::Stylus, Phase::Move, {420, 520}, end + 310));
    clock.advance(3000);
    EXPECT_EQ(recorder->calls.size(), 1);
    const qsizetype strokes = page()->ink.size();
    editor.history(true);
    EXPECT_EQ(page()->ink.size(), strokes);
    send(event(Kind::Stylus, Phase::Move, {440, 540}, end + 320));
    send(event(Kind::Stylus, Phase::Up, {440, 540}, end + 330));
    // The maximum wait has passed: the pen-up saves at once.
    EXPECT_EQ(recorder->calls.size(), 2);
    testing_support::waitUntil([&] { return editor.saves().allSaved(); });
    editor.history(true);
    EXPECT_EQ(page()->ink.size(), strokes);
}
