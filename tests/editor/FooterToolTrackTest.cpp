// The tool track of the footer toolbar on its own: the cell under a position in both
// directions, the press and drag of the disc, the scrub with one click per entered cell,
// and how the disc follows the selected cell.

#include "editor/FooterToolTrack.h"

#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"
#include "corvelle_ui/support/TappableBox.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace notes {
namespace {

using series::HapticKind;
using series::SeriesHaptics;
using series::testing::PointerScript;

class FooterToolTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(800, 200);
        window->show();
    }

    // A track of `count` cells that take taps, as the toolbar's buttons do, in the window.
    FooterToolTrack& make(int count = 13, Qt::LayoutDirection direction = Qt::LeftToRight, int selectedIndex = 0) {
        QList<QWidget*> items;
        for (int i = 0; i < count; ++i) {
            auto* item = new testing_support::TappableBox;
            item->setFixedSize(48, 48);
            items << item;
        }
        FooterToolTrack::Config config;
        config.selectedIndex = selectedIndex;
        config.textDirection = direction;
        config.onSelect = [this](int index) {
            chosen << index;
            // The editor chooses the tool and the toolbar builds the track again.
            FooterToolTrack::Config next = track->config();
            next.selectedIndex = index;
            track->setConfig(next);
        };
        track = new FooterToolTrack(items, config, window.get());
        track->move(10, 20);
        track->show();
        return *track;
    }

    testing_support::HapticsCounterReset haptics;
    series::testing::ManualGestureTimers timers;
    std::unique_ptr<QWidget> window;
    FooterToolTrack* track = nullptr;
    QList<int> chosen;
};

