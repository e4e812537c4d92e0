/*
 * Shows a value as a face widget and lets the user change it through an anchored choice panel. A
 * face is replaced, not updated: a change of value, items, handler, hint, error or open state goes
 * through rebuildFace. A press calls choose, which marks the control open and starts runChoice;
 * when the panel ends, that coroutine first closes the control and then reports the value. The
 * plain control leaves storing the value to its handler, while the form field installs a handler
 * that stores it and passes it on.
 */
#include "account_ui/NotesAccountSelect.h"

#include "account_ui/AccountKit.h"
#include "corvelle_ui/controls/SeriesAnchoredPanel.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/controls/SeriesNotesChoices.h"
#include "engine/AsyncTask.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <memory>

namespace notes {

namespace {

// The default face: a decorated field with the current entry and the expand mark.
class SelectFace : public AuthPressButton {
public:
    // An empty open means the control is disabled, and the face with it. isOpen is fixed for the
    // life of a face; opening or closing builds another.
    SelectFace(NotesAccountSelect* select, std::function<void()> open, bool isOpen, QWidget* parent)
        : AuthPressButton(false, parent), select_(select), isOpen_(isOpen) {
        setObjectName(QStringLiteral("account-select-face"));
        setEnabled(bool(open));
        setMinimumHeight(52);
        if (open)
            connect(this, &QAbstractButton::clicked, this, [open] { open(); });
    }
    QSize sizeHint() const override { return {240, 52}; }

protected:
    void paintFace(QPainter& painter) override {
        painter.setRenderHint(QPainter::Antialiasing);
        const AppPalette palette = AppPalette::of(this);
        // The inset of 0.75 is half of the widest outline, 1.5, so the stroke is not cut off at
        // the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        const bool error = select_ && select_->errorText();
        painter.setBrush(QColor::fromRgba(palette.dark ? 0x382E3540 : 0x45FFFFFF));
        QPen outline(QColor::fromRgba(error ? palette.error : isOpen_ ? palette.accent() : palette.outline),
                     isOpen_ || error ? 1.5 : 1);
        painter.setPen(outline);
        painter.drawRoundedRect(box, 22, 22);
        const bool empty = !select_ || !select_->currentIndex();
        QColor ink = QColor::fromRgba(palette.onSurface);
        if (empty || !isEnabled())
            ink.setAlphaF(0.55);
        painter.setPen(ink);
        painter.setFont(accountFont(this, 16, empty ? 400 : 600));
        // The right margin of 44 keeps the text clear of the mark, whose centre lies 24 from the
        // edge and which reaches 6 to each side.
        const QRectF textBox = QRectF(rect()).adjusted(18, 0, -44, 0);
        painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(select_ ? select_->faceText() : QString(), Qt::ElideRight,
                                                          int(textBox.width())));
        drawExpandMark(painter, QPointF(width() - 24, height() / 2.0), isOpen_, ink);
    }
    QPainterPath overlayShape() const override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 22, 22);
        return path;
    }

public:
    static void drawExpandMark(QPainter& painter, QPointF centre, bool up, const QColor& color) {
        QPen pen(color, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double d = up ? -1 : 1;
        QPainterPath mark;
        mark.moveTo(centre + QPointF(-6, -3 * d));
        mark.lineTo(centre + QPointF(0, 3 * d));
        mark.lineTo(centre + QPointF(6, -3 * d));
        painter.drawPath(mark);
    }

private:
    QPointer<NotesAccountSelect> select_;
    bool isOpen_;
};

// The arguments are taken by value, so they live in the coroutine while it waits. self is used
// only before the wait; afterwards the control is reached through the two callbacks, which check
// that it still exists.
engine::AsyncTask<void> runChoice(NotesAccountSelect* self, QVariant current, QList<NotesAccountSelectItem> items,
                                  bool scroll, std::function<void(const QVariant&)> report,
                                  std::function<void()> finish) {
    QList<series::SeriesChoiceOption> options;
    for (const NotesAccountSelectItem& item : items) {
        series::SeriesChoiceOption option;
        option.value = item.value;
        option.label = series::SeriesView::text(item.label);
        option.enabled = true;
        options.append(option);
    }
    const QRectF anchor = series::seriesAnchorRect(self);
    const QFuture<std::optional<series::SeriesChoiceResult>> shown =
        series::showSeriesAnchoredPanelFor<series::SeriesChoiceResult>(
            self, anchor,
            [options, current, scroll](series::SeriesRoute&) -> QWidget* {
                // The callback is made before the list it must close exists, so both share a
                // holder that is filled afterwards. Its QPointer turns null when the list is
                // destroyed, and a later selection then does nothing.
                auto holder = std::make_shared<QPointer<QWidget>>();
                auto* list = new series::SeriesNotesChoices(
                    {.options = options,
                     .onSelected =
                         [holder](const QVariant& value) {
                             if (*holder)
                                 series::popSeriesAnchoredPanel(*holder,
                                                                QVariant::fromValue(series::SeriesChoiceResult{value}));
                         },
                     .value = current,
                     .scrollChoices = scroll});
                *holder = list;
                return list;
            },
            {.springEntrance = true});
    std::optional<series::SeriesChoiceResult> result;
    // A panel that fails counts as dismissed: nothing is reported, but finish still runs,
    // otherwise the control would stay open and refuse further presses.
    try {
        result = co_await shown;
    } catch (...) {
    }
    // Finish comes before report, so the handler meets a closed control and may open it again.
    finish();
    if (result)
        report(result->value);
}

}  // namespace

