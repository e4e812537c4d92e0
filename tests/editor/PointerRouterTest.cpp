// The pointer router on its port and view alone, without an editor: the components it is
// given are real, the editor's own steps are a small fake that records the view matrix and
// the undo and redo it is asked for. The pointers land beside the page, so no page contact
// starts and what fingers do goes to the view gestures.

#include "OnePageDocument.h"

#include "editor/CrossPageContact.h"
#include "editor/EditorAids.h"
#include "editor/EditorChromeState.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorHistory.h"
#include "editor/EditorRecording.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTextEditing.h"
#include "editor/EditorTools.h"
#include "editor/EditorViewport.h"
#include "editor/LiveInk.h"
#include "ink/PenSampleReader.h"
#include "editor/PointerRouter.h"
#include "editor/SaveQueue.h"
#include "editor/WritingSnap.h"
#include "shell/NotesAppearance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace notes::testing {
namespace {

using Phase = series::PointerPhase;

// Stands in for the editor around one PointerRouter. The constructor builds the parts in
// dependency order, port() and view() hand them over by reference or as callbacks, route() feeds
// pointer events in, and the tests then read the router's owners, the matrix in transform and the
// counters. The callbacks capture this, so an instance has to stay where it was made.
struct FakeEditor {
    FakeEditor() {
        // The document and the cross-page contact have to exist before port() runs, because port()
        // dereferences both pointers to fill its fields.
        document = onePageDocument(notebook);
        CrossPageContactView crossPageView;
        // No neighbouring page takes a pointer-down here, so each down stays with the router under
        // test.
        crossPageView.takesNeighbourDown = [](const series::PointerEvent&) { return false; };
        crossPage = std::make_unique<CrossPageContact>(std::move(crossPageView));
        router = std::make_unique<PointerRouter>(port(), view());
        // Set only after the router exists, since the callback goes through the router pointer. It
        // passes the viewport's hold on the pointers on to the router as the viewport claim.
        viewport.setClaimWatch([this](bool held) { router->setClaim(PointerClaim::viewport, held); });
    }

    // The port's steps that these pointers never reach stay empty.
    PageContactPort port() {
        // Mostly hands over the fake's own members, so a test that changes one, such as the tool,
        // changes what the router sees. Designated initialisers have to keep the order in which
        // the port declares its fields.
        return PageContactPort{
            .history = history,
            .saves = saves,
            .tools = tools,
            .selection = selection,
            .textEdit = textEdit,
            .chromeState = chromeState,
            .penSamples = penSamples,
            .snapping = snapping,
            .document = *document,
            .aids = aids,
            .crossPage = *crossPage,
            .holdShape = [] {},
            .live = live,
            .liveRepaint = liveRepaint,
            .notebook = notebook,
            .viewport = viewport,
            .recording = recording,
            .handwriting = handwriting,
            .change = [this](const std::function<void()>& change) {
                // An empty function is allowed and still counts as a change, so the counter tells
                // how often a change was asked for, not how much was changed.
                if (change)
                    change();
                ++changes;
            },
        };
    }

    // Every page lookup answers that there is no page: both page points are empty and the page is
    // not laid out. That leaves the view gestures and the undo, redo and activation counters as
    // the places where a pointer can show an effect.
    PointerRouterView view() {
        return PointerRouterView{
            .gestures =
                ViewGesturesView{
                    .viewTransform = [this] { return &transform; },
                    .navigationDelta = [](QPointF delta) { return delta; },
                    .fling = [](QPointF) {},
                    .settle = [](bool) { return false; },
                    .duplicatePage = [] {},
                    .addPage = [] {},
                    .change = [this](const std::function<void()>& change) {
                        // Shares its counter with the change callback of the port, so the number
                        // alone does not tell which of the two ran.
                        if (change)
                            change();
                        ++changes;
                    },
                    .pullGeometry = [] { return std::optional<PullGeometry>(); },
                },
            .canvasPagePoint = [](QPointF) { return std::optional<QPointF>(); },
            .windowPagePoint = [](QPointF) { return std::optional<QPointF>(); },
            .pageLaidOut = [] { return false; },
            .forgetCoverPointer = [] {},
            .finishCompass = [] {},
            .becomeLastActive = [this] { ++activations; },
            .undo = [this] { ++undos; },
            .redo = [this] { ++redos; },
        };
    }

