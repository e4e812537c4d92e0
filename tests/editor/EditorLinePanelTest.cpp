// The chrome's line drawing panel: where it stands for the line tool, what its width
// control and pattern choices write, and that it is absent while the laser is on.

#include "EditorInputFixture.h"

#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/PenWidthControl.h"

#include <QAbstractButton>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>

using namespace notes;

namespace {

// Checks the line panel by its geometry in the editor and by what its controls write. With the
// line tool or a selected stroke it stands at the right edge; otherwise it is parked beyond that
// edge. Moves between places take 280 ms on a hand-driven clock, so tests advance 140 for the
// middle and 280 or more for the end. Without a selection the controls change the pen; with
// selected strokes they restyle those and leave the pen as it was.
class EditorLinePanelTest : public notes::testing::EditorInputFixture {
protected:
    // The window gets its size before the editor is opened, and the editor is then fitted to it
    // and rebuilt, so the panel's place is worked out for the size asked for.
    EditorScreenState& openSized(QSize size) {
        window->resize(size);
        EditorScreenState& state = open(blankNotebook());
        state.setGeometry(window->rect());
        state.setState();
        return state;
    }
    // Looks the panel up by its key on each call; null when the chrome has not built one.
    QWidget* panel(EditorScreenState& editor) { return editor.chromeState().chromeKeys().value(QStringLiteral("line-drawing-settings")); }
};

TEST_F(EditorLinePanelTest, SelectedStrokesBringThePanelInAndLettingThemGoParksItAgain) {
    testing_support::ManualAnimationDriver driver;
    EditorScreenState& editor = openSized(QSize(1280, 800));
    editor.page()->ink = {std::make_shared<Ink>(QList<QPointF>{{100, 100}, {300, 250}}, 0xFF000000, 3,
                                                InkOptions{.layerId = editor.page()->activeLayerId})};
    const struct {
        const char* name;
        QSet<int> selected;
        bool onScreen;
    } steps[] = {{"a stroke selected with the pen tool", {0}, true}, {"the selection let go", {}, false}};
    for (const auto& step : steps) {
        editor.setState([&] { editor.selection().select(step.selected, {}); });
        // Longer than the slide of 280 ms, so the panel is at rest when its place is read.
        driver.advanceBy(300);
        QWidget* shown = panel(editor);
        ASSERT_TRUE(shown) << step.name;
        // Measured in the editor's coordinates. On screen the left edge is 1280 - 12 - 52 = 1216:
        // a margin of 12 and the panel's width of 52. Parked, the panel still exists, but lies at
        // 1280 or beyond.
        const int left = shown->mapTo(&editor, QPoint()).x();
        if (step.onScreen)
            EXPECT_EQ(left, 1280 - 64) << step.name;
        else
            EXPECT_GE(left, 1280) << step.name;
    }
}

TEST_F(EditorLinePanelTest, TheLineToolPlacesThePanelBesideThePage) {
    testing_support::ManualAnimationDriver driver;
    EditorScreenState& editor = openSized(QSize(1280, 800));
    struct Case {
        LineStyle pattern;
        // The wave panel is 160 taller and grows by 80 each way: 170 + 225 and 90 + 305 both give
        // the middle 395.
        QRect geometry;
    } cases[] = {{{.mode = LineMode::solid}, QRect(1216, 170, 52, 450)}, {{.mode = LineMode::wave}, QRect(1216, 90, 52, 610)}};
    for (const Case& c : cases) {
        editor.setState([&] {
            editor.tools().setTool(Tool::line);
            editor.tools().setLinePattern(c.pattern);
        });
        QWidget* shown = panel(editor);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->isVisible());
        // A new place is reached over 280 ms, not at once.
        driver.advanceBy(140);
        const QRect half(shown->mapTo(&editor, QPoint()), shown->size());
        driver.advanceBy(140);
        EXPECT_EQ(QRect(shown->mapTo(&editor, QPoint()), shown->size()), c.geometry) << int(c.pattern.mode);
        if (c.pattern.mode == LineMode::wave) {
            // Half way, the top edge must lie strictly between the solid panel's 170 and the wave
            // panel's 90.
            EXPECT_LT(half.top(), 170);
            EXPECT_GT(half.top(), 90) << "half way at 140 ms";
        }
    }
    // The column scrolls what a short screen cannot hold; a tap on it leaves a text's
    // editing alone.
    auto* scroll = panel(editor)->findChild<QScrollArea*>(QStringLiteral("line-drawing-scroll"));
    ASSERT_TRUE(scroll);
    EXPECT_TRUE(series::TapRegionScope::inGroup(scroll->widget(), QStringLiteral("note-text-edit")));
    window->resize(1280, 500);
    editor.setGeometry(window->rect());
    editor.setState();
    driver.advanceBy(300);
    // The panel may be no taller than the editor less 190, here 310. At a height of 800 that limit
    // is 610, just the height of the wave panel.
    EXPECT_EQ(panel(editor)->height(), 500 - 190);
    EXPECT_GT(scroll->widget()->height(), panel(editor)->height());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // The laser takes the panel away.
    editor.setState([&] { editor.tools().setLaserOn(true); });
    // Both ways of being absent are accepted: no panel built, or one that is hidden.
    EXPECT_FALSE(panel(editor) && panel(editor)->isVisible());
    editor.setState([&] { editor.tools().setLaserOn(false); });
}

