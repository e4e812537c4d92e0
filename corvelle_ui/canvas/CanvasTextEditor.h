#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QInputMethodEvent;
class QKeyEvent;
class QPainter;
class QTextLayout;
class QTimer;

namespace series {

// Editing of a text that is painted on the canvas under any transform (a turned, zoomed
// text box): cursor and selection, the standard keys, the input method's composing text
// (preedit) and the input method's queries. It draws nothing but the selection and the
// caret: the owner lays the text out and paints it the way it always does, and hands the
// same layout to the editor, so editing and display break lines alike at every zoom.
//
// Positions count UTF-16 units of the committed text. The composing text stands at the
// cursor and is never part of the text: only a commit changes it (textEdited).
class CanvasTextEditor : public QObject {
    Q_OBJECT
public:
    // The owner's layout of the committed text with a composing text at a position (none
    // when the text and the composing text are both empty). Layout positions count the
    // composing text's characters where it stands. lineHeight: the caret's height on an
    // empty text.
    struct Layout {
        std::shared_ptr<const QTextLayout> layout;
        double lineHeight = 1;
    };
    using LayoutFunction = std::function<Layout(const QString& text, qsizetype preeditPosition, const QString& preedit)>;

    explicit CanvasTextEditor(QObject* parent = nullptr);
    ~CanvasTextEditor() override;

    void setLayoutFunction(LayoutFunction function);
    // Layout coordinates to the host widget's coordinates.
    void setToHost(std::function<QTransform()> toHost);
    QTransform toHost() const;
    // The layout changed for another reason than an edit (a restyle, a resize, an undo).
    void invalidateLayout();
    const Layout& layout() const;

    // An outside change of the text (undo, a restyle): the cursor and selection are kept
    // inside it and the composing text is dropped.
    void setText(const QString& text);
    const QString& text() const { return text_; }
    qsizetype cursorPosition() const { return cursor_; }
    qsizetype anchorPosition() const { return anchor_; }
    qsizetype selectionStart() const { return std::min(cursor_, anchor_); }
    qsizetype selectionEnd() const { return std::max(cursor_, anchor_); }
    bool hasSelection() const { return cursor_ != anchor_; }
    QString selectedText() const;
    void setSelection(qsizetype anchor, qsizetype position);

    const QString& preeditText() const { return preedit_; }
    qsizetype preeditCursor() const { return preeditCursor_; }
    bool composing() const { return !preedit_.isEmpty(); }

    void setFocused(bool focused);
    bool isFocused() const { return focused_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }

    // Keys: moves, selections, deletions, clipboard, select all; Enter inserts a line
    // break; printable text is typed. Undo and redo go to historyRequested. False: the
    // key is not the editor's.
    bool handleKey(QKeyEvent* event);
    void handleInputMethod(QInputMethodEvent* event);
    QVariant inputMethodQuery(Qt::InputMethodQuery query, const QVariant& argument = {}) const;

    // A pointer on the text, in host coordinates: a click places the caret (shift
    // extends), a drag selects, a double click takes the word and a triple click the line.
    void pointerDown(QPointF host, int clickCount, Qt::KeyboardModifiers modifiers);
    void pointerMove(QPointF host);
    void pointerUp(QPointF host);
    // The committed position nearest to a point of the layout.
    qsizetype hitTest(QPointF layoutPoint) const;

    // Makes the composing text part of the text as it stands (when editing ends while the
    // input method still composes).
    void commitPreedit();

    // The caret (with the composing text's own cursor) in layout coordinates.
    QRectF cursorRect() const;
    QRectF rectAt(qsizetype position) const;
    // The selection's highlight and the caret, in layout coordinates.
    void paint(QPainter& painter) const;
    bool caretShown() const { return focused_ && blinkOn_ && !hasSelection(); }

Q_SIGNALS:
    // The committed text changed through the user (typing, a commit, a deletion, a paste).
    void textEdited(const QString& text);
    void preeditChanged();
    void cursorRectChanged();
    void selectionChanged();
    // The caret blinked or the highlight changed: repaint the editor's area.
    void repaintNeeded();
    void historyRequested(bool undo);

private:
    void replaceRange(qsizetype start, qsizetype end, const QString& with);
    void moveTo(qsizetype position, bool select);
    void removeSelection();
    qsizetype layoutPosition(qsizetype position) const;
    qsizetype committedPosition(qsizetype layoutPosition) const;
    qsizetype wordStart(qsizetype from) const;
    qsizetype wordEnd(qsizetype from) const;
    qsizetype lineMove(qsizetype from, int lines) const;
    qsizetype lineEdge(qsizetype from, bool end) const;
    void restartBlink();
    void caretMoved();

    LayoutFunction layoutFunction_;
    std::function<QTransform()> toHost_;
    mutable std::optional<Layout> layout_;
    QString text_;
    qsizetype cursor_ = 0;
    qsizetype anchor_ = 0;
    QString preedit_;
    qsizetype preeditCursor_ = 0;
    bool focused_ = false;
    bool readOnly_ = false;
    bool blinkOn_ = true;
    QTimer* blink_ = nullptr;
    bool dragging_ = false;
    int dragClicks_ = 1;
    qsizetype dragOrigin_ = 0;
    qsizetype dragOriginEnd_ = 0;
};

}  // namespace series
