/*
 * Checks the glass choice list by pressing, dragging and tapping at window coordinates, then
 * through the panel that showNotesGlassChoices() opens on a navigator. In the first group show()
 * builds a window, a list and a pointer script, and the values the list reports land in `chosen`;
 * in the second the answer arrives as a future holding an optional. Auto-scroll ticks advance
 * through `timers`, animations through a ManualAnimationDriver. Tests that show several lists call
 * TearDown() between them, since show() replaces window, list and script.
 */
#include "design/NoteActionRow.h"
#include "design/NotesGlassChoices.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QFuture>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using notes::NoteActionRow;
using notes::NotesGlassChoices;
using series::SeriesChoiceOption;
using series::SeriesView;
using series::testing::ManualGestureTimers;
using series::testing::PointerScript;
using Kind = PointerScript::Kind;

// The label is the value in capitals, so a check can tell which of the two a row shows: "trash"
// reads TRASH.
SeriesChoiceOption option(const QString& value, bool enabled = true) {
    SeriesChoiceOption o;
    o.value = value;
    o.label = SeriesView::text(value.toUpper());
    o.enabled = enabled;
    return o;
}

QList<SeriesChoiceOption> lettered(int count) {
    QList<SeriesChoiceOption> list;
    for (int i = 0; i < count; ++i)
        list.append(option(QStringLiteral("v%1").arg(i)));
    return list;
}

// A shown window holding one list at (100, 50), 280 wide and at most `maxHeight` high.
// Every row is 52 high and the list is padded 6, so row i spans 56 + 52 i .. 108 + 52 i
// in window coordinates.
class GlassChoicesTest : public ::testing::Test {
protected:
    // Overwrites the padding and onSelected of `options`, since the row positions and `chosen`
    // depend on them. Three rows need 6 + 3 * 52 + 6 = 168 in height; forty need 2092 and are cut
    // to `maxHeight`, which makes the list scroll.
    void show(NotesGlassChoices::Options options, QSize windowSize = QSize(800, 700), int maxHeight = 560) {
        options.padding = QMarginsF(6, 6, 6, 6);
        options.onSelected = [this](const QVariant& v) { chosen.append(v); };
        window = std::make_unique<QWidget>();
        window->resize(windowSize);
        series::SeriesTheme::install(window.get(),
                                     series::Theme::fromScheme(series::SeriesColors::scheme(series::Brightness::Light)));
        list = new NotesGlassChoices(std::move(options), window.get());
        list->setGeometry(100, 50, 280, std::min(maxHeight, list->heightForWidth(280)));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        script = std::make_unique<PointerScript>(window.get(), PointerScript::Route::Window);
    }
    // Also called by tests between two lists; the framework's later call then finds empty pointers
    // to reset. The script goes before the window it points at. `list` is not valid afterwards,
    // and `chosen` keeps its values.
    void TearDown() override {
        script.reset();
        window.reset();
        testing_support::turnEventLoop();
    }
    // For a list that is not scrolled: x is its middle, 100 + 140, and y is 50 + 6 + 26 for row 0,
    // so row 2 is at 186.
    static QPointF rowCentre(int i) { return QPointF(240, 82 + 52 * i); }

    ManualGestureTimers timers;
    testing_support::HapticsCounterReset haptics;
    std::unique_ptr<QWidget> window;
    NotesGlassChoices* list = nullptr;
    std::unique_ptr<PointerScript> script;
    QList<QVariant> chosen;
};

TEST_F(GlassChoicesTest, PressDragAndReleaseChoosesTheRowUnderThePointer) {
    testing_support::ManualAnimationDriver driver;
    show({.options = lettered(3)});
    script->mousePress(rowCentre(0));
    // Moves enough to start a drag but stays in row 0, which ends at y 108: 82 + 20 = 102.
    script->mouseMove(rowCentre(0) + QPointF(0, 20));
    EXPECT_TRUE(list->isDragging());
    EXPECT_EQ(list->activeRow(), 0);
    script->mouseMove(rowCentre(1));
    EXPECT_EQ(list->activeRow(), 1);
    // After 85 the fade is complete both ways: row 1 has the primary colour at 12 % and row 0 has
    // none left.
    driver.advanceBy(85);
    EXPECT_EQ(list->rowHighlight(1), QColor::fromRgba(series::withOpacity(
                                         series::SeriesTheme::of(list).colorScheme.primary, 0.12)));
    EXPECT_EQ(list->rowHighlight(0).alpha(), 0);
    script->mouseRelease(rowCentre(1));
    EXPECT_EQ(chosen, QList<QVariant>{QStringLiteral("v1")});
    EXPECT_FALSE(list->isDragging());
    EXPECT_EQ(list->activeRow(), std::nullopt);
}

