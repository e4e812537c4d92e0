// The answer sheet of the study coach ("Sagebloomの回答") and the paste sheet
// ("ノートに追加") that trims an answer and chooses a sticky note or a text box.

#include "coach/StudyCoachPanel.h"

#include "coach/CoachAnswerText.h"
#include "coach/CoachIcons.h"
#include "coach/CoachTextField.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "engine/Futures.h"
#include "shell/NotesActionButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace notes {

namespace {

// Longest text the paste field holds, in QString units (UTF-16), not code points.
constexpr int kPasteLength = 12000;

// Builds the round close button for a sheet's leading slot. It is created without a parent, and
// the caller hands it to the dialog through its options.
series::SeriesGlassIconButton* closeButton(const QString& tooltip, std::function<void()> press) {
    series::SeriesGlassIconButtonOptions options;
    options.tooltip = tooltip;
    options.onPressed = std::move(press);
    auto* button = new series::SeriesGlassIconButton(new series::SeriesGlyph(QStringLiteral("close")), options);
    button->setObjectName(QStringLiteral("coach-sheet-close"));
    return button;
}

// One half of the two-way choice: a rounded outline with the kind's icon and label, filled
// in the secondary container colour while chosen, when a check mark takes the icon's place.
class SegmentButton : public QAbstractButton {
public:
    using Icon = std::function<void(QPainter&, const QRectF&)>;

