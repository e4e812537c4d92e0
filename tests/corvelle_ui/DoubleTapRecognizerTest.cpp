/*
 * Sends scripted taps to two nested surfaces and checks how a double tap on the inner one competes
 * with a plain tap on the outer one. Both recognizers write to one shared log, so its entries also
 * show their order. Gesture timers are advanced by hand, which lets a test stop just before or
 * just after the first tap is given up.
 */
#include "RecognizerFixture.h"
#include "corvelle_ui/gestures/DoubleTapRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"

using namespace series;
using namespace series::testing;
using Kind = PointerScript::Kind;

namespace {

// The page surface (inner) double-taps; the canvas (outer) taps.
class DoubleTapTest : public RecognizerFixture {
protected:
    void SetUp() override {
        RecognizerFixture::SetUp();
        auto* dt = add(inner, new DoubleTapRecognizer);
        QObject::connect(dt, &DoubleTapRecognizer::doubleTapDown, [this](const TapDetails& d) {
            log << QStringLiteral("double down %1,%2").arg(d.position.x()).arg(d.position.y());
        });
        QObject::connect(dt, &DoubleTapRecognizer::doubleTap,
                         [this] { log << QStringLiteral("double"); });
        auto* tap = add(outer, new TapRecognizer);
        QObject::connect(tap, &TapRecognizer::tap, [this] { log << QStringLiteral("tap"); });
    }
};

// The two tap counts are running totals, not increments, because the log is not cleared between
// them.
struct Case {
    const char* name;
    qint64 firstHoldMs;  // first down to first up
    qint64 gapMs;        // first up to second down
    QPointF second;
    int doubles;
    int tapsBeforeTimeout;
    int tapsAfterTimeout;
};

TEST_F(DoubleTapTest, TimeAndDistanceWindows) {
    // The gap counts from the first up to the second down, and the limit lies between 290 and 310
    // ms. In the third row 10 + 25 = 35 ms between the downs is too soon to pair.
    const Case cases[] = {
        {"290 ms apart", 50, 290, {12, 10}, 1, 0, 0},
        {"310 ms apart", 50, 310, {12, 10}, 0, 1, 2},
        {"second down 35 ms after the first down", 10, 25, {10, 10}, 0, 1, 2},
        // Too far to pair: the canvas takes the second tap at once; the first, still waiting
        // for the double tap, gives way to it.
        {"second tap 101 px away", 50, 100, {111, 10}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        PointerScript script(inner);
        script.tap(Kind::Touch, {10, 10}, c.firstHoldMs);
        EXPECT_TRUE(log.isEmpty()) << "the first tap waits for a second";
        script.wait(c.gapMs);
        script.tap(Kind::Touch, c.second, 50);
        EXPECT_EQ(count(QStringLiteral("double")), c.doubles) << log.join(u'|').toStdString();
        EXPECT_EQ(count(QStringLiteral("tap")), c.tapsBeforeTimeout);
        // Far longer than the 300 ms wait, so no tap is left pending when the next case starts.
        timers.advance(1000);
        EXPECT_EQ(count(QStringLiteral("tap")), c.tapsAfterTimeout)
            << "once the double tap gives up, the taps go to the canvas";
    }
}

TEST_F(DoubleTapTest, SecondDownReportsItsPointBeforeTheDoubleTap) {
    PointerScript script(inner);
    script.tap(Kind::Mouse, {10, 10});
    script.wait(100);
    script.press(Kind::Mouse, {14, 18});
    // The down is reported at the second press, with the second point and not the first; the
    // double tap itself waits for the release.
    EXPECT_EQ(log, QStringList{QStringLiteral("double down 14,18")});
    script.wait(40);
    script.release(Kind::Mouse, {14, 18});
    EXPECT_EQ(log.last(), QStringLiteral("double"));
}

TEST_F(DoubleTapTest, SingleTapFiresOnlyAfterTheTimeout) {
    PointerScript script(inner);
    script.tap(Kind::Pen, {10, 10});
    // 299 ms is still too early, and the one millisecond that follows reaches the limit of 300,
    // which is enough.
    timers.advance(299);
    EXPECT_TRUE(log.isEmpty());
    timers.advance(1);
    EXPECT_EQ(log, QStringList{QStringLiteral("tap")});
}

}  // namespace
