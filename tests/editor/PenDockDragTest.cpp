// Rearranging the pen dock: slot drags that do nothing, reorder or lift the dock, the drop
// at the nearest side, the order stored with every id, the strip's automatic scrolling and
// the transition haptic's gap.

#include "PenDockFixture.h"

#include "corvelle_ui/support/PointerScript.h"

using namespace notes;
using notes::testing::PenDockFixture;

namespace {

class PenDockDragTest : public PenDockFixture {
protected:
    // A top dock of the default pens: (245, 56)-(755, 106) in the 1000 x 700 window.
    PenDock& topDock() {
        PenDock& d = make(fields(PenKind::ballpoint));
        EXPECT_EQ(d.dockRect(), QRectF(QPointF(245, 56), QPointF(755, 106)));
        return d;
    }
    static QPointF penSlot() { return {266, 81}; }  // the centre of the first slot ("pen")
    static int lightHaptics() { return series::SeriesHaptics::count(series::HapticKind::LightImpact); }
};

}  // namespace

TEST_F(PenDockDragTest, ASmallPullNeitherLiftsNorReordersAndSavesOnce) {
    PenDock& d = topDock();
    const QList<SavedPen> before = d.dockPens();
    d.slotPanStart("pen", penSlot());
    d.dragPen(penSlot() + QPointF(0, 12));
    EXPECT_EQ(d.dragMode(), PenDock::DragMode::Undecided);
    d.endPenDrag();
    EXPECT_FALSE(d.lifted());
    EXPECT_EQ(ids(d.dockPens()), ids(before));
    EXPECT_TRUE(store().penDockToolOrder.isEmpty());
    EXPECT_EQ(d.saveCount(), 1);
    EXPECT_EQ(lightHaptics(), 0);
}

TEST_F(PenDockDragTest, MoreAlongThanAwayReordersAndNeverLifts) {
    PenDock& d = topDock();
    d.slotPanStart("pen", penSlot());
    d.dragPen(penSlot() + QPointF(25, 20));
    EXPECT_EQ(d.dragMode(), PenDock::DragMode::Reorder);
    EXPECT_TRUE(d.autoScrolling());
    EXPECT_EQ(ids(d.dockPens()).mid(0, 2), (QStringList{"ballpoint", "pen"}));
    d.dragPen(penSlot() + QPointF(25, 80));
    EXPECT_FALSE(d.lifted());
    d.endPenDrag();
    EXPECT_FALSE(d.autoScrolling());
    EXPECT_EQ(d.dragMode(), PenDock::DragMode::Undecided);
}

TEST_F(PenDockDragTest, APullAwayLiftsWithOneHapticAndDocksAtTheNearestSide) {
    PenDock& d = topDock();
    d.select("ballpoint");
    ASSERT_TRUE(d.openId());
    d.slotPanStart("pen", penSlot());
    d.dragPen(penSlot() + QPointF(5, 15));
    EXPECT_TRUE(d.lifted());
    EXPECT_EQ(lightHaptics(), 1);
    EXPECT_EQ(d.dragOffset(), penSlot() + QPointF(5, 15) - QPointF(24, 24));
    EXPECT_TRUE(testing_support::waitUntil([&] { return bool(!d.openId()); }));
    // The handle follows; released near the left side it docks there.
    d.dragPen(QPointF(80, 400));
    EXPECT_EQ(lightHaptics(), 1);
    clockMs += 300;
    d.endPenDrag();
    EXPECT_EQ(lightHaptics(), 2);
    EXPECT_FALSE(d.lifted());
    EXPECT_EQ(store().penDock, "left");
    EXPECT_DOUBLE_EQ(store().penDockAlong, 400.0 / 700.0);
    // Written once the earlier write's turn is over.
    EXPECT_TRUE(testing_support::waitUntil([&] { return written().at("penDock").as_string() == "left"; }));
}

TEST_F(PenDockDragTest, EqualDistancesChooseTheLaterSide) {
    struct Case {
        QPointF centre;
        const char* edge;
        double along;
    } cases[] = {
        {{30, 86}, "top", 0.03},       // as far from the top (56) as from the left
        {{970, 612}, "bottom", 0.97},  // as far from the bottom (642) as from the right
        {{-200, 300}, "left", 300.0 / 700},  // outside: the side from the clamped point
        {{1300, 300}, "right", 300.0 / 700},
        {{1300, 20}, "top", 1.0},  // along from the unclamped centre, clamped
    };
    PenDock& d = topDock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        d.bodyLongPressStart(c.centre);
        ASSERT_TRUE(d.lifted());
        d.bodyLongPressEnd();
        EXPECT_EQ(store().penDock, c.edge);
        EXPECT_NEAR(store().penDockAlong, c.along, 1e-9);
        EXPECT_FALSE(d.lifted());
    }
}

