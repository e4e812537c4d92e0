/*
 * Builds the sheet in which a note text is typed and returns its answer through a future. The
 * field watches its own document: an insertion that goes past the limit is cut, the resulting
 * length goes out as a signal that the counter label shows, and a change of the document's size
 * refits the field's height. The buttons close the sheet with either the trimmed text or an
 * invalid QVariant.
 */
#include "editor/PageMemoSheet.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "model/NotePage.h"
#include "shell/NotesActionButton.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace notes {

namespace {
// Equals the 8 px style sheet padding plus the 2 px focus border, so applyTheme and fit must both
// keep to it.
constexpr int kPadding = 10;
}  // namespace

LimitedTextField::LimitedTextField(int maxLength, const QString& hint, QWidget* parent)
    : QPlainTextEdit(parent), maxLength_(maxLength) {
    setPlaceholderText(hint);
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setInputMethodHints(Qt::ImhMultiLine);
    applyTheme();
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    // Whatever enters (keys, input-method commits, pastes, drops) is cut at the limit.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { cutToLimit(position, added); });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { fit(); });
    // An empty field has not reported a size change yet, so its starting height of five lines is
    // set here.
    fit();
}

void LimitedTextField::applyTheme() {
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    const QString style =
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 8px; padding: %2px;"
                       " background: transparent; color: %3; }"
                       "QPlainTextEdit:focus { border: 2px solid %4; }")
            .arg(QColor::fromRgba(scheme.outline).name(), QString::number(kPadding - 2),
                 QColor::fromRgba(scheme.onSurface).name(), QColor::fromRgba(scheme.primary).name());
    // Setting a style sheet makes Qt restyle the widget, and this runs at every show, so an
    // unchanged one is skipped.
    if (styleSheet() != style)
        setStyleSheet(style);
    QPalette colors = palette();
    colors.setColor(QPalette::PlaceholderText, QColor::fromRgba(scheme.onSurfaceVariant));
    setPalette(colors);
}

void LimitedTextField::showEvent(QShowEvent* event) {
    // The theme is the one of the sheet the field was put in.
    applyTheme();
    QPlainTextEdit::showEvent(event);
}

// Cuts the end of what was just inserted, not the end of the text, so what stood after the cursor
// survives. With a limit of 20000 and 19998 characters there, pasting 5 at position 100 gives an
// excess of 3 and an end of 105, so 102 to 105 goes and the first two pasted characters stay. A
// pure removal (added is 0) is not cut.
void LimitedTextField::cutToLimit(int position, int added) {
    // Removing text below makes the document report a change again, which lands here while the
    // outer call is still running; that outer call sends the one lengthChanged.
    if (cutting_)
        return;
    // The document counts a final paragraph separator of its own.
    const int length = document()->characterCount() - 1;
    const int excess = length - maxLength_;
    if (excess > 0 && added > 0) {
        const int end = position + added;
        int start = std::max(position, end - excess);
        // Never half a surrogate pair.
        const QString text = toPlainText();
        if (start > 0 && start < text.size() && text.at(start).isLowSurrogate())
            start -= 1;
        cutting_ = true;
        QTextCursor cursor(document());
        // The step back for a surrogate pair must not reach text that stood before the insertion.
        cursor.setPosition(std::max(position, start));
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cutting_ = false;
        // The rest of an over-long insertion, if the cut did not reach the limit.
        if (document()->characterCount() - 1 > maxLength_) {
            QTextCursor tail(document());
            tail.setPosition(maxLength_);
            tail.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cutting_ = true;
            tail.removeSelectedText();
            cutting_ = false;
        }
    }
    Q_EMIT lengthChanged(document()->characterCount() - 1);
}

int LimitedTextField::visibleLines() const {
    // The plain text layout measures its height in lines.
    const int lines = int(document()->documentLayout()->documentSize().height());
    // An empty text counts as one line and still gets 5; 30 lines get 12 and the field scrolls.
    return std::clamp(lines, kMinLines, kMaxLines);
}

void LimitedTextField::fit() {
    const int line = fontMetrics().lineSpacing();
    const int height = visibleLines() * line + 2 * kPadding + int(2 * document()->documentMargin()) + 2;
    // setFixedHeight also sets the minimum height, so this compares with the last height set and
    // skips a needless relayout.
    if (minimumHeight() != height)
        setFixedHeight(height);
}

NotesSheetDialog* NoteTextSheet::make(const QString& memo) {
    auto* body = new QWidget();
    // As wide as the dialog allows, 440 at most.
    body->setMaximumWidth(kBodyWidth);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(4);
    auto* field = new LimitedTextField(kMaxLength, kHint, body);
    field->setObjectName(QStringLiteral("note-text-field"));
    field->setAccessibleName(kTitle);
    field->setPlainText(memo.left(kMaxLength));
    field->moveCursor(QTextCursor::End);
    column->addWidget(field);
    auto* counter = new QLabel(body);
    counter->setObjectName(QStringLiteral("note-text-counter"));
    counter->setAlignment(Qt::AlignRight);
    QFont small = counter->font();
    small.setPixelSize(12);
    counter->setFont(small);
    auto count = [counter](int length) {
        counter->setText(QStringLiteral("%1/%2").arg(length).arg(kMaxLength));
        QPalette palette = counter->palette();
        palette.setColor(QPalette::WindowText,
                         QColor::fromRgba(series::SeriesTheme::of(counter).colorScheme.onSurfaceVariant));
        counter->setPalette(palette);
    };
    // The field was filled before lengthChanged is connected, so the first count is made by hand.
    count(int(field->toPlainText().size()));
    QObject::connect(field, &LimitedTextField::lengthChanged, counter, count);
    // Coloured again once the sheet (and its theme) is there.
    QTimer::singleShot(0, counter, [counter, field, count] { count(int(field->toPlainText().size())); });
    column->addWidget(counter);
    body->setFocusProxy(field);

    auto* cancel = new NotesActionButton(NotesActionButton::Kind::Text, kCancel);
    cancel->setObjectName(QStringLiteral("note-text-cancel"));
    auto* save = new NotesActionButton(NotesActionButton::Kind::Filled, kSave);
    save->setObjectName(QStringLiteral("note-text-save"));
    auto* dialog = new NotesSheetDialog(kTitle, body, {cancel, save});
    dialog->setObjectName(QStringLiteral("note-text-sheet"));

    // One answer per sheet.
    auto answered = std::make_shared<bool>(false);
    // Both buttons hold copies of this lambda that share one flag, so a second click does not pop
    // the sheet again.
    auto answer = [dialog, answered](const QVariant& value) {
        if (*answered)
            return;
        *answered = true;
        notesPopSheet(dialog, value);
    };
    // Saving an emptied field still passes a QVariant holding a string, distinct from the invalid
    // one that cancel passes.
    QObject::connect(save, &QAbstractButton::clicked, dialog,
                     [field, answer] { answer(field->toPlainText().trimmed()); });
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [answer] { answer(QVariant()); });
    // The field takes the focus as soon as the sheet is shown.
    QTimer::singleShot(0, field, [field] { field->setFocus(Qt::OtherFocusReason); });
    return dialog;
}

QFuture<std::optional<QString>> editNoteText(QWidget* context, const QString& memo) {
    return showNotesFormSheetFor<QString>(context, [memo] { return NoteTextSheet::make(memo); });
}

// Only reads the page; storing the answer in it is left to the caller.
QFuture<std::optional<QString>> editPageMemo(QWidget* context, const NotePage& page) {
    return editNoteText(context, page.memo);
}

}  // namespace notes
