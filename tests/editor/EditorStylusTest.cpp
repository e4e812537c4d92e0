// The stylus channel with a fake native side on the same channel: the shortcut gesture,
// the eraser's return to a saved pen, and images dropped on the window.

#include "EditorInputFixture.h"

#include "editor/EditorPhotos.h"
#include "editor/WritingZoom.h"
#include "editor/SavedPen.h"
#include "engine/Messenger.h"
#include "model/NoteText.h"
#include "support/FakeChannel.h"

#include <QBuffer>
#include <QCborMap>
#include <QImage>

#include <boost/json/parse.hpp>

using namespace notes;

namespace {

// The tests play the native side of this channel: call() invokes a method on the fake platform's
// messenger, the handler the editors installed there answers it, and the test then reads the
// tools, the page or the undo history. Taking the name from the editor's own constant keeps both
// ends on the same channel.
const QString kChannel = QString::fromLatin1(EditorScreenState::kPencilChannel);

// Encodes a real PNG in memory, so a dropped picture gets through image decoding. The tests choose
// the two sizes for their proportions, such as 40 by 20 for a height half the width.
QByteArray pngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// Parsing keeps the kind of a number: 4280564791 arrives as an integer and 4280564791.0 as a
// double. Malformed text throws and so fails the test that holds it.
boost::json::object penMap(const char* json) { return boost::json::parse(json).as_object(); }

// Adds the fake native platform to the editor input fixture. State also lives outside the fixture,
// in the NotesAppearance singleton and in the static record of the last active editor, which
// decides who gets the shortcut. Tests that loop over cases therefore close their editor after
// each round.
class EditorStylusTest : public notes::testing::EditorInputFixture {
protected:
    void TearDown() override {
        // The base teardown goes first; the static records below are expected to be empty once it
        // has run.
        EditorInputFixture::TearDown();
        // Nothing is left for a later test: the handler holds no editor.
        ASSERT_TRUE(EditorScreenState::dropEditors().isEmpty());
        ASSERT_EQ(EditorScreenState::lastActiveEditor(), nullptr);
    }

    // What the native side would send; the answer once the editor has handled it.
    engine::MethodResult call(const QString& method, const QCborValue& arguments = {}) {
        // Without arguments an undefined CBOR value is sent. The wait means that a test can check
        // the editor's state directly after this returns.
        return testing_support::waitFor(native.messenger().invoke(kChannel, method, arguments));
    }

    // A drop map at a window point.
    static QCborMap drop(QPointF windowPoint, const QByteArray& bytes, double width = 0) {
        QCborMap map;
        map.insert(QStringLiteral("x"), windowPoint.x());
        map.insert(QStringLiteral("y"), windowPoint.y());
        map.insert(QStringLiteral("bytes"), bytes);
        // Without a positive width the key is left out, and the editor has to settle the picture's
        // size itself.
        if (width > 0)
            map.insert(QStringLiteral("width"), width);
        return map;
    }

    // The window point of a page point of the given editor's current page.
    QPointF windowPoint(EditorScreenState& state, QPointF pagePoint) {
        // Goes through three spaces: page units are scaled and moved to the page box, the view
        // transform takes that to the canvas, and mapTo adds the canvas's place in the window.
        // With a page box at (20, 10), scale 0.5 and no pan or zoom, (400, 500) becomes (220, 260)
        // on the canvas, and (720, 260) in the window for a canvas at (500, 0). The canvas must be
        // a descendant of the window.
        PageCanvas& canvas = *state.canvas();
        const CanvasLayout& layout = canvas.layout();
        const QPointF onCanvas = canvas.viewTransform().map(layout.pageBox.topLeft() + pagePoint * layout.pageScale);
        return canvas.mapTo(window.get(), onCanvas);
    }

    // Photos share the texts list with the text boxes, so the length of the list would not do as a
    // count.
    static int photos(const NotePagePtr& page) {
        return int(std::count_if(page->texts.begin(), page->texts.end(),
                                 [](const NoteTextPtr& object) { return object->isPhoto(); }));
    }