// Both ways of laying out the editor must end in the same place, and the parked panel must not be
// seen sliding out when the editor opens.
TEST_F(EditorLinePanelTest, ThePanelStartsAtItsPlaceAndSlidesOnlyWhenItsOffsetChanges) {
    testing_support::ManualAnimationDriver driver;
    // Laid out at once at the window's size, and (as a picture of the editor is made) first
    // shown and built at a widget's first size, then laid out at the window's.
    for (const bool firstSize : {false, true}) {
        SCOPED_TRACE(firstSize ? "built at a widget's first size" : "laid out at once");
        EditorScreenState* made = nullptr;
        if (!firstSize) {
            made = &openSized(QSize(1280, 800));
        } else {
            window->resize(1280, 800);
            // Built by hand, because openSized() sets the size before the first rebuild. The list
            // owns the editor through a pointer, so the reference to it stays valid when the list
            // grows.
            editors.push_back(std::make_unique<EditorScreenState>(
                EditorScreen{.notebook = blankNotebook(), .library = library.get()}, window.get()));
            made = editors.back().get();
            made->show();
            made->setState();
            testing_support::drainPostedEvents();
            // If the first size were already 1280 wide, this pass would test the same as the other
            // one.
            ASSERT_LT(made->width(), 1280);
            made->setGeometry(window->rect());
            made->setState();
        }
        EditorScreenState& editor = *made;
        const auto geometry = [&] { return QRect(panel(editor)->mapTo(&editor, QPoint()), panel(editor)->size()); };
        // Worked out from the present width and offset on each call, so it gives the new goal as
        // soon as the tool has changed. With the line tool the offset is 12, which gives 1280 - 12
        // - 52 = 1216.
        const auto target = [&] {
            return QRect(int(std::round(editor.width() - editor.writingWidthPanelOffset() - 52)), 170, 52, 450);
        };
        ASSERT_TRUE(panel(editor));
        // The pen: parked wholly beyond the right edge from the first frame, without a slide.
        EXPECT_EQ(geometry(), target());
        EXPECT_GE(geometry().left(), 1280);
        driver.advanceBy(300);
        EXPECT_EQ(geometry(), target());
        // The line tool slides it in, the pen out again, each over 280 ms.
        struct Case {
            Tool tool;
            bool shown;
        } cases[] = {{Tool::line, true}, {Tool::pen, false}};
        for (const Case& c : cases) {
            const QRect before = geometry();
            editor.setState([&] { editor.tools().setTool(c.tool); });
            // No time has passed since the change, so the panel must still be where it was; a jump
            // to the goal would fail here.
            EXPECT_EQ(geometry(), before) << int(c.tool) << ": it leaves from where it was";
            driver.advanceBy(140);
            // The smaller and larger of start and goal are used, so the same two checks serve for
            // sliding in and for sliding out.
            EXPECT_GT(geometry().left(), std::min(before.left(), target().left())) << int(c.tool);
            EXPECT_LT(geometry().left(), std::max(before.left(), target().left())) << int(c.tool);
            driver.advanceBy(140);
            EXPECT_EQ(geometry(), target()) << int(c.tool);
            EXPECT_EQ(geometry().left() < 1280, c.shown) << int(c.tool);
            if (c.shown) {
                EXPECT_EQ(geometry().left(), 1280 - 12 - 52);
            }
        }
        // A wider screen keeps the parked panel beyond its new edge: it does not cross it.
        editor.setGeometry(QRect(0, 0, 1400, 800));
        EXPECT_EQ(geometry(), target());
        EXPECT_GE(geometry().left(), 1400);
    }
}