    // Auto-exclusion works among sibling buttons, so both segments must share one parent. It also
    // keeps the chosen segment checked when it is pressed again.
    SegmentButton(const QString& label, Icon icon, bool leading, QWidget* parent)
        : QAbstractButton(parent), icon_(std::move(icon)), leading_(leading) {
        setText(label);
        setCheckable(true);
        setAutoExclusive(true);
        setMinimumHeight(40);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return QSize(160, 40); }

protected:
    void paintEvent(QPaintEvent*) override {
        const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Insetting by half a pixel centres the one-pixel outline on pixels and keeps it inside
        // the widget. At a height of 40 this leaves 39, giving a radius of 19.5.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const double radius = r.height() / 2;
        QPainterPath path;
        // Only the outer end should look round. The rectangle is extended past the inner edge by
        // one radius, which puts that side's curves wholly outside r, and the intersection below
        // then cuts them off to a straight edge.
        path.addRoundedRect(r.adjusted(leading_ ? 0 : -radius, 0, leading_ ? radius : 0, 0), radius, radius);
        QPainterPath clip;
        clip.addRect(r);
        path = path.intersected(clip);
        if (isChecked())
            painter.fillPath(path, QColor::fromRgba(scheme.secondaryContainer));
        painter.setPen(QPen(QColor::fromRgba(scheme.outline), 1));
        painter.drawPath(path);
        const QColor ink = QColor::fromRgba(isChecked() ? scheme.onSecondaryContainer : scheme.onSurface);
        QFont f = font();
        f.setPixelSize(14);
        f.setWeight(QFont::Medium);
        painter.setFont(f);
        // The icon (18 square) and the label, 8 apart, centred together.
        const double textWidth = QFontMetricsF(f).horizontalAdvance(text());
        // The group is 26 wide plus the label, so a label of 60 makes 86 and the icon starts 43
        // left of the centre.
        const double left = r.center().x() - (18 + 8 + textWidth) / 2;
        const QRectF icon(left, r.center().y() - 9, 18, 18);
        // Set before the icon function is called, because paintTextFields draws with whatever pen
        // the painter already has.
        painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        if (isChecked()) {
            QPainterPath check;
            check.moveTo(icon.left() + 3.5, icon.center().y());
            check.lineTo(icon.left() + 7.5, icon.bottom() - 5);
            check.lineTo(icon.right() - 3, icon.top() + 5);
            painter.drawPath(check);
        } else if (icon_) {
            // Reached only while unchecked; with an empty icon function the space stays blank and
            // the label keeps its position.
            icon_(painter, icon);
        }
        painter.setPen(ink);
        // The two extra units leave room for rounding in the measured width. Left alignment keeps
        // them from shifting the label.
        painter.drawText(QRectF(icon.right() + 8, r.top(), textWidth + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text());
    }

private:
    Icon icon_;
    // True for the left segment, which is rounded on its left end; false for the right one.
    bool leading_;
};

// Text fields: a large and a small letter T on a base line.
void paintTextFields(QPainter& painter, const QRectF& r) {
    // In an 18-unit box the large T spans 2 to 11 with its stem at 6.5, and the small one spans 10
    // to 16 with its stem at 13. Both stems end at 14, which forms the common base line.
    painter.drawLine(QPointF(r.left() + 2, r.top() + 4), QPointF(r.left() + 11, r.top() + 4));
    painter.drawLine(QPointF(r.left() + 6.5, r.top() + 4), QPointF(r.left() + 6.5, r.bottom() - 4));
    painter.drawLine(QPointF(r.left() + 10, r.top() + 9), QPointF(r.right() - 2, r.top() + 9));
    painter.drawLine(QPointF(r.left() + 13, r.top() + 9), QPointF(r.left() + 13, r.bottom() - 4));
}

}  // namespace

// Builds the answer dialog without showing it. Both buttons only report through finish, true for
// adding to the note and false for closing; the caller is responsible for taking the sheet down.
QWidget* makeStudyCoachAnswerSheet(const QString& text, bool busy, std::function<void(bool)> finish) {
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* answer = new CoachAnswerText(text, true, body);
    answer->setObjectName(QStringLiteral("coach-answer-text"));
    column->addWidget(answer);
    auto* add = new NotesActionButton(NotesActionButton::Kind::Filled, StudyCoachPanel::kAddToNote);
    add->setObjectName(QStringLiteral("coach-answer-add"));
    // Fixed when the sheet is built; a later change of the busy state doesn't reach this button.
    add->setEnabled(!busy);
    QObject::connect(add, &QAbstractButton::clicked, add, [finish] { finish(true); });
    GlassDialogOptions options;
    options.title = QStringLiteral("Sagebloomの回答");
    options.content = body;
    options.leading = closeButton(QStringLiteral("閉じる"), [finish] { finish(false); });
    options.actions = {add};
    options.maxWidth = 620;
    options.maxHeight = 620;
    auto* dialog = new GlassDialog(std::move(options));
    dialog->setObjectName(QStringLiteral("coach-answer-sheet"));
    return dialog;
}

// Builds the paste dialog without showing it. The add button reports the trimmed text with the
// chosen kind, and the close button reports nullopt. Everything the handlers need is captured by
// value, since they run after this function has returned.
QWidget* makeCoachPasteSheet(const QString& text, std::function<void(std::optional<CoachPasteChoice>)> finish) {
    auto* body = new QWidget();
    body->setMinimumWidth(0);
    body->setMaximumWidth(500);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Shared between the two segment handlers and the add handler. The starting value must agree
    // with the segment checked below, because that first check happens before the handlers are
    // connected and so never updates it.
    auto kind = std::make_shared<CoachPasteKind>(CoachPasteKind::sticky);

    auto* segments = new QWidget(body);
    auto* row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sticky = new SegmentButton(coachPasteKindLabel(CoachPasteKind::sticky), paintStickyNote, true, segments);
    sticky->setObjectName(QStringLiteral("coach-paste-sticky"));
    auto* box = new SegmentButton(coachPasteKindLabel(CoachPasteKind::text), paintTextFields, false, segments);
    box->setObjectName(QStringLiteral("coach-paste-text"));
    // Equal stretch gives both halves the same share of the row, whatever their label lengths.
    row->addWidget(sticky, 1);
    row->addWidget(box, 1);
    sticky->setChecked(true);
    column->addWidget(segments);

    auto* caption = new QLabel(QStringLiteral("追加する内容"), body);
    column->addWidget(caption);
    auto* field = new CoachTextField(body);
    field->setObjectName(QStringLiteral("coach-paste-field"));
    field->setPlaceholderText(QStringLiteral("必要な部分だけ残せます"));
    // The limit is applied by hand here because the textChanged handler isn't connected yet.
    field->setPlainText(text.left(kPasteLength));
    const int line = field->fontMetrics().lineSpacing();
    // The field stays between three and eight lines tall plus 16 of allowance: with a line spacing
    // of 20 that is 76 to 176. Longer text scrolls inside it.
    field->setMinimumHeight(3 * line + 16);
    field->setMaximumHeight(8 * line + 16);
    column->addWidget(field);

    auto* add = new NotesActionButton(NotesActionButton::Kind::Filled, QStringLiteral("追加"));
    add->setObjectName(QStringLiteral("coach-paste-add"));
    // Sets the starting state for the same reason: the text filled in above triggered no handler.
    add->setEnabled(!field->toPlainText().trimmed().isEmpty());

    // The two segments: one chosen at a time.
    QObject::connect(sticky, &QAbstractButton::toggled, sticky, [kind](bool on) {
        // Switching makes both buttons emit toggled, one off and one on. Reacting only to the one
        // turning on makes the result independent of their order.
        if (on)
            *kind = CoachPasteKind::sticky;
    });
    QObject::connect(box, &QAbstractButton::toggled, box, [kind](bool on) {
        if (on)
            *kind = CoachPasteKind::text;
    });
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, add] {
        const QString typed = field->toPlainText();
        // Replacing the text emits textChanged again from inside this handler. The nested call
        // sees exactly 12000 units, which isn't over the limit, so the recursion ends there.
        if (typed.size() > kPasteLength) {
            field->setPlainText(typed.left(kPasteLength));
            // setPlainText puts the cursor at the start, so it is moved to the end for typing to
            // continue. textCursor returns a copy, which is why it has to be set back.
            QTextCursor cursor = field->textCursor();
            cursor.movePosition(QTextCursor::End);
            field->setTextCursor(cursor);
        }
        add->setEnabled(!field->toPlainText().trimmed().isEmpty());
    });
    QObject::connect(add, &QAbstractButton::clicked, add, [finish, field, kind] {
        // Read at the moment of the press, so the latest edits count. Blank text reports nothing
        // and leaves the sheet open.
        const QString trimmed = field->toPlainText().trimmed();
        if (!trimmed.isEmpty())
            finish(CoachPasteChoice{trimmed, *kind});
    });

    GlassDialogOptions options;
    options.title = StudyCoachPanel::kAddToNote;
    options.content = body;
    options.leading = closeButton(QStringLiteral("キャンセル"), [finish] { finish(std::nullopt); });
    options.actions = {add};
    options.maxWidth = 540;
    options.maxHeight = 660;
    auto* dialog = new GlassDialog(std::move(options));
    dialog->setObjectName(QStringLiteral("coach-paste-sheet"));
    return dialog;
}