    // One event beside the page (no page part).
    void route(series::PointerKind kind, Phase phase, qint64 pointer, QPointF at, double ms, QPointF delta = {}) {
        // Item, window and screen position are all the same point, so no coordinate conversion
        // enters the expected values. The delta is taken from the caller and not worked out from
        // earlier events, so a move has to pass a delta that matches its positions.
        series::PointerEvent event;
        event.pointer = pointer;
        event.kind = kind;
        event.phase = phase;
        event.position = at;
        event.windowPosition = at;
        event.screenPosition = at;
        event.delta = delta;
        // Tests give milliseconds and the event carries them times a thousand: 20 ms becomes
        // 20000.
        event.timestamp = qint64(ms * 1000);
        if (kind == series::PointerKind::Touch)
            event.pressure = 1;
        // The null second argument is the missing page part, which is what places the event beside
        // the page.
        router->route(event, nullptr);
    }
    void finger(Phase phase, qint64 pointer, QPointF at, double ms, QPointF delta = {}) {
        route(series::PointerKind::Touch, phase, pointer, at, ms, delta);
    }

    // Members are built in this order and destroyed in reverse, so what the router refers to has
    // to be declared above it.
    NotebookPtr notebook;
    std::unique_ptr<EditorDocument> document;
    EditorHistory history;
    SaveQueue saves{SaveQueueView{}};
    EditorTools tools;
    EditorSelection selection;
    EditorTextEditing textEdit;
    EditorChromeState chromeState;
    PenSampleReader penSamples;
    // The page is looked up when the callback runs, not when this member is built: at that moment
    // the document pointer is still null and is filled in the constructor body.
    WritingSnap snapping{WritingSnapView{.page = [this] { return document->page(); },
                                         .tracing = [] { return false; },
                                         .viewScale = [] { return 1.0; }}};
    std::unique_ptr<CrossPageContact> crossPage;
    EditorAids aids{EditorAidsView{}};
    // There is no stroke under way here: the ink pointer is null and writing answers false.
    LiveInk live{LiveInkView{.owner = this,
                             .stroke = [] { return InkPtr(); },
                             .writing = [] { return false; },
                             .settle = [] {}}};
    RepaintCounter liveRepaint;
    // The viewport a pointer-down stops (its fling and zoom); the view gestures move the
    // fake's own matrix.
    EditorViewport viewport{EditorViewportView{.shown = [] { return true; },
                                               .change = [](const std::function<void()>& change) {
                                                   if (change)
                                                       change();
                                               }}};
    // Neither this nor the handwriting is ever created in the fake; the port gets the empty
    // pointers.
    std::unique_ptr<EditorRecording> recording;
    std::unique_ptr<EditorHandwriting> handwriting;
    // The matrix the view gestures write to. Tests map the origin through it to read how far the
    // view has moved.
    ObservableTransform transform;
    int changes = 0;
    int activations = 0;
    int undos = 0;
    int redos = 0;
    // Made last: the port and view above are what it reaches.
    std::unique_ptr<PointerRouter> router;
};

// The factor is the page width over the laid-out width, and clamping comes after scaling. With 800
// over 400 the factor is 2, so (-5, 700) becomes (-10, 1400) and is clamped to (0, 1132), while
// (401, -1) becomes (802, -2) and ends at (800, 0). A width of 0 cannot be divided by and stands
// for a factor of 1.
TEST(PointerRouterTest, APagePointIsThePositionInThePageBoxAtThePagesScaleClampedToThePage) {
    constexpr QSizeF kA4(800, 1132);
    struct Case {
        QPointF local;
        double laidOutWidth;
        QPointF page;
    };
    const Case cases[] = {
        {{100, 200}, 400, {200, 400}},  // laid out at half the page's width
        {{100, 200}, 0, {100, 200}},    // not laid out: the page's own units
        {{-5, 700}, 400, {0, 1132}},    // outside the box: clamped to the page
        {{401, -1}, 400, {800, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pagePointOf(c.local, c.laidOutWidth, kA4), c.page) << c.local.x() << "," << c.local.y();
}

// The view has to follow the sum of the move deltas: (20, 30) and (10, 20) put the origin at (30,
// 50). The fake's fling does nothing, so the speed of the finger at the lift adds no further
// movement.
TEST(PointerRouterTest, AFingerOfTheHandToolMovesTheViewItIsGivenAndAPenDoesNot) {
    FakeEditor editor;
    editor.tools.setTool(Tool::hand);

    editor.finger(Phase::Down, 1, {100, 100}, 0);
    EXPECT_EQ(editor.router->ownerOf(1), PointerOwner::viewGestures);
    // The editor becomes the active one at the pointer-down, before any movement.
    EXPECT_EQ(editor.activations, 1);
    editor.finger(Phase::Move, 1, {120, 130}, 20, {20, 30});
    editor.finger(Phase::Move, 1, {130, 150}, 40, {10, 20});
    editor.finger(Phase::Up, 1, {130, 150}, 60);
    EXPECT_EQ(editor.transform.value().map(QPointF(0, 0)), QPointF(30, 50));
    // A lifted pointer has to leave the router's list, or the next finger would be counted as the
    // second one of a pinch.
    EXPECT_TRUE(editor.router->pointerPositions().isEmpty());

    // A pen beside the page is no one's: it moves no view.
    editor.route(series::PointerKind::Stylus, Phase::Down, 2, {200, 200}, 1000);
    // The hand tool is still chosen, so it is the kind of pointer and not the tool that leaves
    // this one without an owner. The moves that follow carry real deltas, and the matrix has to
    // stay at (30, 50).
    EXPECT_EQ(editor.router->ownerOf(2), std::nullopt);
    editor.route(series::PointerKind::Stylus, Phase::Move, 2, {240, 260}, 1020, {40, 60});
    editor.route(series::PointerKind::Stylus, Phase::Up, 2, {240, 260}, 1040);
    EXPECT_EQ(editor.transform.value().map(QPointF(0, 0)), QPointF(30, 50));
    EXPECT_EQ(editor.undos + editor.redos, 0);
}

// Two still fingers ask for undo and three for redo. The fingers land 60 apart and 10 ms after
// each other, and each lifts at the place where it landed 100 ms later, so there is neither a drag
// nor a spread that would make it something other than a tap.
TEST(PointerRouterTest, AFingerTapAsksTheEditorForUndoOrRedoAndAPinchTakesEveryFinger) {
    struct Case {
        int fingers;
        int undos;
        int redos;
    };
    for (const Case& c : {Case{2, 1, 0}, Case{3, 0, 1}}) {
        SCOPED_TRACE(c.fingers);
        FakeEditor editor;
        for (int i = 0; i < c.fingers; ++i)
            editor.finger(Phase::Down, i + 1, QPointF(100 + 60 * i, 300), 10 * i);
        for (int i = 0; i < c.fingers; ++i)
            EXPECT_EQ(editor.router->ownerOf(i + 1), PointerOwner::viewGestures);
        // Pinching is only checked for two fingers; with three the first half of the condition is
        // already true and the check says nothing.
        EXPECT_TRUE(c.fingers != 2 || editor.router->pinching());
        for (int i = 0; i < c.fingers; ++i)
            editor.finger(Phase::Up, i + 1, QPointF(100 + 60 * i, 300), 100 + 10 * i);
        // Both counters are compared, so a tap of three fingers that also passed for one of two on
        // the way would show up as an extra undo.
        EXPECT_EQ(editor.undos, c.undos);
        EXPECT_EQ(editor.redos, c.redos);
        EXPECT_TRUE(editor.router->pointerPositions().isEmpty());
    }
}

// The same mouse pointer is sent down twice with different results: alone it gets no owner, while
// a pinch under way takes it into the view gestures. It is lifted in between, so the second down
// starts from a clean state.
TEST(PointerRouterTest, AMouseBesideThePageIsNoOnesUntilItJoinsAPinch) {
    FakeEditor editor;
    editor.route(series::PointerKind::Mouse, Phase::Down, 9, {400, 400}, 0);
    EXPECT_EQ(editor.router->ownerOf(9), std::nullopt);
    editor.route(series::PointerKind::Mouse, Phase::Up, 9, {400, 400}, 20);

    editor.finger(Phase::Down, 1, {100, 300}, 1000);
    editor.finger(Phase::Down, 2, {200, 300}, 1010);
    // The last check means nothing without a pinch under way, so the test stops here if there is
    // none.
    ASSERT_TRUE(editor.router->pinching());
    editor.route(series::PointerKind::Mouse, Phase::Down, 9, {400, 400}, 1020);
    EXPECT_EQ(editor.router->ownerOf(9), PointerOwner::viewGestures);
}

// The finger taps are followed only once a finger is in them: a mouse that goes down before
// the fingers and is still down, or among them, spoils the tap as it always did; one that
// went down and up before the fingers landed does not.
TEST(PointerRouterTest, AMouseDownWhileFingersTapSpoilsTheTapAndOneLiftedBeforeDoesNot) {
    struct Case {
        const char* name;
        double mouseDown;
        double mouseUp;
        int undos;
    };
    // The fingers are down from 1000 and 1010 until 1100 and 1110. A mouse up at 20 is gone before
    // them and the undo comes; one up at 1030 has overlapped both fingers and spoils the tap,
    // although it is gone again before they lift.
    const Case cases[] = {
        {"down and up before the fingers", 0, 20, 1},
        {"down before the fingers, up after them", 0, 1300, 0},
        {"down before the fingers, up before they lift", 0, 1030, 0},
        {"down among the fingers", 1005, 1300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeEditor editor;
        // Each step carries its time twice, once for the sorting and once in the event, so the
        // order of the calls and the timestamps agree. The functions refer to this case and this
        // editor and have to run before the loop goes on.
        std::vector<std::pair<double, std::function<void()>>> steps{
            {c.mouseDown, [&] { editor.route(series::PointerKind::Mouse, Phase::Down, 9, {400, 400}, c.mouseDown); }},
            {c.mouseUp, [&] { editor.route(series::PointerKind::Mouse, Phase::Up, 9, {400, 400}, c.mouseUp); }},
            {1000, [&] { editor.finger(Phase::Down, 1, {100, 300}, 1000); }},
            {1010, [&] { editor.finger(Phase::Down, 2, {160, 300}, 1010); }},
            {1100, [&] { editor.finger(Phase::Up, 1, {100, 300}, 1100); }},
            {1110, [&] { editor.finger(Phase::Up, 2, {160, 300}, 1110); }},
        };
        // Compares the times alone, because the functions beside them have no order of their own.
        std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& step : steps)
            step.second();
        EXPECT_EQ(editor.undos, c.undos);
        EXPECT_EQ(editor.redos, 0);
    }
}

// No plan at all differs from an empty one: nullopt means the tool starts no contact, as for hand
// and fill, while Plan{} is a contact with none of its flags set. With the laser on, each tool
// that has a plan falls back to the empty one, and hand and fill still have none.
TEST(PointerRouterTest, APointerDownPlansTheChosenToolsContactAndTheHandOnlyMovesTheView) {
    using Plan = ContactFactory::Plan;
    struct Case {
        Tool tool;
        std::optional<Plan> plan;
        std::optional<Plan> withLaser;
    };
    const Plan stroke{.inkRecord = true, .stroke = true};
    const Case cases[] = {
        {Tool::pen, stroke, Plan{}},
        {Tool::marker, stroke, Plan{}},
        {Tool::cover, stroke, Plan{}},
        {Tool::line, stroke, Plan{}},
        {Tool::eraser, Plan{.inkRecord = true}, Plan{}},
        {Tool::select, Plan{}, Plan{}},
        {Tool::text, Plan{.endsAtDown = true}, Plan{}},
        {Tool::sticky, Plan{.endsAtDown = true}, Plan{}},
        {Tool::hand, std::nullopt, std::nullopt},
        {Tool::fill, std::nullopt, std::nullopt},
    };
    FakeEditor editor;
    for (const Case& c : cases) {
        SCOPED_TRACE(toolName(c.tool).toStdString());
        // One editor serves all the cases, and the case before has left the laser on, so it is
        // switched off before the plain plan is read.
        editor.tools.setLaserOn(false);
        EXPECT_EQ(editor.router->contacts().plan(c.tool), c.plan);
        editor.tools.setLaserOn(true);
        EXPECT_EQ(editor.router->contacts().plan(c.tool), c.withLaser) << "with the laser on";
    }
}

// The answer is true if the switch is on or the rejection is "stylus"; "strong" alone does not
// count. The settings are one shared instance for the whole process, so the values found at the
// start are put back at the end for the tests that run later.
TEST(PointerRouterTest, PenOnlyInputIsThePreferencesSwitchOrPalmRejectionByTheStylus) {
    NotesAppearance& appearance = NotesAppearance::instance();
    const bool savedSwitch = appearance.stylusOnly;
    const QString savedRejection = appearance.palmRejection;
    struct Case {
        bool on;
        const char* rejection;
        bool stylusOnly;
    };
    for (const Case& c : {Case{false, "standard", false}, Case{false, "strong", false}, Case{true, "standard", true},
                          Case{false, "stylus", true}}) {
        appearance.stylusOnly = c.on;
        appearance.palmRejection = QString::fromLatin1(c.rejection);
        EXPECT_EQ(PointerRouter::stylusOnly(), c.stylusOnly) << c.on << " " << c.rejection;
    }

    // Switching it on sets the switch alone; switching it off also takes palm rejection by
    // the stylus back to the standard one, and leaves strong rejection as it is.
    appearance.stylusOnly = false;
    appearance.palmRejection = QStringLiteral("strong");
    // Starts from "strong" to show that neither direction touches that value: it has to come
    // through both calls unchanged.
    PointerRouter::setStylusOnly(true);
    EXPECT_TRUE(appearance.stylusOnly);
    EXPECT_EQ(appearance.palmRejection, QStringLiteral("strong"));
    PointerRouter::setStylusOnly(false);
    EXPECT_FALSE(PointerRouter::stylusOnly());
    EXPECT_EQ(appearance.palmRejection, QStringLiteral("strong"));
    // The switch is already off here, so only the rejection keeps pen-only input on. Switching off
    // has to work all the same, which it can only do by changing the rejection too.
    appearance.palmRejection = QStringLiteral("stylus");
    PointerRouter::setStylusOnly(false);
    EXPECT_FALSE(PointerRouter::stylusOnly());
    EXPECT_EQ(appearance.palmRejection, QStringLiteral("standard"));

    appearance.stylusOnly = savedSwitch;
    appearance.palmRejection = savedRejection;
}

}  // namespace
}  // namespace notes::testing
