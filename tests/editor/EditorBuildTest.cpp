// The editor's screen build: the rail's first state and width animation, the canvas inset
// beside the rail, the chrome left to the workspace in a split, the transient layers, the
// pointer-down bookkeeping and the claims that decide whom a pointer-down asks.

#include "EditorInputFixture.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "editor/EditorChromeLayer.h"
#include "editor/EditorComments.h"
#include "editor/PointerRouter.h"
#include "editor/WritingZoom.h"
#include "model/NoteText.h"

#include <QTest>

using namespace notes;
using testing_support::ManualAnimationDriver;

namespace {

// Each test puts an editor screen into the fixture's window, drives it through its state objects,
// its pointer router or mouse and pen input, and checks what the screen then shows. The screens
// belong to the fixture's list, so clearing that list ends the screens behind the references
// handed out by openAt(). Changes that have to be laid out go through setState(), while some tests
// change the state directly to show that an answer follows without it. Handedness and reduced
// motion live outside the editor, so a test sets them before the step that reads them.
class EditorBuildTest : public notes::testing::EditorInputFixture {
protected:
    // Reduced motion is a static setting and would carry over into later tests, so it is switched
    // off here even when a test fails half way.
    void TearDown() override {
        series::SeriesMotion::setReduced(false);
        EditorInputFixture::TearDown();
    }