// The list and a horizontal recognizer on the window around it compete for the same drag, and
// exactly one may win. With verticalDrag on, a move of (60, 0) goes to the swipe and (0, 60) to
// the list.
TEST_F(GlassChoicesTest, AVerticalDragListLeavesSidewaysDragsToASwipeAround) {
    struct Case {
        bool vertical;
        QPointF move;
        bool listDrags;
    };
    const Case cases[] = {
        {false, QPointF(60, 0), true},
        {true, QPointF(60, 0), false},
        {true, QPointF(0, 60), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << " " << c.move.x());
        show({.options = lettered(3), .verticalDrag = c.vertical});
        auto* swipe = new series::DragRecognizer(series::DragRecognizer::Axis::Horizontal);
        series::PointerArea::attach(window.get())->addRecognizer(swipe);
        bool swiped = false;
        QObject::connect(swipe, &series::DragRecognizer::dragStart, [&swiped] { swiped = true; });
        script->mousePress(rowCentre(0));
        script->mouseMove(rowCentre(0) + c.move);
        EXPECT_EQ(list->isDragging(), c.listDrags);
        EXPECT_EQ(swiped, !c.listDrags);
        script->mouseRelease(rowCentre(0) + c.move);
        // Taken down while `swiped` is still in scope, because the connected lambda writes to it.
        TearDown();
    }
}

TEST_F(GlassChoicesTest, ATapChoosesItsRow) {
    show({.options = lettered(3)});
    script->tap(Kind::Mouse, rowCentre(2));
    EXPECT_EQ(chosen, QList<QVariant>{QStringLiteral("v2")});
}

