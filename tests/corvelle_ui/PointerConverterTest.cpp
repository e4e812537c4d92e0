/*
 * Feeds hand-built Qt mouse, tablet, touch and native gesture events to the shared
 * PointerConverter and checks the PointerEvent lists it returns. Helpers in the fixture build one
 * event, stamp it in milliseconds and hand it to convert(), so a test reads as a series of
 * samples. The converter keeps contacts from one call to the next, which is how moves get a delta
 * and a release finds its pointer. It is one instance for all tests, so a test ends the contacts
 * it begins, often with a release whose result is ignored. An empty list means the event was
 * dropped.
 */
#include "corvelle_ui/input/PointerConverter.h"
#include "support/PointerScript.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

using namespace series;
using namespace series::testing;

namespace {

class PointerConverterTest : public ::testing::Test {
protected:
    // The clock does not run backwards. Without the reset, a test that ended at 6000 ms would make
    // the next test's 100 ms look late, and its stamp would be replaced.
    void SetUp() override { PointerConverter::instance().resetClock(); }

    QList<PointerEvent> convert(QEvent* e) { return PointerConverter::instance().convert(e, &widget); }

    // The sample holds pressure first, then the two tilts. Calls that leave out ms share the stamp
    // 100, so a test that compares times has to pass its own.
    QList<PointerEvent> pen(QEvent::Type type, QPointF pos, PenSample s,
                            const QPointingDevice* device, qint64 ms = 100) {
        auto ev = PointerScript::tabletEvent(type, pos, s, device, ms);
        return convert(ev.get());
    }

    // `button` is the one that changed, `buttons` those held after the change, so the last release
    // passes an empty set. The defaults describe a real mouse; the tests for synthesised events
    // replace the source or the device.
    QList<PointerEvent> mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button,
                              Qt::MouseButtons buttons, qint64 ms,
                              Qt::MouseEventSource source = Qt::MouseEventNotSynthesized,
                              const QPointingDevice* device = FakeDevices::mouse()) {
        QMouseEvent ev(type, pos, pos, pos, button, buttons, {}, source, device);
        ev.setTimestamp(quint64(ms));
        return convert(&ev);
    }

    // Builds an event with a single point. The event type and the point's state are passed
    // separately and have to agree, such as TouchBegin with Pressed.
    QList<PointerEvent> touch(QEvent::Type type, int id, QEventPoint::State state, QPointF pos,
                              const QPointingDevice* device, qint64 ms = 100) {
        QTouchEvent ev(type, device, {}, {QEventPoint(id, state, pos, pos)});
        ev.setTimestamp(quint64(ms));
        return convert(&ev);
    }

    QWidget widget;
};

// Tilts go in as degrees along two axes and come out as radians: how far the pen leans, and in
// which direction, clockwise from the top. The device is a function, called when its row runs.
struct TiltCase {
    const char* name;
    const QPointingDevice* (*device)();
    qreal xTilt, yTilt;
    PointerKind kind;
    qreal tilt, orientation;
};

TEST_F(PointerConverterTest, PenTiltOrientationAndKind) {
    // A yTilt of -45 is a lean of pi/4 toward the top, orientation 0. The same lean given as xTilt
    // 45 points right, a quarter turn on, so pi/2. In the last row the device does not report
    // tilt, so the 30 and -40 are ignored.
    const TiltCase cases[] = {
        {"leans toward the top", &FakeDevices::pen, 0, -45, PointerKind::Stylus, M_PI / 4, 0},
        {"leans toward the right", &FakeDevices::pen, 45, 0, PointerKind::Stylus, M_PI / 4,
         M_PI / 2},
        {"leans toward the bottom", &FakeDevices::pen, 0, 45, PointerKind::Stylus, M_PI / 4,
         M_PI},
        {"upright", &FakeDevices::pen, 0, 0, PointerKind::Stylus, 0, 0},
        {"eraser end", &FakeDevices::eraser, 0, -45, PointerKind::InvertedStylus, M_PI / 4, 0},
        {"device without tilt", &FakeDevices::penWithoutTilt, 30, -40, PointerKind::Stylus, 0,
         0},
    };
    for (const TiltCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto down = pen(QEvent::TabletPress, {10, 10}, {0.4, c.xTilt, c.yTilt}, c.device());
        ASSERT_EQ(down.size(), 1);
        EXPECT_EQ(down[0].kind, c.kind);
        EXPECT_EQ(down[0].phase, PointerPhase::Down);
        EXPECT_NEAR(down[0].tilt, c.tilt, 1e-9);
        EXPECT_NEAR(down[0].orientation, c.orientation, 1e-9);
        EXPECT_DOUBLE_EQ(down[0].pressure, 0.4);
        EXPECT_EQ(down[0].pressureMin, 0);
        EXPECT_EQ(down[0].pressureMax, 1);
        // Ends the contact so that the next row starts a new one. That row's press is stamped 100,
        // behind this 110, which does no harm because times are not compared here.
        const auto up = pen(QEvent::TabletRelease, {10, 10}, {}, c.device(), 110);
        ASSERT_EQ(up.size(), 1);
        EXPECT_EQ(up[0].phase, PointerPhase::Up);
        EXPECT_EQ(up[0].pointer, down[0].pointer);
    }
}