    // Adds a screen on a new blank notebook, filling a window of the given width and a height of
    // 700. The list holds pointers, so a reference from an earlier call stays valid when a second
    // screen is added; it ends with editors.clear().
    EditorScreenState& openAt(int width, bool hosted = false) {
        window->resize(width, 700);
        lastNote = blankNotebook();
        editors.push_back(std::make_unique<EditorScreenState>(
            EditorScreen{.notebook = lastNote, .library = library.get(), .hostedChrome = hosted}, window.get()));
        EditorScreenState& state = *editors.back();
        state.setGeometry(window->rect());
        state.show();
        return state;
    }
};

// The rail is 128 wide in each case, but the canvas gives way by 140 (128 x 1.09375), and only
// above 650: at 651 it keeps 651 - 140 = 511, at 1000 it keeps 860. With a left hand the inset is
// on the right, so the canvas still starts at 0.
TEST_F(EditorBuildTest, AFirstBuildAt650OpensTheRailOverTheCanvasAndOnlyWiderScreensInsetIt) {
    const struct {
        int width;
        bool leftHand;
        QRect canvas;
    } cases[] = {
        {650, false, QRect(0, 0, 650, 700)},  // the open rail lies over the canvas
        {651, false, QRect(140, 0, 511, 700)},
        {1000, true, QRect(0, 0, 860, 700)},  // a left hand: the rail is on the right
    };
    for (const auto& c : cases) {
        NotesAppearance::instance().handedness = c.leftHand ? QStringLiteral("left") : QStringLiteral("right");
        EditorScreenState& editor = openAt(c.width);
        EXPECT_TRUE(editor.chromeState().railOpen()) << c.width;
        EXPECT_EQ(editor.shownRailWidth(), 128) << c.width;
        EXPECT_EQ(editor.canvas()->geometry(), c.canvas) << c.width;
        // The screen goes before the next width is set, so that each case sees a first build and
        // not a resized older one.
        editors.clear();
    }
}

// A width of 480 would start the rail closed and one of 1280 would start it open, so a closed rail
// proves that the inner screen's width was read.
TEST_F(EditorBuildTest, TheRailsFirstStateFollowsTheScreenTheEditorIsOnNotTheWindow) {
    // A narrow screen carried inside a wide window: the rail starts closed.
    window->resize(1280, 800);
    auto* screen = new QWidget(window.get());
    screen->setGeometry(0, 0, 480, 800);
    series::SeriesMedia::track(screen);
    screen->show();
    lastNote = blankNotebook();
    editors.push_back(std::make_unique<EditorScreenState>(
        EditorScreen{.notebook = lastNote, .library = library.get()}, screen));
    EditorScreenState& editor = *editors.back();
    editor.setGeometry(screen->rect());
    editor.show();
    EXPECT_TRUE(editor.chromeState().railInitialised());
    EXPECT_FALSE(editor.chromeState().railOpen());
    EXPECT_EQ(editor.shownRailWidth(), 0);
    // The editor has two owners, the list and its Qt parent. Deleting it through the list while
    // the parent lives takes it out of the parent's children, so it is not deleted a second time
    // with them.
    editors.clear();
}

TEST_F(EditorBuildTest, AHostedPaneLeavesTheChromeOutAndLaysItsCanvasOutAsIfTheRailWereClosed) {
    EditorScreenState& editor = openAt(1000, true);
    EXPECT_FALSE(editor.chromeState().railOpen());
    EXPECT_EQ(editor.targetRailWidth(), 0);
    EXPECT_EQ(editor.canvas()->geometry(), editor.rect());
    EXPECT_FALSE(editor.chromeState().ownChrome());
    EXPECT_FALSE(editor.chromeState().chromeKeys().value(QStringLiteral("editor-header")));
    // Even a rail opened by hand does not move its canvas.
    editor.setState([&] { editor.chromeState().setRailOpen(true); });
    EXPECT_EQ(editor.canvas()->geometry(), editor.rect());

    // An unhosted pane draws its own chrome.
    EditorScreenState& own = openAt(1000, false);
    ASSERT_TRUE(own.chromeState().ownChrome());
    EXPECT_TRUE(own.chromeState().chromeKeys().value(QStringLiteral("editor-header")));
}

// The rail opens from half its width, 128 / 2 = 64, with 64 itself counting as open. Both rounds
// begin with an open rail, so 63 tests a release that turns the state round and 64 one that
// confirms it.
TEST_F(EditorBuildTest, ARailReleasedAt63ClosesAndAt64OpensOver280Milliseconds) {
    // Made before the editor, so the rail's animation runs on this clock and moves only by
    // advanceBy().
    ManualAnimationDriver driver;
    EditorScreenState& editor = openAt(1000);
    ASSERT_TRUE(editor.chromeState().railOpen());
    for (const double released : {63.0, 64.0}) {
        editor.railDragStart();
        EXPECT_EQ(editor.chromeState().railDragWidth(), 128);
        // Dragging moves the rail with no animation, and never past 0..128.
        editor.railDragUpdate(50);
        EXPECT_EQ(editor.chromeState().railDragWidth(), 128);
        // Moves add up from the clamped width, not from the finger's travel: 128 + (63 - 128 -
        // 300) = -237 is held at 0, and the next move of 63 then gives exactly 63.
        editor.railDragUpdate(released - 128 - 300);
        EXPECT_EQ(editor.chromeState().railDragWidth(), 0);
        editor.railDragUpdate(released);
        EXPECT_EQ(editor.shownRailWidth(), released);
        // The canvas edge keeps the ratio 140 / 128 while the rail is dragged: 63 gives 68.9,
        // rounded to 69, and 64 gives 70.
        EXPECT_EQ(editor.canvas()->geometry().left(), qRound(released * 1.09375));

        editor.railDragEnd();
        const bool open = released >= 64;
        EXPECT_EQ(editor.chromeState().railOpen(), open) << released;
        EXPECT_FALSE(editor.chromeState().railDragging());
        EXPECT_EQ(editor.shownRailWidth(), released) << "the release animates";
        driver.advanceBy(140);
        // Half of the 280 ms has passed. The curve is left open: the rail only has to have left
        // its start by more than 1 and not yet have covered the whole way.
        const double half = editor.shownRailWidth();
        EXPECT_GT(std::abs(half - released), 1) << released;
        EXPECT_LT(std::abs(half - released), std::abs((open ? 128 : 0) - released));
        // 140 + 139 = 279 ms, one short of the end, so a shorter animation would fail here and a
        // longer one at the next check.
        driver.advanceBy(139);
        EXPECT_NE(editor.shownRailWidth(), open ? 128 : 0) << "still moving at 279 ms";
        driver.advanceBy(1);
        EXPECT_EQ(editor.shownRailWidth(), open ? 128 : 0) << released;
        EXPECT_EQ(editor.canvas()->geometry().left(), open ? 140 : 0);
        // Back to open for the next round.
        if (!open)
            editor.railHandleTap();
        driver.advanceBy(300);
    }
}

TEST_F(EditorBuildTest, WithReducedMotionTheRailSettlesAtOnce) {
    series::SeriesMotion::setReduced(true);
    EditorScreenState& editor = openAt(1000);
    editor.railDragStart();
    editor.railDragUpdate(-70);  // 58 wide
    editor.railDragEnd();
    EXPECT_FALSE(editor.chromeState().railOpen());
    EXPECT_EQ(editor.shownRailWidth(), 0);
    EXPECT_EQ(editor.canvas()->geometry(), editor.rect());
    // A left hand drags the other way.
    NotesAppearance::instance().handedness = QStringLiteral("left");
    editor.railDragStart();
    editor.railDragUpdate(-64);
    editor.railDragEnd();
    EXPECT_TRUE(editor.chromeState().railOpen());
    EXPECT_EQ(editor.shownRailWidth(), 128);
    EXPECT_EQ(editor.canvas()->geometry(), QRect(0, 0, 860, 700));
}

TEST_F(EditorBuildTest, TheLassoActionBarNeedsASelectionOrThreeLassoPoints) {
    EditorScreenState& editor = openAt(1000);
    editor.setState([&] {
        editor.tools().setTool(Tool::select);
        editor.selection().setSelectionRect(QRectF(10, 10, 20, 20));
        // A rectangle with two points is not enough; the third point makes the difference, with no
        // stroke selected.
        editor.selection().setLassoPath({QPointF(10, 10), QPointF(30, 30)});
    });
    EXPECT_FALSE(editor.lassoBarShown());
    editor.setState([&] { editor.selection().addLassoPoint(QPointF(10, 30)); });
    EXPECT_TRUE(editor.lassoBarShown());
    // Not while a contact is down, not in reading mode.
    editor.pointerRouter().holdContact(7);
    EXPECT_FALSE(editor.lassoBarShown());
    editor.pointerRouter().releaseContact();
    editor.tools().setEditing(false);
    EXPECT_FALSE(editor.lassoBarShown());
    editor.tools().setEditing(true);
    // Selected strokes show it with a two-point lasso too.
    editor.selection().setLassoPath({QPointF(10, 10), QPointF(30, 30)});
    // The page is blank, so index 0 names no stroke; a selection set that is not empty is enough
    // for the bar.
    editor.selection().addInk(0);
    EXPECT_TRUE(editor.lassoBarShown());
}

TEST_F(EditorBuildTest, APressOutsideThePageActionColumnClosesItAndDropsAStaleSelection) {
    EditorScreenState& editor = openAt(1000);
    editor.setState([&] {
        editor.chromeState().setPageActionsShown(true);
        editor.selection().setSelectionRect(QRectF(10, 10, 20, 20));
        editor.selection().addInk(0);
        editor.saves().setSavedMarkForTesting(true);
    });
    ASSERT_TRUE(editor.chromeState().pageActionColumn());
    EXPECT_EQ(editor.chromeState().pageActionColumn()->geometry(), QRect(128 + 20, 0, 104, 700));
    QWidget* duplicate = editor.chromeState().pageActionKeys().value(QStringLiteral("duplicate"));
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->size(), QSize(72, 62));

