// The editor with its pen dock: a pen chosen in the dock is the pen the next stroke is
// written with, the erasers set the eraser and its width, and the dock keeps its state
// when the chrome hands it a new parent.
//
// With QV_PEN_DOCK_SHOW_MS set, the scenario stays on screen that long after every step
// (for screenshots under a real display).

#include "EditorInputFixture.h"

#include "editor/PenDock.h"

#include <QElapsedTimer>

using namespace notes;

namespace {

class EditorPenDockTest : public notes::testing::EditorInputFixture {
protected:
    void SetUp() override {
        EditorInputFixture::SetUp();
        previousFolder = NotesAppearance::instance().supportFolder();
        NotesAppearance::instance().setSupportFolder(folder.path());
    }
    void TearDown() override {
        EditorInputFixture::TearDown();
        NotesAppearance::instance().setSupportFolder(previousFolder);
    }

    // Holds the window on screen for a screenshot when asked to.
    static void showFor() {
        const int ms = qEnvironmentVariableIntValue("QV_PEN_DOCK_SHOW_MS");
        if (ms <= 0)
            return;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    void tapSlot(PenDock& dock, const QString& id) {
        QWidget* slot = dock.slotOf(id);
        ASSERT_TRUE(slot) << id.toStdString();
        series::testing::PointerScript tap(slot, series::testing::PointerScript::Route::Window);
        tap.tap(series::testing::PointerScript::Kind::Mouse, QPointF(slot->width(), slot->height()) / 2);
        timers.advance(400);
    }

    QString previousFolder;
};

}  // namespace

TEST_F(EditorPenDockTest, AStrokeAfterChoosingTheFountainPenIsAFountainStroke) {
    if (qEnvironmentVariableIsSet("QV_PEN_DOCK_EDGE"))
        NotesAppearance::instance().penDock = qEnvironmentVariable("QV_PEN_DOCK_EDGE");
    EditorScreenState& state = open(blankNotebook());
    PenDock* dock = state.penDock(&state);
    ASSERT_TRUE(dock);
    ASSERT_TRUE(dock->isVisible());
    QCoreApplication::processEvents();
    showFor();

    tapSlot(*dock, QStringLiteral("fountain"));
    EXPECT_EQ(state.tools().penKind(), PenKind::fountain);
    EXPECT_EQ(state.tools().tool(), Tool::pen);
    // The chrome rebuilds with the editor's new pen: the same dock, now with the fountain
    // pen raised.
    EXPECT_EQ(state.penDock(&state), dock);
    EXPECT_EQ(dock->raisedId(), "fountain");

    auto& s = script();
    s.penDown(toCanvas({150, 500}), series::testing::PenSample(0.3));
    for (int i = 1; i <= 24; ++i) {
        s.wait(8);
        s.penMove(toCanvas({150.0 + i * 15, 500 + 40 * std::sin(i * 0.35)}),
                  series::testing::PenSample(0.3 + 0.5 * std::sin(i * 0.13)));
    }
    s.wait(8);
    s.penUp(toCanvas({510, 500}), series::testing::PenSample(0));
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink.last()->penStyle(), "fountain");
    state.penDock(&state);
    QCoreApplication::processEvents();
    showFor();
}

TEST_F(EditorPenDockTest, MarkersErasersAndANewParent) {
    EditorScreenState& state = open(blankNotebook());
    NotesAppearance::instance().eraserWidth = 9;
    PenDock* dock = state.penDock(&state);
    ASSERT_TRUE(dock);
    dock->select(QStringLiteral("marker"));
    EXPECT_EQ(state.tools().tool(), Tool::marker);
    EXPECT_EQ(state.tools().penKind(), PenKind::marker);
    dock->tapEraser(EraserMode::partial);
    EXPECT_EQ(state.tools().tool(), Tool::eraser);
    EXPECT_EQ(state.tools().eraserMode(), EraserMode::partial);
    EXPECT_EQ(state.tools().penWidth(), 9);
    // Still shown while erasing; gone (state kept) under another tool.
    EXPECT_TRUE(state.penDock(&state)->isVisible());
    EXPECT_EQ(dock->raisedId(), "@eraser-partial");
    state.chooseTool(Tool::hand);
    EXPECT_FALSE(state.penDock(&state)->isVisible());
    // A new chrome layer takes the same dock.
    QWidget layer(&state);
    layer.setGeometry(state.rect());
    layer.show();
    EXPECT_EQ(state.penDock(&layer), dock);
    EXPECT_EQ(dock->parentWidget(), &layer);
    EXPECT_EQ(dock->currentId(), "marker");
}

