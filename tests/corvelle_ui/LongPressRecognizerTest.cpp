/*
 * Checks when a long press starts, ends or gives way, by comparing the order of signals collected
 * in `log`. The recognizer under test sits on the inner widget and a tap recognizer on the outer
 * one, so the log also shows which of the two won the pointer. A hold can be measured by the times
 * of the pointer events or by the gesture timers, and the tests drive these separately.
 */
#include "RecognizerFixture.h"
#include "corvelle_ui/gestures/LongPressRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"

#include <QApplication>
#include <QNativeGestureEvent>

using namespace series;
using namespace series::testing;
using Kind = PointerScript::Kind;

namespace {

class LongPressTest : public RecognizerFixture {
protected:
    void SetUp() override {
        RecognizerFixture::SetUp();
        press = add(inner, new LongPressRecognizer);
        QObject::connect(press, &LongPressRecognizer::longPressStart,
                         [this] { log << QStringLiteral("start"); });
        QObject::connect(press, &LongPressRecognizer::longPressEnd,
                         [this] { log << QStringLiteral("end"); });
        QObject::connect(press, &LongPressRecognizer::longPressCancel,
                         [this] { log << QStringLiteral("cancel"); });
        // Competes for the same pointer: a "tap" in the log means that the long press gave up and
        // left the pointer to the outer widget.
        auto* tap = add(outer, new TapRecognizer);
        QObject::connect(tap, &TapRecognizer::tap, [this] { log << QStringLiteral("tap"); });
    }
    LongPressRecognizer* press = nullptr;
};

// The timers are not moved here, so the duration is judged from the event times alone. At 499 ms
// the press cancels and the tap wins; at 501 ms it starts and ends on release, with no tap.
TEST_F(LongPressTest, HeldBy499And501MsOfPointerTime) {
    struct Case {
        qint64 holdMs;
        QStringList expected;
    };
    const Case cases[] = {
        {499, {QStringLiteral("cancel"), QStringLiteral("tap")}},
        {501, {QStringLiteral("start"), QStringLiteral("end")}},
    };
    EXPECT_EQ(press->duration(), 500);
    for (const Case& c : cases) {
        for (Kind kind : {Kind::Touch, Kind::Pen, Kind::Mouse}) {
            SCOPED_TRACE(c.holdMs);
            SCOPED_TRACE(int(kind));
            log.clear();
            PointerScript script(inner);
            script.tap(kind, {20, 20}, c.holdMs);
            EXPECT_EQ(log, c.expected);
        }
    }
}

TEST_F(LongPressTest, TimerStartsItWhileThePointerRests) {
    PointerScript script(inner);
    script.press(Kind::Touch, {20, 20});
    timers.advance(499);
    EXPECT_TRUE(log.isEmpty());
    // Reaches 500 ms exactly, with no further pointer event to prompt the start.
    timers.advance(1);
    EXPECT_EQ(log, QStringList{QStringLiteral("start")});
    script.wait(700);
    script.moveTo(Kind::Touch, {80, 20});  // moving after the start is allowed
    script.release(Kind::Touch, {80, 20});
    EXPECT_EQ(log, (QStringList{QStringLiteral("start"), QStringLiteral("end")}));
}

TEST_F(LongPressTest, MovingBeyondTheSlopFirstCancels) {
    PointerScript script(inner);
    script.press(Kind::Touch, {20, 20});
    script.wait(200);
    // A shift of 19 pixels, made at 200 ms. The 600 ms that follow must not start the press, and
    // the release is no tap either.
    script.moveTo(Kind::Touch, {20, 39});
    timers.advance(600);
    script.release(Kind::Touch, {20, 39});
    EXPECT_EQ(log, QStringList{QStringLiteral("cancel")});
}

TEST_F(LongPressTest, TrackpadPinchIsNoLongPress) {
    auto send = [&](Qt::NativeGestureType type, qreal value) {
        QNativeGestureEvent ev(type, FakeDevices::mouse(), 2, QPointF(30, 40), QPointF(130, 140),
                               QPointF(130, 140), value, QPointF());
        QApplication::sendEvent(inner, &ev);
    };
    send(Qt::BeginNativeGesture, 0);
    // Longer than the 500 ms duration, so a pinch wrongly taken for a press would log a start; not
    // even a cancel is expected.
    timers.advance(600);
    send(Qt::ZoomNativeGesture, 0.1);
    send(Qt::EndNativeGesture, 0);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(LongPressTest, CustomDuration) {
    // Must come before the press it is to apply to. A hold of 281 ms passes 280 but would fall
    // short of the default 500 and end as a cancel and a tap.
    press->setDuration(280);
    PointerScript script(inner);
    script.tap(Kind::Touch, {20, 20}, 281);
    EXPECT_EQ(log, (QStringList{QStringLiteral("start"), QStringLiteral("end")}));
}

}  // namespace