TEST_F(GlassChoicesTest, AReleaseWithoutAChoosableRowChoosesNothing) {
    struct Case {
        const char* name;
        QPointF release;
        bool cancel;
    };
    // The panel covers y 50 to 218, so 400 is below it and 53 falls in the padding above row 0. In
    // the last case the pointer is over the choosable "c", so the cancel alone prevents a choice.
    const Case cases[] = {
        {"outside the panel", QPointF(240, 400), false},
        {"over a disabled row", rowCentre(1), false},
        {"in the padding above the rows", QPointF(240, 53), false},
        {"a cancelled drag over a row", rowCentre(2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chosen.clear();
        show({.options = {option("a"), option("b", false), option("c")}});
        script->mousePress(rowCentre(0));
        script->mouseMove(c.release);
        if (c.cancel)
            list->finish(true);
        else
            script->mouseRelease(c.release);
        EXPECT_TRUE(chosen.isEmpty());
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list->stretchOffset(), QPointF());
        EXPECT_EQ(list->activeRow(), std::nullopt);
        // finish(true) ended the drag with the mouse button still down, so the release is sent
        // now, lest the next case begin with it held.
        if (c.cancel)
            script->mouseRelease(c.release);
        TearDown();
    }
}

TEST_F(GlassChoicesTest, DraggingBelowThePanelStretchesItFromItsTopEdge) {
    testing_support::ManualAnimationDriver driver;
    show({.options = lettered(3)});  // 168 high: the bottom edge is at y 218
    script->mousePress(rowCentre(0));
    script->mouseMove(QPointF(240, 218 + 100));
    // stretchOffset() is the target and follows the pointer at once; stretch() is the shape on
    // screen and needs the driver to reach it.
    EXPECT_EQ(list->stretchOffset(), QPointF(0, 100));
    EXPECT_EQ(list->activeRow(), std::nullopt);
    driver.advanceBy(100);
    const series::SeriesChoiceStretch s = list->stretch();
    // 100 below the edge gives a vertical scale of 1.1, and the width shrinks to 1 / sqrt(1.1),
    // about 0.953. The origin is the middle of the top edge, so the panel grows downwards.
    EXPECT_NEAR(s.scaleY, 1.1, 1e-9);
    EXPECT_NEAR(s.scaleX, 1 / std::sqrt(1.1), 1e-9);
    EXPECT_EQ(s.origin, QPointF(140, 0));
    script->mouseRelease(QPointF(240, 318));
    driver.advanceBy(400);
    EXPECT_EQ(list->currentStretchOffset(), QPointF());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(GlassChoicesTest, TheStretchFollowsAPointerThatMovesEveryFrame) {
    testing_support::ManualAnimationDriver driver;
    show({.options = lettered(3)});
    script->mousePress(rowCentre(0));
    // A new position every frame: each retargets the stretch, which must still move.
    for (int i = 1; i <= 12; ++i) {
        script->mouseMove(QPointF(240, 218 + 10 * i));
        driver.advanceBy(16);
    }
    // The target went from 10 to 120 in 12 frames of 16. The stretch may lag behind it, but must
    // be more than half way there, which it would not be if each new target started the motion
    // afresh from rest.
    EXPECT_GT(list->currentStretchOffset().y(), 60);
    EXPECT_LE(list->currentStretchOffset().y(), 120);
    driver.advanceBy(100);
    EXPECT_EQ(list->currentStretchOffset(), QPointF(0, 120));
    script->mouseRelease(QPointF(240, 338));
}

TEST_F(GlassChoicesTest, WithMotionReducedThePanelNeverStretches) {
    testing_support::ReducedMotionScope reduced;
    testing_support::ManualAnimationDriver driver;
    show({.options = lettered(3)});
    script->mousePress(rowCentre(0));
    // This is 120 right of the list and 182 below it. The target offset is still worked out; what
    // stays at zero is the offset shown.
    script->mouseMove(QPointF(500, 400));
    driver.advanceBy(100);
    EXPECT_NE(list->stretchOffset(), QPointF());
    EXPECT_EQ(list->currentStretchOffset(), QPointF());
    script->mouseRelease(QPointF(500, 400));
}

TEST_F(GlassChoicesTest, HoldingNearTheBottomEdgeScrollsSevenEveryTickUntilTheEnd) {
    show({.options = lettered(40)}, QSize(800, 700), 300);  // rows end at 2092; 300 shown
    ASSERT_EQ(list->maxScrollOffset(), 2092 - 300);
    // 10 above the bottom edge at y 350, inside the zone that scrolls. The pointer is 290 down the
    // list, so it starts on row (290 - 6) / 52 = 5.
    const QPointF nearBottom(240, 50 + 300 - 10);
    script->mousePress(rowCentre(0));
    script->mouseMove(nearBottom);
    const int rowBefore = *list->activeRow();
    EXPECT_TRUE(list->isAutoScrolling());
    timers.advance(24);
    EXPECT_EQ(list->scrollOffset(), 7);
    timers.advance(24);
    EXPECT_EQ(list->scrollOffset(), 14);
    // Forty ticks add 280 to the 14, so the offset is 294 and the resting pointer is then on row
    // (290 - 6 + 294) / 52 = 11.
    timers.advance(24 * 40);
    EXPECT_EQ(list->scrollOffset(), 14 + 7 * 40);
    // The highlight follows the rows under the resting pointer.
    EXPECT_EQ(*list->activeRow(), (290 - 6 + 14 + 7 * 40) / 52);
    EXPECT_GT(*list->activeRow(), rowBefore);
    // More than 40 below the panel stops the scrolling.
    script->mouseMove(QPointF(240, 50 + 300 + 41));
    EXPECT_FALSE(list->isAutoScrolling());
    timers.advance(240);
    EXPECT_EQ(list->scrollOffset(), 14 + 7 * 40);
    // Back within 40 of it, it scrolls on until the end and stops there.
    script->mouseMove(QPointF(240, 50 + 300 + 40));
    EXPECT_TRUE(list->isAutoScrolling());
    // From 294 to the end at 1792 takes 214 ticks of 7; the other 186 must leave the offset where
    // it is.
    timers.advance(24 * 400);
    EXPECT_EQ(list->scrollOffset(), list->maxScrollOffset());
    script->mouseRelease(QPointF(240, 390));
    EXPECT_FALSE(list->isAutoScrolling());
    EXPECT_TRUE(chosen.isEmpty());
}

TEST_F(GlassChoicesTest, TheTopEdgeScrollsBack) {
    show({.options = lettered(40)}, QSize(800, 700), 300);
    // Starts away from 0 so there is room to scroll back: y 60 is 10 below the top edge, and one
    // tick takes 100 to 93. At y 150, 100 below that edge, scrolling stops.
    list->jumpTo(100);
    script->mousePress(QPointF(240, 150));
    script->mouseMove(QPointF(240, 60));
    timers.advance(24);
    EXPECT_EQ(list->scrollOffset(), 93);
    script->mouseMove(QPointF(240, 150));
    EXPECT_FALSE(list->isAutoScrolling());
    script->mouseRelease(QPointF(240, 150));
}

TEST_F(GlassChoicesTest, ASecondLevelShowsABackRowThatOnlyATapUses) {
    // With motion reduced the level changes at once, so depth and height can be read without a
    // driver.
    testing_support::ReducedMotionScope still;
    const QList<SeriesChoiceOption> colours = {option("red"), option("blue")};
    // The answer of subOptions decides what a tap does: a filled list opens a second level, while
    // an empty list or nullopt makes the value itself the choice. Red and blue take the nullopt
    // path.
    show({.options = {option("paper"), option("colour")},
          .subOptions = [colours](const QVariant& v) -> std::optional<QList<SeriesChoiceOption>> {
              if (v == QStringLiteral("colour"))
                  return colours;
              if (v == QStringLiteral("paper"))
                  return QList<SeriesChoiceOption>{};  // empty: no second level
              return std::nullopt;
          }});
    script->tap(Kind::Mouse, rowCentre(1));
    testing_support::turnEventLoop();
    ASSERT_EQ(list->depth(), 1);
    EXPECT_EQ(list->height(), 6 + 3 * 52 + 6);
    EXPECT_EQ(list->path(), QList<QVariant>{QStringLiteral("colour")});
    ASSERT_NE(list->backRow(), nullptr);
    auto* back = qobject_cast<NoteActionRow*>(list->backRow());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title(), QStringLiteral("戻る"));
    // options() and activeRow() leave the back row out: on this level option i sits at rowCentre(i
    // + 1), so blue, option 1, is at rowCentre(2).
    EXPECT_EQ(list->options().size(), 2);
    EXPECT_EQ(list->scrollOffset(), 0);
    EXPECT_TRUE(chosen.isEmpty());

    // Back row first (row 0 of the picture), then red and blue.
    script->mousePress(rowCentre(1));
    // A drag that ends on the back row neither goes back nor chooses; that row has no option
    // index, hence nullopt.
    script->mouseMove(rowCentre(0));
    EXPECT_EQ(list->activeRow(), std::nullopt);
    script->mouseRelease(rowCentre(0));
    EXPECT_EQ(list->depth(), 1);
    EXPECT_TRUE(chosen.isEmpty());

    script->mousePress(rowCentre(0));
    script->mouseMove(rowCentre(2));
    EXPECT_EQ(list->activeRow(), 1);
    script->mouseRelease(rowCentre(2));
    EXPECT_EQ(chosen, QList<QVariant>{QStringLiteral("blue")});

    script->tap(Kind::Mouse, rowCentre(0));
    EXPECT_EQ(list->depth(), 0);
    EXPECT_EQ(list->backRow(), nullptr);
    EXPECT_TRUE(list->path().isEmpty());

    // An empty second level is no second level: the value is chosen.
    script->tap(Kind::Mouse, rowCentre(0));
    EXPECT_EQ(chosen.last(), QVariant(QStringLiteral("paper")));
}

TEST_F(GlassChoicesTest, ALevelChangeCrossFadesUnlessMotionIsReduced) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "animated");
        testing_support::ReducedMotionScope motion(reduced);
        testing_support::ManualAnimationDriver driver;
        // One row is 6 + 52 + 6 = 64 high; the second level has the back row and three options, 6
        // + 4 * 52 + 6 = 220.
        show({.options = {option("more")},
              .subOptions = [](const QVariant&) { return std::optional(lettered(3)); }});
        const int before = list->height();
        list->choose(0);
        if (reduced) {
            EXPECT_EQ(list->levelFadeOpacity(), 0.0);
            EXPECT_EQ(list->heightForWidth(280), 6 + 52 * 4 + 6);
        } else {
            // The fade starts at 1 with the height still at the old 64. After 120 the height is
            // between 64 and 220, and after 320 both have reached their end.
            EXPECT_EQ(list->levelFadeOpacity(), 1.0);
            EXPECT_EQ(list->heightForWidth(280), before);
            driver.advanceBy(120);
            const int mid = list->heightForWidth(280);
            EXPECT_GT(mid, before);
            EXPECT_LT(mid, 6 + 52 * 4 + 6);
            driver.advanceBy(200);
            EXPECT_EQ(list->levelFadeOpacity(), 0.0);
            EXPECT_EQ(list->heightForWidth(280), 6 + 52 * 4 + 6);
        }
        TearDown();
    }
}