NotesAccountSelect::NotesAccountSelect(QVariant value, QList<NotesAccountSelectItem> items, Changed onChanged,
                                       QWidget* parent)
    : QWidget(parent), value_(std::move(value)), items_(std::move(items)), onChanged_(std::move(onChanged)) {
    errorLine_ = new QLabel(this);
    errorLine_->setObjectName(QStringLiteral("account-select-error"));
    errorLine_->hide();
    rebuildFace();
}

void NotesAccountSelect::setValue(QVariant value) {
    value_ = std::move(value);
    rebuildFace();
}

void NotesAccountSelect::setItems(QList<NotesAccountSelectItem> items) {
    items_ = std::move(items);
    rebuildFace();
}

void NotesAccountSelect::setOnChanged(Changed onChanged) {
    onChanged_ = std::move(onChanged);
    rebuildFace();
}

void NotesAccountSelect::setHint(std::optional<QString> hint) {
    hint_ = std::move(hint);
    rebuildFace();
}

void NotesAccountSelect::setFaceBuilder(FaceBuilder builder) {
    faceBuilder_ = std::move(builder);
    rebuildFace();
}

void NotesAccountSelect::setErrorText(std::optional<QString> error) {
    error_ = std::move(error);
    auto* line = static_cast<QLabel*>(errorLine_);
    line->setText(error_.value_or(QString()));
    line->setFont(accountFont(this, 12.5, 500));
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(AppPalette::of(this).error));
    line->setPalette(palette);
    line->setVisible(bool(error_));
    rebuildFace();
}

// With duplicate values the first item wins. An invalid QVariant stands for no choice and is not
// compared.
std::optional<int> NotesAccountSelect::currentIndex() const {
    if (!value_.isValid())
        return std::nullopt;
    for (int i = 0; i < items_.size(); ++i)
        if (series::seriesSameValue(items_[i].value, value_))
            return i;
    return std::nullopt;
}

QString NotesAccountSelect::faceText() const {
    if (const std::optional<int> index = currentIndex())
        return items_[*index].label;
    return hint_.value_or(kDefaultHint);
}

// open_ is set before the panel starts, so a second call gets a finished future instead of a
// second panel. The panel works on the value and items of this moment, but the handler is looked
// up when the choice arrives, so one set meanwhile receives it.
QFuture<void> NotesAccountSelect::choose() {
    if (open_ || !onChanged_)
        return engine::readyFuture();
    open_ = true;
    rebuildFace();
    Q_EMIT openChanged(true);
    const QPointer<NotesAccountSelect> self(this);
    return runChoice(
        this, value_, items_, scrollChoices_,
        [self](const QVariant& value) {
            if (self && self->onChanged_)
                self->onChanged_(value);
        },
        [self] {
            if (!self)
                return;
            self->open_ = false;
            self->rebuildFace();
            Q_EMIT self->openChanged(false);
        });
}

void NotesAccountSelect::rebuildFace() {
    if (face_) {
        // A press on the face can lead here while its clicked signal is still being delivered, so
        // it must not be deleted at once; it is hidden now and deleted later by the event loop.
        face_->hide();
        face_->deleteLater();
    }
    const QPointer<NotesAccountSelect> self(this);
    std::function<void()> open;
    if (onChanged_)
        open = [self] {
            if (self)
                (void)self->choose();
        };
    QWidget* face = faceBuilder_ ? faceBuilder_(this, open, open_) : new SelectFace(this, open, open_, this);
    if (face) {
        face->setParent(this);
        face->show();
    }
    face_ = face;
    place();
    updateGeometry();
}

void NotesAccountSelect::place() {
    if (!face_)
        return;
    const int faceHeight = std::max(face_->sizeHint().height(), face_->minimumHeight());
    face_->setGeometry(0, 0, width(), faceHeight);
    const int lineHeight = errorLine_->isVisible() ? 20 : 0;
    errorLine_->setGeometry(14, faceHeight + 4, std::max(0, width() - 28), 16);
    setMinimumHeight(faceHeight + (lineHeight ? lineHeight + 4 : 0));
}

void NotesAccountSelect::resizeEvent(QResizeEvent*) { place(); }

// The base starts without a handler and gets one in the body, once userChanged_ exists. It is set
// even when onChanged is empty, so the field is enabled from the start. The value is stored before
// userChanged_ runs, so value() already gives the new one there.
NotesAccountSelectFormField::NotesAccountSelectFormField(QVariant initial, QList<NotesAccountSelectItem> items,
                                                         Changed onChanged, QWidget* parent)
    : NotesAccountSelect(std::move(initial), std::move(items), {}, parent), userChanged_(std::move(onChanged)) {
    setScrollChoices(true);
    setOnChanged([this](const QVariant& value) {
        setValue(value);
        if (userChanged_)
            userChanged_(value);
    });
}

// Without a validator the field passes and an earlier message is cleared. A choice by itself does
// not validate and leaves a shown message in place.
bool NotesAccountSelectFormField::validate() {
    const std::optional<QString> message = validator_ ? validator_(value()) : std::nullopt;
    setErrorText(message);
    return !message;
}

}  // namespace notes