TEST_F(EditorLinePanelTest, WidthAndPatternsActOnThePen) {
    EditorScreenState& editor = openSized(QSize(1280, 800));
    editor.setState([&] { editor.tools().setTool(Tool::line); });
    QWidget* shown = panel(editor);
    ASSERT_TRUE(shown);
    auto* width = shown->findChild<PenWidthControl*>();
    ASSERT_TRUE(width);
    EXPECT_EQ(width->accessibleName(), QStringLiteral("ペンの太さ"));
    // Above the track the maximum; the pen takes it.
    width->pointerDown(QPointF(26, width->trackRect().top() + 1));
    // Far above the track; the value stops at the maximum of 20.
    width->pointerMove(QPointF(26, -100));
    width->pointerUp();
    EXPECT_EQ(editor.tools().penWidth(), 20);
    EXPECT_EQ(width->widthText(), QStringLiteral("20.0"));

    QStringList labels;
    for (const char* value : {"solid", "fine", "coarse", "wave:24"}) {
        // The tiles are named after the pattern's text form, in which a wave carries its spacing:
        // 24 here.
        auto* tile = shown->findChild<QAbstractButton*>(QStringLiteral("line-pattern-") + QLatin1String(value));
        ASSERT_TRUE(tile) << value;
        labels << tile->toolTip();
    }
    EXPECT_EQ(labels, (QStringList{"実線", "点線", "荒い点線", "波線"}));
    shown->findChild<QAbstractButton*>(QStringLiteral("line-pattern-wave:24"))->click();
    EXPECT_EQ(editor.tools().linePattern(), (LineStyle{.mode = LineMode::wave, .waveLength = 24}));
    // Looked up after the wave has been chosen, as the spacing control belongs to that pattern.
    QWidget* spacing = panel(editor)->findChild<QWidget*>(QStringLiteral("line-pattern-wave-spacing"));
    ASSERT_TRUE(spacing);
    EXPECT_EQ(spacing->accessibleDescription(), QStringLiteral("波の間隔 24"));
    // The slider writes the spacing with one decimal; the panel follows it.
    editor.changeLinePattern(waveLineStyle(37.54), false, false);
    EXPECT_EQ(editor.tools().linePattern(), (LineStyle{.mode = LineMode::wave, .waveLength = 37.5}));
    // The stored spacing is 37.54 cut to 37.5, while the description shows whole numbers and so
    // rounds to 38. The control found earlier is read again, so it was updated in place.
    EXPECT_EQ(spacing->accessibleDescription(), QStringLiteral("波の間隔 38"));
}

}  // namespace