TEST_F(PointerConverterTest, PenContactAndHoverPhases) {
    // A move with no press before it is a hover; the same event type after the press below is a
    // Move.
    const auto hover = pen(QEvent::TabletMove, {1, 1}, {0}, FakeDevices::pen(), 90);
    ASSERT_EQ(hover.size(), 1);
    EXPECT_EQ(hover[0].phase, PointerPhase::Hover);
    const auto down = pen(QEvent::TabletPress, {2, 2}, {0.5}, FakeDevices::pen(), 100);
    EXPECT_NE(down[0].pointer, hover[0].pointer) << "each contact gets its own id";
    const auto move = pen(QEvent::TabletMove, {5, 6}, {0.5}, FakeDevices::pen(), 108);
    ASSERT_EQ(move.size(), 1);
    EXPECT_EQ(move[0].phase, PointerPhase::Move);
    // The delta is taken from the contact's previous sample: 5 - 2 and 6 - 2.
    EXPECT_EQ(move[0].delta, QPointF(3, 4));
    // 108 - 100 = 8 ms, which is 8000 microseconds.
    EXPECT_EQ(move[0].timestamp - down[0].timestamp, 8000) << "microseconds";
    pen(QEvent::TabletRelease, {5, 6}, {}, FakeDevices::pen(), 110);
    EXPECT_TRUE(pen(QEvent::TabletRelease, {5, 6}, {}, FakeDevices::pen(), 111).isEmpty())
        << "a second release has no pointer";
}

TEST_F(PointerConverterTest, TouchPressureFollowsTheDevice) {
    const auto plain = touch(QEvent::TouchBegin, 0, QEventPoint::State::Pressed, {3, 3},
                             FakeDevices::touch());
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].kind, PointerKind::Touch);
    // A screen that cannot measure pressure reports a fixed 1 with minimum and maximum both 1, so
    // the range itself shows that the value carries no information.
    EXPECT_EQ(plain[0].pressure, 1);
    EXPECT_EQ(plain[0].pressureMin, 1);
    EXPECT_EQ(plain[0].pressureMax, 1);
    EXPECT_EQ(plain[0].tilt, 0);
    touch(QEvent::TouchEnd, 0, QEventPoint::State::Released, {3, 3}, FakeDevices::touch());

    const auto sensing = touch(QEvent::TouchBegin, 0, QEventPoint::State::Pressed, {3, 3},
                               FakeDevices::touchWithPressure());
    ASSERT_EQ(sensing.size(), 1);
    // The range opens to 0 to 1 because of the device's capability, not because of any value in
    // this event.
    EXPECT_EQ(sensing[0].pressureMin, 0);
    EXPECT_EQ(sensing[0].pressureMax, 1);
    touch(QEvent::TouchEnd, 0, QEventPoint::State::Released, {3, 3},
          FakeDevices::touchWithPressure());
}