    // Before the editors: their handler is installed on this messenger.
    testing_support::FakePlatform native;
};

// Stylus shortcut -------------------------------------------------------------------------

TEST_F(EditorStylusTest, ShortcutFromAPenChoosesTheEraserOfThePreferences) {
    NotesAppearance::instance().pencilShortcutEraser = QStringLiteral("partial");
    NotesAppearance::instance().eraserWidth = 7;
    EditorScreenState& state = open(blankNotebook());
    state.chooseTool(Tool::marker);

    EXPECT_TRUE(call(QStringLiteral("toggleEraser")).isSuccess());
    EXPECT_EQ(state.tools().tool(), Tool::eraser);
    EXPECT_EQ(state.tools().eraserMode(), EraserMode::partial);
    // While the eraser is chosen, penWidth() gives the eraser's width, here the 7 from the
    // preferences.
    EXPECT_EQ(state.tools().penWidth(), 7);
}

TEST_F(EditorStylusTest, ShortcutFromTheEraserWithoutShortcutPenOrLastPenKeepsThePenSettings) {
    EditorScreenState& state = open(blankNotebook());
    // The tools are set directly, not through chooseTool, because this case needs an editor with
    // no remembered pen; the assert below confirms that. With nothing to go back to, the shortcut
    // may change the tool and must leave kind, colour and width as they are.
    state.setState([&] {
        state.tools().setTool(Tool::eraser);
        state.tools().setPenKind(PenKind::fountain);
        state.tools().setPenColor(0xFF112233);
        state.tools().setPenWidth(5);
    });
    ASSERT_FALSE(state.tools().lastPen());

    call(QStringLiteral("toggleEraser"));
    EXPECT_EQ(state.tools().tool(), Tool::pen);
    EXPECT_EQ(state.tools().penKind(), PenKind::fountain);
    EXPECT_EQ(state.tools().penColor(), 0xFF112233u);
    EXPECT_EQ(state.tools().penWidth(), 5);
}

TEST_F(EditorStylusTest, ShortcutTwiceReturnsToTheRememberedPen) {
    EditorScreenState& state = open(blankNotebook());
    state.chooseTool(Tool::marker);
    // Five values are set apart from the tool, so that the return has to restore the whole pen and
    // not just the marker tool.
    state.setState([&] {
        state.tools().setPenKind(PenKind::marker);
        state.tools().setPenColor(0x80FFEE00);
        state.tools().setPenWidth(24);
        state.tools().setLinePattern(LineStyle{.mode = LineMode::fine});
        state.tools().setPenSensitivity(0.3);
    });

    call(QStringLiteral("toggleEraser"));
    ASSERT_EQ(state.tools().tool(), Tool::eraser);
    // The eraser shows its own width of 12 in place of the marker's 24, so the second toggle has
    // to fetch 24 from the remembered pen.
    EXPECT_EQ(state.tools().penWidth(), 12);
    call(QStringLiteral("toggleEraser"));
    EXPECT_EQ(state.tools().tool(), Tool::marker);
    EXPECT_EQ(state.tools().penKind(), PenKind::marker);
    EXPECT_EQ(state.tools().penColor(), 0x80FFEE00u);
    EXPECT_EQ(state.tools().penWidth(), 24);
    EXPECT_EQ(state.tools().linePattern(), LineStyle{.mode = LineMode::fine});
    EXPECT_EQ(state.tools().penSensitivity(), 0.3);
}

// The shortcut pen names the tool by its kind; a stored entry that does not read is passed over.
TEST_F(EditorStylusTest, ShortcutPenChoosesTheToolOfItsKind) {
    struct Case {
        const char* pen;
        Tool tool;
        const char* kind;
    } cases[] = {
        {R"({"id":"s","kind":"cover","color":4278190335,"width":40,"pattern":"solid","sensitivity":0.5})", Tool::cover,
         "cover"},
        {R"({"id":"s","kind":"marker","color":4278190335,"width":40,"pattern":"solid","sensitivity":0.5})",
         Tool::marker, "marker"},
        {R"({"id":"s","kind":"pencil","color":4278190335,"width":4,"pattern":"solid","sensitivity":0.5})", Tool::pen,
         "pencil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pen);
        NotesAppearance& appearance = NotesAppearance::instance();
        // Two entries share the id "s". The first has a kind that does not read as a pen, so the
        // search must go on to the second and not stop at the first matching id.
        appearance.pens = {penMap(R"({"id":"s","kind":"laser"})"), penMap(c.pen)};
        appearance.pencilShortcutPen = QStringLiteral("s");
        // Cleared so that the check at the end of the round proves the shortcut itself made the
        // pen the selected one.
        appearance.selectedPen.reset();
        EditorScreenState& state = open(blankNotebook());
        // No case expects the hand, so a shortcut that did nothing would be noticed. With a
        // shortcut pen set, the gesture leads from here to that pen and not to the eraser.
        state.setState([&] { state.tools().setTool(Tool::hand); });

        call(QStringLiteral("toggleEraser"));
        EXPECT_EQ(state.tools().tool(), c.tool);
        EXPECT_EQ(penKindName(state.tools().penKind()), QString::fromLatin1(c.kind));
        // JSON has no hexadecimal numbers: 4278190335 is 0xFF0000FF, opaque blue with the alpha in
        // the top byte.
        EXPECT_EQ(state.tools().penColor(), 0xFF0000FFu);
        EXPECT_EQ(state.tools().penSensitivity(), 0.5);
        EXPECT_EQ(appearance.selectedPen, QStringLiteral("s"));
        // An editor that is opened does not take over from the last active one, so this round's
        // editor would receive the next round's shortcut if it stayed.
        editors.clear();
    }
}

TEST_F(EditorStylusTest, ShortcutInReadingModeOrWithTheWritingZoomWindowDoesNothing) {
    EditorScreenState& state = open(blankNotebook());
    state.setState([&] { state.tools().setEditing(false); });
    call(QStringLiteral("toggleEraser"));
    EXPECT_EQ(state.tools().tool(), Tool::pen);

    state.setState([&] {
        // Editing is turned on again so that the pointer held by the writing zoom is the one thing
        // that blocks the second shortcut.
        state.tools().setEditing(true);
        state.writingZoom().setZoomPanePointerForTesting(9);
    });
    call(QStringLiteral("toggleEraser"));
    EXPECT_EQ(state.tools().tool(), Tool::pen);
}

TEST_F(EditorStylusTest, ShortcutActsOnTheLastActiveEditorOnly) {
    EditorScreenState& left = open(blankNotebook(), QRect(0, 0, 500, 700));
    EditorScreenState& right = open(blankNotebook(), QRect(500, 0, 500, 700));
    // Opening the right editor has not made it the active one; the left, opened first, still is.
    ASSERT_EQ(EditorScreenState::lastActiveEditor(), &left);
    // The right editor already has the pen, so this changes no tool, but it counts as use and
    // makes the right editor the target of the shortcut.
    right.chooseTool(Tool::pen);  // takes input

    call(QStringLiteral("toggleEraser"));
    EXPECT_EQ(left.tools().tool(), Tool::pen);
    EXPECT_EQ(right.tools().tool(), Tool::eraser);
}

TEST_F(EditorStylusTest, ShortcutDuringAStrokeKeepsTheStrokeFirst) {
    EditorScreenState& state = open(blankNotebook());
    const int before = int(page()->ink.size());
    send(event(Kind::Stylus, Phase::Down, {100, 100}, 1000));
    send(event(Kind::Stylus, Phase::Move, {140, 110}, 1010));
    send(event(Kind::Stylus, Phase::Move, {180, 130}, 1020));
    // No Up event has been sent, so the stroke is still being drawn when the shortcut arrives.
    ASSERT_TRUE(state.liveInk());

    call(QStringLiteral("toggleEraser"));
    // The shortcut itself finishes the stroke: it is added to the page, the live ink is gone and
    // the router lets go of the pointer, all before a pen-up.
    EXPECT_EQ(page()->ink.size(), before + 1);
    EXPECT_FALSE(state.liveInk());
    EXPECT_FALSE(state.pointerRouter().contactPointer());
    EXPECT_EQ(state.tools().tool(), Tool::eraser);
    // The kept stroke is the one undo step; the change of tool adds none.
    EXPECT_EQ(state.undoHistory().undoEntries().size(), 1);
}

// A native side on the channel still gets the editor's calls; its calls reach the editor.
TEST_F(EditorStylusTest, ANativeSideOnTheChannelKeepsTheEditorsCalls) {
    // The native side refuses whatever it is asked. It is set up before the editors open, so that
    // their attach calls already meet the refusal.
    native.answer(kChannel, [](const engine::MethodCall&) { return engine::MethodResult::error(QStringLiteral("no")); });
    EditorScreenState& first = open(blankNotebook(), QRect(0, 0, 500, 700));
    open(blankNotebook(), QRect(500, 0, 500, 700));
    // Two editors make two attach calls. The test waits for the count because the calls need not
    // have arrived when open() returns.
    ASSERT_TRUE(testing_support::waitUntil([&] { return native.calls(kChannel).size() == 2; }));
    EXPECT_EQ(native.calls(kChannel)[0].method, QStringLiteral("attach"));
    EXPECT_EQ(native.calls(kChannel)[1].method, QStringLiteral("attach"));

    EXPECT_TRUE(call(QStringLiteral("toggleEraser")).isSuccess());
    EXPECT_EQ(first.tools().tool(), Tool::eraser);
    // The shortcut went towards the editor, so the list of calls received by the native side has
    // not grown.
    EXPECT_EQ(native.calls(kChannel).size(), 2);
}

// Eraser return ----------------------------------------------------------------------------

TEST_F(EditorStylusTest, EraserReturnsToTheNamedSavedPen) {
    NotesAppearance& appearance = NotesAppearance::instance();
    appearance.pens = {penMap(R"({"id":"p1","kind":"pen"})"),
                       penMap(R"({"id":"m1","kind":"marker","color":2164260608,"width":30,"pattern":"coarse"})")};
    EditorScreenState& state = open(blankNotebook());

    struct Case {
        bool on;
        std::optional<QString> returnPen;
        std::optional<QString> selected;
        Tool tool;
    } cases[] = {
        {false, QStringLiteral("m1"), QStringLiteral("p1"), Tool::eraser},  // off: stays
        {true, QStringLiteral("gone"), QStringLiteral("p1"), Tool::eraser}, // no such pen: stays
        {true, std::nullopt, std::nullopt, Tool::eraser},                   // no pen named at all
        {true, std::nullopt, QStringLiteral("p1"), Tool::pen},              // the selected pen
        {true, QStringLiteral("m1"), QStringLiteral("p1"), Tool::marker},   // the named pen
    };
    // The cases share one editor and their order matters: the checks after the loop read what the
    // last case, the return to "m1", left behind.
    for (const Case& c : cases) {
        appearance.eraserReturn = c.on;
        appearance.eraserReturnPen = c.returnPen;
        appearance.selectedPen = c.selected;
        // Chosen anew for each case, as a case that returned to a pen has left the eraser.
        state.setState([&] { state.tools().setTool(Tool::eraser); });
        state.returnFromEraser();
        EXPECT_EQ(state.tools().tool(), c.tool);
    }
    // The pen taken becomes the selected one, with all its values.
    EXPECT_EQ(appearance.selectedPen, QStringLiteral("m1"));
    EXPECT_EQ(state.tools().penKind(), PenKind::marker);
    // The same number as in the stored entry, 0x80FFFF00: a half-transparent yellow.
    EXPECT_EQ(state.tools().penColor(), 2164260608u);
    EXPECT_EQ(state.tools().penWidth(), 30);
    EXPECT_EQ(state.tools().linePattern(), LineStyle{.mode = LineMode::coarse});
    // The stored entry names no sensitivity, so this is the value a pen gets without one.
    EXPECT_EQ(state.tools().penSensitivity(), 1);
    // Only the eraser returns.
    state.setState([&] { state.tools().setTool(Tool::hand); });
    state.returnFromEraser();
    EXPECT_EQ(state.tools().tool(), Tool::hand);
}

TEST_F(EditorStylusTest, AnEraserPenUpReturnsToThePenButACancelledSweepDoesNot) {
    NotesAppearance& appearance = NotesAppearance::instance();
    appearance.pens = {penMap(R"({"id":"m1","kind":"marker","width":30})")};
    appearance.selectedPen = QStringLiteral("m1");
    appearance.eraserReturn = true;
    EditorScreenState& state = open(blankNotebook());
    state.chooseTool(Tool::eraser);

    // A cancelled sweep is no finished use of the eraser, so the tool must stay although
    // eraserReturn is on.
    stroke(Kind::Stylus, line({100, 100}, {300, 120}), 1000, 8, 1, 0.5, /*cancel=*/true);
    EXPECT_EQ(state.tools().tool(), Tool::eraser);
    // The same sweep with a normal pen-up. Its times start at 3000, after those of the cancelled
    // one. This test names no return pen, so the selected "m1" is taken.
    stroke(Kind::Stylus, line({100, 100}, {300, 120}), 3000);
    EXPECT_EQ(state.tools().tool(), Tool::marker);
    EXPECT_EQ(state.tools().penWidth(), 30);
}

// Image drops -------------------------------------------------------------------------------

TEST_F(EditorStylusTest, ADropReachesOnlyTheEditorUnderThePoint) {
    EditorScreenState& left = open(blankNotebook(), QRect(0, 0, 500, 700));
    EditorScreenState& right = open(blankNotebook(), QRect(500, 0, 500, 700));
    const QByteArray bytes = pngBytes(40, 20);

    // The point is worked out from the right editor's canvas but sent in window coordinates, so
    // the editors have to find out for themselves whose canvas it hits.
    EXPECT_TRUE(call(QStringLiteral("imageDrop"), drop(windowPoint(right, {400, 500}), bytes)).isSuccess());
    EXPECT_EQ(photos(left.page()), 0);
    ASSERT_EQ(photos(right.page()), 1);
    // The left editor was the active one until now; taking a drop counts as use.
    EXPECT_EQ(EditorScreenState::lastActiveEditor(), &right);
    const NoteTextPtr photo = right.page()->texts.last();
    // The photo keeps the dropped bytes as they came, without encoding them again.
    EXPECT_EQ(*photo->photo, bytes);
    EXPECT_EQ(photo->layerId(), right.page()->activeLayerId);
    // The drop point becomes the centre of the photo, not its corner, hence the half width and
    // height.
    EXPECT_NEAR(photo->x + photo->width / 2, 400, 1e-6);
    EXPECT_NEAR(photo->y + photo->height / 2, 500, 1e-6);
    EXPECT_NEAR(photo->height / photo->width, 0.5, 1e-9);
    EXPECT_EQ(right.tools().tool(), Tool::hand);
    // Placing the photo is one undo step, although the tool changes to the hand as well.
    EXPECT_EQ(right.undoHistory().undoEntries().size(), 1);
    EXPECT_FALSE(right.busy());

    // Outside every canvas, and beside the page inside a canvas: nobody takes it.
    EXPECT_TRUE(call(QStringLiteral("imageDrop"), drop({1200, 300}, bytes)).isSuccess());
    // A drop that nobody takes is still answered with success, so the unchanged photo counts below
    // are what show it was ignored.
    EXPECT_TRUE(call(QStringLiteral("imageDrop"), drop(windowPoint(left, {-20, 500}), bytes)).isSuccess());
    EXPECT_EQ(photos(left.page()), 0);
    EXPECT_EQ(photos(right.page()), 1);
}

TEST_F(EditorStylusTest, ADropWithoutNumbersFailsThatCallOnly) {
    EditorScreenState& state = open(blankNotebook());
    const QByteArray bytes = pngBytes(40, 20);
    QCborMap bad = drop(windowPoint(state, {400, 500}), bytes);
    // insert() replaces the number under "x" with text. Text that looks like a number is not
    // converted; the call must fail.
    bad.insert(QStringLiteral("x"), QStringLiteral("400"));

    EXPECT_TRUE(call(QStringLiteral("imageDrop"), bad).isError());
    // The arguments are undefined here, so there is no map to read a point from.
    EXPECT_TRUE(call(QStringLiteral("imageDrop"), QCborValue()).isError());
    EXPECT_EQ(photos(state.page()), 0);
    // A failed call must leave no empty undo step behind.
    EXPECT_TRUE(state.undoHistory().undoEntries().isEmpty());
    // The channel still serves the next call.
    EXPECT_TRUE(call(QStringLiteral("imageDrop"), drop(windowPoint(state, {400, 500}), bytes)).isSuccess());
    EXPECT_EQ(photos(state.page()), 1);
    // Other methods (and the editor's own "attach") are answered with no result.
    const engine::MethodResult other = call(QStringLiteral("attach"));
    EXPECT_TRUE(other.isSuccess());
    EXPECT_TRUE(other.value().isUndefined() || other.value().isNull());
}

TEST_F(EditorStylusTest, RefusedDropsLeaveThePageAlone) {
    const QByteArray bytes = pngBytes(40, 20);
    struct Case {
        const char* name;
        std::function<void(EditorScreenState&)> prepare;
        QByteArray bytes;
    } cases[] = {
        {"busy", [](EditorScreenState& s) { s.setBusy(true); }, bytes},
        {"reading", [](EditorScreenState& s) { s.tools().setEditing(false); }, bytes},
        {"locked layer", [](EditorScreenState& s) { s.page()->drawingLayers.first().locked = true; }, bytes},
        {"empty bytes", [](EditorScreenState&) {}, QByteArray()},
        {"not an image", [](EditorScreenState&) {}, QByteArray("not an image")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorScreenState& state = open(blankNotebook());
        c.prepare(state);
        // A refused drop is not a failed call: the answer is success, and the refusal shows in the
        // missing photo and the empty undo history.
        EXPECT_TRUE(call(QStringLiteral("imageDrop"), drop(windowPoint(state, {400, 500}), c.bytes)).isSuccess());
        EXPECT_EQ(photos(state.page()), 0);
        EXPECT_TRUE(state.undoHistory().undoEntries().isEmpty());
        // The next round needs an editor without this round's changes, such as the busy mark, and
        // without a second canvas under the same window point.
        editors.clear();
    }
}

// A picture one byte over the notebook's limit (as the window's side cuts a longer file)
// is refused with the limit message.
TEST_F(EditorStylusTest, ADropOverTheLimitGivesTheLimitMessage) {
    EditorScreenState& state = open(blankNotebook());
    QByteArray bytes = pngBytes(40, 20);
    // Zero bytes fill the PNG up to kMediaLimit + 1: a picture of 100 bytes gets kMediaLimit - 99
    // more. The data still starts with a valid PNG, so the length is what gets it refused.
    bytes.append(QByteArray(EditorPhotos::kMediaLimit + 1 - bytes.size(), '\0'));
    EXPECT_TRUE(call(QStringLiteral("imageDrop"), drop(windowPoint(state, {400, 500}), bytes)).isSuccess());
    EXPECT_EQ(photos(state.page()), 0);
    EXPECT_TRUE(notices().contains(EditorPhotos::kMediaLimitReached));
    // The refusal must also end the busy state, as a busy editor takes no further drops.
    EXPECT_FALSE(state.busy());
}

TEST_F(EditorStylusTest, ADroppedImageTakesItsShownWidthAndStaysOnThePage) {
    EditorScreenState& state = open(blankNotebook());
    // The size of a shown picture depends on the page scale of this window, so the expected sizes
    // are worked out from it and not written as fixed numbers.
    const double scale = state.viewport().pageScale();
    // Shown 300 logical pixels wide: 300 / scale page units. Dropped on the corner: inside it.
    call(QStringLiteral("imageDrop"), drop(windowPoint(state, {799, 1131}), pngBytes(300, 100), 300));
    ASSERT_EQ(photos(state.page()), 1);
    const NoteTextPtr photo = state.page()->texts.last();
    EXPECT_NEAR(photo->width, 300 / scale, 1e-6);
    EXPECT_NEAR(photo->height, 100 / scale, 1e-6);
    // The photo would be centred on (799, 1131) and is pushed back until it fits the 800 by 1132
    // page. At a scale of 0.5 it is 600 by 200 units; its right edge would lie at 1099, so x
    // becomes 200, and y becomes 932 in the same way.
    EXPECT_NEAR(photo->x + photo->width, 800, 1e-6);
    EXPECT_NEAR(photo->y + photo->height, 1132, 1e-6);
    // Taller than the page: fitted to the page's height.
    call(QStringLiteral("imageDrop"), drop(windowPoint(state, {10, 10}), pngBytes(10, 100), 5000));
    const NoteTextPtr tall = state.page()->texts.last();
    EXPECT_NEAR(tall->height, 1132, 1e-6);
    // The picture is ten times as high as wide, so a height cut to 1132 gives a width of 113.2.
    // Centred on (10, 10) it would start at -46.6 and -556, and both are raised to 0.
    EXPECT_NEAR(tall->width, 113.2, 1e-6);
    EXPECT_EQ(tall->x, 0);
    EXPECT_EQ(tall->y, 0);
}

TEST_F(EditorStylusTest, DropsOnOneEditorRunOneAfterAnother) {
    EditorScreenState& state = open(blankNotebook());
    const QPointF at = windowPoint(state, {400, 500});
    // Both drops are sent before either is waited for, so the second can arrive while the first is
    // still being handled.
    QFuture<engine::MethodResult> first =
        native.messenger().invoke(kChannel, QStringLiteral("imageDrop"), drop(at, pngBytes(40, 20)));
    QFuture<engine::MethodResult> second =
        native.messenger().invoke(kChannel, QStringLiteral("imageDrop"), drop(at, pngBytes(20, 40)));
    // The second is awaited first; the order of the photos must come from the order of sending,
    // not from the order of waiting.
    EXPECT_TRUE(testing_support::waitFor(second).isSuccess());
    EXPECT_TRUE(testing_support::waitFor(first).isSuccess());
    ASSERT_EQ(photos(state.page()), 2);
    // The two pictures differ in shape so that they can be told apart: the wide one was sent first
    // and must lie first in the list, the tall one after it.
    EXPECT_LT(state.page()->texts[0]->height, state.page()->texts[0]->width);
    EXPECT_GT(state.page()->texts[1]->height, state.page()->texts[1]->width);
}

// Saved pens --------------------------------------------------------------------------------

TEST(SavedPenTest, ReadsWhatIsValidAndClampsTheRest) {
    struct Case {
        const char* json;
        // No value means that the whole entry is refused: the id is missing or no string, or the
        // kind is not one of a pen. Other faults cost just the field. A width of 250 becomes 100
        // for a marker but 20 for a pen, 0.2 becomes 1, a sensitivity of 2 or -1 becomes 1 or 0,
        // and an unreadable sensitivity or pattern falls back to the default.
        std::optional<SavedPen> pen;
    } cases[] = {
        {R"({"id":3,"kind":"pen"})", std::nullopt},
        {R"({"id":"e","kind":"eraser-stroke"})", std::nullopt},
        {R"({"id":"l","kind":"laser"})", std::nullopt},
        {R"({"kind":"pen"})", std::nullopt},
        {R"({"id":"m","kind":"marker","width":250})", SavedPen{.id = "m", .kind = DockEntryKind::marker, .width = 100}},
        {R"({"id":"p","kind":"pen","width":250})", SavedPen{.id = "p", .kind = DockEntryKind::pen, .width = 20}},
        {R"({"id":"p","kind":"pen","width":0.2})", SavedPen{.id = "p", .kind = DockEntryKind::pen, .width = 1}},
        {R"({"id":"p","kind":"pen","color":4280564791.0,"sensitivity":2})",
         SavedPen{.id = "p", .kind = DockEntryKind::pen, .color = 0xFF243C37, .sensitivity = 1}},
        {R"({"id":"p","kind":"pen","color":2164260608,"sensitivity":-1})",
         SavedPen{.id = "p", .kind = DockEntryKind::pen, .color = 0x80FFFF00, .sensitivity = 0}},
        {R"({"id":"p","kind":"pen","sensitivity":"x","pattern":"wave:40"})",
         SavedPen{.id = "p", .kind = DockEntryKind::pen, .pattern = "wave:40"}},
        {R"({"id":"p","kind":"pen","pattern":"dotted"})", SavedPen{.id = "p", .kind = DockEntryKind::pen}},
        {R"({"id":"p","kind":"pen","pattern":5})", SavedPen{.id = "p", .kind = DockEntryKind::pen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // Whole pens are compared, so the fields that an expected pen leaves out are checked
        // against their defaults too.
        EXPECT_EQ(SavedPen::read(penMap(c.json)), c.pen);
    }
    // The stored form reads back as the same pen.
    const SavedPen pen{.id = "b", .kind = DockEntryKind::brush, .color = 0x80123456, .width = 7.5, .pattern = "fine",
                       .sensitivity = 0.25};
    // The width 7.5 and the sensitivity 0.25 are exact in binary, so rounding cannot disturb the
    // comparison.
    EXPECT_EQ(SavedPen::read(pen.toJson()), pen);
}

}  // namespace