// A stored pen's pattern becomes the editor's line style: its strokes carry that style's
// name, and the stored text is kept as it was until the pattern itself changes.
TEST_F(EditorPenDockTest, AStoredPatternIsThePensLineStyleAndStaysAsStoredUntilItChanges) {
    struct Case {
        const char* stored;
        LineStyle style;
        const char* stroke;
    } cases[] = {
        {"solid", {.mode = LineMode::solid}, "solid"},
        {"coarse", {.mode = LineMode::coarse}, "coarse"},
        {"wave:100.0", {.mode = LineMode::wave, .waveLength = 100}, "wave:100"},
        {"wave: 37.5", {.mode = LineMode::wave, .waveLength = 37.5}, "wave:37.5"},
        {"outline:0xFFC0392B:0.4", {.mode = LineMode::outline, .outline = "0xFFC0392B:0.4"}, "outline:0xFFC0392B:0.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        NotesAppearance& appearance = NotesAppearance::instance();
        appearance.pens = {SavedPen{.id = "p", .kind = DockEntryKind::fountain, .pattern = c.stored}.toJson()};
        appearance.selectedPen.reset();
        EditorScreenState& state = open(blankNotebook());
        PenDock* dock = state.penDock(&state);
        ASSERT_TRUE(dock);
        dock->select(QStringLiteral("p"));
        EXPECT_EQ(state.tools().linePattern(), c.style);

        auto& s = script();
        s.penDown(toCanvas({150, 500}));
        s.wait(8);
        s.penMove(toCanvas({260, 520}));
        s.wait(8);
        s.penUp(toCanvas({260, 520}));
        ASSERT_FALSE(page()->ink.isEmpty());
        EXPECT_EQ(page()->ink.last()->linePattern(), QString::fromLatin1(c.stroke));
        EXPECT_EQ(page()->ink.last()->penKind(), PenKind::fountain);

        // The chrome hands the dock the same style again: the stored text stays.
        state.penDock(&state);
        EXPECT_EQ(dock->current()->pattern, QString::fromLatin1(c.stored));
        // A pattern chosen for the pen is what the dock's pen keeps.
        state.changeLinePattern(LineStyle{.mode = LineMode::fine});
        state.penDock(&state);
        EXPECT_EQ(dock->current()->pattern, QStringLiteral("fine"));
        editors.clear();
    }
}

// An outline pen's colour and ratio go from its stored pattern to its strokes, into the saved
// notebook and back; a pattern that never carried them stays bare.
TEST_F(EditorPenDockTest, AnOutlinePensColourReachesItsStrokesAndTheSavedNotebook) {
    for (const char* stored : {"outline:0xFF2E86C1:0.3", "outline:"}) {
        SCOPED_TRACE(stored);
        NotesAppearance& appearance = NotesAppearance::instance();
        appearance.pens = {SavedPen{.id = "o", .kind = DockEntryKind::pen, .pattern = stored}.toJson()};
        appearance.selectedPen.reset();
        const NotebookPtr note = blankNotebook();
        EditorScreenState& state = open(note);
        PenDock* dock = state.penDock(&state);
        ASSERT_TRUE(dock);
        dock->select(QStringLiteral("o"));

        auto& s = script();
        s.penDown(toCanvas({150, 500}));
        s.wait(8);
        s.penMove(toCanvas({260, 560}));
        s.wait(8);
        s.penMove(toCanvas({200, 620}));
        s.wait(8);
        s.penUp(toCanvas({200, 620}));
        ASSERT_EQ(page()->ink.size(), 1);
        EXPECT_EQ(page()->ink[0]->linePattern(), QString::fromLatin1(stored));

        testing_support::waitFor(state.persist(EditorScreenState::PersistOptions{.force = true}));
        const NotebookPtr reread = testing_support::waitFor(store->readNotebookModel(note->id()));
        ASSERT_TRUE(reread);
        ASSERT_EQ(reread->pages[0]->ink.size(), 1);
        EXPECT_EQ(reread->pages[0]->ink[0]->linePattern(), QString::fromLatin1(stored));
        EXPECT_EQ(reread->pages[0]->ink[0]->lineStyle(), lineStyleOf(QString::fromLatin1(stored)));
        // The pen keeps its stored pattern.
        state.penDock(&state);
        EXPECT_EQ(dock->current()->pattern, QString::fromLatin1(stored));
        editors.clear();
    }
}
