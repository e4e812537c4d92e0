// The finger-tap recogniser and the writing intent's timing.

#include "editor/HistoryTapTracker.h"
#include "editor/WritingIntent.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace notes;

namespace {

// Finger taps ------------------------------------------------------------------------------

struct TapStep {
    // Steps are replayed by runTracker in list order. The pointer field picks the finger, so one
    // finger's down, moves and lift must share a number.
    char what;  // 'd' down, 'm' move, 'u' up, 'c' cancel
    qint64 pointer;
    double ms;
    QPointF at{};
    series::PointerKind kind = series::PointerKind::Touch;
};

struct TapCase {
    const char* name;
    std::vector<TapStep> steps;
    std::optional<HistoryTap> expected;
};

// Feeds the steps to the tracker and returns the answer of the last lift or cancel alone. Each end
// overwrites the previous result, so a tap reported on an earlier lift would be lost, and a list
// without any lift or cancel gives nullopt.
std::optional<HistoryTap> runTracker(HistoryTapTracker& tracker, const std::vector<TapStep>& steps) {
    std::optional<HistoryTap> last;
    for (const TapStep& step : steps) {
        series::PointerEvent e;
        e.pointer = step.pointer;
        e.kind = step.kind;
        // The event's timestamp is in microseconds: 340 ms in a step becomes 340000.
        e.timestamp = qint64(step.ms * 1000);
        // Each pointer rests 100 px from the next, so a step's offset is the travel from that
        // finger's own landing point. Pointer 2 with {13, 0} is at (213, 100), having landed at
        // (200, 100).
        e.windowPosition = QPointF(100 * step.pointer, 100) + step.at;
        switch (step.what) {
        case 'd':
            e.phase = series::PointerPhase::Down;
            tracker.down(e);
            break;
        case 'm':
            e.phase = series::PointerPhase::Move;
            tracker.move(e);
            break;
        // Lift and cancel both go through end; only the phase tells the tracker which one it was.
        default:
            e.phase = step.what == 'c' ? series::PointerPhase::Cancel : series::PointerPhase::Up;
            last = tracker.end(e);
            break;
        }
    }
    return last;
}

TEST(HistoryTapTracker, RecognisesTwoAndThreeFingerTapsOnly) {
    using Kind = series::PointerKind;
    // The cases pin the limits from both sides. A third finger 180 ms after the first still
    // counts, a second one at 200 ms does not; a last lift at 350 ms counts, at 351 ms it does
    // not. In the 13 px slide the finger comes back to its start before lifting, so the travel has
    // to be remembered and not measured at the lift alone.
    const std::vector<TapCase> cases = {
        {"two fingers", {{'d', 1, 0}, {'d', 2, 100}, {'u', 1, 250}, {'u', 2, 340}}, HistoryTap::undo},
        {"three fingers", {{'d', 1, 0}, {'d', 2, 60}, {'d', 3, 180}, {'u', 2, 200}, {'u', 1, 220}, {'u', 3, 350}},
         HistoryTap::redo},
        {"four fingers",
         {{'d', 1, 0}, {'d', 2, 20}, {'d', 3, 40}, {'d', 4, 60}, {'u', 1, 100}, {'u', 2, 110}, {'u', 3, 120},
          {'u', 4, 130}},
         std::nullopt},
        {"one finger", {{'d', 1, 0}, {'u', 1, 100}}, std::nullopt},
        {"second finger 200 ms late", {{'d', 1, 0}, {'d', 2, 200}, {'u', 1, 250}, {'u', 2, 300}}, std::nullopt},
        {"slide of 13 px", {{'d', 1, 0}, {'d', 2, 50}, {'m', 2, 80, {13, 0}}, {'m', 2, 90, {0, 0}}, {'u', 1, 150},
                            {'u', 2, 200}},
         std::nullopt},
        {"slide of 12 px", {{'d', 1, 0}, {'d', 2, 50}, {'m', 2, 80, {12, 0}}, {'u', 1, 150}, {'u', 2, 200, {12, 0}}},
         HistoryTap::undo},
        {"lifted 13 px away", {{'d', 1, 0}, {'d', 2, 50}, {'u', 1, 150}, {'u', 2, 200, {0, 13}}}, std::nullopt},
        {"lifted after 350 ms", {{'d', 1, 0}, {'d', 2, 50}, {'u', 1, 150}, {'u', 2, 351}}, std::nullopt},
        {"cancelled", {{'d', 1, 0}, {'d', 2, 50}, {'u', 1, 150}, {'c', 2, 200}}, std::nullopt},
        {"a stylus joins", {{'d', 1, 0}, {'d', 2, 50}, {'d', 3, 60, {}, Kind::Stylus}, {'u', 3, 90, {}, Kind::Stylus},
                            {'u', 1, 150}, {'u', 2, 200}},
         std::nullopt},
    };
    for (const TapCase& c : cases) {
        // One tracker runs both the case and the two-finger tap after it, so state left over from
        // a refused gesture would show in the second expectation.
        HistoryTapTracker tracker;
        EXPECT_EQ(runTracker(tracker, c.steps), c.expected) << c.name;
        // The next gesture starts afresh.
        EXPECT_EQ(runTracker(tracker, {{'d', 7, 1000}, {'d', 8, 1010}, {'u', 7, 1100}, {'u', 8, 1110}}),
                  HistoryTap::undo)
            << "after " << c.name;
    }
    EXPECT_EQ(historyTapText(HistoryTap::undo), QStringLiteral("HistoryTap.undo"));
    EXPECT_EQ(historyTapText(HistoryTap::redo), QStringLiteral("HistoryTap.redo"));
}

TEST(WritingIntent, GestureDelayAndTapSequence) {
    using std::chrono::milliseconds;
    WritingIntent intent;
    EXPECT_TRUE(intent.canGesture(milliseconds(0)));
    intent.lastPenUp = milliseconds(1000);
    // 449 ms after the pen lifted is refused and 450 ms is allowed, so the bound itself counts as
    // waited.
    EXPECT_FALSE(intent.canGesture(milliseconds(1449)));
    EXPECT_TRUE(intent.canGesture(milliseconds(1450)));

    intent.tapStarted(milliseconds(2000));
    EXPECT_EQ(intent.tapStart, milliseconds(2000));
    EXPECT_TRUE(intent.inTapSequence(milliseconds(2300)));
    // A tap inside the sequence keeps the first start. The window therefore runs from 2000, not
    // from 2300: 2350 is only 50 ms after the latest tap, yet 350 ms after the start, and begins a
    // new sequence.
    intent.tapStarted(milliseconds(2300));
    EXPECT_EQ(intent.tapStart, milliseconds(2000));
    EXPECT_FALSE(intent.inTapSequence(milliseconds(2350)));
    intent.tapStarted(milliseconds(2350));
    EXPECT_EQ(intent.tapStart, milliseconds(2350));
}

}  // namespace