    // A press on a button keeps the column.
    const QPoint onButton = duplicate->mapTo(window.get(), duplicate->rect().center());
    editor.pointerRouter().editorPointerDown(1, onButton);
    EXPECT_TRUE(editor.chromeState().pageActionsShown());
    EXPECT_FALSE(editor.chromeState().pageActionsDismissed());
    EXPECT_FALSE(editor.saves().savedMark()) << "the manual-save badge goes at the next press";

    // A press far from the column and the selection closes it and drops the selection.
    const int downs = editor.saves().pointerDownCount();
    editor.pointerRouter().editorPointerDown(2, QPointF(900, 600));
    EXPECT_FALSE(editor.chromeState().pageActionsShown());
    EXPECT_TRUE(editor.chromeState().pageActionsDismissed());
    EXPECT_FALSE(editor.chromeState().pageActionColumn());
    EXPECT_FALSE(editor.selection().selectionRect());
    EXPECT_TRUE(editor.selection().selectedInks().isEmpty());
    EXPECT_EQ(editor.saves().pointerDownCount(), downs + 1);

    // The pointer that draws a lasso keeps its rectangle.
    editor.setState([&] {
        editor.tools().setTool(Tool::select);
        editor.selection().setSelectionRect(QRectF(10, 10, 0, 0));
        editor.pointerRouter().holdContact(5);
    });
    // This press is far from the rectangle too; the rectangle stays because pointer 5 is already
    // the held contact.
    editor.pointerRouter().editorPointerDown(5, QPointF(500, 300));
    EXPECT_TRUE(editor.selection().selectionRect());
    editor.pointerRouter().releaseContact();
}

