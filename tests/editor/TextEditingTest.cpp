// Text boxes and sticky notes in the editor: creation with the text and sticky tools, typing
// through the input method (offscreen: made-up input method events), and ending the edit.

#include "EditorInputFixture.h"

#include "editor/EditableNoteBox.h"
#include "editor/EditorViews.h"
#include "editor/LassoActionBar.h"
#include "design/SelectionButton.h"
#include "editor/NoteObjectNode.h"
#include "editor/ObjectBoxActions.h"
#include "editor/PageSurfaceNode.h"
#include "ink/InkPainter.h"

#include "corvelle_ui/canvas/CanvasTextEditor.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QInputMethodEvent>
#include <QNativeGestureEvent>
#include <QLabel>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes::testing {
namespace {

class TextEditingTest : public EditorInputFixture {
protected:
    // A notebook of one page of the given size.
    static NotebookPtr notebookOf(double width, double height, bool locked = false) {
        NotePageOptions options;
        options.width = width;
        options.height = height;
        if (locked)
            options.drawingLayers = {DrawingLayer{QStringLiteral("base"), QStringLiteral("レイヤー1"), true, true}};
        return std::make_shared<Notebook>(QStringLiteral("ノート"),
                                          NotebookOptions{.pages = {std::make_shared<NotePage>(options)}});
    }

    // A tap of the mouse at a page point.
    void tapAt(QPointF pagePoint, double ms = 1000) {
        send(event(Kind::Mouse, Phase::Down, pagePoint, ms));
        send(event(Kind::Mouse, Phase::Up, pagePoint, ms + 30));
    }

    // A real mouse click at a page point, through the canvas's node dispatch.
    void click(QPointF pagePoint) {
        script().wait(1000);
        script().mousePress(toCanvas(pagePoint));
        script().wait(30);
        script().mouseRelease(toCanvas(pagePoint));
    }
    // A real mouse drag between page points.
    void mouseDrag(QPointF from, QPointF to) {
        script().wait(1000);
        script().mousePress(toCanvas(from));
        for (int i = 1; i <= 5; ++i) {
            script().wait(10);
            script().mouseMove(toCanvas(from + (to - from) * (i / 5.0)));
        }
        script().wait(10);
        script().mouseRelease(toCanvas(to));
    }

    // A new text box (or sticky note) at a page point, edited.
    NoteTextPtr newBox(QPointF at, Tool with = Tool::text) {
        editor().chooseTool(with);
        tapAt(at);
        EXPECT_TRUE(editor().textEdit().editedText());
        return editor().textEdit().editedText();
    }

    series::CanvasTextEditor& field() {
        series::CanvasTextEditor* editorOf = canvas().objectTextEditor();
        EXPECT_NE(editorOf, nullptr);
        return *editorOf;
    }

    void preedit(const QString& text) {
        QInputMethodEvent event(text, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(text.size()), 1)});
        QCoreApplication::sendEvent(&canvas(), &event);
    }

    void commit(const QString& text, int replaceFrom = 0, int replaceLength = 0) {
        QInputMethodEvent event;
        event.setCommitString(text, replaceFrom, replaceLength);
        QCoreApplication::sendEvent(&canvas(), &event);
    }

    // Counts the text changes the canvas reports to the editor.
    int* countTextEdits() {
        auto count = std::make_shared<int>(0);
        PageCanvasHandlers handlers = canvas().handlers();
        auto inner = handlers.textEdited;
        handlers.textEdited = [count, inner](const NoteTextPtr& object) {
            ++*count;
            if (inner)
                inner(object);
        };
        canvas().setHandlers(std::move(handlers));
        counts.push_back(count);
        return count.get();
    }

    std::vector<std::shared_ptr<int>> counts;
};