TEST_F(PointerConverterTest, PointIdsOfTwoDevicesGiveDistinctPointers) {
    const auto a = touch(QEvent::TouchBegin, 0, QEventPoint::State::Pressed, {1, 1},
                         FakeDevices::touch());
    // Both devices number their first point 0, so the point id alone does not identify a contact;
    // the device has to count as well.
    const auto b = touch(QEvent::TouchBegin, 0, QEventPoint::State::Pressed, {2, 2},
                         FakeDevices::otherTouch());
    ASSERT_EQ(a.size(), 1);
    ASSERT_EQ(b.size(), 1);
    EXPECT_NE(a[0].pointer, b[0].pointer);
    const auto moveB = touch(QEvent::TouchUpdate, 0, QEventPoint::State::Updated, {4, 2},
                             FakeDevices::otherTouch());
    ASSERT_EQ(moveB.size(), 1);
    EXPECT_EQ(moveB[0].pointer, b[0].pointer);
    // Measured from this device's own last position, 4 - 2 = 2. Against the other device's 1,1 it
    // would be 3,1.
    EXPECT_EQ(moveB[0].delta, QPointF(2, 0));
    const auto upA = touch(QEvent::TouchEnd, 0, QEventPoint::State::Released, {1, 1},
                           FakeDevices::touch());
    EXPECT_EQ(upA[0].pointer, a[0].pointer);
    touch(QEvent::TouchEnd, 0, QEventPoint::State::Released, {4, 2}, FakeDevices::otherTouch());
    const auto again = touch(QEvent::TouchBegin, 0, QEventPoint::State::Pressed, {1, 1},
                             FakeDevices::touch());
    EXPECT_NE(again[0].pointer, a[0].pointer) << "ids are not reused after the lift";
    EXPECT_NE(again[0].pointer, b[0].pointer);
    touch(QEvent::TouchEnd, 0, QEventPoint::State::Released, {1, 1}, FakeDevices::touch());
}

TEST_F(PointerConverterTest, TouchCancelEndsEveryPointOfTheDevice) {
    touch(QEvent::TouchBegin, 0, QEventPoint::State::Pressed, {1, 1}, FakeDevices::touch());
    // The cancel event carries no points, so the converter has to know from earlier calls which
    // contacts are down.
    QTouchEvent cancel(QEvent::TouchCancel, FakeDevices::touch());
    const auto out = convert(&cancel);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].phase, PointerPhase::Cancel);
    // The cancel forgot the contact, so a later update for the same point finds none and gives
    // nothing.
    EXPECT_TRUE(touch(QEvent::TouchUpdate, 0, QEventPoint::State::Updated, {2, 2},
                      FakeDevices::touch())
                    .isEmpty());
}

// The touch or pen event behind such a mouse event is converted itself, so taking the copy too
// would give a second pointer for one contact. The first two calls are recognised by their source,
// the last two by their device, although their source claims a real mouse. Nothing goes down, so
// no release is needed.
TEST_F(PointerConverterTest, SynthesisedMouseIsDropped) {
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton, 100,
                      Qt::MouseEventSynthesizedBySystem)
                    .isEmpty());
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton, 100,
                      Qt::MouseEventSynthesizedByQt)
                    .isEmpty());
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton, 100,
                      Qt::MouseEventNotSynthesized, FakeDevices::touch())
                    .isEmpty())
        << "a mouse event whose device is a touch screen";
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton, 100,
                      Qt::MouseEventNotSynthesized, FakeDevices::pen())
                    .isEmpty());
}

TEST_F(PointerConverterTest, MousePhasesButtonsAndDoubleClicks) {
    const auto hover = mouse(QEvent::MouseMove, {1, 1}, Qt::NoButton, {}, 90);
    ASSERT_EQ(hover.size(), 1);
    EXPECT_EQ(hover[0].phase, PointerPhase::Hover);
    EXPECT_EQ(hover[0].pressure, 0);

    const auto down = mouse(QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton, 100);
    ASSERT_EQ(down.size(), 1);
    EXPECT_EQ(down[0].phase, PointerPhase::Down);
    EXPECT_EQ(down[0].pressure, 1);
    EXPECT_EQ(down[0].pressureMin, 1);
    EXPECT_EQ(down[0].pressureMax, 1);
    EXPECT_EQ(down[0].kind, PointerKind::Mouse);

    // One mouse is one pointer, whatever the number of buttons. Down belongs to the first button
    // and Up to the last; changes in between are Moves of the same pointer.
    const auto second = mouse(QEvent::MouseButtonPress, {2, 2}, Qt::RightButton,
                              Qt::LeftButton | Qt::RightButton, 101);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].phase, PointerPhase::Move) << "a second button changes the buttons";
    EXPECT_EQ(second[0].pointer, down[0].pointer);
    EXPECT_TRUE(mouse(QEvent::MouseButtonDblClick, {2, 2}, Qt::LeftButton,
                      Qt::LeftButton | Qt::RightButton, 102)
                    .isEmpty())
        << "a double click while the button is down is not another press";
    // The left button is still held, so the contact goes on.
    const auto partial = mouse(QEvent::MouseButtonRelease, {2, 2}, Qt::RightButton,
                               Qt::LeftButton, 103);
    EXPECT_EQ(partial[0].phase, PointerPhase::Move);
    const auto up = mouse(QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, {}, 104);
    EXPECT_EQ(up[0].phase, PointerPhase::Up);

    // Qt can deliver the second press of a double click as this event type. With no button down it
    // has to begin a contact, or the release after it would have no pointer.
    const auto lone = mouse(QEvent::MouseButtonDblClick, {2, 2}, Qt::LeftButton, Qt::LeftButton,
                            105);
    ASSERT_EQ(lone.size(), 1) << "a double click alone is a press";
    EXPECT_EQ(lone[0].phase, PointerPhase::Down);
    EXPECT_NE(lone[0].pointer, down[0].pointer);
    mouse(QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, {}, 106);
}

