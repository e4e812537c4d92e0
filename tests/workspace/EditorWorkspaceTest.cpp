/*
 * Exercises the editor workspace as a whole: attaching, selecting, resizing and closing panes,
 * sharing one chrome and tool state, and covering hidden notebooks. The editors are fakes found by
 * pane id; a test sets their fields to play a user or a save result and reads their counters to
 * see what the workspace asked of them. Many checks follow a drain or a wait, because closing and
 * chrome building can finish on the event loop. Where a check comes directly after the call, the
 * effect has to be immediate. The geometry helpers are also tested alone, with plain rectangles.
 */
#include "workspace/EditorWorkspace.h"
#include "workspace/WorkspaceChromeLayer.h"
#include "workspace/WorkspaceDivider.h"
#include "workspace/WorkspaceGeometry.h"

#include "WorkspaceFakePane.h"

#include "shell/HiddenNotesAccess.h"
#include "shell/NotesAppearance.h"
#include "support/TestSupport.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QTest>
#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::drainPostedEvents;
using testing_support::waitFor;
using testing_support::waitUntil;
using testing_workspace::FakePane;
using testing_workspace::FakePanes;

NotebookPtr makeNotebook(bool hidden = false) {
    auto note = std::make_shared<Notebook>(QStringLiteral("ノート"),
                                           NotebookOptions{.pages = {std::make_shared<NotePage>()}});
    note->hidden = hidden;
    return note;
}

// The workspace numbers its panes in the order they are attached, so the tests can name a pane
// before it exists.
const QString kNote0 = QStringLiteral("note-0");
const QString kNote1 = QStringLiteral("note-1");
const QString kNote2 = QStringLiteral("note-2");

DockProposal beside(const QString& target, DockAxis axis = DockAxis::Horizontal, bool before = false) {
    return DockProposal{target, axis, before, {}};
}

// A gate of its own whose prompt the test answers.
struct FakeGate {
    // Read each time the prompt runs, not when the gate is built.
    bool pass = true;
    // The prompt captures this, so the gate must stay at its address while the access object is in
    // use.
    HiddenNotesAccess access{[this] { return engine::readyFuture(pass); }};
};

class EditorWorkspaceTest : public ::testing::Test {
protected:
    // Handedness lives in a shared object and decides the side of the rail strip; a value left by
    // another test would move the expected rectangles.
    void SetUp() override { NotesAppearance::instance().handedness.reset(); }
    void TearDown() override {
        // Destroyed here and not with the fixture, so that events posted by its destruction are
        // delivered while the gate and the fakes still exist.
        workspace.reset();
        drainPostedEvents();
        NotesAppearance::instance().handedness.reset();
    }

    EditorWorkspace& open(NotebookPtr note, int startPage = 0, HiddenNotesAccess* access = nullptr) {
        // The fixture's gate is passed unless a test brings its own, which keeps lock state from
        // leaking between tests.
        workspace = std::make_unique<EditorWorkspace>(std::move(note), nullptr, startPage, nullptr,
                                                      access ? access : &gate.access);
        workspace->resize(1000, 800);
        workspace->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        drainPostedEvents();
        return *workspace;
    }

    // Three note panes side by side: note-0 | note-1 | note-2.
    EditorWorkspace& openThree(const NotebookPtr& note) {
        EditorWorkspace& ws = open(note);
        EXPECT_EQ(ws.attach(note, 0, beside(kNote0)), kNote1);
        // Docked beside note-1, not note-0, so the splits nest as note-0 | [note-1 | note-2]; the
        // divider tests depend on that shape.
        EXPECT_EQ(ws.attach(note, 0, beside(kNote1)), kNote2);
        drainPostedEvents();
        return ws;
    }

    QPointF globalOf(const EditorWorkspace& ws, QPointF local) const {
        return QPointF(ws.mapToGlobal(QPoint(0, 0))) + local;
    }

    FakeGate gate;
    // Looks up the fake editor of a pane id; the result is null once that editor has been
    // destroyed.
    FakePanes panes;
    std::unique_ptr<EditorWorkspace> workspace;
};

