// Slide navigation over a column of rows: only a mostly vertical slide that starts on a
// row, before the press has been held, highlights rows and activates the one it ends on.

#include "design/SlideNavigation.h"

#include "support/TestSupport.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using notes::SlideNavigation;
using notes::SlideNavigationTarget;

// Three rows of 48 between margins of 40 make 40 + 144 + 40 = 224, the height set below. The
// margins belong to no row, which gives the tests places outside every target.
struct Column {
    std::unique_ptr<QWidget> area = std::make_unique<QWidget>();
    QList<SlideNavigationTarget*> targets;
    QStringList activated;
    QStringList tapped;
    SlideNavigation* navigation = nullptr;

    Column() {
        auto* rows = new QVBoxLayout(area.get());
        rows->setContentsMargins(0, 40, 0, 40);
        rows->setSpacing(0);
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            auto* row = new QWidget();
            row->setFixedHeight(48);
            row->setObjectName(name);
            // The callback writes the row's name into this object's list through the captured
            // pointer, so a column must not be moved or copied after it is built.
            auto* target = new SlideNavigationTarget(row, [this, name] { activated << name; });
            rows->addWidget(target);
            targets << target;
        }
        // Created after the targets are already in the area, so joining must not depend on the
        // navigation being there first.
        navigation = new SlideNavigation(area.get());
        area->resize(240, 224);
        area->show();
        // The row positions are read from the widgets, so showing and layout have to be finished
        // before a test asks for one.
        testing_support::drainPostedEvents();
    }

    // The global centre of a row, moved by the offset.
    QPointF at(int row, QPointF offset = {}) const {
        // Slide navigation is fed global positions, and the offset is added after the mapping, in
        // the same units.
        return QPointF(targets[row]->mapToGlobal(targets[row]->rect().center())) + offset;
    }
};

TEST(SlideNavigation, TargetsJoinTheNavigationAroundThem) {
    Column column;
    EXPECT_EQ(column.navigation->targets().size(), 3);
    EXPECT_EQ(SlideNavigation::of(column.targets[1]), column.navigation);
}