// A claim is how an owner tells the router that pointer-downs concern it. It has to come and go
// with the state behind it: one left behind would have the owner asked for nothing, and a missing
// one would leave it unasked.
TEST_F(EditorBuildTest, EachOwnerClaimsPointerDownsWhileItHoldsSomethingAndWithdrawsWhenItLetsGo) {
    EditorScreenState& editor = openAt(1000);
    const PointerRouter& router = editor.pointerRouter();
    // A claim kind left out of this list would escape the checks below, so a new kind belongs here
    // too.
    const PointerClaim all[] = {PointerClaim::commentPointers, PointerClaim::selection, PointerClaim::editedText,
                                PointerClaim::zoomPanePointer, PointerClaim::chrome};
    auto claims = [&] {
        QList<PointerClaim> held;
        for (const PointerClaim claim : all)
            if (router.claimed(claim))
                held << claim;
        return held;
    };
    ASSERT_TRUE(claims().isEmpty()) << "an editor with nothing open claims nothing";
    const NoteTextPtr box = std::make_shared<NoteText>(QStringLiteral("a"), 0xFF000000, 10, 10);
    const struct {
        const char* what;
        PointerClaim claim;
        std::function<void()> open;
        std::function<void()> close;
    } cases[] = {
        {"a comment view's pointer", PointerClaim::commentPointers, [&] { editor.comments().claimPointer(40); },
         [&] { editor.comments().releasePointer(40); }},
        {"comment pointers forgotten", PointerClaim::commentPointers, [&] { editor.comments().claimPointer(41); },
         [&] { editor.comments().forgetPointers(); }},
        {"a selection", PointerClaim::selection,
         [&] { editor.setState([&] { editor.selection().setSelectionRect(QRectF(10, 10, 20, 20)); }); },
         [&] { editor.setState([&] { editor.selection().clear(); }); }},
        {"an edited box", PointerClaim::editedText, [&] { editor.textEdit().setEditedText(box); },
         [&] { editor.textEdit().finish(); }},
        {"a new box", PointerClaim::editedText, [&] { editor.textEdit().beginNewText(box); },
         [&] { editor.textEdit().setEditedText(nullptr); }},
        {"the zoom window's pointer", PointerClaim::zoomPanePointer,
         [&] { editor.writingZoom().setZoomPanePointerForTesting(3); },
         [&] { editor.writingZoom().setZoomPanePointerForTesting(std::nullopt); }},
        {"the page actions", PointerClaim::chrome,
         [&] { editor.setState([&] { editor.chromeState().setPageActionsShown(true); }); },
         [&] { editor.setState([&] { editor.chromeState().setPageActionsShown(false); }); }},
        {"the dismissal mark", PointerClaim::chrome, [&] { editor.chromeState().setPageActionsDismissed(true); },
         [&] { editor.chromeState().setPageActionsDismissed(false); }},
        {"the control mark", PointerClaim::chrome, [&] { editor.chromeState().setPointerOnControl(true); },
         [&] { editor.chromeState().setPointerOnControl(false); }},
        {"the audio review", PointerClaim::chrome, [&] { editor.chromeState().setAudioReview(true); },
         [&] { editor.chromeState().setAudioReview(false); }},
    };
    for (const auto& c : cases) {
        c.open();
        // The whole list is compared, so a change that raised some other claim as well would fail
        // too.
        EXPECT_EQ(claims(), QList<PointerClaim>{c.claim}) << c.what;
        c.close();
        EXPECT_TRUE(claims().isEmpty()) << c.what;
    }
}