TEST_F(PointerConverterTest, TimestampsAreMicrosecondsOnOneMonotonicClock) {
    const auto a = pen(QEvent::TabletPress, {0, 0}, {}, FakeDevices::pen(), 5000);
    EXPECT_EQ(a[0].timestamp, 5'000'000);
    const auto back = pen(QEvent::TabletMove, {1, 0}, {}, FakeDevices::pen(), 4000);
    // Only the order is checked, since the replacement for a late stamp is not a fixed value.
    EXPECT_GE(back[0].timestamp, a[0].timestamp) << "a stamp running backwards is replaced";
    const auto zero = pen(QEvent::TabletMove, {2, 0}, {}, FakeDevices::pen(), 0);
    EXPECT_GE(zero[0].timestamp, back[0].timestamp) << "a missing stamp is replaced";
    const auto later = pen(QEvent::TabletRelease, {2, 0}, {}, FakeDevices::pen(), 6000);
    // A stamp ahead of the clock is taken exactly, 6000 ms as 6,000,000, so the two replacements
    // before it have not shifted later times.
    EXPECT_EQ(later[0].timestamp, 6'000'000);
}

TEST_F(PointerConverterTest, TrackpadGestureBecomesPanZoom) {
    const QPointingDevice* pad = FakeDevices::mouse();
    // The gestures share one stamp and one position, so the results differ by type, value and
    // delta alone.
    auto native = [&](Qt::NativeGestureType type, qreal value, QPointF delta = {}) {
        QNativeGestureEvent ev(type, pad, 2, QPointF(10, 10), QPointF(10, 10), QPointF(10, 10),
                               value, delta);
        ev.setTimestamp(200);
        return convert(&ev);
    };
    const auto start = native(Qt::BeginNativeGesture, 0);
    ASSERT_EQ(start.size(), 1);
    EXPECT_EQ(start[0].phase, PointerPhase::PanZoomStart);
    const auto zoom = native(Qt::ZoomNativeGesture, 0.5);
    ASSERT_EQ(zoom.size(), 1);
    EXPECT_EQ(zoom[0].phase, PointerPhase::PanZoomUpdate);
    // The zoom value is a change, not a scale: 1 + 0.5 = 1.5. The pan that follows still reports
    // 1.5, because an update carries the gesture's state so far.
    EXPECT_DOUBLE_EQ(zoom[0].scale, 1.5);
    const auto pan = native(Qt::PanNativeGesture, 0, {3, 4});
    EXPECT_EQ(pan[0].pan, QPointF(3, 4));
    EXPECT_DOUBLE_EQ(pan[0].scale, 1.5);
    const auto rotate = native(Qt::RotateNativeGesture, 90);
    // Qt gives the rotation in degrees; 90 becomes pi/2 radians.
    EXPECT_NEAR(rotate[0].rotation, M_PI / 2, 1e-9);
    const auto end = native(Qt::EndNativeGesture, 0);
    ASSERT_EQ(end.size(), 1);
    EXPECT_EQ(end[0].phase, PointerPhase::PanZoomEnd);
    EXPECT_EQ(end[0].pointer, start[0].pointer);
}

}  // namespace