TEST_F(EditorLinePanelTest, SelectedStrokesShowTheirColourButton) {
    EditorScreenState& editor = openSized(QSize(1280, 800));
    // Searches anew each time and gives null when either the panel or the button is missing.
    const auto button = [&] {
        QWidget* shown = panel(editor);
        return shown ? shown->findChild<QWidget*>(QStringLiteral("selection-recolor")) : nullptr;
    };
    editor.setState([&] {
        // The stroke has to be on the page before it is selected by its index, and selected before
        // its bounds are taken for the selection's rectangle.
        editor.page()->ink.append(std::make_shared<Ink>(QList<QPointF>{{100, 100}, {200, 120}}, 0xFF000000u, 3.0));
        editor.selection().select({0}, {});
        editor.selection().setSelectionRect(editor.selection().selectedBounds());
    });
    ASSERT_TRUE(panel(editor) && panel(editor)->isVisible());
    ASSERT_TRUE(button());
    EXPECT_TRUE(button()->isVisible());
    EXPECT_EQ(button()->findChild<QAbstractButton*>()->toolTip(), EditorScreenState::kRecolorSelection);
    // The pattern choices sit below the taller width control.
    auto* width = panel(editor)->findChild<PenWidthControl*>();
    EXPECT_EQ(width->height(), 224 + PenWidthControl::kExtraHeight);
    editor.setState([&] { editor.selection().clear(); });
    // Lets the posted events of the rebuild run before the button is looked for again.
    testing_support::drainPostedEvents();
    EXPECT_FALSE(button() && button()->isVisible());
}

TEST_F(EditorLinePanelTest, WithSelectedStrokesWidthAndPatternRestyleThem) {
    EditorScreenState& editor = openSized(QSize(1280, 800));
    // The pen's width and pattern are kept from before the selection, to show at the end that
    // restyling did not touch them.
    const double pen = editor.tools().penWidth();
    const LineStyle penPattern = editor.tools().linePattern();
    editor.setState([&] {
        editor.page()->ink.append(std::make_shared<Ink>(QList<QPointF>{{100, 100}, {200, 120}}, 0xFF000000u, 3.0));
        editor.selection().select({0}, {});
        editor.selection().setSelectionRect(editor.selection().selectedBounds());
    });
    QWidget* shown = panel(editor);
    ASSERT_TRUE(shown && shown->isVisible());
    auto* width = shown->findChild<PenWidthControl*>();
    ASSERT_TRUE(width);
    EXPECT_EQ(width->widthText(), QStringLiteral("3.0")) << "the selected stroke's width";
    const qsizetype undo = editor.undoHistory().undoEntries().size();
    // One drag: one undo step, the stroke takes the width, the pen keeps its own.
    width->pointerDown(QPointF(26, width->trackRect().top() + 1));
    width->pointerMove(QPointF(26, -100));
    width->pointerUp();
    // The stroke is read through the page each time, so the checks hold even if a change puts a
    // new object in its place.
    EXPECT_EQ(editor.page()->ink[0]->width(), 20);
    EXPECT_EQ(editor.tools().penWidth(), pen);
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 1);

    panel(editor)->findChild<QAbstractButton*>(QStringLiteral("line-pattern-coarse"))->click();
    // A stroke keeps its pattern as text, while the pen's is a LineStyle.
    EXPECT_EQ(editor.page()->ink[0]->linePattern(), QStringLiteral("coarse"));
    EXPECT_EQ(editor.tools().linePattern(), penPattern) << "the pen's pattern stays";
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 2);

    // A drag of the wave spacing: the stroke follows live, one undo step for the drag.
    panel(editor)->findChild<QAbstractButton*>(QStringLiteral("line-pattern-wave:24"))->click();
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 3);
    QWidget* spacing = panel(editor)->findChild<QWidget*>(QStringLiteral("line-pattern-wave-spacing"));
    ASSERT_TRUE(spacing);
    QTest::mousePress(spacing, Qt::LeftButton, {}, QPoint(26, 50));
    QTest::mouseMove(spacing, QPoint(26, 30));
    QTest::mouseMove(spacing, QPoint(26, 12));
    // Read before the release: the stroke already has the spacing of 100 reached at the end of the
    // drag.
    EXPECT_EQ(editor.page()->ink[0]->linePattern(), QStringLiteral("wave:100"));
    QTest::mouseRelease(spacing, Qt::LeftButton, {}, QPoint(26, 12));
    // Two moves and the release together add a single step.
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 4);
    EXPECT_EQ(editor.tools().linePattern(), penPattern);
}