// Shows the answer sheet and resolves to true only when the add button closed it. A close without
// a value, or a failure while showing the sheet, resolves to false, so callers needn't handle an
// error from the sheet.
QFuture<bool> showStudyCoachAnswer(QWidget* context, const QString& text, bool busy) {
    // The button callback is created before the sheet it has to close exists, so it gets this
    // shared slot, filled once the sheet is built. The QPointer turns null when the sheet is
    // destroyed, and a late callback then does nothing.
    auto content = std::make_shared<QPointer<QWidget>>();
    auto promise = engine::startedPromise<bool>();
    engine::whenDone(showNotesFormSheet(context,
                                        [content, text, busy] {
                                            QWidget* sheet = makeStudyCoachAnswerSheet(text, busy, [content](bool yes) {
                                                if (*content)
                                                    notesPopSheet(*content, yes);
                                            });
                                            *content = sheet;
                                            return sheet;
                                        }),
                     [promise](QFuture<QVariant> closed) {
                         bool yes = false;
                         try {
                             const QVariant value = engine::takeResult(closed);
                             yes = value.isValid() && value.toBool();
                         } catch (...) {
                         }
                         engine::finishWith(promise, yes);
                     });
    return promise->future();
}

// Works like showStudyCoachAnswer, but the result is too rich for the sheet's yes-or-no value. The
// choice is left in a shared slot, and the closing value only says whether to use it.
QFuture<std::optional<CoachPasteChoice>> showCoachPasteSheet(QWidget* context, const QString& text) {
    auto content = std::make_shared<QPointer<QWidget>>();
    auto chosen = std::make_shared<std::optional<CoachPasteChoice>>();
    auto promise = engine::startedPromise<std::optional<CoachPasteChoice>>();
    engine::whenDone(showNotesFormSheet(context,
                                        [content, chosen, text] {
                                            QWidget* sheet = makeCoachPasteSheet(
                                                text, [content, chosen](std::optional<CoachPasteChoice> choice) {
                                                    *chosen = std::move(choice);
                                                    if (*content)
                                                        notesPopSheet(*content, chosen->has_value());
                                                });
                                            *content = sheet;
                                            return sheet;
                                        }),
                     [promise, chosen](QFuture<QVariant> closed) {
                         bool yes = false;
                         try {
                             const QVariant value = engine::takeResult(closed);
                             yes = value.isValid() && value.toBool();
                         } catch (...) {
                         }
                         // Closing the sheet by other means than its add button gives nullopt.
                         engine::finishWith(promise, yes ? *chosen : std::nullopt);
                     });
    return promise->future();
}

}  // namespace notes
