// The lasso action bar: which buttons a selection shows, their order and width, the
// angle label and the placement inside the safe area.

#include "design/SelectionButton.h"
#include "design/SelectionToolbar.h"
#include "editor/LassoActionBar.h"

#include <QAbstractButton>
#include <QApplication>

#include <gtest/gtest.h>

#include <numbers>

using namespace notes;

namespace {

LassoBarActions allActions(int* pressed = nullptr) {
    auto count = [pressed] {
        if (pressed)
            ++*pressed;
    };
    return {count, count, count, count, count, count, count};
}

}  // namespace

TEST(LassoActionBarTest, ButtonsFollowTheSelection) {
    using B = LassoActionBar;
    struct Case {
        const char* name;
        LassoBarContent content;
        QStringList labels;
    };
    const QList<Case> cases{
        {"strokes", {.items = true, .strokeOrShape = true}, {B::kCoach, B::kCopy, B::kColor, B::kLayers, B::kDelete}},
        {"cover", {.items = true, .cover = true, .strokeOrShape = true},
         {B::kCoach, B::kCovers, B::kCopy, B::kColor, B::kLayers, B::kDelete}},
        {"texts", {.items = true}, {B::kCoach, B::kCopy, B::kLayers, B::kDelete}},
        {"objects", {.items = true, .objects = true}, {B::kCoach, B::kOrganise, B::kCopy, B::kLayers, B::kDelete}},
        {"empty lasso", {}, {B::kCoach}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(B::labels(c.content, allActions()), c.labels);
    }
    // Five buttons are 220 wide, six 264.
    EXPECT_EQ(B::placement({640, 400}, {1280, 800}, {}, false, 5).width(), 220);
    EXPECT_EQ(B::placement({640, 400}, {1280, 800}, {}, false, 6).width(), 264);
    // Without the coach and layers the editor does not offer, they are not shown.
    LassoBarActions some = allActions();
    some.coach = nullptr;
    some.layers = nullptr;
    EXPECT_EQ(B::labels({.items = true, .strokeOrShape = true}, some), (QStringList{B::kCopy, B::kColor, B::kDelete}));
    EXPECT_TRUE(B::labels({}, some).isEmpty());
    // A locked object: colour and delete wait.
    const LassoBarContent locked{.items = true, .strokeOrShape = true, .locked = true};
    EXPECT_FALSE(B::enabled(B::kDelete, locked));
    EXPECT_FALSE(B::enabled(B::kColor, locked));
    EXPECT_TRUE(B::enabled(B::kCopy, locked));
}

TEST(LassoActionBarTest, AngleAndPlacement) {
    EXPECT_EQ(LassoActionBar::angleLabel(0), QStringLiteral("0°"));
    EXPECT_EQ(LassoActionBar::angleLabel(30 * std::numbers::pi / 180), QStringLiteral("30°"));
    EXPECT_EQ(LassoActionBar::angleLabel(-200 * std::numbers::pi / 180), QStringLiteral("160°"));
    const QMarginsF insets(10, 40, 20, 30);
    // Centred 90 above the anchor.
    EXPECT_EQ(LassoActionBar::placement({640, 400}, {1280, 800}, insets, false, 3), QRectF(640 - 66, 310, 132, 76));
    // Near the top the bar stays 8 below the inset; near the right it ends 8 before it.
    const QRectF top = LassoActionBar::placement({1275, 20}, {1280, 800}, insets, false, 3);
    EXPECT_EQ(top.top(), 48);
    EXPECT_EQ(top.right(), 1280 - 20 - 8);
    // Near the left: 8 from the inset, 16 on a phone.
    EXPECT_EQ(LassoActionBar::placement({0, 400}, {1280, 800}, insets, false, 3).left(), 18);
    EXPECT_EQ(LassoActionBar::placement({0, 400}, {390, 800}, insets, true, 3).left(), 26);
    // A narrow stack: the bar shrinks and its row scrolls.
    EXPECT_EQ(LassoActionBar::placement({100, 400}, {200, 800}, insets, true, 6).width(), 200 - 30 - 16);
}

TEST(LassoActionBarTest, PressingAButtonRunsItsAction) {
    int pressed = 0;
    LassoActionBar bar;
    LassoBarActions actions = allActions(&pressed);
    bar.setContent({.items = true, .strokeOrShape = true, .locked = true, .angle = 0}, actions);
    const QList<SelectionButton*> buttons = bar.findChildren<SelectionButton*>();
    ASSERT_EQ(buttons.size(), 5);
    for (SelectionButton* button : buttons) {
        const bool on = LassoActionBar::enabled(button->label(), {.locked = true});
        EXPECT_EQ(button->button()->isEnabled(), on) << button->label().toStdString();
        if (on)
            button->button()->click();
    }
    EXPECT_EQ(pressed, 3);
    EXPECT_EQ(bar.toolbar()->label(), std::optional<QString>(QStringLiteral("0°")));
}