TEST_F(GlassChoicesTest, TheHighlightClicksOnPhonesOnly) {
    struct Case {
        QSize window;
        int clicks;
    };
    // Both windows are 800 wide, so the height decides: 599 counts as a phone, 700 does not.
    for (const Case c : {Case{QSize(800, 599), 3}, Case{QSize(800, 700), 0}}) {
        SCOPED_TRACE(c.window.height());
        series::SeriesHaptics::resetCounts();
        show({.options = lettered(3)}, c.window);
        // A click marks the highlight arriving on a row: row 0, row 1, and row 1 again after
        // leaving it, three in all. Going off the rows, at x 600 past the list's right edge of
        // 380, is silent.
        script->mousePress(rowCentre(0));
        script->mouseMove(rowCentre(0) + QPointF(0, 10));  // onto row 0
        script->mouseMove(rowCentre(1));                    // onto row 1
        script->mouseMove(QPointF(600, 82));                // off every row
        script->mouseMove(rowCentre(1));                    // onto row 1 again
        script->mouseMove(rowCentre(1) + QPointF(5, 0));    // same row: no click
        script->mouseRelease(QPointF(600, 82) + QPointF(0, 400));
        EXPECT_EQ(series::SeriesHaptics::count(series::HapticKind::SelectionClick), c.clicks);
        TearDown();
    }
}

