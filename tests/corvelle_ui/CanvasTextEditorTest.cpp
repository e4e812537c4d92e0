// The canvas text editor on a plain layout: keys, input method events, queries and clicks.

#include "corvelle_ui/canvas/CanvasTextEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace series {
namespace {

// Lays the text out in lines of 200 units, the composing text at its place.
CanvasTextEditor::Layout plainLayout(const QString& text, qsizetype at, const QString& preedit) {
    CanvasTextEditor::Layout result;
    result.lineHeight = 20;
    // Without text or composing text there are no lines to lay out. The result then has just its
    // line height of 20 and a null layout.
    if (text.isEmpty() && preedit.isEmpty())
        return result;
    QString shown = text;
    // QTextLayout breaks lines at the line separator and not at '\n'. The swap is one character
    // for one, so positions in the layout remain positions in the text.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(shown, QFont());
    // The composing text goes into the layout's preedit area and not into its string, so it is
    // shown without shifting any text position. A negative position means there is no place for
    // it.
    if (at >= 0 && !preedit.isEmpty())
        layout->setPreeditArea(int(at), preedit);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    // Lines may be created only between beginLayout and endLayout. createLine returns an invalid
    // line once the text is used up, which ends the loop; each line is placed below the heights of
    // those before it.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(200);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    result.layout = layout;
    return result;
}

class CanvasTextEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The layout function is set before any test types or asks for a rectangle, since caret
        // places and clicks are worked out from its result.
        editor.setLayoutFunction(plainLayout);
        editor.setFocused(true);
    }

    // Hands the event straight to the editor and returns whether the editor took the key.
    bool key(int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {}) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, text);
        return editor.handleKey(&event);
    }

    // Commits the text as an input method would, so the setup of a test does not depend on the key
    // handling.
    void type(const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        editor.handleInputMethod(&event);
    }

    CanvasTextEditor editor;
};

TEST_F(CanvasTextEditorTest, StandardKeys) {
    struct Step {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        QString expectedText;
        qsizetype anchor;
        qsizetype cursor;
    };
    type(QStringLiteral("hello world"));
    // Created before the keys are sent, because a spy records only signals emitted after it is
    // connected.
    QSignalSpy history(&editor, &CanvasTextEditor::historyRequested);
    // The steps build on each other: each starts from the text and selection the one before left
    // behind, so moving one changes what the later ones expect. Enter brings "\r" but "\n" is
    // stored, and the control characters that come with Ctrl+A and Ctrl+Z must not end up in the
    // text.
    const Step steps[] = {
        {"Left", Qt::Key_Left, {}, {}, QStringLiteral("hello world"), 10, 10},
        {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier, {}, QStringLiteral("hello world"), 10, 11},
        {"Right drops the selection at its end", Qt::Key_Right, {}, {}, QStringLiteral("hello world"), 11, 11},
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, {}, QStringLiteral("hello "), 6, 6},
        {"Enter", Qt::Key_Return, {}, QStringLiteral("\r"), QStringLiteral("hello \n"), 7, 7},
        {"typed text", Qt::Key_A, {}, QStringLiteral("a"), QStringLiteral("hello \na"), 8, 8},
        {"Ctrl+A selects all", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"), QStringLiteral("hello \na"), 0, 8},
        {"Backspace removes the selection", Qt::Key_Backspace, {}, {}, QString(), 0, 0},
        {"Ctrl+Z asks the history", Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"), QString(), 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_TRUE(key(step.key, step.modifiers, step.text));
        EXPECT_EQ(editor.text(), step.expectedText);
        EXPECT_EQ(editor.anchorPosition(), step.anchor);
        EXPECT_EQ(editor.cursorPosition(), step.cursor);
    }
    // The editor does not undo by itself. It emits one request, whose first argument is true for
    // undo, and leaves the text as it was.
    ASSERT_EQ(history.size(), 1);
    EXPECT_TRUE(history.first().first().toBool()) << "undo";
    EXPECT_FALSE(key(Qt::Key_F5)) << "not the editor's key";
}

TEST_F(CanvasTextEditorTest, ClipboardKeys) {
    type(QStringLiteral("copy me"));
    editor.setSelection(0, 4);
    EXPECT_TRUE(key(Qt::Key_X, Qt::ControlModifier));
    EXPECT_EQ(editor.text(), QStringLiteral(" me"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copy"));
    // Puts the cursor at the end of " me" with nothing selected, so the paste adds text and
    // replaces none. The pasted text is what the cut above left on the clipboard.
    editor.setSelection(3, 3);
    EXPECT_TRUE(key(Qt::Key_V, Qt::ControlModifier));
    EXPECT_EQ(editor.text(), QStringLiteral(" mecopy"));
}

TEST_F(CanvasTextEditorTest, ThePreeditIsNeverPartOfTheText) {
    type(QStringLiteral("ab"));
    editor.setSelection(1, 1);
    QSignalSpy edited(&editor, &CanvasTextEditor::textEdited);
    // The attribute sets the composing caret after the first of the two characters. It counts
    // within the composing text, not within "ab".
    QInputMethodEvent composing(QStringLiteral("にほ"), {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, 1, 1)});
    editor.handleInputMethod(&composing);
    EXPECT_EQ(editor.text(), QStringLiteral("ab"));
    EXPECT_EQ(edited.size(), 0);
    EXPECT_EQ(editor.preeditCursor(), 1);
    // The caret stands inside the composing text, which the layout holds at the cursor.
    EXPECT_GT(editor.cursorRect().left(), editor.rectAt(1).left());
    EXPECT_EQ(editor.layout().layout->preeditAreaText(), QStringLiteral("にほ"));

    editor.commitPreedit();
    EXPECT_EQ(editor.text(), QStringLiteral("aにほb"));
    EXPECT_EQ(edited.size(), 1);
    // The commit goes in at position 1 and the cursor moves past both new characters, to 3. The
    // text changes once, so there is one signal.
    EXPECT_EQ(editor.cursorPosition(), 3);
    EXPECT_FALSE(editor.composing());
}

TEST_F(CanvasTextEditorTest, QueriesAnswerInHostCoordinates) {
    type(QStringLiteral("abc"));
    // QTransform products apply the left factor first, so a point is moved and then doubled: (0,
    // 0) goes to (100, 50) and on to (200, 100). The other order would give (100, 50).
    editor.setToHost([] { return QTransform::fromTranslate(100, 50) * QTransform::fromScale(2, 2); });
    const QRectF caret = editor.cursorRect();
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImCursorRectangle).toRectF(),
              (QTransform::fromTranslate(100, 50) * QTransform::fromScale(2, 2)).mapRect(caret));
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("abc"));
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_TRUE(editor.inputMethodQuery(Qt::ImEnabled).toBool());
    // Masked with the one flag under test, so other hints may be set as well.
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhMultiLine, int(Qt::ImhMultiLine));
    editor.setSelection(0, 2);
    EXPECT_EQ(editor.inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("ab"));
}

