/*
 * Turns key, input method and pointer events into changes of a text, its cursor and its selection.
 * User edits go through replaceRange and cursor moves through setSelection; both end in
 * caretMoved, which restarts the blink and emits the signals for the view. The layout is a cache:
 * whatever changes the text or the composing text resets it, and layout() asks the owner's
 * function again when next needed. Line moves, hit tests and highlights read that layout, with
 * layoutPosition and committedPosition converting between its positions and those of the committed
 * text. Pointer positions pass through the inverse of toHost() first.
 */
#include "corvelle_ui/canvas/CanvasTextEditor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace series {

namespace {

// The caret's width on screen, in pixels.
constexpr double kCaretWidth = 2;

// The length scale of a transform, from the root of its area factor, so a turn does not change it:
// a zoom of 2 has determinant 4 and scale 2. A flat or non-finite transform counts as 1, which
// lets rectAt divide by the result.
double hostScale(const QTransform& transform) {
    const double scale = std::sqrt(std::abs(transform.determinant()));
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

}  // namespace

CanvasTextEditor::CanvasTextEditor(QObject* parent) : QObject(parent) {
    blink_ = new QTimer(this);
    connect(blink_, &QTimer::timeout, this, [this] {
        blinkOn_ = !blinkOn_;
        Q_EMIT repaintNeeded();
    });
}

CanvasTextEditor::~CanvasTextEditor() = default;

void CanvasTextEditor::setLayoutFunction(LayoutFunction function) {
    layoutFunction_ = std::move(function);
    layout_.reset();
}

// The function is kept, not its result: toHost() calls it each time, so a changed zoom or turn is
// picked up without another call here.
void CanvasTextEditor::setToHost(std::function<QTransform()> toHost) { toHost_ = std::move(toHost); }

QTransform CanvasTextEditor::toHost() const { return toHost_ ? toHost_() : QTransform(); }

// Emits no repaintNeeded, so a caller that changed the look has to repaint the area itself.
void CanvasTextEditor::invalidateLayout() {
    layout_.reset();
    Q_EMIT cursorRectChanged();
}

// Fills the cache on first use. The owner's function gets -1 as the preedit position when nothing
// is composed. The returned reference lasts only until the next reset of layout_, so it must not
// be held across an edit.
const CanvasTextEditor::Layout& CanvasTextEditor::layout() const {
    if (!layout_)
        layout_ = layoutFunction_ ? layoutFunction_(text_, composing() ? cursor_ : -1, preedit_) : Layout{};
    return *layout_;
}

// Emits no textEdited, since the change does not come from the user. An owner that hands the same
// text back from its textEdited slot ends at the early return, so no loop arises. Otherwise cursor
// and anchor are cut to the new length: a cursor at 10 in a text of 4 goes to 4.
void CanvasTextEditor::setText(const QString& text) {
    if (text == text_ && preedit_.isEmpty())
        return;
    text_ = text;
    preedit_.clear();
    preeditCursor_ = 0;
    cursor_ = std::clamp<qsizetype>(cursor_, 0, text_.size());
    anchor_ = std::clamp<qsizetype>(anchor_, 0, text_.size());
    layout_.reset();
    caretMoved();
}

QString CanvasTextEditor::selectedText() const {
    return text_.mid(selectionStart(), selectionEnd() - selectionStart());
}

void CanvasTextEditor::setSelection(qsizetype anchor, qsizetype position) {
    anchor = std::clamp<qsizetype>(anchor, 0, text_.size());
    position = std::clamp<qsizetype>(position, 0, text_.size());
    if (anchor == anchor_ && position == cursor_)
        return;
    anchor_ = anchor;
    cursor_ = position;
    // The composing text stands at the cursor, so moving the cursor moves it within the layout
    // too. Without a composing text the layout does not depend on the selection and is kept.
    if (composing())
        layout_.reset();
    caretMoved();
}

void CanvasTextEditor::setFocused(bool focused) {
    if (focused_ == focused)
        return;
    focused_ = focused;
    blinkOn_ = true;
    if (focused_)
        restartBlink();
    else
        blink_->stop();
    Q_EMIT repaintNeeded();
}

void CanvasTextEditor::restartBlink() {
    blinkOn_ = true;
    if (!focused_)
        return;
    // The flash time covers a whole cycle of on and off, so the timer runs at half of it: 1000 ms
    // toggles every 500 ms. Zero or less means a steady caret, left on by the line above.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0)
        blink_->start(flash / 2);
    else
        blink_->stop();
}

void CanvasTextEditor::caretMoved() {
    restartBlink();
    Q_EMIT selectionChanged();
    Q_EMIT cursorRectChanged();
    Q_EMIT repaintNeeded();
}

// --- editing ------------------------------------------------------------------------------

void CanvasTextEditor::replaceRange(qsizetype start, qsizetype end, const QString& with) {
    // The start is clamped first and then bounds the end, so the length is never negative: a range
    // from 3 to 1 becomes an insertion at 3.
    start = std::clamp<qsizetype>(start, 0, text_.size());
    end = std::clamp<qsizetype>(end, start, text_.size());
    text_.replace(start, end - start, with);
    cursor_ = anchor_ = start + with.size();
    // The old layout goes before any signal, so a slot of textEdited that asks for the caret's
    // rectangle gets it from the new text.
    layout_.reset();
    Q_EMIT textEdited(text_);
    caretMoved();
}

void CanvasTextEditor::removeSelection() {
    if (hasSelection())
        replaceRange(selectionStart(), selectionEnd(), QString());
}

void CanvasTextEditor::moveTo(qsizetype position, bool select) {
    // Callers may pass positions one step outside the text, as the character moves in handleKey do
    // at either end; they stop at the edge here.
    position = std::clamp<qsizetype>(position, 0, text_.size());
    setSelection(select ? anchor_ : position, position);
    // A bare move that lands where the cursor stood still restarts the blink.
    restartBlink();
}

void CanvasTextEditor::commitPreedit() {
    if (preedit_.isEmpty())
        return;
    // The composing text is taken out before anything is emitted, so slots already see composing()
    // as false and the layout built for replaceRange's signals does not show it twice.
    const QString committed = std::exchange(preedit_, QString());
    preeditCursor_ = 0;
    Q_EMIT preeditChanged();
    // A text made read-only during composition drops what was composed instead of inserting it.
    if (readOnly_) {
        layout_.reset();
        Q_EMIT repaintNeeded();
        return;
    }
    replaceRange(selectionStart(), selectionEnd(), committed);
}

// The order of the tests matters. Composition comes first, then what leaves the text alone (moves,
// select all, copy, history), then the read-only check, and below it only keys that edit. A new
// editing key belongs after that check, a new move in the table.
bool CanvasTextEditor::handleKey(QKeyEvent* event) {
    using K = QKeySequence;
    const bool select = true;
    struct Move {
        K::StandardKey key;
        bool select;
        std::function<qsizetype(const CanvasTextEditor&)> to;
    };
    const qsizetype at = cursor_;
    // Each target is worked out only for the key that matches. A plain character move with a
    // selection does not step but collapses it to the edge on that side: with 2 to 5 selected,
    // next goes to 5 and previous to 2. The selecting moves step from the cursor and leave the
    // anchor.
    const std::initializer_list<Move> moves = {
        {K::MoveToNextChar, !select, [at](const CanvasTextEditor& e) { return e.hasSelection() ? e.selectionEnd() : at + 1; }},
        {K::MoveToPreviousChar, !select,
         [at](const CanvasTextEditor& e) { return e.hasSelection() ? e.selectionStart() : at - 1; }},
        {K::SelectNextChar, select, [at](const CanvasTextEditor&) { return at + 1; }},
        {K::SelectPreviousChar, select, [at](const CanvasTextEditor&) { return at - 1; }},
        {K::MoveToNextWord, !select, [at](const CanvasTextEditor& e) { return e.wordEnd(at); }},
        {K::MoveToPreviousWord, !select, [at](const CanvasTextEditor& e) { return e.wordStart(at); }},
        {K::SelectNextWord, select, [at](const CanvasTextEditor& e) { return e.wordEnd(at); }},
        {K::SelectPreviousWord, select, [at](const CanvasTextEditor& e) { return e.wordStart(at); }},
        {K::MoveToNextLine, !select, [at](const CanvasTextEditor& e) { return e.lineMove(at, 1); }},
        {K::MoveToPreviousLine, !select, [at](const CanvasTextEditor& e) { return e.lineMove(at, -1); }},
        {K::SelectNextLine, select, [at](const CanvasTextEditor& e) { return e.lineMove(at, 1); }},
        {K::SelectPreviousLine, select, [at](const CanvasTextEditor& e) { return e.lineMove(at, -1); }},
        {K::MoveToStartOfLine, !select, [at](const CanvasTextEditor& e) { return e.lineEdge(at, false); }},
        {K::MoveToEndOfLine, !select, [at](const CanvasTextEditor& e) { return e.lineEdge(at, true); }},
        {K::SelectStartOfLine, select, [at](const CanvasTextEditor& e) { return e.lineEdge(at, false); }},
        {K::SelectEndOfLine, select, [at](const CanvasTextEditor& e) { return e.lineEdge(at, true); }},
        {K::MoveToStartOfDocument, !select, [](const CanvasTextEditor&) { return qsizetype(0); }},
        {K::MoveToEndOfDocument, !select, [](const CanvasTextEditor& e) { return e.text_.size(); }},
        {K::SelectStartOfDocument, select, [](const CanvasTextEditor&) { return qsizetype(0); }},
        {K::SelectEndOfDocument, select, [](const CanvasTextEditor& e) { return e.text_.size(); }},
    };
    // While the input method composes, the keys are its own.
    if (composing())
        return false;
    for (const Move& move : moves) {
        if (event->matches(move.key)) {
            moveTo(move.to(*this), move.select);
            return true;
        }
    }
    if (event == QKeySequence::SelectAll) {
        setSelection(0, text_.size());
        return true;
    }
    if (event == QKeySequence::Copy || event == QKeySequence::Cut) {
        // Without a selection the key is still consumed and the clipboard keeps its content. In a
        // read-only text, cut works as copy.
        if (hasSelection()) {
            QGuiApplication::clipboard()->setText(selectedText());
            if (event == QKeySequence::Cut && !readOnly_)
                removeSelection();
        }
        return true;
    }
    // The editor keeps no history of its own; the owner restores the text and can pass it back
    // through setText.
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        Q_EMIT historyRequested(event == QKeySequence::Undo);
        return true;
    }
    if (readOnly_)
        return false;
    if (event == QKeySequence::Paste) {
        QString pasted = QGuiApplication::clipboard()->text();
        // The pairs are replaced before the lone carriage returns; the other way round each pair
        // would become two line breaks.
        pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        pasted.replace(QChar('\r'), QChar('\n'));
        if (!pasted.isEmpty() || hasSelection())
            replaceRange(selectionStart(), selectionEnd(), pasted);
        return true;
    }
    if (event == QKeySequence::DeleteStartOfWord) {
        if (hasSelection())
            removeSelection();
        else
            replaceRange(wordStart(cursor_), cursor_, QString());
        return true;
    }
    if (event == QKeySequence::DeleteEndOfWord) {
        if (hasSelection())
            removeSelection();
        else
            replaceRange(cursor_, wordEnd(cursor_), QString());
        return true;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Tested by key rather than by standard sequence, so Shift with Backspace deletes as well.
    // With Control or Meta the key falls through to the tests below.
    if (key == Qt::Key_Backspace && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        if (hasSelection())
            removeSelection();
        else if (cursor_ > 0) {
            // A surrogate pair goes as one character.
            qsizetype from = cursor_ - 1;
            // With the cursor at 2 behind a pair in units 0 and 1, unit 1 is the low half and unit
            // 0 the high one, so both go. Removing one half would leave an invalid string.
            if (from > 0 && text_.at(from).isLowSurrogate() && text_.at(from - 1).isHighSurrogate())
                --from;
            replaceRange(from, cursor_, QString());
        }
        return true;
    }
    if (event == QKeySequence::Delete) {
        if (hasSelection())
            removeSelection();
        else if (cursor_ < text_.size()) {
            qsizetype to = cursor_ + 1;
            // The same forwards: when the unit at the cursor is a high half and the next one its
            // low half, the range grows to two units.
            if (to < text_.size() && text_.at(to).isLowSurrogate() && text_.at(to - 1).isHighSurrogate())
                ++to;
            replaceRange(cursor_, to, QString());
        }
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        replaceRange(selectionStart(), selectionEnd(), QStringLiteral("\n"));
        return true;
    }
    const QString typed = event->text();
    // Windows reports AltGr as Control with Alt, so the two together count as typing and not as a
    // shortcut; characters reached through AltGr would be lost otherwise.
    const bool altGr = (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
    const bool shortcut = (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) && !altGr;
    // Tab and Escape carry text too, but control characters are not printable, so these keys are
    // returned to the caller.
    if (!typed.isEmpty() && !shortcut && typed.at(0).isPrint()) {
        replaceRange(selectionStart(), selectionEnd(), typed);
        return true;
    }
    return false;
}

void CanvasTextEditor::handleInputMethod(QInputMethodEvent* event) {
    if (readOnly_) {
        event->ignore();
        return;
    }
    const bool hadPreedit = composing();
    const QString commit = event->commitString();
    if (!commit.isEmpty() || event->replacementLength() > 0) {
        // The replacement range is relative to the cursor; a range beyond the text is cut
        // to it. A selection is what the commit replaces when no range is given.
        qsizetype start = selectionStart();
        qsizetype end = selectionEnd();
        // With the cursor at 5, a start of -3 and a length of 3 replace the units from 2 to 5. A
        // start other than zero with no length inserts the commit at that offset.
        if (event->replacementLength() > 0 || event->replacementStart() != 0) {
            start = std::clamp<qsizetype>(cursor_ + event->replacementStart(), 0, text_.size());
            end = std::clamp<qsizetype>(start + event->replacementLength(), start, text_.size());
        }
        // Cleared before the edit, so the slots that replaceRange reaches do not see the old
        // composing text beside its committed form.
        preedit_.clear();
        preeditCursor_ = 0;
        replaceRange(start, end, commit);
    } else if (!event->preeditString().isEmpty() && hasSelection()) {
        // Composing over a selection replaces it.
        removeSelection();
    }
    preedit_ = event->preeditString();
    // The composing cursor stands at the end unless a Cursor attribute places it. A Selection
    // attribute counts only with nothing composed, as it refers to the committed text.
    preeditCursor_ = preedit_.size();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            preeditCursor_ = std::clamp<qsizetype>(attribute.start, 0, preedit_.size());
        else if (attribute.type == QInputMethodEvent::Selection && preedit_.isEmpty())
            setSelection(attribute.start, attribute.start + attribute.length);
    }
    // The composing text can change while text and cursor stay the same, and then nothing above
    // has dropped the layout.
    layout_.reset();
    // The earlier state counts too, so the end of a composition is announced as well as its start
    // and its changes.
    if (hadPreedit || composing())
        Q_EMIT preeditChanged();
    caretMoved();
    event->accept();
}

QVariant CanvasTextEditor::inputMethodQuery(Qt::InputMethodQuery query, const QVariant& argument) const {
    Q_UNUSED(argument);
    // Rectangles are answered in host coordinates. Under a turn, mapRect gives the upright box
    // around the turned caret.
    const QTransform host = toHost();
    switch (query) {
    case Qt::ImEnabled:
        return focused_;
    case Qt::ImCursorRectangle:
        return host.mapRect(cursorRect());
    case Qt::ImAnchorRectangle:
        return host.mapRect(rectAt(anchor_));
    case Qt::ImFont: {
        QFont font = QGuiApplication::font();
        // The caret's height divided by 1.5 and scaled to the host: a caret of 24 units at zoom 2
        // gives 32 pixels. The lower bound of 1 is there because a pixel size has to be above
        // zero.
        font.setPixelSize(std::max(1, int(std::lround(cursorRect().height() / 1.5 * hostScale(host)))));
        return font;
    }
    // Both are the same number because the surrounding text is the whole text and not one
    // paragraph of it, so the cursor indexes straight into it.
    case Qt::ImCursorPosition:
    case Qt::ImAbsolutePosition:
        return int(cursor_);
    case Qt::ImAnchorPosition:
        return int(anchor_);
    case Qt::ImSurroundingText:
        return text_;
    case Qt::ImCurrentSelection:
        return selectedText();
    case Qt::ImTextBeforeCursor:
        return text_.left(cursor_);
    case Qt::ImTextAfterCursor:
        return text_.mid(cursor_);
    case Qt::ImMaximumTextLength:
        // An invalid value reports no length limit.
        return QVariant();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImReadOnly:
        return readOnly_;
    case Qt::ImInputItemClipRectangle: {
        QRectF area = cursorRect();
        if (const auto& laidOut = layout().layout)
            area = area.united(laidOut->boundingRect());
        return host.mapRect(area);
    }
    default:
        return QVariant();
    }
}

// --- positions ----------------------------------------------------------------------------

qsizetype CanvasTextEditor::layoutPosition(qsizetype position) const {
    // The cursor itself maps to the front of the composing text, later positions to behind it.
    // With the cursor at 3 and two units composed, 3 stays 3 and 4 becomes 6.
    return composing() && position > cursor_ ? position + preedit_.size() : position;
}

// The way back from layoutPosition. Positions inside the composing text have no committed
// counterpart and fall on the cursor: with the cursor at 3 and two units composed, 4 and 5 give 3,
// and 6 gives 4.
qsizetype CanvasTextEditor::committedPosition(qsizetype position) const {
    if (!composing() || position <= cursor_)
        return std::clamp<qsizetype>(position, 0, text_.size());
    if (position < cursor_ + preedit_.size())
        return cursor_;
    return std::clamp<qsizetype>(position - preedit_.size(), 0, text_.size());
}

qsizetype CanvasTextEditor::wordStart(qsizetype from) const {
    // In "one two" from 4, the boundary at 3 only ends a word and is passed over, so the result is
    // 0; from 7 it is 4.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
    finder.setPosition(from);
    // Past spaces, to the start of the word before.
    while (finder.toPreviousBoundary() >= 0) {
        const qsizetype at = finder.position();
        if (at == 0 || (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            return at;
    }
    return 0;
}

// The mirror of wordStart: in "one two" from 3, the boundary at 4 only starts a word, so the
// search goes on to 7.
qsizetype CanvasTextEditor::wordEnd(qsizetype from) const {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
    finder.setPosition(from);
    while (finder.toNextBoundary() >= 0) {
        const qsizetype at = finder.position();
        if (at == text_.size() || (finder.boundaryReasons() & QTextBoundaryFinder::EndOfItem))
            return at;
    }
    return text_.size();
}

// Keeps the horizontal place: the cursor's x on its own line is looked up on the target line.
// Above the first line the result is the start of the text, below the last line its end. Without a
// usable layout the position stays.
qsizetype CanvasTextEditor::lineMove(qsizetype from, int lines) const {
    const auto& laidOut = layout().layout;
    if (!laidOut || laidOut->lineCount() == 0)
        return from;
    const int position = int(layoutPosition(from));
    const QTextLine line = laidOut->lineForTextPosition(position);
    if (!line.isValid())
        return from;
    const int target = line.lineNumber() + lines;
    if (target < 0)
        return 0;
    if (target >= laidOut->lineCount())
        return text_.size();
    const double x = line.cursorToX(position);
    return committedPosition(laidOut->lineAt(target).xToCursor(x));
}

qsizetype CanvasTextEditor::lineEdge(qsizetype from, bool end) const {
    const auto& laidOut = layout().layout;
    if (!laidOut)
        return end ? text_.size() : 0;
    const QTextLine line = laidOut->lineForTextPosition(int(layoutPosition(from)));
    if (!line.isValid())
        return from;
    const qsizetype edge = committedPosition(line.textStart() + (end ? line.textLength() : 0));
    // The end of a line stands before its own break or wrapping space, not after it.
    const bool lastLine = line.lineNumber() + 1 >= laidOut->lineCount();
    // If the first line of "ab\ncd" spans three units, its edge is 3 and the result 2. A wrapped
    // line gives up its trailing space for the same reason: the position after it already belongs
    // to the next line.
    if (end && edge > 0 && edge <= text_.size() && (text_.at(edge - 1) == QChar('\n') || (!lastLine && text_.at(edge - 1).isSpace())))
        return edge - 1;
    return edge;
}

// Picks the last line whose top is not below the point, relying on lines that run from top to
// bottom. A point above the text takes the first line, one below it the last, and x goes to the
// nearest gap between characters.
qsizetype CanvasTextEditor::hitTest(QPointF point) const {
    const auto& laidOut = layout().layout;
    if (!laidOut || laidOut->lineCount() == 0)
        return 0;
    QTextLine chosen = laidOut->lineAt(0);
    for (int i = 0; i < laidOut->lineCount(); ++i) {
        const QTextLine line = laidOut->lineAt(i);
        if (point.y() >= line.y())
            chosen = line;
    }
    return committedPosition(chosen.xToCursor(point.x(), QTextLine::CursorBetweenCharacters));
}

QRectF CanvasTextEditor::rectAt(qsizetype position) const {
    const Layout& laidOut = layout();
    // Divided by the host's scale so the caret keeps its width on screen: at zoom 4 it is half a
    // unit wide in the layout.
    const double width = kCaretWidth / hostScale(toHost());
    if (!laidOut.layout || laidOut.layout->lineCount() == 0)
        return QRectF(0, 0, width, laidOut.lineHeight);
    const int at = int(position);
    QTextLine line = laidOut.layout->lineForTextPosition(at);
    if (!line.isValid())
        line = laidOut.layout->lineAt(laidOut.layout->lineCount() - 1);
    const double x = line.cursorToX(at);
    return QRectF(x - width / 2, line.y(), width, line.height());
}

QRectF CanvasTextEditor::cursorRect() const {
    // layoutPosition gives the front of the composing text, and its own cursor is added to that.
    return rectAt(layoutPosition(cursor_) + (composing() ? preeditCursor_ : 0));
}

// --- pointers -----------------------------------------------------------------------------

void CanvasTextEditor::pointerDown(QPointF host, int clickCount, Qt::KeyboardModifiers modifiers) {
    // This comes before the hit test, because a commit changes the text and its layout. If the
    // input method's commit has already come in through handleInputMethod, preedit_ is empty and
    // commitPreedit does nothing.
    if (composing()) {
        // A click while composing takes what was composed as it stands.
        if (QGuiApplication::inputMethod())
            QGuiApplication::inputMethod()->commit();
        commitPreedit();
    }
    const qsizetype at = hitTest(toHost().inverted().map(host));
    dragging_ = true;
    dragClicks_ = std::clamp(clickCount, 1, 3);
    if (dragClicks_ == 1) {
        // Origin and end are the piece that a following drag keeps selected: an empty one for a
        // single click, the word or the line for more clicks. With Shift it is the old anchor, so
        // the selection grows from there.
        dragOrigin_ = dragOriginEnd_ = (modifiers & Qt::ShiftModifier) ? anchor_ : at;
        setSelection(dragOrigin_, at);
    } else if (dragClicks_ == 2) {
        qsizetype start = at;
        qsizetype end = at;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text_);
        finder.setPosition(at);
        if (!finder.isAtBoundary() || !(finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
            start = finder.toPreviousBoundary() >= 0 ? finder.position() : 0;
        // The search for the start has moved the finder, so it is put back before looking for the
        // end.
        finder.setPosition(at);
        end = finder.toNextBoundary() >= 0 ? finder.position() : text_.size();
        dragOrigin_ = start;
        dragOriginEnd_ = end;
        setSelection(start, end);
    } else {
        dragOrigin_ = lineEdge(at, false);
        const auto& laidOut = layout().layout;
        // Unlike lineEdge, this takes the line's own break or wrapping space along, so deleting
        // the selection removes the whole line.
        qsizetype end = text_.size();
        if (laidOut) {
            const QTextLine line = laidOut->lineForTextPosition(int(layoutPosition(at)));
            if (line.isValid())
                end = committedPosition(line.textStart() + line.textLength());
        }
        dragOriginEnd_ = end;
        setSelection(dragOrigin_, end);
    }
}

void CanvasTextEditor::pointerMove(QPointF host) {
    if (!dragging_)
        return;
    const qsizetype at = hitTest(toHost().inverted().map(host));
    // The first piece stays selected on both sides of it. With the word from 4 to 7 as origin, a
    // point at 2 selects from 7 back to 2, one at 5 keeps 4 to 7, and one at 9 gives 4 to 9.
    if (at < dragOrigin_)
        setSelection(dragOriginEnd_, at);
    else
        setSelection(dragOrigin_, std::max(at, dragOriginEnd_));
}

void CanvasTextEditor::pointerUp(QPointF host) {
    // The release point counts as a last move, as it may differ from the last one reported.
    if (dragging_)
        pointerMove(host);
    dragging_ = false;
}

// --- painting -----------------------------------------------------------------------------

void CanvasTextEditor::paint(QPainter& painter) const {
    // The painter must already carry the layout's transform: everything here is drawn in layout
    // coordinates.
    if (!focused_)
        return;
    const Layout& laidOut = layout();
    if (hasSelection() && laidOut.layout) {
        QColor highlight = QGuiApplication::palette().color(QPalette::Highlight);
        highlight.setAlpha(90);
        const int from = int(layoutPosition(selectionStart()));
        const int to = int(layoutPosition(selectionEnd()));
        for (int i = 0; i < laidOut.layout->lineCount(); ++i) {
            const QTextLine line = laidOut.layout->lineAt(i);
            const int start = std::max(from, line.textStart());
            const int end = std::min(to, line.textStart() + line.textLength());
            if (start > end || (start == end && from != to && end != to))
                continue;
            const double x1 = line.cursorToX(start);
            const double x2 = end >= line.textStart() + line.textLength() && to > end ? line.naturalTextWidth()
                                                                                       : line.cursorToX(end);
            if (x2 > x1)
                painter.fillRect(QRectF(x1, line.y(), x2 - x1, line.height()), highlight);
        }
    }
    if (caretShown()) {
        const QColor caret = QGuiApplication::palette().color(QPalette::Text);
        painter.fillRect(cursorRect(), caret);
    }
}

}  // namespace series