TEST_F(PenDockDragTest, AHandleNearTheTopInsetChoosesTheHeaderRow) {
    PenDock& d = topDock();
    d.bodyLongPressStart(QPointF(500, 40));
    d.bodyLongPressEnd();
    EXPECT_EQ(store().penDock, "top");
    EXPECT_TRUE(store().penDockTopRow);
    d.bodyLongPressStart(QPointF(500, 60));
    d.bodyLongPressEnd();
    EXPECT_EQ(store().penDock, "top");
    EXPECT_FALSE(store().penDockTopRow);
}

TEST_F(PenDockDragTest, ATapOnTheLiftedHandlePutsTheDockBack) {
    PenDock& d = topDock();
    d.bodyPanStart(QPointF(400, 81));
    d.bodyPanUpdate(QPointF(400, 90));
    EXPECT_FALSE(d.lifted());
    d.bodyPanUpdate(QPointF(400, 96));
    EXPECT_TRUE(d.lifted());
    d.bodyTap();
    EXPECT_FALSE(d.lifted());
    EXPECT_FALSE(d.dragOffset());
    EXPECT_EQ(store().penDock, "top");
    EXPECT_EQ(d.saveCount(), 0);
}

TEST_F(PenDockDragTest, PastTheLastSlotThePenGoesLastAndEveryIdIsStored) {
    PenDock& d = topDock();
    d.slotPanStart("pen", penSlot());
    d.dragPen(QPointF(300, 81));
    d.dragPen(QPointF(754, 81));  // over the "+" button at the strip's end
    const QStringList order = ids(d.dockPens());
    EXPECT_EQ(order.last(), "pen");
    EXPECT_EQ(store().penDockToolOrder, order);
    EXPECT_EQ(store().penDockToolOrder.size(), 12);
    EXPECT_EQ(ids(d.pens()), (QStringList{"ballpoint", "fountain", "brush", "pencil", "crayon", "permanent", "marker",
                                         "cover", "pen"}));
    d.endPenDrag();
    ASSERT_TRUE(testing_support::waitUntil([&] { return written().contains("penDockToolOrder"); }));
    const boost::json::object file = written();
    EXPECT_EQ(file.at("penDockToolOrder").as_array().size(), 12u);
    EXPECT_EQ(file.at("pens").as_array().back().as_object().at("id").as_string(), "pen");
}

TEST_F(PenDockDragTest, NearTheStripsEndItScrollsSixPixelsPerTick) {
    PenDock& d = topDock();
    ASSERT_EQ(d.maxScrollOffset(), 13 * 42 - 510);
    d.slotPanStart("fountain", QPointF(245 + 2 * 42 + 21, 81));
    d.dragPen(QPointF(745, 81));  // 10 px from the strip's right end
    ASSERT_EQ(d.dragMode(), PenDock::DragMode::Reorder);
    EXPECT_TRUE(d.autoScrolling());
    for (int tick = 1; tick <= 6; ++tick) {
        d.autoScrollPens();
        EXPECT_EQ(d.scrollOffset(), std::min(6.0 * tick, 36.0));
    }
    // The slot under the finger follows the scrolling: (500 + 36) / 42 is past the last
    // entry, so the pen is last.
    EXPECT_EQ(ids(d.dockPens()).indexOf("fountain"), 11);
    d.dragPen(QPointF(250, 81));  // near the start it scrolls back
    d.autoScrollPens();
    EXPECT_EQ(d.scrollOffset(), 30);
    d.endPenDrag();
    EXPECT_FALSE(d.autoScrolling());
}

TEST_F(PenDockDragTest, TransitionHapticsKeepTheirGap) {
    PenDock& d = topDock();
    d.dockTransitionHaptic();
    clockMs += 200;
    d.dockTransitionHaptic();  // too soon, and not noted
    EXPECT_EQ(lightHaptics(), 1);
    clockMs += 49;
    d.dockTransitionHaptic();  // 249 ms after the first
    EXPECT_EQ(lightHaptics(), 1);
    clockMs += 1;
    d.dockTransitionHaptic();  // 250 ms
    EXPECT_EQ(lightHaptics(), 2);
    clockMs += 300;
    d.dockTransitionHaptic();
    EXPECT_EQ(lightHaptics(), 3);
}

TEST_F(PenDockDragTest, AMouseDragOnASlotLiftsTheDock) {
    series::testing::ManualGestureTimers timers;
    PenDock& d = topDock();
    QWidget* slot = d.slotOf("pen");
    ASSERT_TRUE(slot);
    series::testing::PointerScript script(slot, series::testing::PointerScript::Route::Window);
    using Kind = series::testing::PointerScript::Kind;
    script.press(Kind::Mouse, QPointF(21, 49));
    script.moveTo(Kind::Mouse, QPointF(22, 56));
    script.moveTo(Kind::Mouse, QPointF(23, 70));
    EXPECT_TRUE(d.lifted());
    script.moveTo(Kind::Mouse, QPointF(23, 300));
    clockMs += 300;
    script.release(Kind::Mouse, QPointF(23, 300));
    EXPECT_FALSE(d.lifted());
    EXPECT_EQ(lightHaptics(), 2);
    EXPECT_GE(d.saveCount(), 1);
}