TEST_F(EditorWorkspaceTest, StartsWithOnePaneAtTheStartPageAndIsTheCurrentDock) {
    const NotebookPtr note = makeNotebook();
    EditorWorkspace& ws = open(note, 3);
    EXPECT_EQ(ws.paneIds(), QStringList{kNote0});
    EXPECT_EQ(ws.selected(), kNote0);
    // An assertion, since the lines below dereference the pane.
    ASSERT_TRUE(panes[kNote0]);
    EXPECT_EQ(panes[kNote0]->options.notebook, note);
    EXPECT_EQ(panes[kNote0]->options.initialPage, 3);
    EXPECT_FALSE(panes[kNote0]->options.hostedChrome);
    EXPECT_EQ(ws.paneFrame(kNote0)->objectName(), "workspace-note-0");
    EXPECT_EQ(ws.paneFrame(kNote0)->geometry(), QRect(0, 0, 1000, 800));
    EXPECT_TRUE(ws.dividerHandles().isEmpty());
    // The current dock is global state: it is set while a workspace lives and must be cleared with
    // it, which the reset below checks.
    EXPECT_EQ(WorkspaceDock::current(), &ws.dock());
    EXPECT_EQ(panes[kNote0]->chromeBuilt, 0) << "one pane draws its own chrome";
    workspace.reset();
    EXPECT_EQ(WorkspaceDock::current(), nullptr);
}

TEST_F(EditorWorkspaceTest, ASecondPaneClosesEveryRailAndHostsTheSelectedChrome) {
    const NotebookPtr note = makeNotebook();
    EditorWorkspace& ws = open(note);
    ASSERT_TRUE(panes[kNote0]->railOpen);
    EXPECT_EQ(ws.attach(note, 2, beside(kNote0)), kNote1);
    drainPostedEvents();
    EXPECT_EQ(panes[kNote0]->railsClosed, 1);
    EXPECT_FALSE(panes[kNote0]->railOpen);
    EXPECT_TRUE(panes[kNote1]->options.hostedChrome) << "the new pane starts hosted, rail closed";
    EXPECT_TRUE(panes[kNote0]->hosted) << "the first pane is told its chrome is hosted now";
    EXPECT_EQ(ws.selected(), kNote1) << "a docked pane is selected";
    EXPECT_EQ(panes[kNote1]->options.initialPage, 2);
    EXPECT_EQ(ws.paneCount(), 2);
    EXPECT_EQ(ws.dock().insets(), QMarginsF());
    // An even split into two panes of 494 leaves 12 of the 1000 between them.
    EXPECT_EQ(ws.paneFrame(kNote0)->geometry(), QRect(0, 0, 494, 800));
    ASSERT_EQ(ws.dividerHandles().size(), 1);
    EXPECT_EQ(ws.dividerHandles()[0]->objectName(), "split-divider");
    EXPECT_EQ(ws.dividerHandles()[0]->cursor().shape(), Qt::SizeHorCursor);

    // The chrome of the selected pane over the whole area, with the area's size.
    ASSERT_NE(ws.chromeLayer()->chrome(), nullptr);
    EXPECT_EQ(ws.chromeLayer()->chrome()->objectName(), "chrome-of-note-1");
    EXPECT_EQ(panes[kNote1]->chromeMedia.size, QSizeF(1000, 800));
    EXPECT_EQ(panes[kNote0]->chromeBuilt, 0);
    // The layer takes pointers at its controls only.
    EXPECT_EQ(ws.chromeLayer()->hitRegion(), QRegion(20, 20, 60, 40));

    // Opening the selected editor's rail narrows the area by 140: on the left...
    panes[kNote1]->railOpen = true;
    // Setting the fake's field tells nobody; this call makes the workspace read the rail state
    // again.
    ws.refreshChrome();
    EXPECT_EQ(ws.dock().insets(), QMarginsF(140, 0, 0, 0));
    EXPECT_EQ(ws.paneFrame(kNote0)->geometry().left(), 140);
    // ...and on the right for a left writing hand.
    NotesAppearance::instance().handedness = QStringLiteral("left");
    ws.refreshChrome();
    EXPECT_EQ(ws.dock().insets(), QMarginsF(0, 0, 140, 0));
    EXPECT_EQ(ws.paneFrame(kNote0)->geometry().left(), 0);
    // Dock rectangles do not start at the workspace's corner, so the left bound is taken off
    // first: 1000 - 140 = 860.
    EXPECT_EQ(qRound(ws.dock().paneRect(kNote1).right() - ws.dock().bounds().left()), 860);
    // Another selected pane with a closed rail: no strip.
    ws.selectPane(kNote0);
    // The rail of note-1 is still open, but only the selected pane's rail counts.
    EXPECT_EQ(ws.dock().insets(), QMarginsF());
}