TEST_F(GlassChoicesTest, StandardRowsShowIconsMarksAndDestructiveValues) {
    SeriesChoiceOption withIcon = option("trash");
    withIcon.icon = SeriesView::glyph(QStringLiteral("close"));
    withIcon.description = QStringLiteral("ゴミ箱へ");
    SeriesChoiceOption noText = option("n");
    noText.label = SeriesView::row({SeriesView::text(QStringLiteral("x"))});
    show({.options = {withIcon, option("keep"), noText},
          .value = QStringLiteral("keep"),
          .destructive = {QStringLiteral("trash")}});
    auto row = [this](int i) { return qobject_cast<NoteActionRow*>(list->rowBox(i)->findChild<NoteActionRow*>()); };
    ASSERT_TRUE(row(0) && row(1) && row(2));
    EXPECT_TRUE(row(0)->isDestructive());
    EXPECT_FALSE(row(1)->isDestructive());
    EXPECT_EQ(row(0)->subtitle(), QStringLiteral("ゴミ箱へ"));
    EXPECT_FALSE(row(0)->isSelected());
    EXPECT_TRUE(row(1)->isSelected());
    EXPECT_EQ(row(0)->title(), QStringLiteral("TRASH"));
    EXPECT_EQ(row(2)->title(), QStringLiteral("n"));  // not a text view: the value's text
    // An option without an icon gets the three dots.
    auto* dots = qobject_cast<series::SeriesGlyph*>(row(1)->icon());
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(dots->name(), QStringLiteral("more_horiz_rounded"));
    EXPECT_NE(row(0)->icon(), nullptr);
}

TEST_F(GlassChoicesTest, TextOnlyRowsAndRowBuilders) {
    show({.options = lettered(2), .textOnly = true});
    EXPECT_EQ(list->rowBox(0)->findChild<NoteActionRow*>()->icon(), nullptr);
    TearDown();
    QList<bool> marks;
    show({.options = lettered(2),
          .value = QStringLiteral("v1"),
          .rowBuilder = [&marks](const SeriesChoiceOption&, bool selected, std::function<void()> tap) -> QWidget* {
              marks.append(selected);
              auto* w = new QWidget;
              w->setFixedHeight(52);
              // The tap callback is kept on the heap behind a property so the test can call it
              // later, and destroyed() frees it. The pointer is captured beforehand, so the lambda
              // need not read a widget that is being destroyed.
              w->setProperty("tap", QVariant::fromValue(static_cast<void*>(new std::function<void()>(tap))));
              QObject::connect(w, &QObject::destroyed, [p = w->property("tap").value<void*>()] {
                  delete static_cast<std::function<void()>*>(p);
              });
              return w;
          }});
    EXPECT_EQ(marks, (QList<bool>{false, true}));
    (*static_cast<std::function<void()>*>(list->rowBox(0)->findChild<QWidget*>()->property("tap").value<void*>()))();
    EXPECT_EQ(chosen, QList<QVariant>{QStringLiteral("v0")});
}

// Through the anchored panel.
class ShowGlassChoicesTest : public series::testing::NavigatorFixture {
protected:
    ShowGlassChoicesTest() : NavigatorFixture(QSize(800, 600)) {}