TEST_F(TextEditingTest, NewBoxesStayInsideThePage) {
    struct Case {
        const char* name;
        double pageWidth;
        Tool tool;
        QPointF tap;
        QRectF box;
        bool sticky;
    };
    const Case cases[] = {
        {"near the right edge", 800, Tool::text, {790, 100}, {460, 100, 340, 80}, false},
        {"page narrower than the box", 300, Tool::text, {120, 100}, {0, 100, 340, 80}, false},
        {"near the bottom", 800, Tool::text, {100, 1130}, {100, 1132 - 80, 340, 80}, false},
        {"sticky note", 800, Tool::sticky, {700, 50}, {560, 50, 240, 220}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors.clear();
        open(notebookOf(c.pageWidth, 1132));
        const int undoBefore = int(editor().undoHistory().undoEntries().size());
        const NoteTextPtr box = newBox(c.tap, c.tool);
        ASSERT_TRUE(box);
        EXPECT_EQ(QRectF(box->x, box->y, box->width, box->height), c.box);
        EXPECT_EQ(box->sticky, c.sticky);
        EXPECT_EQ(box->color, editor().tools().penColor());
        EXPECT_EQ(box->z(), page()->nextZ() - 1) << "on top of everything";
        EXPECT_EQ(editor().tools().tool(), Tool::hand);
        EXPECT_EQ(int(editor().undoHistory().undoEntries().size()), undoBefore + 1);
        EXPECT_TRUE(editor().textEdit().textEditing());
        EXPECT_EQ(canvas().textEditor(), canvas().objectTextEditor()) << "the canvas has the keyboard";
        EXPECT_TRUE(canvas().testAttribute(Qt::WA_InputMethodEnabled));
    }
}

TEST_F(TextEditingTest, ALockedLayerTakesNoBox) {
    open(notebookOf(800, 1132, true));
    const int undoBefore = int(editor().undoHistory().undoEntries().size());
    editor().chooseTool(Tool::text);
    tapAt({100, 100});
    EXPECT_TRUE(page()->texts.isEmpty());
    EXPECT_FALSE(editor().textEdit().editedText());
    EXPECT_EQ(int(editor().undoHistory().undoEntries().size()), undoBefore);
    EXPECT_FALSE(canvas().testAttribute(Qt::WA_InputMethodEnabled)) << "the input method stays off";
}

TEST_F(TextEditingTest, FinishingRemovesBlankTextBoxesAndKeepsStickyNotes) {
    open(blankNotebook());
    const NoteTextPtr blank = newBox({100, 100});
    commit(QStringLiteral("  \n "));
    EXPECT_EQ(blank->text, QStringLiteral("  \n "));
    editor().setState([this] { editor().finishText(); });
    EXPECT_FALSE(page()->texts.contains(blank));

    const NoteTextPtr sticky = newBox({100, 400}, Tool::sticky);
    editor().setState([this] { editor().finishText(); });
    EXPECT_TRUE(page()->texts.contains(sticky));
    EXPECT_FALSE(editor().textEdit().editedText());
    EXPECT_FALSE(canvas().objectTextEditor());
    EXPECT_FALSE(canvas().testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(TextEditingTest, APreeditRepaintsTheBoxOnlyAndACommitChangesTheTextOnce) {
    open(blankNotebook());
    const NoteTextPtr box = newBox({100, 100});
    int* edits = countTextEdits();
    canvas().grab();
    const int surfacePaints = canvas().surfaceNode()->paintCount();
    const int boxPaints = canvas().activeBox()->paintCount();

    preedit(QStringLiteral("にほんご"));
    EXPECT_EQ(box->text, QString());
    EXPECT_EQ(field().preeditText(), QStringLiteral("にほんご"));
    EXPECT_EQ(*edits, 0);
    canvas().grab();
    EXPECT_GT(canvas().activeBox()->paintCount(), boxPaints);
    EXPECT_EQ(canvas().surfaceNode()->paintCount(), surfacePaints);

    commit(QStringLiteral("日本語"));
    EXPECT_EQ(box->text, QStringLiteral("日本語"));
    EXPECT_EQ(*edits, 1);
    EXPECT_FALSE(field().composing());
    EXPECT_EQ(field().cursorPosition(), 3);
}

TEST_F(TextEditingTest, AReplacementBeyondTheTextIsClamped) {
    open(blankNotebook());
    const NoteTextPtr box = newBox({100, 100});
    commit(QStringLiteral("abc"));
    commit(QStringLiteral("X"), -10, 50);
    EXPECT_EQ(box->text, QStringLiteral("X"));
    commit(QStringLiteral("Y"), 40, 2);
    EXPECT_EQ(box->text, QStringLiteral("XY"));
}

// Whatever ends the edit takes what the input method composed into the text first.
TEST_F(TextEditingTest, EndingTheEditCommitsTheComposingText) {
    const QString composed = QStringLiteral("にほんご");
    struct Case {
        const char* name;
        std::function<void(EditorScreenState&)> end;
        std::function<QString(EditorScreenState&, const NoteTextPtr&)> text;
    };
    const auto heldText = [](EditorScreenState&, const NoteTextPtr& box) { return box->text; };
    const Case cases[] = {
        {"choosing a tool", [](EditorScreenState& e) { e.chooseTool(Tool::pen); }, heldText},
        {"a tap outside", [](EditorScreenState& e) { e.canvas()->handlers().tap(); }, heldText},
        {"another page", [](EditorScreenState& e) { e.changePage(1); }, heldText},
        {"a tap on another object",
         [](EditorScreenState& e) {
             const auto other = std::make_shared<NoteText>(QStringLiteral("別"), 0xFF243C37, 400, 400,
                                                           NoteTextOptions{.z = 9});
             e.page()->texts << other;
             e.canvas()->handlers().tapObject(other);
         },
         heldText},
        {"closing", [](EditorScreenState& e) { testing_support::waitFor(e.prepareToClose(true)); }, heldText},
        // Undo takes the new box away; redo brings it back as it was, composed text included.
        {"undo",
         [](EditorScreenState& e) { e.history(true); },
         [](EditorScreenState& e, const NoteTextPtr& box) {
             e.history(false);
             for (const NoteTextPtr& object : e.page()->texts)
                 if (object->id() == box->id())
                     return object->text;
             return QStringLiteral("(gone)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors.clear();
        open(blankNotebook(2));
        const NoteTextPtr box = newBox({100, 100});
        preedit(composed);
        ASSERT_EQ(box->text, QString());
        c.end(editor());
        EXPECT_EQ(c.text(editor(), box), composed);
        EXPECT_FALSE(canvas().objectTextEditor());
    }
}

TEST_F(TextEditingTest, ThePenTapOnAStickyNoteOpensItForTyping) {
    open(blankNotebook());
    const NoteTextPtr sticky = newBox({100, 100}, Tool::sticky);
    editor().setState([this] { editor().finishText(); });
    editor().chooseTool(Tool::pen);
    send(event(Kind::Stylus, Phase::Down, {150, 150}, 5000));
    send(event(Kind::Stylus, Phase::Up, {150, 150}, 5040));
    EXPECT_EQ(editor().textEdit().editedText(), sticky);
    ASSERT_TRUE(canvas().objectTextEditor());
    commit(QStringLiteral("メモ"));
    EXPECT_EQ(sticky->text, QStringLiteral("メモ"));
}

// The candidate window follows a turned, zoomed box: the caret's rectangle goes through
// the layout's place in the box, the box's turn, the page scale and the zoom.
TEST_F(TextEditingTest, TheCaretRectangleFollowsTheTurnAndTheZoom) {
    open(blankNotebook());
    const NoteTextPtr box = newBox({200, 300});
    commit(QStringLiteral("ab"));
    editor().setState([&] { box->angle = std::numbers::pi / 2; });
    canvas().setViewTransform(QTransform::fromScale(2, 2));

    const QRectF caret = field().cursorRect();  // layout coordinates
    // By hand: layout -> box frame -> turned about the box's centre -> page -> canvas.
    const double s = canvas().layout().pageScale;
    const QPointF centre(box->x + box->width / 2, box->y + box->height / 2);
    const QTransform inBox = noteTextLayoutTransform(*box);
    auto toCanvas = [&](QPointF layoutPoint) {
        const QPointF local = inBox.map(layoutPoint);
        const QPointF fromCentre = local - QPointF(box->width / 2, box->height / 2);
        const QPointF turned(-fromCentre.y(), fromCentre.x());  // 90 degrees
        return this->toCanvas(centre + turned);
    };
    QPolygonF corners;
    for (QPointF p : {caret.topLeft(), caret.topRight(), caret.bottomRight(), caret.bottomLeft()})
        corners << toCanvas(p);
    const QRectF expected = corners.boundingRect();
    const QRectF reported = canvas().inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_NEAR(reported.left(), expected.left(), 0.01);
    EXPECT_NEAR(reported.top(), expected.top(), 0.01);
    EXPECT_NEAR(reported.width(), expected.width(), 0.01);
    EXPECT_NEAR(reported.height(), expected.height(), 0.01);
    EXPECT_GT(reported.width(), reported.height()) << "a turned caret lies across";
    EXPECT_NEAR(caret.height() * s * 2, reported.width(), 0.01);
}

TEST_F(TextEditingTest, AClickOnATurnedZoomedBoxPutsTheCaretAtTheCharacterHit) {
    open(blankNotebook());
    const NoteTextPtr box = newBox({200, 300});
    commit(QStringLiteral("abcdef"));
    editor().setState([&] { box->angle = std::numbers::pi / 2; });
    canvas().setViewTransform(QTransform::fromScale(2, 2));
    // The middle of the caret that would stand before "d".
    const QRectF before = field().rectAt(3);
    const QPointF target = field().toHost().map(before.center());
    const QPointF page = canvas().toPage(target);
    ASSERT_TRUE(canvas().rect().contains(target.toPoint()));
    click(page);
    EXPECT_EQ(field().cursorPosition(), 3);
    EXPECT_FALSE(field().hasSelection());
    EXPECT_EQ(editor().textEdit().editedText(), box) << "a click on the box keeps it edited";
}

TEST_F(TextEditingTest, LinesBreakAlikeAtEveryZoom) {
    open(blankNotebook());
    newBox({100, 100});
    commit(QStringLiteral("日本語の文章を入力して、折り返しが拡大率によって変わらないことを確かめる。"));
    auto lineStarts = [this] {
        QList<int> starts;
        const auto& layout = field().layout().layout;
        for (int i = 0; i < layout->lineCount(); ++i)
            starts << layout->lineAt(i).textStart();
        return starts;
    };
    canvas().setViewTransform(QTransform::fromScale(0.61, 0.61));
    canvas().repaint();
    const QList<int> small = lineStarts();
    canvas().setViewTransform(QTransform::fromScale(3, 3));
    canvas().repaint();
    EXPECT_GT(small.size(), 1);
    EXPECT_EQ(lineStarts(), small);
}

// The box paints the edited text as the display node paints it when nobody edits it.
TEST_F(TextEditingTest, EditingAndDisplayPaintTheSame) {
    open(blankNotebook());
    const NoteTextPtr box = newBox({100, 100});
    commit(QStringLiteral("表示と編集\nabc 123"));
    box->decorate(QStringLiteral("bold"), true);
    box->angle = 0.3;
    field().setFocused(false);  // no caret
    auto render = [](series::CanvasNode& node) {
        QImage image(900, 1200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        series::CanvasPaintContext context;
        node.paint(painter, context);
        return image;
    };
    EditableNoteBox edited(box, QSizeF(page()->width, page()->height), Qt::transparent, canvas().objectTextEditor());
    edited.setFrameShown(false);
    NoteObjectNode shown(*page(), box);
    EXPECT_EQ(render(edited), render(shown));
}

// A turned sticky note over the page's left edge is cut along the edge, whether it is
// typed into or only shown.
TEST_F(TextEditingTest, AnObjectOverThePageEdgeIsCutAlongIt) {
    open(blankNotebook());
    const NoteTextPtr sticky = newBox({100, 100}, Tool::sticky);
    commit(QStringLiteral("はみ出し"));
    sticky->x = -80;
    sticky->angle = 0.5;
    field().setFocused(false);
    auto render = [](series::CanvasNode& node) {
        QImage image(600, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(100, 0);
        series::CanvasPaintContext context;
        node.paint(painter, context);
        return image;
    };
    EditableNoteBox edited(sticky, QSizeF(page()->width, page()->height), Qt::transparent,
                           canvas().objectTextEditor());
    edited.setFrameShown(false);
    NoteObjectNode shown(*page(), sticky);
    for (const QImage& image : {render(edited), render(shown)}) {
        int offPage = 0;
        int onPage = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    ++(x < 100 ? offPage : onPage);
        EXPECT_EQ(offPage, 0);
        EXPECT_GT(onPage, 1000);
    }
}

// The phone layout slides the page so that the box being typed into leaves the header's
// band free; a tablet layout never moves it.
TEST_F(TextEditingTest, ThePhoneLayoutRevealsTheEditedBox) {
    struct Case {
        const char* name;
        QSize window;
        bool moves;
    };
    for (const Case c : {Case{"tablet", {1000, 700}, false}, Case{"phone", {420, 780}, true}}) {
        SCOPED_TRACE(c.name);
        editors.clear();
        window->resize(c.window);
        open(blankNotebook());
        newBox({20, 0});
        const QTransform before = canvas().viewTransform();
        editor().didChangeMetrics();
        testing_support::drainPostedEvents();
        EXPECT_EQ(canvas().viewTransform() != before, c.moves);
        if (c.moves) {
            // The box's top edge now lies at the band's top, 118 below the window's.
            EditableNoteBox* box = canvas().activeBox();
            ASSERT_TRUE(box);
            const QRectF onCanvas = (box->objectTransform() * box->deviceTransform())
                                        .mapRect(QRectF(0, 0, box->object()->width, box->object()->height));
            EXPECT_NEAR(onCanvas.top() + canvas().mapTo(window.get(), QPoint(0, 0)).y(), 118, 0.5);
        }
    }
}

// --- the box of the active object ---------------------------------------------------------

class ObjectBoxTest : public TextEditingTest {
protected:
    // A finished text box (not edited, not active) on a blank page.
    NoteTextPtr placedBox(const QString& text, QPointF at = {200, 300}) {
        const NoteTextPtr box = newBox(at);
        commit(text);
        editor().setState([this] { editor().finishText(); });
        return box;
    }

    void drag(Kind, QPointF from, QPointF to, double) { mouseDrag(from, to); }

    QWidget* button(const QString& label) {
        QWidget* bar = canvas().objectToolbar();
        return bar ? bar->findChild<QWidget*>(QStringLiteral("object-action-") + label) : nullptr;
    }

    void press(const QString& label) {
        QWidget* found = button(label);
        ASSERT_NE(found, nullptr) << label.toStdString();
        auto* pressable = found->findChild<QAbstractButton*>();
        ASSERT_NE(pressable, nullptr);
        pressable->click();
    }
};

TEST_F(ObjectBoxTest, ATapActivatesALockedBoxShowsUnlockAndNoDelete) {
    open(blankNotebook());
    const NoteTextPtr box = placedBox(QStringLiteral("固定"));
    box->locked = true;
    editor().chooseTool(Tool::hand);
    click({250, 320});
    EXPECT_EQ(editor().textEdit().editedText(), box);
    EXPECT_FALSE(canvas().objectTextEditor()) << "a locked box is not typed into";
    ASSERT_TRUE(canvas().objectToolbar());
    EXPECT_TRUE(button(ObjectBoxActions::kUnlock));
    EXPECT_FALSE(button(ObjectBoxActions::kLock));
    ASSERT_TRUE(button(ObjectBoxActions::kDelete));
    EXPECT_FALSE(button(ObjectBoxActions::kDelete)->findChild<QAbstractButton*>()->isEnabled());
    EXPECT_FALSE(button(ObjectBoxActions::kBold)) << "no style buttons while locked";
    EXPECT_FALSE(button(ObjectBoxActions::kFinish));
    auto* organise = qobject_cast<SelectionButton*>(button(LassoActionBar::kOrganise));
    ASSERT_TRUE(organise);
    EXPECT_TRUE(organise->icon()) << "the organise button shows its icon";
    auto* angle = canvas().objectToolbar()->findChild<QLabel*>(QStringLiteral("object-angle"));
    ASSERT_TRUE(angle);
    EXPECT_EQ(angle->text(), QStringLiteral("0°"));

    // A second tap does not open it for typing, and its body stays where it is.
    click({250, 320});
    EXPECT_FALSE(canvas().objectTextEditor());
    drag(Kind::Mouse, {250, 320}, {350, 420}, 10000);
    EXPECT_EQ(QPointF(box->x, box->y), QPointF(200, 300));
}

TEST_F(ObjectBoxTest, ALockedShapeKeepsItsColourAndItsPlace) {
    open(blankNotebook());
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        const auto shape = std::make_shared<NoteText>(
            QString(), 0xFF000000, 200, 300,
            NoteTextOptions{.shape = QStringLiteral("rect"), .locked = locked, .width = 120, .height = 80});
        editor().page()->texts = {shape};
        const QList<ObjectBoxAction> row = ObjectBoxActions(objectBoxActionsView(editor())).toolbar(shape);
        for (const QString& label : {ObjectBoxActions::kRecolor, ObjectBoxActions::kDelete}) {
            const auto found =
                std::find_if(row.begin(), row.end(), [&](const ObjectBoxAction& a) { return a.label == label; });
            ASSERT_NE(found, row.end()) << label.toStdString();
            EXPECT_EQ(bool(found->press), !locked) << label.toStdString();
        }
    }
}

TEST_F(ObjectBoxTest, AnInactiveBoxMovesOnlyInHandMode) {
    open(blankNotebook());
    const NoteTextPtr box = placedBox(QStringLiteral("移動"));
    editor().chooseTool(Tool::text);
    const int undoBefore = int(editor().undoHistory().undoEntries().size());
    drag(Kind::Mouse, {250, 320}, {350, 420}, 8000);
    EXPECT_EQ(QPointF(box->x, box->y), QPointF(200, 300)) << "the text tool does not drag it";

    editor().setState([this] { editor().finishText(); });
    editor().chooseTool(Tool::hand);
    const int before = int(editor().undoHistory().undoEntries().size());
    drag(Kind::Mouse, {250, 320}, {350, 420}, 9000);
    EXPECT_NEAR(box->x, 300, 0.5);
    EXPECT_NEAR(box->y, 400, 0.5);
    EXPECT_EQ(int(editor().undoHistory().undoEntries().size()), before + 1) << "one undo step for the drag";
    EXPECT_EQ(editor().textEdit().editedText(), box) << "dragging activates it";
    EXPECT_EQ(undoBefore, before);
}

TEST_F(ObjectBoxTest, WithObjectSnappingADraggedBoxMeetsAStrokeEnd) {
    open(blankNotebook());
    const NoteTextPtr box = placedBox(QStringLiteral("吸着"));
    // A stroke ending 3 right and 3 up of where the drag takes the box's top-left corner.
    editor().page()->ink << std::make_shared<Ink>(QList<QPointF>{{600, 600}, {303, 397}}, 0xFF000000, 2);
    editor().chooseTool(Tool::hand);
    NotesAppearance::instance().snapObjects = true;
    drag(Kind::Mouse, {250, 320}, {350, 420}, 9000);
    EXPECT_NEAR(box->x, 303, 1e-6);
    EXPECT_NEAR(box->y, 397, 1e-6);

    // Off again: the next drag follows the pointer.
    NotesAppearance::instance().snapObjects = false;
    drag(Kind::Mouse, {350, 420}, {370, 440}, 10000);
    EXPECT_NEAR(box->x, 323, 0.5);
    EXPECT_NEAR(box->y, 417, 0.5);
}

TEST_F(ObjectBoxTest, ResizeHandlesStopAtTheBoundsAndKeepTheOppositeCorner) {
    open(blankNotebook());
    const NoteTextPtr box = placedBox(QStringLiteral("大きさ"), {300, 300});
    editor().chooseTool(Tool::hand);
    click({350, 320});
    ASSERT_TRUE(canvas().activeBox());
    canvas().setViewTransform(QTransform::fromScale(2, 2));
    editor().setState();
    auto handlePage = [this](int handle) { return canvas().toPage(canvas().activeBox()->handleOnHost(handle)); };

    // The top-left handle far past the bottom-right corner: the box stops at 80 x 50 and
    // its bottom-right corner stays.
    const QPointF bottomRight(box->x + box->width, box->y + box->height);
    drag(Kind::Mouse, handlePage(0), bottomRight + QPointF(100, 100), 9000);
    EXPECT_DOUBLE_EQ(box->width, 80);
    EXPECT_DOUBLE_EQ(box->height, 50);
    EXPECT_NEAR(box->x + box->width, bottomRight.x(), 1e-6);
    EXPECT_NEAR(box->y + box->height, bottomRight.y(), 1e-6);

    // On a turned box at zoom 2 the handle follows the pointer: dragging the top-right
    // corner 40 page units along the box's own x axis widens it by 40.
    editor().setState([&] {
        box->angle = std::numbers::pi / 2;
        box->width = 200;
        box->height = 100;
    });
    const double width = box->width;
    const QPointF from = handlePage(1);
    // The box's x axis points down the page once turned by 90 degrees.
    drag(Kind::Mouse, from, from + QPointF(0, 40), 10000);
    EXPECT_NEAR(box->width, width + 40, 0.01);
}

TEST_F(ObjectBoxTest, TheRotateHandleSnapsNearWholeAngles) {
    open(blankNotebook());
    const NoteTextPtr box = placedBox(QStringLiteral("回転"), {300, 300});
    editor().chooseTool(Tool::hand);
    click({350, 320});
    ASSERT_TRUE(canvas().activeBox());
    const QPointF centre = canvas().toPage(canvas().activeBox()->centreOnHost());
    const QPointF handle = canvas().toPage(canvas().activeBox()->handleOnHost(EditableNoteBox::kRotateHandle));
    // Turn the handle by 44 degrees about the centre: the angle snaps to 45.
    const double turn = 44 * std::numbers::pi / 180;
    const QPointF v = handle - centre;
    const QPointF to = centre + QPointF(v.x() * std::cos(turn) - v.y() * std::sin(turn),
                                        v.x() * std::sin(turn) + v.y() * std::cos(turn));
    drag(Kind::Mouse, handle, to, 9000);
    EXPECT_NEAR(box->angle, std::numbers::pi / 4, 1e-9);
}

TEST_F(ObjectBoxTest, StyleActionsAreOneUndoStepEach) {
    open(blankNotebook());
    const NoteTextPtr box = newBox({100, 100});
    commit(QStringLiteral("abcdef"));
    ASSERT_TRUE(canvas().objectToolbar());

    // Characters 2 to 4, bold, then again.
    field().setSelection(1, 4);
    int undo = int(editor().undoHistory().undoEntries().size());
    press(ObjectBoxActions::kBold);
    EXPECT_EQ(int(editor().undoHistory().undoEntries().size()), undo + 1);
    for (qsizetype i = 0; i < 6; ++i) {
        const JsonMap* style = box->styles.find(i);
        const bool bold = style && style->boolValue(u"bold").value_or(false);
        EXPECT_EQ(bold, i >= 1 && i < 4) << i;
    }
    press(ObjectBoxActions::kBold);
    for (qsizetype i = 1; i < 4; ++i)
        EXPECT_FALSE(box->styles.find(i)->boolValue(u"bold").value_or(true)) << i;

    // A bare cursor: the whole box.
    field().setSelection(2, 2);
    press(ObjectBoxActions::kBold);
    EXPECT_TRUE(box->bold);
    for (qsizetype i = 0; i < 6; ++i)
        EXPECT_TRUE(box->styles.find(i)->boolValue(u"bold").value_or(false)) << i;

    // 40 pt with no range: the box's size and every character's.
    undo = int(editor().undoHistory().undoEntries().size());
    ObjectBoxActions(objectBoxActionsView(editor())).setTextSize(40);
    EXPECT_EQ(int(editor().undoHistory().undoEntries().size()), undo + 1);
    EXPECT_DOUBLE_EQ(box->fontSize, 40);
    for (qsizetype i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(box->styles.find(i)->numberValue(u"size").value_or(0), 40) << i;
    EXPECT_TRUE(canvas().objectTextEditor()) << "still typed into";

    // The colour goes to the range selected when the palette opened.
    ObjectBoxActions(objectBoxActionsView(editor())).applyColor(box, TextSelection{0, 2}, 0xFFFF0000);
    EXPECT_EQ(box->styles.find(0)->numberValue(u"color").value_or(0), double(0xFFFF0000));
    EXPECT_FALSE(box->styles.find(2)->numberValue(u"color").has_value());

    // Underline on a bare cursor with no underline anywhere: every character.
    field().setSelection(0, 0);
    press(ObjectBoxActions::kUnderline);
    for (qsizetype i = 0; i < 6; ++i)
        EXPECT_TRUE(box->styles.find(i)->boolValue(u"underline").value_or(false)) << i;

    press(ObjectBoxActions::kFinish);
    EXPECT_FALSE(editor().textEdit().editedText());
    EXPECT_FALSE(canvas().objectToolbar());
}

TEST_F(ObjectBoxTest, TheToolbarKeepsItsSizeAndStaysInTheViewAtZoomFive) {
    open(blankNotebook());
    newBox({300, 300});
    commit(QStringLiteral("ズーム"));
    QWidget* bar = canvas().objectToolbar();
    ASSERT_TRUE(bar);
    const QSize size = bar->size();
    canvas().setViewTransform(QTransform::fromScale(5, 5) * QTransform::fromTranslate(-1200, -1500));
    editor().setState();
    bar = canvas().objectToolbar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->size(), size);
    EXPECT_TRUE(canvas().rect().contains(bar->geometry())) << "inside the canvas";
}

// A double tap on the active text box opens it for typing with the word under it selected.
TEST_F(ObjectBoxTest, ADoubleTapOnTheActiveBoxSelectsTheWord) {
    open(blankNotebook());
    const NoteTextPtr box = placedBox(QStringLiteral("abcdefgh ijk"), {200, 300});
    editor().chooseTool(Tool::hand);
    click({400, 360});  // activates it
    ASSERT_EQ(editor().textEdit().editedText(), box);
    ASSERT_FALSE(canvas().objectTextEditor());
    // Inside the first word, away from the corner's handle.
    const QPointF onFirstWord = toCanvas(QPointF(box->x + 60, box->y + 24));
    script().wait(1000);
    script().mousePress(onFirstWord);
    script().wait(30);
    script().mouseRelease(onFirstWord);
    script().wait(80);
    script().mousePress(onFirstWord);
    script().wait(30);
    script().mouseRelease(onFirstWord);
    ASSERT_TRUE(canvas().objectTextEditor());
    EXPECT_EQ(field().selectionStart(), 0);
    EXPECT_EQ(field().selectionEnd(), 8);
}

// A step of dragging one object repaints around it, not the page under it; nor does a
// keystroke in a box being typed into.
TEST_F(ObjectBoxTest, MovingAnObjectOrTypingRepaintsOnlyAroundIt) {
    open(blankNotebook());
    const NoteTextPtr box = placedBox(QStringLiteral("動く"), {200, 300});
    placedBox(QStringLiteral("止まる"), {200, 700});
    editor().chooseTool(Tool::hand);
    click({250, 320});
    ASSERT_EQ(editor().textEdit().editedText(), box);
    const QRectF onScreen(toCanvas({0, 0}), toCanvas(QPointF(page()->width, page()->height)));
    auto dirtyHeight = [this] {
        QRegion dirty;
        for (const QRect& rect : canvas().recordedUpdates())
            dirty += rect;
        canvas().clearRecordedUpdates();
        return dirty.boundingRect().height();
    };
    canvas().setRecordUpdates(true);
    canvas().clearRecordedUpdates();
    canvas().handlers().objectChangeStart(box);
    dirtyHeight();
    box->x += 10;
    canvas().handlers().objectChanged(box);
    EXPECT_GT(dirtyHeight(), 0);
    box->x += 10;
    canvas().handlers().objectChanged(box);
    EXPECT_LT(dirtyHeight(), onScreen.height() / 3);

    canvas().handlers().tapObject(box);
    ASSERT_TRUE(canvas().objectTextEditor());
    dirtyHeight();
    commit(QStringLiteral("よ"));
    const int typed = dirtyHeight();
    EXPECT_GT(typed, 0);
    EXPECT_LT(typed, onScreen.height() / 3);
}

// A trackpad's pinch and turn over an active box scale and turn it about the place where
// the gesture began, within the scale limits, as one undo step; a locked box stays.
TEST_F(ObjectBoxTest, ATrackpadPinchAndTurnScaleAndTurnTheActiveBox) {
    struct Case {
        const char* name;
        qreal zoom;  // the trackpad's scale increment
        bool locked;
        double widthFactor;
    };
    const Case cases[] = {
        {"half again", 0.5, false, 1.5},
        {"past the largest scale", 20, false, 8},
        {"locked", 0.5, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors.clear();
        open(blankNotebook());
        const NoteTextPtr box = placedBox(QStringLiteral("拡大"), {200, 300});
        box->locked = c.locked;
        editor().chooseTool(Tool::hand);
        click({210, 310});
        ASSERT_EQ(editor().textEdit().editedText(), box);
        ASSERT_FALSE(canvas().objectTextEditor()) << "the box is active, not typed into";
        const double width = box->width;
        const double angle = box->angle;
        const QPointF centre(box->x + box->width / 2, box->y + box->height / 2);
        const int before = int(editor().undoHistory().undoEntries().size());
        const QPointF at = toCanvas(centre);
        auto send = [&](Qt::NativeGestureType type, qreal value) {
            QNativeGestureEvent event(type, series::testing::FakeDevices::mouse(), 2, at, at,
                                      canvas().mapToGlobal(at), value, QPointF());
            QCoreApplication::sendEvent(&canvas(), &event);
        };
        send(Qt::BeginNativeGesture, 0);
        send(Qt::ZoomNativeGesture, c.zoom);
        send(Qt::RotateNativeGesture, 30);
        send(Qt::EndNativeGesture, 0);
        EXPECT_NEAR(box->width, width * c.widthFactor, 1e-6);
        EXPECT_NEAR(box->angle, c.locked ? angle : angle + M_PI / 6, 1e-6);
        EXPECT_NEAR(box->x + box->width / 2, centre.x(), 0.5) << "turned and scaled about its centre";
        EXPECT_NEAR(box->y + box->height / 2, centre.y(), 0.5);
        EXPECT_EQ(int(editor().undoHistory().undoEntries().size()), before + (c.locked ? 0 : 1));
    }
}

// Typing keeps the edited box on top of its page: a keystroke after a stroke or an object
// came above it brings it forward again; keystrokes while nothing changed leave its place.
TEST_F(ObjectBoxTest, TypingKeepsTheEditedBoxOnTop) {
    open(blankNotebook());
    const NoteTextPtr box = newBox({200, 300});
    ASSERT_TRUE(box);
    commit(QStringLiteral("あ"));
    const qint64 first = box->z();
    commit(QStringLiteral("い"));
    EXPECT_EQ(box->z(), first) << "nothing came above it";

    const auto stroke = std::make_shared<Ink>(QList<QPointF>{{100, 100}, {300, 300}}, 0xFF000000, 2);
    stroke->setZ(page()->nextZ());
    page()->ink << stroke;
    commit(QStringLiteral("う"));
    EXPECT_GT(box->z(), stroke->z());

    const auto other = std::make_shared<NoteText>(QString(), 0xFF243C37, 500, 500,
                                                  NoteTextOptions{.z = page()->nextZ(), .width = 100, .height = 50});
    page()->texts.prepend(other);
    commit(QStringLiteral("え"));
    EXPECT_GT(box->z(), other->z()) << "an object put anywhere in the list";
}

// Keystrokes in a box that lies over ink paint the box again over the page composed
// below it: what they leave on the screen is what composing the whole canvas anew shows.
TEST_F(ObjectBoxTest, TypingOverInkShowsWhatAFreshCompositionShows) {
    open(blankNotebook());
    for (int i = 0; i < 12; ++i)
        page()->ink << std::make_shared<Ink>(QList<QPointF>{{150, 290.0 + 8 * i}, {650, 300.0 + 8 * i}}, 0xFFC0392B, 4);
    editor().setState();
    const NoteTextPtr box = newBox({200, 300});
    ASSERT_TRUE(box);
    canvas().grab();
    for (int i = 0; i < 6; ++i) {
        commit(QStringLiteral("あ"));
        testing_support::drainPostedEvents();
        canvas().grab();
    }
    const QImage typed = canvas().grab().toImage();
    // A change of background composes everything below the live nodes again.
    canvas().setBackground(canvas().background());
    const QImage fresh = canvas().grab().toImage();
    EXPECT_EQ(typed, fresh);
    EXPECT_EQ(box->text, QStringLiteral("ああああああ"));
}

// A double tap on a photo that was not active zooms the page there and leaves the photo
// where it is; a single tap only makes it the active object.
TEST_F(ObjectBoxTest, ADoubleTapOnAnInactivePhotoZooms) {
    const NotebookPtr notebook = blankNotebook();
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(0x6c, 0x94, 0xb4));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const auto photo = std::make_shared<NoteText>(QString(), 0xFF243C37, 300, 300,
                                                  NoteTextOptions{.z = 1, .width = 200, .height = 150, .photo = png});
    notebook->pages.first()->texts << photo;
    open(notebook);
    editor().chooseTool(Tool::hand);
    const double zoomBefore = canvas().viewTransform().m11();
    click({400, 375});
    EXPECT_EQ(editor().textEdit().editedText(), photo);
    EXPECT_DOUBLE_EQ(canvas().viewTransform().m11(), zoomBefore) << "one tap does not zoom";

    editor().setState([this] { editor().finishText(); });
    const QPointF at = toCanvas({400, 375});
    script().wait(1000);
    script().mousePress(at);
    script().wait(30);
    script().mouseRelease(at);
    script().wait(80);
    script().mousePress(at);
    script().wait(30);
    script().mouseRelease(at);
    testing_support::waitUntil([&] { return canvas().viewTransform().m11() > zoomBefore * 1.5; }, 3000);
    EXPECT_GT(canvas().viewTransform().m11(), zoomBefore * 1.5);
    EXPECT_EQ(QPointF(photo->x, photo->y), QPointF(300, 300));
}

// Two fingers on an object's body move, pinch and turn it as one undo step; lifting one of
// them goes on with the other from where the object is.
TEST_F(ObjectBoxTest, TwoFingersOnABodyPinchAndTurnItAsOneStep) {
    open(blankNotebook());
    const NoteTextPtr box = placedBox(QStringLiteral("ピンチ"), {300, 300});
    editor().chooseTool(Tool::hand);
    const double width = box->width;
    const double height = box->height;
    const double fontSize = box->fontSize;
    const QPointF centre(box->x + width / 2, box->y + height / 2);
    const int before = int(editor().undoHistory().undoEntries().size());

    // Fingers 100 apart across the centre end 200 apart along it: twice the size, a
    // quarter turn, the centre kept.
    series::testing::PointerScript& input = script();
    input.setTime(5000);
    input.touchDown(1, toCanvas(centre - QPointF(50, 0)));
    input.wait(20);
    input.touchDown(2, toCanvas(centre + QPointF(50, 0)));
    for (int i = 1; i <= 6; ++i) {
        const double t = i / 6.0;
        const QPointF half = QPointF(50, 0) * (1 - t) + QPointF(0, 100) * t;
        input.wait(10);
        input.touchMove(1, toCanvas(centre - half));
        input.touchMove(2, toCanvas(centre + half));
    }
    EXPECT_NEAR(box->width, 2 * width, 0.01);
    EXPECT_NEAR(box->height, 2 * height, 0.01);
    EXPECT_NEAR(box->fontSize, 2 * fontSize, 0.01);
    EXPECT_NEAR(box->angle, std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(box->x + box->width / 2, centre.x(), 0.01);
    EXPECT_NEAR(box->y + box->height / 2, centre.y(), 0.01);
    EXPECT_EQ(editor().textEdit().editedText(), box) << "the pinch activates it";

    // One finger lifts; the other one moves the object on, without a jump.
    input.wait(10);
    input.touchUp(2, toCanvas(centre + QPointF(0, 100)));
    const QPointF at(box->x, box->y);
    for (int i = 1; i <= 3; ++i) {
        input.wait(10);
        input.touchMove(1, toCanvas(centre - QPointF(0, 100) + QPointF(10 * i, 0)));
    }
    input.wait(10);
    input.touchUp(1, toCanvas(centre - QPointF(0, 100) + QPointF(30, 0)));
    EXPECT_NEAR(box->x - at.x(), 30, 0.01);
    EXPECT_NEAR(box->y - at.y(), 0, 0.01);
    EXPECT_NEAR(box->width, 2 * width, 0.01);
    EXPECT_EQ(int(editor().undoHistory().undoEntries().size()), before + 1);
}

// Two fingers on the text being edited move and scale the box; the caret and the selection
// stay as they were before the first touch landed, and the text is still typed into.
TEST_F(ObjectBoxTest, TwoFingersOnTheEditedTextKeepTheCaretAndTheSelection) {
    open(blankNotebook());
    const NoteTextPtr box = newBox({200, 300});
    commit(QStringLiteral("あいうえおかきくけこ"));
    field().setSelection(2, 5);
    const double width = box->width;
    const int before = int(editor().undoHistory().undoEntries().size());
    const QPointF a(260, 330);
    const QPointF b(320, 330);

    series::testing::PointerScript& input = script();
    input.setTime(5000);
    input.touchDown(1, toCanvas(a));
    input.wait(20);
    input.touchDown(2, toCanvas(b));
    for (int i = 1; i <= 5; ++i) {
        input.wait(10);
        input.touchMove(1, toCanvas(a - QPointF(6 * i, 0)));
        input.touchMove(2, toCanvas(b + QPointF(6 * i, 0)));
    }
    EXPECT_EQ(field().anchorPosition(), 2);
    EXPECT_EQ(field().cursorPosition(), 5);
    input.wait(10);
    input.touchUp(1, toCanvas(a - QPointF(30, 0)));
    input.wait(10);
    input.touchUp(2, toCanvas(b + QPointF(30, 0)));

    EXPECT_NEAR(box->width, width * 2, 0.01) << "60 apart became 120";
    EXPECT_EQ(int(editor().undoHistory().undoEntries().size()), before + 1);
    EXPECT_EQ(editor().textEdit().editedText(), box);
    ASSERT_TRUE(canvas().objectTextEditor());
    EXPECT_EQ(field().anchorPosition(), 2);
    EXPECT_EQ(field().cursorPosition(), 5);
    EXPECT_EQ(box->text, QStringLiteral("あいうえおかきくけこ"));
}

// A shape takes the text tool's pointers only along its outline; inside it a new text box
// is made. The hand tool takes the shape anywhere inside its box.
TEST_F(ObjectBoxTest, AShapeUnderTheTextToolIsHitOnlyNearItsOutline) {
    struct Case {
        const char* name;
        Tool tool;
        QPointF at;
        bool shapeHit;
    };
    const Case cases[] = {
        {"text tool, inside", Tool::text, {400, 375}, false},
        {"text tool, on the outline", Tool::text, {301, 375}, true},
        {"hand tool, inside", Tool::hand, {400, 375}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors.clear();
        const NotebookPtr notebook = blankNotebook();
        const NoteTextPtr shape = std::make_shared<NoteText>(
            QString(), 0xFF243C37, 300, 300,
            NoteTextOptions{.z = 1, .shape = QStringLiteral("rect"), .strokeWidth = 3, .width = 200, .height = 150});
        notebook->pages.first()->texts << shape;
        open(notebook);
        editor().chooseTool(c.tool);
        click(c.at);
        EXPECT_EQ(editor().textEdit().editedText() == shape, c.shapeHit);
        EXPECT_EQ(editor().page()->texts.size(), c.shapeHit || c.tool == Tool::hand ? 1 : 2);
    }
}

}  // namespace
}  // namespace notes::testing