TEST_F(EditorWorkspaceTest, SelectingAPaneTakesOverToolsAndStateChangesSpreadThem) {
    const NotebookPtr note = makeNotebook();
    EditorWorkspace& ws = openThree(note);
    ASSERT_EQ(ws.selected(), kNote2);
    // Set without a refresh, so the workspace has to read the old selection's tools at the moment
    // of the switch.
    panes[kNote2]->tool = QStringLiteral("marker");
    ws.selectPane(kNote0);
    EXPECT_EQ(panes[kNote0]->tool, "marker") << "the new selection takes the old one's tools";
    // A lower bound, because the counter also holds activations from opening the panes.
    EXPECT_GE(panes[kNote0]->madeActive, 1);
    panes[kNote0]->tool = QStringLiteral("eraser");
    // A refresh copies the selected pane's tools to the others, so that any of them can be
    // selected later without a change of tool.
    ws.refreshChrome();
    EXPECT_EQ(panes[kNote1]->tool, "eraser");
    EXPECT_EQ(panes[kNote2]->tool, "eraser");
    drainPostedEvents();
    EXPECT_EQ(ws.chromeLayer()->chrome()->objectName(), "chrome-of-note-0");

    // A press anywhere in a pane selects it first.
    QTest::mousePress(panes[kNote1], Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(panes[kNote1], Qt::LeftButton, {}, QPoint(50, 50));
    // The mouse events were sent to the pane itself, so the workspace has to notice input meant
    // for its children.
    EXPECT_EQ(ws.selected(), kNote1);
}

TEST_F(EditorWorkspaceTest, ALibraryChangeReloadsOnlyUnselectedPanesOfTheSameNotebook) {
    const NotebookPtr note = makeNotebook();
    const NotebookPtr other = makeNotebook();
    EditorWorkspace& ws = open(note);
    ws.attach(note, 0, beside(kNote0));
    ws.attach(other, 0, beside(kNote1));
    // Attaching selected note-2; going back to note-0 leaves one unselected pane of the same
    // notebook and one of another.
    ws.selectPane(kNote0);
    ws.sharedNoteChanged();
    EXPECT_EQ(panes[kNote0]->refreshed, 0) << "the selected pane made the change";
    EXPECT_EQ(panes[kNote1]->refreshed, 1);
    // Both notebooks have the same title, so a match by title would wrongly reload this pane.
    EXPECT_EQ(panes[kNote2]->refreshed, 0) << "another notebook";
}

TEST_F(EditorWorkspaceTest, ClosingStopsAtTheFirstPaneThatRefusesAndLeavesAllOpen) {
    // Set by id before the pane exists; a live pane is changed through its own answer field, as
    // further down.
    panes.answers[kNote1] = false;
    const NotebookPtr note = makeNotebook();
    EditorWorkspace& ws = openThree(note);
    bool left = false;
    QObject::connect(&ws, &EditorWorkspace::left, [&] { left = true; });
    EXPECT_FALSE(waitFor(ws.closeAll()));
    drainPostedEvents();
    EXPECT_EQ(panes[kNote0]->asked, 1);
    EXPECT_FALSE(panes[kNote0]->automatic) << "closing the workspace asks";
    EXPECT_EQ(panes[kNote1]->asked, 1);
    EXPECT_EQ(panes[kNote2]->asked, 0) << "not asked after a refusal";
    EXPECT_EQ(ws.paneIds(), (QStringList{kNote0, kNote1, kNote2}));
    EXPECT_EQ(ws.dock().ids().size(), 3);
    // The flag must drop after a refusal, or the second closeAll below would run nothing.
    EXPECT_FALSE(ws.closing());
    EXPECT_FALSE(ws.mayLeave());
    EXPECT_FALSE(left);

    panes[kNote1]->answer = true;
    EXPECT_TRUE(waitFor(ws.closeAll()));
    EXPECT_TRUE(left);
    EXPECT_TRUE(ws.closing()) << "closing stays on until the route is gone";
    // This is the first time note-2 is asked: the earlier run stopped at note-1.
    EXPECT_EQ(panes[kNote2]->asked, 1);
}

TEST_F(EditorWorkspaceTest, AClosePaneWhileSavingIgnoresOtherCloses) {
    // No value means that the pane gives no answer until the test finishes its pending future,
    // which holds the close half done.
    panes.answers[kNote0] = std::nullopt;
    EditorWorkspace& ws = openThree(makeNotebook());
    QFuture<bool> closing = ws.closeAll();
    EXPECT_TRUE(ws.closing());
    EXPECT_FALSE(waitFor(ws.closeAll())) << "a second close runs nothing";
    // Both calls arrive while note-0 still owes its answer; the counts below show that neither
    // asks a pane.
    ws.closePanes({kNote2});
    ws.resize(ws.dock().dividers()[0], QPointF());
    EXPECT_EQ(panes[kNote0]->asked, 1);
    EXPECT_EQ(panes[kNote2]->asked, 0);
    // The late refusal ends the run: its future gives false and the workspace accepts closes
    // again.
    engine::finishWith(panes[kNote0]->pending, false);
    EXPECT_FALSE(waitFor(closing));
    EXPECT_FALSE(ws.closing());
}

TEST_F(EditorWorkspaceTest, ADividerPulledToAnEndSavesAndClosesThatSide) {
    EditorWorkspace& ws = openThree(makeNotebook());
    // Selected so that closing note-0 below also has to move the selection.
    ws.selectPane(kNote0);
    ASSERT_EQ(ws.dividerHandles().size(), 2);
    // Names follow position: the first handle has no number and the second ends in 1. After a
    // close the one left is plain again.
    EXPECT_EQ(ws.dividerHandles()[1]->objectName(), "split-divider-1");
    // The first divider (the root branch: note-0 | [note-1 | note-2]) pulled to the left end.
    const DockDivider first = ws.dividerHandles()[0]->divider();
    // The left edge in the dock's own coordinates, so start + 10 lies 10 from the end, close
    // enough to mean closing.
    const double start = ws.dock().paneRect(kNote0).left();

    panes[kNote0]->answer = false;
    ws.resize(first, QPointF(start + 10, 300));
    drainPostedEvents();
    EXPECT_EQ(panes[kNote0]->asked, 1);
    EXPECT_TRUE(panes[kNote0]->automatic) << "pulling a divider saves without asking";
    EXPECT_EQ(ws.paneIds().size(), 3) << "a refusal closes nothing";
    EXPECT_FALSE(ws.closing());

    panes[kNote0]->answer = true;
    ws.resize(ws.dividerHandles()[0]->divider(), QPointF(start + 10, 300));
    // The pane goes only after its save has been answered, so the result is waited for and not
    // read directly.
    EXPECT_TRUE(waitUntil([&] { return ws.paneIds().size() == 2; }));
    EXPECT_EQ(ws.paneIds(), (QStringList{kNote1, kNote2}));
    EXPECT_EQ(ws.dock().ids(), (QStringList{kNote1, kNote2}));
    EXPECT_EQ(ws.selected(), kNote1) << "the first remaining pane";
    EXPECT_FALSE(panes[kNote0]) << "its editor is gone";
    EXPECT_EQ(ws.dividerHandles().size(), 1);
    EXPECT_EQ(ws.dividerHandles()[0]->objectName(), "split-divider");

    // A pull that is not near an end resizes.
    const DockDivider middle = ws.dividerHandles()[0]->divider();
    // 400 from the left edge of an area 1000 wide is far from both ends, so the divider just moves
    // there.
    const double x = ws.dock().bounds().left() + 400;
    ws.resize(middle, QPointF(x, 300));
    EXPECT_NEAR(ws.dock().dividers()[0].rect.center().x(), x, 1e-9);
    // A double tap puts it back in the middle.
    ws.centerDivider(ws.dividerHandles()[0]->divider());
    EXPECT_NEAR(ws.dock().dividers()[0].rect.center().x(), ws.dock().bounds().center().x(), 1e-9);
}

TEST_F(EditorWorkspaceTest, TheLastPaneNeverCloses) {
    EditorWorkspace& ws = open(makeNotebook());
    // The future finishes even though nothing is to be closed, so callers can wait for it in this
    // case too.
    waitFor(ws.closePanes({kNote0}));
    EXPECT_EQ(panes[kNote0]->asked, 0);
    ws.attach(ws.notebook(), 0, beside(kNote0));
    // Three ids but two distinct panes, which is all there are: the request would leave none, so
    // no pane is asked.
    waitFor(ws.closePanes({kNote0, kNote1, kNote0}));
    EXPECT_EQ(panes[kNote0]->asked, 0);
    EXPECT_EQ(panes[kNote1]->asked, 0);
    EXPECT_EQ(ws.paneIds().size(), 2);
    // With the unknown id dropped, one of two panes is named, and that close may go ahead.
    waitFor(ws.closePanes({QStringLiteral("coach"), kNote1}));
    EXPECT_EQ(ws.paneIds(), QStringList{kNote0}) << "unknown ids are left out";
    // The counter holds the ids handed out so far, note-0 and note-1. Closing note-1 does not
    // lower it, so the next pane becomes note-2.
    EXPECT_EQ(ws.noteCounter(), 2) << "ids are never reused";
    EXPECT_EQ(ws.attach(ws.notebook(), 0, beside(kNote0)), "note-2");
}

TEST_F(EditorWorkspaceTest, ABackRequestRunsTheCloseWithSaving) {
    series::SeriesNavigator navigator;
    navigator.resize(1000, 800);
    auto* home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
    // Without a transition the route changes do not wait for an animation.
    home->settings().transitionMs = 0;
    navigator.push(home);
    // The save stays open, so the test can look at the navigator between the back request and its
    // outcome.
    panes.answers[kNote0] = std::nullopt;
    // The workspace lives in the route here and not in the fixture, and goes away with the route;
    // this pointer then clears itself.
    QPointer<EditorWorkspace> ws;
    auto* route = new series::SeriesPageRoute([&](series::SeriesRoute&) -> QWidget* {
        ws = new EditorWorkspace(makeNotebook(), nullptr, 0, nullptr, &gate.access);
        return ws;
    });
    route->settings().transitionMs = 0;
    const QFuture<QVariant> popped = navigator.push(route);
    navigator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    drainPostedEvents();
    ASSERT_TRUE(ws);

    navigator.maybePop();
    drainPostedEvents();
    EXPECT_EQ(navigator.routes().size(), 2) << "the back request does not leave directly";
    ASSERT_EQ(panes[kNote0]->asked, 1);
    // A back request counts as the user closing the workspace, so the pane may ask, unlike a
    // divider pull.
    EXPECT_FALSE(panes[kNote0]->automatic);
    // Once the save succeeds the workspace leaves by itself: the test makes no second back
    // request.
    engine::finishWith(panes[kNote0]->pending, true);
    EXPECT_TRUE(waitUntil([&] { return navigator.routes().size() == 1; }));
    // The future returned by push ends only when its route has been popped.
    EXPECT_TRUE(waitUntil([&] { return popped.isFinished(); }));
}

TEST_F(EditorWorkspaceTest, APaneWithAHiddenNotebookIsCoveredAtOnceWhenAccessLocks) {
    const NotebookPtr hidden = makeNotebook(true);
    EditorWorkspace& ws = open(hidden);
    // Opening a hidden notebook registers the workspace with the gate; the gate then tells it
    // about locking and unlocking.
    EXPECT_TRUE(gate.access.isProtected(&ws));
    EXPECT_TRUE(ws.covered()) << "locked from the start";
    EXPECT_TRUE(ws.cover()->isVisible());
    // Unlocking runs the fake prompt, which passes by default.
    EXPECT_TRUE(waitFor(gate.access.unlock()));
    EXPECT_FALSE(ws.covered());
    EXPECT_FALSE(ws.cover()->isVisible());

    gate.access.lock();
    // There is deliberately no drain after lock(): a cover that came with a later event would
    // leave the notes visible for a moment.
    EXPECT_TRUE(ws.cover()->isVisible()) << "at once, no frame later";
    EXPECT_EQ(ws.cover()->geometry(), ws.rect());
    QWidget* top = ws.childAt(500, 400);
    EXPECT_EQ(top, ws.cover()) << "the cover takes every hit";

    // Going to the background covers it too.
    EXPECT_TRUE(waitFor(gate.access.unlock()));
    // The gate was unlocked again just before, since a cover still up from the last lock would
    // prove nothing here.
    gate.access.didChangeAppLifecycleState(series::AppLifecycleState::paused);
    EXPECT_TRUE(ws.cover()->isVisible());
}

TEST_F(EditorWorkspaceTest, LeavingHiddenNotesSavesEveryPaneWithoutAsking) {
    const NotebookPtr hidden = makeNotebook(true);
    EditorWorkspace& ws = open(hidden);
    ws.attach(hidden, 0, beside(kNote0));
    EXPECT_TRUE(waitFor(ws.closeHidden()));
    // The automatic flag tells an editor to save without a question, as for a divider pull.
    EXPECT_TRUE(panes[kNote0]->automatic);
    EXPECT_TRUE(panes[kNote1]->automatic);
    EXPECT_TRUE(ws.mayLeave());

    panes[kNote0]->answer = false;
    // An automatic save can fail as well, and one refusal makes the whole result false.
    EXPECT_FALSE(waitFor(ws.closeHidden()));
    // Reset early so that the release in the destructor can be checked; the reset in TearDown then
    // finds nothing to do.
    workspace.reset();
    EXPECT_EQ(gate.access.protectedCount(), 0) << "released at the end";
}

TEST_F(EditorWorkspaceTest, APaneOfANotebookThatIsNotHiddenIsNeverCovered) {
    EditorWorkspace& ws = open(makeNotebook());
    // Not being registered is what keeps it uncovered: locking the gate has no effect on this
    // workspace.
    EXPECT_FALSE(gate.access.isProtected(&ws));
    gate.access.lock();
    EXPECT_FALSE(ws.covered());
    EXPECT_FALSE(ws.cover()->isVisible());
}

TEST(WorkspaceGeometry, TheRailStripAndTheDropRectangle) {
    EXPECT_EQ(workspaceRailInsets(false, 1000, false), QMarginsF());
    EXPECT_EQ(workspaceRailInsets(true, 1000, false), QMarginsF(140, 0, 0, 0));
    EXPECT_EQ(workspaceRailInsets(true, 1000, true), QMarginsF(0, 0, 140, 0));
    // The usual 140 is capped: 0.8 * 100 = 80.
    EXPECT_EQ(workspaceRailInsets(true, 100, false), QMarginsF(80, 0, 0, 0)) << "at most 0.8 of the width";

    const QRectF pane(100, 0, 500, 800);
    struct Case {
        const char* name;
        std::optional<QRectF> rail;
        QRectF expected;
    };
    // The pane spans x 100 to 600. A rail from 100 to 240 leaves 240 to 600, so 360 wide; one from
    // 460 to 600 leaves 100 to 460. Rails that only touch an edge, at x 600 or y 800, take
    // nothing. A rail over the whole pane leaves width 0 and not a negative one.
    const Case cases[] = {
        {"no rail", std::nullopt, pane},
        {"rail on the left", QRectF(100, 0, 140, 800), QRectF(240, 0, 360, 800)},
        {"rail on the right", QRectF(460, 0, 140, 800), QRectF(100, 0, 360, 800)},
        {"rail beside the pane", QRectF(600, 0, 140, 800), pane},
        {"rail below the pane", QRectF(100, 800, 140, 100), pane},
        {"rail wider than the pane", QRectF(0, 0, 800, 800), QRectF(100, 0, 0, 800)},
    };
    for (const Case& c : cases) {
        // Names the table row in a failure message, since the rows share one check.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dropRectWithoutRail(pane, c.rail), c.expected);
    }
}

TEST_F(EditorWorkspaceTest, TheDockTakesAnOpenRailOutOfADropRectangle) {
    const NotebookPtr note = makeNotebook();
    EditorWorkspace& ws = open(note);
    ws.attach(note, 0, beside(kNote0));
    const QRectF pane = ws.dock().paneRect(kNote1);
    panes[kNote1]->railOpen = true;
    // The rail's bounds use the same coordinates as the dock's pane rectangles. No refresh
    // follows, so the dock has to ask the pane when the drop rectangle is wanted.
    panes[kNote1]->railBounds = QRectF(pane.left(), pane.top(), 140, pane.height());
    EXPECT_EQ(ws.dock().dropRect(kNote1), pane.adjusted(140, 0, 0, 0));
    // The rail of note-0 is closed, so its whole pane stays open to drops.
    EXPECT_EQ(ws.dock().dropRect(kNote0), ws.dock().paneRect(kNote0));
}

}  // namespace
}  // namespace notes