TEST(SlideNavigation, WhatBecomesASlideAndWhatItActivates) {
    // One scripted event. Hold stands for the moment the hold time runs out and calls the handler
    // directly, so no test waits 320 ms; it uses neither the pointer nor the position.
    struct Step {
        enum Kind { Down, Move, Hold, Up, Cancel } kind;
        int pointer = 0;
        QPointF position{};
    };
    // The steps are a function because their positions depend on the column, which is built afresh
    // for each case.
    struct Case {
        const char* name;
        std::function<QList<Step>(const Column&)> steps;
        QStringList activated;
    };
    using S = Step;
    const QList<Case> cases{
        {"a tap activates nothing", [](const Column& c) { return QList<S>{{S::Down, 0, c.at(0)}, {S::Up, 0}}; }, {}},
        {"a slide down ends on the last row",
         [](const Column& c) {
             // Passing over the middle row must not activate it; what counts is the row under the
             // pointer at the release.
             return QList<S>{{S::Down, 0, c.at(0)}, {S::Move, 0, c.at(1)}, {S::Move, 0, c.at(2)}, {S::Up, 0}};
         },
         {QStringLiteral("c")}},
        {"a slide back to its starting row activates it",
         [](const Column& c) {
             // Once the slide has begun, returning to the first row is not a tap, so that row is
             // activated like any other.
             return QList<S>{{S::Down, 0, c.at(0)}, {S::Move, 0, c.at(1)}, {S::Move, 0, c.at(0)}, {S::Up, 0}};
         },
         {QStringLiteral("a")}},
        {"a hold of 320 ms never slides",
         [](const Column& c) {
             // The hold runs out before the move, so a movement of 96 px straight down comes too
             // late to become a slide.
             return QList<S>{{S::Down, 0, c.at(0)}, {S::Hold}, {S::Move, 0, c.at(2)}, {S::Up, 0}};
         },
         {}},
        {"a second finger is ignored",
         [](const Column& c) {
             // Pointer 0 is the one being followed and it never moves. The movement of pointer 1
             // must neither start a slide nor end the press of the first.
             return QList<S>{{S::Down, 0, c.at(0)}, {S::Down, 1, c.at(2)}, {S::Move, 1, c.at(1)}, {S::Up, 1},
                             {S::Up, 0}};
         },
         {}},
        {"a start outside every target never slides",
         [](const Column& c) {
             // 10 px down lies in the 40 px top margin, above the first row.
             const QPointF outside = c.area->mapToGlobal(QPointF(120, 10));
             return QList<S>{{S::Down, 0, outside}, {S::Move, 0, c.at(1)}, {S::Move, 0, c.at(2)}, {S::Up, 0}};
         },
         {}},
        {"horizontal first, then vertical within 320 ms, slides",
         [](const Column& c) {
             // The first move is 60 across and 5 down, so mostly horizontal. The second is 60
             // across and 96 down from the press, which is mostly vertical: a sideways start does
             // not rule a slide out.
             return QList<S>{{S::Down, 0, c.at(0)}, {S::Move, 0, c.at(0, {60, 5})}, {S::Move, 0, c.at(2, {60, 0})},
                             {S::Up, 0}};
         },
         {QStringLiteral("c")}},
        {"a cancel activates nothing",
         [](const Column& c) {
             return QList<S>{{S::Down, 0, c.at(0)}, {S::Move, 0, c.at(2)}, {S::Cancel, 0}};
         },
         {}},
        {"a slide that ends outside every target activates nothing",
         [](const Column& c) {
             // The rows end at 40 + 144 = 184, so 215 lies in the bottom margin, still within the
             // area.
             const QPointF below = c.area->mapToGlobal(QPointF(120, 215));
             return QList<S>{{S::Down, 0, c.at(1)}, {S::Move, 0, c.at(2)}, {S::Move, 0, below}, {S::Up, 0}};
         },
         {}},
    };
    for (const Case& c : cases) {
        // A fresh column for each case keeps activated rows and a press left over from one case
        // out of the next.
        Column column;
        for (const Step& step : c.steps(column)) {
            switch (step.kind) {
            case S::Down: column.navigation->pointerDown(step.pointer, step.position); break;
            case S::Move: column.navigation->pointerMove(step.pointer, step.position); break;
            case S::Hold: column.navigation->holdElapsed(); break;
            case S::Up: column.navigation->pointerUp(step.pointer); break;
            case S::Cancel: column.navigation->pointerCancel(step.pointer); break;
            }
        }
        EXPECT_EQ(column.activated, c.activated) << c.name;
        // However the gesture ended, no highlight may stay behind, neither in the navigation's
        // record nor on a row itself.
        EXPECT_EQ(column.navigation->highlighted(), nullptr) << c.name;
        for (SlideNavigationTarget* target : column.targets)
            EXPECT_FALSE(target->highlightedNow()) << c.name;
    }
}

TEST(SlideNavigation, OnlyTheRowUnderASlidingFingerIsHighlighted) {
    Column column;
    column.navigation->pointerDown(0, column.at(0));
    // 10 px down is still inside the first row and too short to count as a slide, so nothing
    // lights up.
    column.navigation->pointerMove(0, column.at(0, {0, 10}));
    EXPECT_EQ(column.navigation->highlighted(), nullptr);  // not a slide yet
    // One row further is 48 px straight down, enough to begin the slide and highlight the row it
    // has reached.
    column.navigation->pointerMove(0, column.at(1));
    EXPECT_EQ(column.navigation->highlighted(), column.targets[1]);
    EXPECT_TRUE(column.targets[1]->highlightedNow());
    column.navigation->pointerUp(0);
    EXPECT_EQ(column.activated, QStringList{QStringLiteral("b")});
}

TEST(SlideNavigation, RealMouseEventsStillReachTheRows) {
    Column column;
    QWidget* row = column.targets[0]->row();
    QTest::mousePress(row, Qt::LeftButton, {}, row->rect().center());
    // Mouse presses sent to the row's own widget are seen by the navigation too, which tracks the
    // mouse as pointer -1, apart from the finger numbers used above.
    EXPECT_EQ(column.navigation->trackedPointer(), std::optional<int>(-1));
    QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_FALSE(column.navigation->trackedPointer().has_value());
    // A press and release in the same place is a click, not a slide, so it is left to the row and
    // the navigation activates nothing.
    EXPECT_TRUE(column.activated.isEmpty());
}

}  // namespace