TEST_F(CanvasTextEditorTest, ClicksPlaceSelectAndTakeWords) {
    type(QStringLiteral("one two three"));
    editor.setToHost([] { return QTransform::fromScale(2, 2); });
    // Aims at the middle of the rectangle the editor gives for a position and maps it to the host,
    // so the clicks do not depend on the widths of the font in use.
    auto hostAt = [this](qsizetype position) { return editor.toHost().map(editor.rectAt(position).center()); };
    editor.pointerDown(hostAt(5), 1, {});
    editor.pointerUp(hostAt(5));
    EXPECT_EQ(editor.cursorPosition(), 5);
    // Shift keeps the anchor at 5 and moves just the cursor, which leaves a selection running
    // backwards from 5 to 1.
    editor.pointerDown(hostAt(1), 1, Qt::ShiftModifier);
    editor.pointerUp(hostAt(1));
    EXPECT_EQ(editor.anchorPosition(), 5);
    EXPECT_EQ(editor.cursorPosition(), 1);
    // The click count of 2 takes the whole word around position 5, from 4 to 7.
    editor.pointerDown(hostAt(5), 2, {});
    editor.pointerUp(hostAt(5));
    EXPECT_EQ(editor.selectedText(), QStringLiteral("two"));
    editor.pointerDown(hostAt(0), 1, {});
    editor.pointerMove(hostAt(3));
    editor.pointerUp(hostAt(3));
    EXPECT_EQ(editor.selectedText(), QStringLiteral("one"));
}

TEST_F(CanvasTextEditorTest, AnOutsideChangeKeepsTheCursorInside) {
    type(QStringLiteral("abcdef"));
    editor.setText(QStringLiteral("ab"));
    // Typing left the cursor at 6, past the end of the new text. Both ends of the selection are
    // pulled back to its length, 2.
    EXPECT_EQ(editor.cursorPosition(), 2);
    EXPECT_EQ(editor.anchorPosition(), 2);
}

}  // namespace
}  // namespace series
