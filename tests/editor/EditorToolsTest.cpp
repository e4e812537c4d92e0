// The tools component on its own: what each tool does (the questions the editor asks
// instead of comparing tools), the pen tool with and without the laser, the last pen kept
// when a pen tool is left, and pen-only input as the preferences have it.

#include "editor/ContactFactory.h"
#include "editor/EditorTools.h"

#include <gtest/gtest.h>

#include <optional>

using namespace notes;

namespace {

// The answers of one tool, in the order the table lists them.
struct Answers {
    // Read by position in kAnswers, so the order of these fields and the order of the table's
    // columns must change together. The columns in between are bools, and swapping two of them
    // would still compile.
    Tool tool;
    bool writesFreehand;
    bool writesInk;
    bool drawsStraightLines;
    bool highlights;
    bool covers;
    bool writesBroad;
    bool erases;
    bool selects;
    bool pans;
    bool selectsOrPans;
    bool editsObjects;
    bool placesStickyNotes;
    bool showsPenDock;
    bool crossesPages;
    // Empty for a tool without a cell of its own among the tool cells: line, sticky and fill. Pen,
    // marker, cover and eraser share cell 0.
    std::optional<int> toolbarCell;
};

// One-letter names keep the columns of the table aligned, so that a wrong answer stands out by
// eye.
constexpr bool o = false, X = true;
// Some columns follow from others, which helps when adding a row. Ink is freehand or straight
// lines, broad is highlighting or covering, s|p is selecting or panning, and the dock shows for
// ink and the eraser. Line, for example, is not freehand but has ink and therefore the dock.
const Answers kAnswers[] = {
    //            free ink  line high cov  broad eras sel  pan  s|p  objs stky dock pages cell
    {Tool::pen,    X,   X,   o,   o,   o,   o,    o,   o,   o,   o,   o,   o,   X,   X,    0},
    {Tool::marker, X,   X,   o,   X,   o,   X,    o,   o,   o,   o,   o,   o,   X,   X,    0},
    {Tool::cover,  X,   X,   o,   o,   X,   X,    o,   o,   o,   o,   o,   o,   X,   X,    0},
    {Tool::line,   o,   X,   X,   o,   o,   o,    o,   o,   o,   o,   o,   o,   X,   X,    std::nullopt},
    {Tool::eraser, o,   o,   o,   o,   o,   o,    X,   o,   o,   o,   o,   o,   X,   X,    0},
    {Tool::select, o,   o,   o,   o,   o,   o,    o,   X,   o,   X,   o,   o,   o,   X,    2},
    {Tool::hand,   o,   o,   o,   o,   o,   o,    o,   o,   X,   X,   X,   o,   o,   o,    3},
    {Tool::sticky, o,   o,   o,   o,   o,   o,    o,   o,   o,   o,   X,   X,   o,   o,    std::nullopt},
    {Tool::text,   o,   o,   o,   o,   o,   o,    o,   o,   o,   o,   X,   o,   o,   o,    1},
    {Tool::fill,   o,   o,   o,   o,   o,   o,    o,   o,   o,   o,   o,   o,   o,   o,    std::nullopt},
};

TEST(EditorToolsTest, EachToolAnswersWhatItDoesAlikeChosenOrAskedOf) {
    // Ties the table to ten rows; adding or dropping a row means changing this number too.
    ASSERT_EQ(std::size(kAnswers), 10u);
    for (const Answers& a : kAnswers) {
        SCOPED_TRACE(toolName(a.tool).toStdString());
        // A new component for each row, so that no answer can depend on the tool chosen in the row
        // before.
        EditorTools tools;
        tools.setTool(a.tool);
        EXPECT_EQ(tools.tool(), a.tool);
        // Compares both forms, the component's own answer and the static one for a given tool,
        // with the table rather than with each other. Two forms that agree on a wrong answer still
        // fail.
        const auto expect = [](bool chosen, bool askedOf, bool expected) {
            EXPECT_EQ(chosen, expected);
            EXPECT_EQ(askedOf, expected);
        };
        expect(tools.writesFreehand(), EditorTools::writesFreehand(a.tool), a.writesFreehand);
        expect(tools.writesInk(), EditorTools::writesInk(a.tool), a.writesInk);
        expect(tools.drawsStraightLines(), EditorTools::drawsStraightLines(a.tool), a.drawsStraightLines);
        expect(tools.highlights(), EditorTools::highlights(a.tool), a.highlights);
        expect(tools.covers(), EditorTools::covers(a.tool), a.covers);
        expect(tools.writesBroad(), EditorTools::writesBroad(a.tool), a.writesBroad);
        expect(tools.erases(), EditorTools::erases(a.tool), a.erases);
        expect(tools.selects(), EditorTools::selects(a.tool), a.selects);
        expect(tools.pans(), EditorTools::pans(a.tool), a.pans);
        expect(tools.selectsOrPans(), EditorTools::selectsOrPans(a.tool), a.selectsOrPans);
        expect(tools.editsObjects(), EditorTools::editsObjects(a.tool), a.editsObjects);
        expect(tools.placesStickyNotes(), EditorTools::placesStickyNotes(a.tool), a.placesStickyNotes);
        expect(tools.showsPenDock(), EditorTools::showsPenDock(a.tool), a.showsPenDock);
        // The cell is an optional int, not a bool, so it does not go through the lambda above.
        EXPECT_EQ(tools.toolbarCell(), a.toolbarCell);
        EXPECT_EQ(EditorTools::toolbarCell(a.tool), a.toolbarCell);
        // The contact factory answers from the same questions.
        EXPECT_EQ(ContactFactory::writesInk(a.tool), a.writesInk);
        // Asked of the factory alone. Select crosses pages although it writes no ink, so this
        // answer cannot be derived from writesInk.
        EXPECT_EQ(ContactFactory::crossesPages(a.tool), a.crossesPages);
        // Only the chosen tool is chosen.
        for (const Answers& other : kAnswers)
            EXPECT_EQ(tools.isChosen(other.tool), &other == &a) << toolName(other.tool).toStdString();
    }
}

TEST(EditorToolsTest, APenToolIsAFreehandToolWhileTheLaserIsOff) {
    // The line tool is the telling row: it writes ink, yet it is no pen tool even with the laser
    // off, because it is not freehand. The laser rows repeat the three freehand tools, whose
    // answer turns from true to false.
    const struct {
        Tool tool;
        bool laser;
        bool penTool;
    } cases[] = {
        {Tool::pen, false, true},     {Tool::marker, false, true}, {Tool::cover, false, true},
        {Tool::line, false, false},   {Tool::eraser, false, false}, {Tool::hand, false, false},
        {Tool::pen, true, false},     {Tool::marker, true, false}, {Tool::cover, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toolName(c.tool).toStdString() + (c.laser ? " with the laser" : ""));
        EditorTools tools;
        tools.setTool(c.tool);
        tools.setLaserOn(c.laser);
        EXPECT_EQ(tools.isPenTool(), c.penTool);
        // The laser changes no answer of the tool itself.
        EXPECT_EQ(tools.writesFreehand(), EditorTools::writesFreehand(c.tool));
    }
}

TEST(EditorToolsTest, LeavingAPenToolKeepsItsPenAndLeavingAnyOtherKeepsTheOneBefore) {
    // Each value differs from the one set on the component below, apart from the tool in the pen
    // rows. A rememberPen that copied only some of the fields would leave a visible mix.
    const LastPen before{.color = 0xFF010203,
                         .linePattern = LineStyle{.mode = LineMode::dashes},
                         .sensitivity = 0.25,
                         .kind = PenKind::pencil,
                         .tool = Tool::pen,
                         .width = 9};
    const struct {
        const char* name;
        Tool tool;
        bool laser;
        bool remembered;
    } cases[] = {
        {"pen", Tool::pen, false, true},       {"marker", Tool::marker, false, true},
        {"cover", Tool::cover, false, true},   {"straight line", Tool::line, false, false},
        {"eraser", Tool::eraser, false, false}, {"select", Tool::select, false, false},
        {"pen under the laser", Tool::pen, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTools tools;
        // Set before the tool changes. The component starts on the pen, so if setTool remembered
        // the pen it leaves, the eraser row would find the default pen here instead of this one.
        // Only rememberPen may replace it.
        tools.setLastPen(before);
        tools.setTool(c.tool);
        tools.setLaserOn(c.laser);
        tools.setPenKind(PenKind::fountain);
        tools.setPenColor(0xFF445566);
        tools.setPenWidth(5.5);
        tools.setPenSensitivity(0.75);
        tools.setLinePattern(LineStyle{.mode = LineMode::wave, .waveLength = 37.5});
        tools.rememberPen();
        // Stops the row here if the optional is empty, since both branches below dereference it.
        ASSERT_TRUE(tools.lastPen());
        // The expected pen stands in parentheses because the preprocessor would otherwise split
        // the macro's arguments at the commas between the braces.
        if (c.remembered)
            EXPECT_EQ(*tools.lastPen(), (LastPen{.color = 0xFF445566,
                                                 .linePattern = LineStyle{.mode = LineMode::wave, .waveLength = 37.5},
                                                 .sensitivity = 0.75,
                                                 .kind = PenKind::fountain,
                                                 .tool = c.tool,
                                                 .width = 5.5}));
        else
            EXPECT_EQ(*tools.lastPen(), before);
    }
}

TEST(EditorToolsTest, ANewComponentHoldsTheDefaultPenOpenForEditing) {
    EditorTools tools;
    EXPECT_EQ(tools.tool(), Tool::pen);
    EXPECT_EQ(tools.penKind(), PenKind::ballpoint);
    EXPECT_EQ(tools.penColor(), 0xFF243C37u);
    EXPECT_EQ(tools.penWidth(), 3.0);
    EXPECT_EQ(tools.eraserMode(), EraserMode::stroke);
    EXPECT_EQ(tools.penSensitivity(), 1.0);
    // Empty, not a copy of the default pen: callers have to handle the case that no pen has been
    // left yet.
    EXPECT_FALSE(tools.lastPen());
    EXPECT_TRUE(tools.editing());
    EXPECT_FALSE(tools.laserOn());
    EXPECT_TRUE(tools.isPenTool());
    // Before any pen was left, nothing is remembered by leaving a tool that is no pen.
    tools.setTool(Tool::hand);
    // The hand is no pen tool, so rememberPen changes nothing and the optional stays empty,
    // although a complete default pen is set on the component.
    tools.rememberPen();
    EXPECT_FALSE(tools.lastPen());
}

}  // namespace