    // Null when there is no route, no content or no list. findChild() searches descendants but not
    // the widget itself, so content that is itself the list needs the cast.
    NotesGlassChoices* shownList() const {
        series::SeriesRoute* top = navigator->top();
        return top ? top->content() ? top->content()->findChild<NotesGlassChoices*>() ? top->content()->findChild<NotesGlassChoices*>()
                                                                                    : qobject_cast<NotesGlassChoices*>(top->content())
                                    : nullptr
                   : nullptr;
    }

    // Lets the panel open and close without a driver; a turn of the event loop is enough.
    testing_support::ReducedMotionScope still;
};

TEST_F(ShowGlassChoicesTest, AChosenRowAnswersItsValueAndADismissalNothing) {
    auto future = notes::showNotesGlassChoices(navigator, QRectF(600, 40, 42, 42), lettered(3),
                                               {.destructive = {QStringLiteral("v2")}, .tapRegionGroup = "note-text-edit"});
    testing_support::turnEventLoop();
    NotesGlassChoices* list = shownList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->width(), 280);
    EXPECT_EQ(list->padding(), QMarginsF(6, 6, 6, 6));
    EXPECT_EQ(list->fill(), series::SeriesChoiceList::Fill::Neutral);
    EXPECT_TRUE(series::TapRegionScope::inGroup(list, QStringLiteral("note-text-edit")));
    list->choose(1);
    testing_support::turnEventLoop();
    // Checked before result(), which would block on an unfinished future.
    ASSERT_TRUE(future.isFinished());
    ASSERT_TRUE(future.result().has_value());
    EXPECT_EQ(future.result()->value, QVariant(QStringLiteral("v1")));

    auto dismissed = notes::showNotesGlassChoices(navigator, QRectF(600, 40, 42, 42), lettered(3));
    testing_support::turnEventLoop();
    ASSERT_NE(shownList(), nullptr);
    EXPECT_FALSE(series::TapRegionScope::inGroup(shownList(), QStringLiteral("note-text-edit")));
    // (50, 550) is left of the panel, whose edge is at 642 - 280 = 362. A dismissal finishes the
    // future with an empty optional.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(50, 550));  // the barrier
    testing_support::turnEventLoop();
    ASSERT_TRUE(dismissed.isFinished());
    EXPECT_FALSE(dismissed.result().has_value());
}

TEST_F(ShowGlassChoicesTest, PressDragAndReleaseInTheOpenPanel) {
    auto future = notes::showNotesGlassChoices(navigator, QRectF(600, 40, 42, 42), lettered(3));
    testing_support::turnEventLoop();
    NotesGlassChoices* list = shownList();
    ASSERT_NE(list, nullptr);
    // Aligned to the anchor's end, 6 below it.
    EXPECT_EQ(list->mapTo(window.get(), QPoint()), QPoint(642 - 280, 88));
    // Centre of row i, mapped at each call: 280 / 2 across and 6 + 26 + 52 i down, so row 1 is at
    // (502, 172) in the window.
    auto row = [list, this](int i) { return QPointF(list->mapTo(window.get(), QPoint(140, 6 + 26 + 52 * i))); };
    PointerScript script(window.get(), PointerScript::Route::Window);
    // Released outside: nothing is chosen and the panel stays open.
    script.mousePress(row(0));
    script.mouseMove(row(0) + QPointF(0, 400));
    script.mouseRelease(row(0) + QPointF(0, 400));
    testing_support::turnEventLoop();
    EXPECT_FALSE(future.isFinished());
    EXPECT_EQ(shownList(), list);
    script.mousePress(row(0));
    script.mouseMove(row(0) + QPointF(0, 20));
    script.mouseMove(row(1));
    script.mouseRelease(row(1));
    testing_support::turnEventLoop();
    ASSERT_TRUE(future.isFinished());
    ASSERT_TRUE(future.result().has_value());
    EXPECT_EQ(future.result()->value, QVariant(QStringLiteral("v1")));
}

TEST_F(ShowGlassChoicesTest, AnEmptyListOpensNothingAndAnswersAtOnce) {
    auto future = notes::showNotesGlassChoices(navigator, QRectF(600, 40, 42, 42), {});
    // No event loop turn in between: the future has to be finished when the call returns.
    ASSERT_TRUE(future.isFinished());
    EXPECT_FALSE(future.result().has_value());
    EXPECT_EQ(navigator->top(), nullptr);
}

}  // namespace
