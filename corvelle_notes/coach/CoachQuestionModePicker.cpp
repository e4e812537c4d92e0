/*
 * Shows the current mode in a captioned box and, on a click or key press, opens a glass menu
 * anchored to that box. ModeBox paints and takes input but keeps no state of its own: it reads the
 * mode and the open flag from the picker and sends presses to choose(). choose() turns the modes()
 * table into menu rows, holds open_ while the menu is up and passes the chosen key to the
 * callback. A choice does not change mode_ here; the label changes when the owner calls setMode().
 */
#include "coach/CoachQuestionModePicker.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/NotesGlassChoices.h"
#include "engine/Futures.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace notes {

namespace {

// The box: the mode's label and an arrow, on a thin border in the divider colour.
class ModeBox : public QWidget {
public:
    // The picker is also the parent widget, so it outlives the box and picker_ is used without a
    // null check.
    ModeBox(CoachQuestionModePicker* picker) : QWidget(picker), picker_(picker) {
        setMinimumHeight(48);
        setCursor(Qt::PointingHandCursor);
        setToolTip(CoachQuestionModePicker::kTooltip);
        setAccessibleName(CoachQuestionModePicker::kTooltip);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const series::ColorScheme& scheme = series::Theme::of(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps the 1-px border wholly inside the widget instead of being cut
        // at its edges.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.setPen(QPen(QColor::fromRgba(scheme.outlineVariant), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        QColor text = QColor::fromRgba(scheme.onSurface);
        if (!isEnabled())
            text.setAlphaF(0.38);
        painter.setPen(text);
        QFont f = font();
        f.setPixelSize(15);
        painter.setFont(f);
        // The label ends 40 px before the right edge: 14 of margin, 22 of arrow and 4 of gap. In a
        // box 300 wide it ends at 260 and the arrow starts at 264.
        painter.drawText(QRectF(14, 0, width() - 14 - 40, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         CoachQuestionModePicker::labelOf(picker_->mode()));
        // The arrow: up while the menu shows, else down (22 square).
        const QRectF arrow(width() - 14 - 22, (height() - 22) / 2.0, 22, 22);
        QPainterPath chevron;
        // The sign flips the arrow: with 1 the tip lies 2.5 below the centre, with -1 it lies 2.5
        // above.
        const double up = picker_->isOpen() ? -1 : 1;
        chevron.moveTo(arrow.center() + QPointF(-5, -2.5 * up));
        chevron.lineTo(arrow.center() + QPointF(0, 2.5 * up));
        chevron.lineTo(arrow.center() + QPointF(5, -2.5 * up));
        painter.setPen(QPen(text, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(chevron);
    }
    // The press is taken here but does nothing; the release acts, so sliding off the box before
    // letting go cancels.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            (void)picker_->choose();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            (void)picker_->choose();
        else
            QWidget::keyPressEvent(event);
    }

private:
    CoachQuestionModePicker* picker_;
};

}  // namespace

// The order matters twice: it is the order of the menu rows, and the first entry is the fallback
// of labelOf().
const QList<CoachQuestionMode>& CoachQuestionModePicker::modes() {
    static const QList<CoachQuestionMode> list{
        {QStringLiteral("answer"), QStringLiteral("答えを聞く"), QStringLiteral("reply_outlined")},
        {QStringLiteral("hint"), QStringLiteral("段階ヒント"), QStringLiteral("star_outline_rounded")},
        {QStringLiteral("review"), QStringLiteral("解答の添削"), QStringLiteral("fact_check_outlined")},
        {QStringLiteral("quiz"), QStringLiteral("確認問題の作成"), QStringLiteral("add_task_outlined")},
        {QStringLiteral("drawing"), QStringLiteral("図を描く"), QStringLiteral("edit_outlined")},
        {QStringLiteral("ask"), QStringLiteral("自由に質問"), QStringLiteral("more_horiz_rounded")},
    };
    return list;
}

QString CoachQuestionModePicker::labelOf(const QString& key) {
    for (const CoachQuestionMode& mode : modes())
        if (mode.key == key)
            return mode.label;
    // first() needs a non-empty list, which the fixed table in modes() guarantees.
    return modes().first().label;
}

CoachQuestionModePicker::CoachQuestionModePicker(QString mode, std::function<void(const QString&)> onChanged,
                                                 QWidget* parent)
    : QWidget(parent), mode_(std::move(mode)), onChanged_(std::move(onChanged)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* caption = new QLabel(kCaption, this);
    QFont f = caption->font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    caption->setFont(f);
    column->addWidget(caption);
    box_ = new ModeBox(this);
    box_->setObjectName(QStringLiteral("coach-mode-box"));
    column->addWidget(box_);
    // Enabled follows the presence of a callback; setOnChanged() applies the same rule when the
    // callback is replaced.
    box_->setEnabled(bool(onChanged_));
}

// Does not call onChanged_, so an owner may call it from inside that callback without a loop.
void CoachQuestionModePicker::setMode(const QString& mode) {
    mode_ = mode;
    box_->update();
}

void CoachQuestionModePicker::setOnChanged(std::function<void(const QString&)> onChanged) {
    onChanged_ = std::move(onChanged);
    box_->setEnabled(bool(onChanged_));
}

QFuture<void> CoachQuestionModePicker::choose() {
    // A refused call returns a ready future, so a caller can wait on it the same way. The size
    // check is there because the box's rectangle becomes the menu's anchor.
    if (open_ || !onChanged_ || !box_->isEnabled() || box_->width() <= 0 || box_->height() <= 0)
        return engine::readyFuture();
    // Set before the menu is shown, so a second tap stops at the check above; the repaint turns
    // the arrow.
    open_ = true;
    box_->update();
    QList<series::SeriesChoiceOption> options;
    for (const CoachQuestionMode& mode : modes()) {
        series::SeriesChoiceOption option;
        option.value = mode.key;
        option.label = series::SeriesView::text(mode.label);
        option.icon = series::SeriesView::glyph(mode.icon, 21);
        option.key = QStringLiteral("coach-mode-") + mode.key;
        options.append(option);
    }
    // The anchor is in the coordinates of the box's window, not of the picker.
    const QRectF anchor(box_->mapTo(box_->window(), QPoint()), QSizeF(box_->size()));
    auto done = engine::startedPromise<void>();
    // The picker may be destroyed while the menu is open. The callback then skips all members and
    // just finishes the promise.
    QPointer<CoachQuestionModePicker> self(this);
    engine::whenDone(showNotesGlassChoices(this, anchor, options,
                                           NotesGlassChoicesArgs{.value = mode_, .width = double(box_->width())}),
                     [self, done](QFuture<std::optional<series::SeriesChoiceResult>> closed) {
                         if (self) {
                             // Cleared before onChanged_ runs, so the callback already sees the
                             // picker as closed.
                             self->open_ = false;
                             self->box_->update();
                             std::optional<series::SeriesChoiceResult> chosen;
                             // A menu that failed counts as one closed without a choice, and the
                             // future of choose() still ends normally.
                             try {
                                 chosen = engine::takeResult(closed);
                             } catch (...) {
                             }
                             // The callback is tested again because setOnChanged() may have
                             // emptied it while the menu was open.
                             if (chosen && self->onChanged_)
                                 self->onChanged_(chosen->value.toString());
                         }
                         done->finish();
                     });
    return done->future();
}

}  // namespace notes
