/*
 * Checks how drag recognizers on two nested surfaces compete for a pointer, and what the winner
 * reports as start, updates and end velocity. Each recognizer logs under its own name into one
 * shared list, so a test can read both the winner and the order of events. The scripts set the
 * time between moves, which makes the expected speeds exact.
 */
#include "RecognizerFixture.h"
#include "corvelle_ui/gestures/DragRecognizer.h"

#include <cmath>

using namespace series;
using namespace series::testing;
using Kind = PointerScript::Kind;

namespace {

class DragTest : public RecognizerFixture {
protected:
    // The handlers copy the name because they run long after this call returns. It keeps entries
    // of rival drags apart in the shared log.
    DragRecognizer* dragOn(QWidget* w, const QString& name, DragRecognizer::Axis axis) {
        auto* d = add(w, new DragRecognizer(axis));
        QObject::connect(d, &DragRecognizer::dragStart, [this, name](const DragDetails& e) {
            log << name + QStringLiteral(" start %1,%2").arg(e.position.x()).arg(e.position.y());
        });
        QObject::connect(d, &DragRecognizer::dragUpdate, [this, name](const DragDetails& e) {
            log << name + QStringLiteral(" update %1,%2").arg(e.delta.x()).arg(e.delta.y());
        });
        QObject::connect(d, &DragRecognizer::dragEnd, [this, name](const DragDetails& e) {
            log << name + QStringLiteral(" end");
            velocity = e.velocity;
        });
        QObject::connect(d, &DragRecognizer::dragCancel,
                         [this, name] { log << name + QStringLiteral(" cancel"); });
        return d;
    }
    // Overwritten at each drag end, whichever recognizer reports it.
    QPointF velocity;
};

TEST_F(DragTest, LeafDragBeatsAncestorDrag) {
    dragOn(inner, QStringLiteral("confirm"), DragRecognizer::Axis::Vertical);
    dragOn(outer, QStringLiteral("header"), DragRecognizer::Axis::Vertical);
    for (Kind kind : {Kind::Touch, Kind::Pen, Kind::Mouse}) {
        SCOPED_TRACE(int(kind));
        log.clear();
        PointerScript script(inner);
        script.drag(kind, {50, 50}, {50, 110}, 6, 60);
        EXPECT_EQ(count(QStringLiteral("confirm end")), 1) << log.join(u'|').toStdString();
        // Both drags want the same axis, so either could claim the movement. The outer one may
        // still log a cancel, but it must never start.
        EXPECT_FALSE(log.join(u'|').contains(QStringLiteral("header start")));
    }
}

TEST_F(DragTest, AxisDragIgnoresCrossTravelUntilItsOwnSlop) {
    dragOn(inner, QStringLiteral("v"), DragRecognizer::Axis::Vertical);
    dragOn(outer, QStringLiteral("h"), DragRecognizer::Axis::Horizontal);
    PointerScript script(inner);
    // The path runs 40 px sideways but only 5 px down, too little for the vertical drag to claim
    // it even though that drag sits on the leaf.
    script.drag(Kind::Touch, {50, 50}, {90, 55}, 4, 40);
    EXPECT_EQ(log.first(), QStringLiteral("v cancel")) << "the vertical drag gives up first";
    EXPECT_TRUE(log.contains(QStringLiteral("h end")));
}

TEST_F(DragTest, StartAtDownOrWhereTheSlopWasCrossed) {
    auto* d = dragOn(inner, QStringLiteral("d"), DragRecognizer::Axis::Vertical);
    // The rival keeps the pointer contested. Alone in the arena, the drag would win as soon as the
    // arena closed, without crossing any slop.
    dragOn(outer, QStringLiteral("rival"), DragRecognizer::Axis::Horizontal);
    struct Case {
        DragRecognizer::StartAt at;
        QStringList expected;
    };
    // The moves go to y 60, 70 and 80, and the drag wins at 70. Starting at the down point, it
    // reports the 20 px travelled so far as its first update, then 10. Starting where the slop was
    // crossed, it begins at 50,70 and reports only the last 10.
    const Case cases[] = {
        {DragRecognizer::StartAt::Down,
         {QStringLiteral("rival cancel"), QStringLiteral("d start 50,50"),
          QStringLiteral("d update 0,20"), QStringLiteral("d update 0,10")}},
        {DragRecognizer::StartAt::SlopCrossed,
         {QStringLiteral("rival cancel"), QStringLiteral("d start 50,70"),
          QStringLiteral("d update 0,10")}},
    };
    for (const Case& c : cases) {
        log.clear();
        d->startAt(c.at);
        PointerScript script(inner);
        script.press(Kind::Touch, {50, 50});
        script.wait(10);
        script.moveTo(Kind::Touch, {50, 60});
        script.wait(10);
        script.moveTo(Kind::Touch, {50, 70});
        script.wait(10);
        script.moveTo(Kind::Touch, {50, 80});
        // Compared before the release, so no end entry is in the log yet; the release then
        // finishes the pointer before the next case.
        EXPECT_EQ(log, c.expected);
        script.release(Kind::Touch, {50, 80});
    }
}

TEST_F(DragTest, EndVelocityAndRest) {
    dragOn(inner, QStringLiteral("d"), DragRecognizer::Axis::Vertical);
    struct Case {
        const char* name;
        qint64 restMs;
        qreal expected;
    };
    for (const Case c : {Case{"released moving", 0, 1000}, Case{"released after 30 ms", 30, 1000},
                         Case{"released after a 50 ms rest", 50, 0}}) {
        SCOPED_TRACE(c.name);
        // Matches no expected result, so a case in which no drag end arrives cannot pass on the
        // value left by the case before.
        velocity = QPointF(-1, -1);
        PointerScript script(inner);
        // 1000 px/s downward (8 px every 8 ms); a little sideways travel is ignored.
        script.press(Kind::Touch, {50, 10});
        // Twelve steps of 8 px in 8 ms lead to y 10 + 96 = 106 and x 62, which is where the
        // release happens.
        for (int i = 1; i <= 12; ++i) {
            script.wait(8);
            script.moveTo(Kind::Touch, {50.0 + i, 10.0 + 8 * i});
        }
        // A pause of 30 ms keeps the speed of the last moves, while 50 ms counts as standing still
        // and gives zero.
        script.wait(c.restMs);
        script.release(Kind::Touch, {62, 106});
        EXPECT_EQ(velocity.x(), 0);
        EXPECT_NEAR(velocity.y(), c.expected, 10);
    }
}

TEST_F(DragTest, SlowDragEndsWithoutFling) {
    dragOn(inner, QStringLiteral("d"), DragRecognizer::Axis::Free);
    PointerScript script(inner);
    script.drag(Kind::Mouse, {10, 10}, {50, 10}, 40, 1000);  // 40 px/s
    // At this speed the end reports exactly zero, not the 40 px/s that were travelled.
    EXPECT_EQ(velocity, QPointF());
}

}  // namespace
