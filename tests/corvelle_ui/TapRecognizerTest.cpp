/*
 * Checks which signals a tap recognizer emits, and when, both alone and in competition with
 * another recognizer on an outer widget. Each test attaches recognizers to the fixture's inner and
 * outer widgets, plays a pointer script on the inner one and compares the text log that the signal
 * handlers fill. The order of log lines is therefore the order of the signals.
 */
#include "RecognizerFixture.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"

using namespace series;
using namespace series::testing;
using Kind = PointerScript::Kind;

namespace {

class TapTest : public RecognizerFixture {
protected:
    // Attaches a tap recognizer to w and logs its four signals under the given name. The handlers
    // copy the name, since the reference may be gone by the time a signal arrives.
    TapRecognizer* tapOn(QWidget* w, const QString& name) {
        auto* t = add(w, new TapRecognizer);
        QObject::connect(t, &TapRecognizer::tapDown, [this, name](const TapDetails& d) {
            log << name + QStringLiteral(" down %1,%2").arg(d.position.x()).arg(d.position.y());
        });
        QObject::connect(t, &TapRecognizer::tapUp, [this, name](const TapDetails& d) {
            log << name + QStringLiteral(" up %1,%2").arg(d.position.x()).arg(d.position.y());
        });
        QObject::connect(t, &TapRecognizer::tap, [this, name] { log << name + QStringLiteral(" tap"); });
        QObject::connect(t, &TapRecognizer::tapCancel,
                         [this, name] { log << name + QStringLiteral(" cancel"); });
        return t;
    }
};

struct SlopCase {
    const char* name;
    Kind kind;
    qreal travel;
    bool taps;
};

// A button (inner, tap) on a sheet header (outer, vertical drag).
TEST_F(TapTest, TapAgainstVerticalDragAtTheSlop) {
    // Each device is tried just below and just above its slop: 17 and 19 px for touch and pen, 1
    // and 3 px for the mouse.
    const SlopCase cases[] = {
        {"touch 17 px", Kind::Touch, 17, true},   {"touch 19 px", Kind::Touch, 19, false},
        {"pen 17 px", Kind::Pen, 17, true},       {"pen 19 px", Kind::Pen, 19, false},
        {"mouse 1 px", Kind::Mouse, 1, true},     {"mouse 3 px", Kind::Mouse, 3, false},
    };
    tapOn(inner, QStringLiteral("button"));
    auto* drag = add(outer, new DragRecognizer(DragRecognizer::Axis::Vertical));
    QObject::connect(drag, &DragRecognizer::dragStart, [this] { log << QStringLiteral("drag start"); });
    QObject::connect(drag, &DragRecognizer::dragEnd, [this] { log << QStringLiteral("drag end"); });
    for (const SlopCase& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        PointerScript script(inner);
        script.drag(c.kind, {50, 50}, {50, 50 + c.travel}, 2, 40);
        // Exactly one side wins: either the button taps and the drag stays silent, or the drag
        // starts and ends and there is no tap.
        EXPECT_EQ(count(QStringLiteral("button tap")), c.taps ? 1 : 0) << log.join(u'|').toStdString();
        EXPECT_EQ(count(QStringLiteral("drag start")), c.taps ? 0 : 1);
        EXPECT_EQ(count(QStringLiteral("drag end")), c.taps ? 0 : 1);
    }
}

TEST_F(TapTest, LoneTapReportsDownAtOnceAndUpWithItsPosition) {
    tapOn(inner, QStringLiteral("t"));
    PointerScript script(inner);
    // With no rival recognizer the down is reported during the press itself, without waiting for a
    // timer.
    script.press(Kind::Touch, {10, 20});
    EXPECT_EQ(log, QStringList{QStringLiteral("t down 10,20")});
    script.wait(30);
    // The finger has moved by 2 and 1 px, within the slop, so this is still a tap, and the up
    // carries the release position, not the pressed one.
    script.release(Kind::Touch, {12, 21});
    EXPECT_EQ(log, (QStringList{QStringLiteral("t down 10,20"), QStringLiteral("t up 12,21"),
                                QStringLiteral("t tap")}));
}

TEST_F(TapTest, ContestedTapReportsDownAfterThePressTimeout) {
    tapOn(inner, QStringLiteral("t"));
    // The rival drag keeps the contest open, so the down is held back until the press timeout has
    // passed on the fixture's timers.
    add(outer, new DragRecognizer(DragRecognizer::Axis::Free));
    PointerScript script(inner);
    script.press(Kind::Touch, {10, 20});
    EXPECT_TRUE(log.isEmpty());
    timers.advance(100);
    EXPECT_EQ(log, QStringList{QStringLiteral("t down 10,20")});
    script.wait(120);
    // A move of 40 px, from y 20 to 60. Because the down was already reported, the loss has to be
    // announced with a cancel, and the later release must not tap.
    script.moveTo(Kind::Touch, {10, 60});
    EXPECT_EQ(log.last(), QStringLiteral("t cancel")) << "moved beyond the slop";
    script.release(Kind::Touch, {10, 60});
    EXPECT_EQ(count(QStringLiteral("t tap")), 0);
}

// Neither tap recognizer gives up by itself, so the release has to settle it, and the inner
// widget's wins for every pointer kind.
TEST_F(TapTest, ArenaSweepGivesTheLeafTheWin) {
    tapOn(inner, QStringLiteral("leaf"));
    tapOn(outer, QStringLiteral("root"));
    PointerScript script(inner);
    for (Kind kind : {Kind::Mouse, Kind::Touch, Kind::Pen}) {
        SCOPED_TRACE(int(kind));
        log.clear();
        script.tap(kind, {5, 5});
        script.wait(500);
        EXPECT_EQ(count(QStringLiteral("leaf tap")), 1);
        EXPECT_EQ(count(QStringLiteral("root tap")), 0);
    }
}

TEST_F(TapTest, CancelledPointerNeverTaps) {
    tapOn(inner, QStringLiteral("t"));
    PointerScript script(inner);
    script.press(Kind::Touch, {5, 5});
    script.touchCancel();
    // The whole log is compared: a reported down is closed by a cancel, with neither an up nor a
    // tap.
    EXPECT_EQ(log, (QStringList{QStringLiteral("t down 5,5"), QStringLiteral("t cancel")}));
}

TEST_F(TapTest, SecondaryMouseButtonIsNotATap) {
    tapOn(inner, QStringLiteral("t"));
    PointerScript script(inner);
    script.mousePress({5, 5}, Qt::RightButton);
    script.mouseRelease({5, 5}, Qt::RightButton);
    // Not even a down or a cancel may appear for the right button.
    EXPECT_TRUE(log.isEmpty());
}

}  // namespace