TEST_F(EditorBuildTest, APressWithNoSelectionShownAsksNoneOfItsControlsAndAShownOneStillKeepsOrDropsIt) {
    lastNote = blankNotebook();
    EditorScreenState& editor = open(lastNote);
    int asked = 0;
    bool onProbe = false;
    // The probe counts each question put to it and answers with onProbe whatever the point, so the
    // test decides what counts as a hit.
    editor.selection().registerControl(QStringLiteral("probe"), [&](QPointF) {
        ++asked;
        return onProbe;
    });
    // A pen stroke and a press on the chrome with nothing selected: no control is asked.
    script().penDown(toCanvas({100, 100}), series::testing::PenSample(0.5));
    script().wait(8);
    script().penMove(toCanvas({160, 110}), series::testing::PenSample(0.5));
    script().wait(8);
    script().penUp(toCanvas({160, 110}), series::testing::PenSample(0));
    editor.pointerRouter().editorPointerDown(std::nullopt, QPointF(500, 20));
    EXPECT_EQ(asked, 0);
    // The stroke exists, so the zero above does not come from pen input that failed to arrive.
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_FALSE(editor.chromeState().pointerOnControl());

    // A shown selection asks its controls: one that is hit keeps it, a press elsewhere
    // drops it.
    editor.setState([&] {
        editor.selection().select({0}, {});
        editor.selection().setSelectionRect(editor.selection().selectedBounds());
    });
    ASSERT_TRUE(editor.selection().selectionRect());
    onProbe = true;
    editor.pointerRouter().editorPointerDown(std::nullopt, QPointF(500, 20));
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(editor.chromeState().pointerOnControl());
    EXPECT_TRUE(editor.selection().hasItems());
    onProbe = false;
    asked = 0;
    // Page point (600, 900) lies far from the stroke between (100, 100) and (160, 110); it goes
    // from page to canvas to window coordinates before the router gets it.
    editor.pointerRouter().editorPointerDown(9, canvas().mapTo(window.get(), toCanvas({600, 900}).toPoint()));
    EXPECT_GT(asked, 0);
    EXPECT_FALSE(editor.chromeState().pointerOnControl());
    EXPECT_FALSE(editor.selection().hasItems());
    // Dropped, it asks nothing again.
    asked = 0;
    editor.pointerRouter().editorPointerDown(10, canvas().mapTo(window.get(), toCanvas({600, 900}).toPoint()));
    EXPECT_EQ(asked, 0);
}

TEST_F(EditorBuildTest, APageActionDoesNothingWhileBusy) {
    EditorScreenState& editor = openAt(1000);
    editor.setState([&] {
        editor.chromeState().setPageActionsShown(true);
        editor.setBusy(true);
    });
    QWidget* duplicate = editor.chromeState().pageActionKeys().value(QStringLiteral("duplicate"));
    ASSERT_TRUE(duplicate);
    EXPECT_FALSE(duplicate->isEnabled());
    // Called directly, since a disabled button would swallow a click: pageAction() has to refuse
    // by itself while busy. The column still being shown is the sign that it did nothing, because
    // an action carried out closes it.
    editor.pageAction(QStringLiteral("duplicate"));
    EXPECT_TRUE(editor.chromeState().pageActionsShown());
    editor.setState([&] { editor.setBusy(false); });
    // The button fetched while busy is used again after a rebuild, so the column has to update its
    // buttons in place.
    EXPECT_TRUE(duplicate->isEnabled());
    editor.pageAction(QStringLiteral("duplicate"));
    EXPECT_FALSE(editor.chromeState().pageActionsShown());
}

TEST_F(EditorBuildTest, TheEyedropperOverlayTakesEveryPointerAndEndsWithTheColourOrNothing) {
    EditorScreenState& editor = openAt(1000);
    for (const bool cancel : {false, true}) {
        QImage picture(editor.canvas()->size(), QImage::Format_ARGB32);
        picture.fill(QColor(0x11, 0x22, 0x33));
        // The future stays open until the overlay is answered; a pick ends it with the colour and
        // a cancel with nullopt.
        QFuture<std::optional<quint32>> result = editor.colorSampler().sampleImageForTesting(picture);
        ASSERT_TRUE(editor.chromeState().eyedropperOverlay());
        // Every point of the screen, chrome included, lies on the overlay.
        EXPECT_EQ(window->childAt(40, 40), editor.chromeState().eyedropperOverlay());
        if (cancel) {
            QWidget* close = editor.chromeState().eyedropperOverlay()->findChild<QWidget*>(QStringLiteral("eyedropper-cancel"));
            ASSERT_TRUE(close);
            QTest::mouseClick(close, Qt::LeftButton);
        } else {
            const QPoint inCanvas = editor.chromeState().eyedropperOverlay()->mapFromGlobal(editor.canvas()->mapToGlobal(QPoint(100, 100)));
            QTest::mousePress(editor.chromeState().eyedropperOverlay(), Qt::LeftButton, {}, inCanvas);
            // The release still goes to the overlay, so the overlay has to outlive the press;
            // moving 20 on the way does not spoil the pick.
            QTest::mouseRelease(editor.chromeState().eyedropperOverlay(), Qt::LeftButton, {}, inCanvas + QPoint(20, 0));
        }
        EXPECT_FALSE(editor.chromeState().eyedropperOverlay());
        ASSERT_EQ(testing_support::waitFor(result), cancel ? std::nullopt : std::optional<quint32>(0xFF112233));
    }
}

}  // namespace
