// The two-finger gesture on an edited text box: which pointers it takes and when its
// transform starts, runs and ends.

#include "editor/TextViewportGesture.h"

#include <gtest/gtest.h>

namespace notes {
namespace {

using Kind = series::PointerKind;
using Phase = series::PointerPhase;

// Events made without a position sit at the origin, which suits lifts and cancels, where these
// tests check only the pointer and the phase.
series::PointerEvent pointerEvent(Kind kind, Phase phase, qint64 pointer, QPointF at = {}) {
    series::PointerEvent event;
    event.kind = kind;
    event.phase = phase;
    event.pointer = pointer;
    event.position = at;
    return event;
}

// Each start overwrites lastStart, so it tells only where the fingers were at the latest one.
struct Calls {
    int starts = 0;
    int updates = 0;
    int ends = 0;
    TextViewportGesture::Positions lastStart;
};

// The callbacks keep a reference to calls, so it must live for as long as the gesture may call
// them.
void listen(TextViewportGesture& gesture, Calls& calls) {
    gesture.onStart = [&calls](const TextViewportGesture::Positions& positions) {
        ++calls.starts;
        calls.lastStart = positions;
    };
    gesture.onUpdate = [&calls](const TextViewportGesture::Positions&) { ++calls.updates; };
    gesture.onEnd = [&calls] { ++calls.ends; };
}

TEST(TextViewportGesture, OnlyTwoTouchesStartIt) {
    for (const Kind kind : {Kind::Mouse, Kind::Stylus, Kind::InvertedStylus}) {
        SCOPED_TRACE(int(kind));
        TextViewportGesture gesture;
        Calls calls;
        listen(gesture, calls);
        EXPECT_FALSE(gesture.addPointer(pointerEvent(kind, Phase::Down, 1)));
        EXPECT_FALSE(gesture.addPointer(pointerEvent(kind, Phase::Down, 2)));
        // Pointer 2 was refused, so even its 50 pixel move must not start a transform.
        gesture.handleEvent(pointerEvent(kind, Phase::Move, 2, {50, 0}));
        EXPECT_EQ(calls.starts, 0);
        EXPECT_FALSE(gesture.accepted());
    }
    // A touch and a mouse together start nothing either.
    TextViewportGesture mixed;
    Calls calls;
    listen(mixed, calls);
    EXPECT_TRUE(mixed.addPointer(pointerEvent(Kind::Touch, Phase::Down, 1)));
    // The touch goes first and is taken, so the refused mouse would have been the second pointer.
    EXPECT_FALSE(mixed.addPointer(pointerEvent(Kind::Mouse, Phase::Down, 2)));
    EXPECT_EQ(calls.starts, 0);
    EXPECT_FALSE(mixed.accepted());
}

TEST(TextViewportGesture, StartsAtTwoTouchesEndsWhenOneLiftsAndStartsAgain) {
    TextViewportGesture gesture;
    Calls calls;
    listen(gesture, calls);
    gesture.addPointer(pointerEvent(Kind::Touch, Phase::Down, 1, {10, 10}));
    // This move comes before the second finger lands, so the start must report finger 1 at x = 12,
    // where it is now, and not at 10, where it went down.
    gesture.handleEvent(pointerEvent(Kind::Touch, Phase::Move, 1, {12, 10}));
    EXPECT_EQ(calls.updates, 0) << "one finger is no transform";
    gesture.addPointer(pointerEvent(Kind::Touch, Phase::Down, 2, {60, 10}));
    ASSERT_EQ(calls.starts, 1);
    EXPECT_TRUE(gesture.accepted());
    const TextViewportGesture::Positions expected{{1, QPointF(12, 10)}, {2, QPointF(60, 10)}};
    EXPECT_EQ(calls.lastStart, expected);

    gesture.addPointer(pointerEvent(Kind::Touch, Phase::Down, 3, {90, 10}));
    EXPECT_EQ(calls.starts, 1) << "a third finger starts nothing";
    gesture.handleEvent(pointerEvent(Kind::Touch, Phase::Move, 2, {70, 10}));
    EXPECT_EQ(calls.updates, 1);

    // Lifting the third finger ends the transform although fingers 1 and 2 are still down.
    gesture.handleEvent(pointerEvent(Kind::Touch, Phase::Up, 3));
    EXPECT_EQ(calls.ends, 1);
    gesture.handleEvent(pointerEvent(Kind::Touch, Phase::Move, 2, {80, 10}));
    EXPECT_EQ(calls.updates, 1) << "no updates once it ended";
    EXPECT_TRUE(gesture.accepted()) << "the touches stay claimed until the last lifts";

    // A cancel takes its finger away as a lift does. Finger 1 alone remains, so finger 4 makes two
    // again.
    gesture.handleEvent(pointerEvent(Kind::Touch, Phase::Cancel, 2));
    gesture.addPointer(pointerEvent(Kind::Touch, Phase::Down, 4, {40, 40}));
    EXPECT_EQ(calls.starts, 2) << "a second finger put down again starts a new transform";
    // Finger 1 never lifted, so it comes before finger 4.
    EXPECT_EQ(calls.lastStart.first().first, 1);

    gesture.handleEvent(pointerEvent(Kind::Touch, Phase::Up, 1));
    // The lift of finger 1 already ended the second transform, so this one adds no end and the
    // count stays at 2.
    gesture.handleEvent(pointerEvent(Kind::Touch, Phase::Up, 4));
    EXPECT_EQ(calls.ends, 2);
    EXPECT_FALSE(gesture.accepted());
    EXPECT_TRUE(gesture.positions().isEmpty());
}

}  // namespace
}  // namespace notes
