/*
 * Wraps one of two ready-made headers and swaps it when the surroundings call for the other form.
 * rebuild() picks the form from the widget's context, creates the inner header and takes over its
 * height; construction, showing and reparenting all lead there, and resizing stretches the inner
 * header over the full area.
 */
#include "design/NotesCardHeader.h"

#include "design/NotesFormSheetScope.h"
#include "design/NotesPopoverHeader.h"
#include "design/NotesStandardSheetHeader.h"
#include "design/NotesToolPopover.h"

#include "corvelle_ui/controls/SeriesSheetHeader.h"

#include <QEvent>
#include <QResizeEvent>

namespace notes {

namespace {
constexpr double kCloseGlyphSize = 24;
}

NotesCardHeader::NotesCardHeader(const QString& title, std::function<void()> onClose, const QString& closeTooltip,
                                 QWidget* parent)
    : QWidget(parent), title_(title), onClose_(std::move(onClose)), closeTooltip_(closeTooltip) {
    setObjectName(QStringLiteral("notes-card-header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    rebuild();
}

NotesCardHeader::Form NotesCardHeader::formFor(const QWidget* context) {
    return NotesToolPopover::of(context) || NotesFormSheetScope::of(context) ? Form::Popover : Form::Sheet;
}

QWidget* NotesCardHeader::closeButton() const {
    if (popover_)
        return popover_->closeButton();
    return sheet_ ? sheet_->trailing() : nullptr;
}

void NotesCardHeader::rebuild() {
    const Form form = formFor(this);
    // built_ tells a first run from a repeat: form_ starts as Sheet, so comparing forms alone
    // would leave a new header empty outside a popover.
    if (built_ && form == form_)
        return;
    built_ = true;
    form_ = form;
    delete inner_.data();
    popover_ = nullptr;
    sheet_ = nullptr;
    if (form == Form::Popover) {
        popover_ = new NotesPopoverHeader(title_, onClose_, closeTooltip_, nullptr, 17, this);
        inner_ = popover_;
    } else {
        sheet_ = series::SeriesSheetHeader::withTitle(
            title_, nullptr, NotesStandardSheetHeader::closeButton(closeTooltip_, onClose_, kCloseGlyphSize), true,
            this);
        inner_ = sheet_;
    }
    // The height is read before setGeometry(), which would overwrite it with this widget's own.
    setFixedHeight(inner_->height() > 0 ? inner_->height() : inner_->sizeHint().height());
    inner_->setGeometry(rect());
    // A child added to a parent that is already visible stays hidden until shown.
    inner_->show();
    updateGeometry();
}

bool NotesCardHeader::event(QEvent* event) {
    // ParentChange goes to the widget that was itself moved; Show gives another chance to choose
    // after an ancestor was moved.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        rebuild();
    return QWidget::event(event);
}

void NotesCardHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (inner_)
        inner_->setGeometry(rect());
}

QSize NotesCardHeader::sizeHint() const { return inner_ ? inner_->sizeHint() : QSize(); }

QSize NotesCardHeader::minimumSizeHint() const { return QSize(0, height()); }

}  // namespace notes
