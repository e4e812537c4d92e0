/*
 * Feeds scripted touches and trackpad events to a widget carrying a ScaleRecognizer and checks the
 * gesture it reports. The fixture writes start and end into the log and keeps updates apart in
 * last and a counter, so the log shows how a gesture is bracketed while last holds the figures
 * reached. In the last test a drag recognizer on the outer widget listens as well.
 */
#include "RecognizerFixture.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/ScaleRecognizer.h"

#include <QNativeGestureEvent>
#include <QApplication>
#include <cmath>

using namespace series;
using namespace series::testing;

namespace {

class ScaleTest : public RecognizerFixture {
protected:
    void SetUp() override {
        RecognizerFixture::SetUp();
        scale = add(inner, new ScaleRecognizer);
        QObject::connect(scale, &ScaleRecognizer::scaleStart,
                         [this](const ScaleDetails&) { log << QStringLiteral("start"); });
        QObject::connect(scale, &ScaleRecognizer::scaleUpdate,
                         [this](const ScaleDetails& d) { last = d; ++updates; });
        QObject::connect(scale, &ScaleRecognizer::scaleEnd,
                         [this](const ScaleDetails&) { log << QStringLiteral("end"); });
    }
    ScaleRecognizer* scale = nullptr;
    ScaleDetails last;
    int updates = 0;
};

TEST_F(ScaleTest, TwoTouchPoints) {
    struct Case {
        const char* name;
        QPointF to;  // where the second finger goes; the first stays at (50,100)
        qreal scale, rotation;
        QPointF focal;
    };
    // The fingers begin 50 apart. Ending at x 150 makes the distance 100, hence 100 / 50 = 2 with
    // the midpoint at x 100; ending at x 75 leaves 25, hence 0.5. The turn ends 50 apart again and
    // swings from pointing right to pointing down, a positive quarter because y grows downwards.
    const Case cases[] = {
        {"spread to twice the distance", {150, 100}, 2, 0, {100, 100}},
        {"pinch to half", {75, 100}, 0.5, 0, {62.5, 100}},
        {"turn a quarter clockwise", {50, 150}, 1, M_PI / 2, {50, 125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recognizer and the log are shared by the cases, so both fingers are lifted at the
        // end of a pass and the records are reset here.
        log.clear();
        updates = 0;
        PointerScript script(inner);
        script.touchDown(0, {50, 100});
        script.wait(10);
        script.touchDown(1, {100, 100});
        for (int i = 1; i <= 5; ++i) {
            script.wait(10);
            script.touchMove(1, QPointF(100, 100) + (c.to - QPointF(100, 100)) * (i / 5.0));
        }
        EXPECT_EQ(log, QStringList{QStringLiteral("start")});
        EXPECT_GT(updates, 0);
        EXPECT_NEAR(last.scale, c.scale, 1e-9);
        EXPECT_NEAR(last.rotation, c.rotation, 1e-9);
        EXPECT_NEAR(last.focalPoint.x(), c.focal.x(), 1e-9);
        EXPECT_NEAR(last.focalPoint.y(), c.focal.y(), 1e-9);
        EXPECT_EQ(last.pointerCount, 2);
        script.touchUp(1, c.to);
        script.touchUp(0, {50, 100});
        EXPECT_EQ(log, (QStringList{QStringLiteral("start"), QStringLiteral("end")}));
    }
}

TEST_F(ScaleTest, ScaleRunsOnWhenAFingerLifts) {
    PointerScript script(inner);
    script.touchDown(0, {50, 100});
    script.touchDown(1, {100, 100});
    script.touchMove(1, {150, 100});
    ASSERT_NEAR(last.scale, 2, 1e-9);
    // The third finger lands before the second lifts, so two stay down throughout. Fingers 0 and 2
    // then spread from about 70.7 to 111.8, a factor of 1.58; carried on from 2 that is about
    // 3.16, while a fresh start at 1 would stay below 2.
    script.touchDown(2, {100, 150});
    script.touchUp(1, {150, 100});
    script.touchMove(2, {100, 200});
    EXPECT_GT(last.scale, 2) << "continues from 2 without a jump back to 1";
}

TEST_F(ScaleTest, TrackpadPinch) {
    auto send = [&](Qt::NativeGestureType type, qreal value) {
        QNativeGestureEvent ev(type, FakeDevices::mouse(), 2, QPointF(30, 40), QPointF(130, 140),
                               QPointF(130, 140), value, QPointF());
        ev.setTimestamp(500);
        QApplication::sendEvent(inner, &ev);
    };
    send(Qt::BeginNativeGesture, 0);
    EXPECT_EQ(log, QStringList{QStringLiteral("start")});
    // Zoom values are increments that multiply: 1.25 * 1.2 = 1.5, where adding them up would give
    // 1.45.
    send(Qt::ZoomNativeGesture, 0.25);
    send(Qt::ZoomNativeGesture, 0.2);
    EXPECT_NEAR(last.scale, 1.5, 1e-9);
    // The focal point is in the widget's coordinates, not the global (130,140).
    EXPECT_EQ(last.focalPoint, QPointF(30, 40));
    send(Qt::EndNativeGesture, 0);
    EXPECT_EQ(log, (QStringList{QStringLiteral("start"), QStringLiteral("end")}));
}

TEST_F(ScaleTest, OneStillFingerIsNoScale) {
    auto* drag = add(outer, new DragRecognizer(DragRecognizer::Axis::Free));
    int drags = 0;
    QObject::connect(drag, &DragRecognizer::dragStart, [&] { ++drags; });
    PointerScript script(inner);
    script.touchDown(0, {50, 100});
    script.touchMove(0, {52, 100});
    script.touchUp(0, {52, 100});
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(drags, 0);
}

}  // namespace