TEST_F(FooterToolTrackTest, SizesAndLogicalCellsInBothDirections) {
    FooterToolTrack& ltr = make(13);
    EXPECT_EQ(ltr.size(), QSize(13 * 48, 48));
    struct Case {
        double x;
        double ltr;
        double rtl;
    };
    // x / 48 - 0.5, mirrored to 12 - that for right to left, clamped to 0..12.
    const Case cases[] = {{0, 0, 12}, {24, 0, 12}, {48, 0.5, 11.5}, {72, 1, 11}, {600, 12, 0}, {700, 12, 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ltr.logical(c.x), c.ltr) << c.x;
    FooterToolTrack& rtl = make(13, Qt::RightToLeft);
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(rtl.logical(c.x), c.rtl) << c.x;
    // Right to left, cell 0 is the rightmost and the disc sits over it.
    EXPECT_EQ(rtl.cellRect(0), QRectF(12 * 48, 0, 48, 48));
    EXPECT_EQ(rtl.items()[0]->geometry().center().x() + rtl.toolGroup()->x(), 12 * 48 + 24 - 1);
    EXPECT_EQ(rtl.discCentre(), QPointF(12 * 48 + 24, 24));
    EXPECT_EQ(ltr.discCentre(), QPointF(24, 24));
    EXPECT_EQ(rtl.disc()->objectName(), u"toolbar-tool-selection"_qs);
    EXPECT_EQ(QRectF(rtl.disc()->geometry()).center(), QPointF(12 * 48 + 24, 24));
}

TEST_F(FooterToolTrackTest, ScrubClicksOncePerEnteredCellAndSelectsOnlyOtherCells) {
    FooterToolTrack& t = make();
    // Pen cell first (the selected one): a click, nothing chosen.
    for (double x : {10.0, 30.0, 47.0, 50.0, 60.0, 100.0, 140.0, 150.0, 190.0, 400.0})
        t.scrub(x);
    EXPECT_EQ(chosen, (QList<int>{1, 2, 3}));
    EXPECT_EQ(SeriesHaptics::count(HapticKind::SelectionClick), 4);
    EXPECT_EQ(t.lastCell(), 3);
    t.release();
    EXPECT_FALSE(t.lastCell());

    // Right to left: x local to the tool group, the rightmost cell is the pen cell.
    chosen.clear();
    FooterToolTrack& r = make(13, Qt::RightToLeft, 3);
    r.scrub(190);  // floor(4 - 190 / 48) = 0
    r.scrub(100);  // floor(1.92) = 1
    r.scrub(-20);  // 4, clamped to 3
    EXPECT_EQ(chosen, (QList<int>{0, 1, 3}));
}

TEST_F(FooterToolTrackTest, DragFromPenToHandThroughTheWindow) {
    FooterToolTrack& t = make();
    PointerScript script(t.toolGroup(), PointerScript::Route::Window);
    script.touchDown(1, QPointF(20, 24));
    EXPECT_TRUE(t.pressPointer());
    EXPECT_EQ(t.dragPosition(), 0.0);
    EXPECT_DOUBLE_EQ(t.discTarget(), 0);
    for (int x = 30; x <= 100; x += 10)
        script.touchMove(1, QPointF(x, 24));
    EXPECT_TRUE(t.dragging());
    // While dragging the disc follows the finger at once.
    EXPECT_DOUBLE_EQ(t.discPosition(), 100.0 / 48 - 0.5);
    for (int x = 110; x <= 170; x += 10)
        script.touchMove(1, QPointF(x, 24));
    EXPECT_DOUBLE_EQ(t.discPosition(), 3) << "clamped to the tool cells";
    EXPECT_EQ(chosen, (QList<int>{1, 2, 3}));
    // The pen cell (entered first, already selected), then one click per chosen cell.
    EXPECT_EQ(SeriesHaptics::count(HapticKind::SelectionClick), 4);
    script.touchUp(1, QPointF(170, 24));
    EXPECT_FALSE(t.pressPointer());
    EXPECT_FALSE(t.dragPosition());
    EXPECT_FALSE(t.dragging());
    EXPECT_EQ(t.shownIndex(), 3);
}

TEST_F(FooterToolTrackTest, PressOutsideTheToolCellsLeavesTheDiscAlone) {
    FooterToolTrack& t = make();
    PointerScript script(&t, PointerScript::Route::Window);
    script.mousePress(QPointF(4 * 48 + 24, 24));  // the insert cell
    EXPECT_FALSE(t.pressPointer());
    EXPECT_DOUBLE_EQ(t.discTarget(), 0);
    script.mouseRelease(QPointF(4 * 48 + 24, 24));

    // A press on a tool cell swells the track and sends the disc there.
    testing_support::ManualAnimationDriver driver;
    script.mousePress(QPointF(2 * 48 + 10, 24));
    EXPECT_EQ(t.pressPointer().has_value(), true);
    EXPECT_DOUBLE_EQ(t.discTarget(), 2);
    driver.advanceBy(FooterToolTrack::kScaleMs);
    EXPECT_NEAR(t.trackScale(), FooterToolTrack::kPressedScale, 1e-6);
    script.mouseRelease(QPointF(2 * 48 + 10, 24));
    EXPECT_EQ(static_cast<testing_support::TappableBox*>(t.items()[2].data())->taps, 1) << "the cell took the tap";
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_DOUBLE_EQ(t.discTarget(), 0);
    driver.advanceBy(FooterToolTrack::kSlideMs);
    EXPECT_NEAR(t.discPosition(), 0, 1e-6);
    EXPECT_NEAR(t.trackScale(), 1, 1e-6);
}

TEST_F(FooterToolTrackTest, TheDiscFollowsToolCellsAndStaysForTheInsertCell) {
    testing_support::ManualAnimationDriver driver;
    FooterToolTrack& t = make(13, Qt::LeftToRight, 2);
    EXPECT_EQ(t.shownIndex(), 2);
    EXPECT_DOUBLE_EQ(t.discPosition(), 2) << "the first build places the disc at once";
    FooterToolTrack::Config c = t.config();
    c.selectedIndex = 4;  // a line, sticky or fill tool
    t.setConfig(c);
    EXPECT_EQ(t.shownIndex(), 2);
    c.selectedIndex = 1;
    t.setConfig(c);
    EXPECT_EQ(t.shownIndex(), 1);
    driver.advanceBy(30);
    EXPECT_GT(t.discPosition(), 1.2) << "the disc slides over 420 ms";
    driver.advanceBy(FooterToolTrack::kSlideMs);
    EXPECT_DOUBLE_EQ(t.discPosition(), 1);

    testing_support::ReducedMotionScope reduced;
    c.selectedIndex = 3;
    t.setConfig(c);
    EXPECT_DOUBLE_EQ(t.discPosition(), 3) << "no slide under reduced motion";
}

TEST_F(FooterToolTrackTest, EnabledFlags) {
    FooterToolTrack& t = make();
    EXPECT_TRUE(t.enabled(7));
    FooterToolTrack::Config c = t.config();
    c.itemEnabled = {true, false, true, true, false};
    t.setConfig(c);
    EXPECT_FALSE(t.enabled(1));
    EXPECT_FALSE(t.enabled(4));
    EXPECT_FALSE(t.enabled(9)) << "beyond the list";
    PointerScript script(&t, PointerScript::Route::Window);
    script.mousePress(QPointF(48 + 24, 24));
    EXPECT_FALSE(t.pressPointer()) << "a disabled tool cell takes no press";
    script.mouseRelease(QPointF(48 + 24, 24));
}

}  // namespace
}  // namespace notes
