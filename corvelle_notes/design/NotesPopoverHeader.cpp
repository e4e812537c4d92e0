/*
 * Builds a header in one of two forms and swaps it when the surroundings change. The constructor,
 * show and parent-change events, and media changes all lead to rebuild(), which picks the form
 * from the ancestors, deletes the old inner widget and creates a new one filling this widget. The
 * trailing control and the close action are kept here, outside the inner widget, so they can be
 * handed to each new form.
 */
#include "design/NotesPopoverHeader.h"

#include "design/NotesFormSheetScope.h"
#include "design/NotesFrostedHeader.h"
#include "design/NotesSheetTitle.h"
#include "design/NotesStandardSheetHeader.h"
#include "design/NotesToolPopover.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/controls/SeriesSheetHeader.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace notes {

namespace {

// The compact header's row: the title centred with side padding, a control on the right
// edge.
class CompactRow : public QWidget {
public:
    // Reparenting hides a widget, so the control on the right is shown again explicitly.
    CompactRow(series::SeriesHeaderTitle* title, QWidget* right, int height) : title_(title), right_(right) {
        title->setParent(this);
        if (right) {
            right->setParent(this);
            right->show();
        }
        setFixedHeight(height);
    }

    QSize sizeHint() const override {
        return QSize(2 * NotesPopoverHeader::kTitlePadding + title_->sizeHint().width(), height());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const int padding = NotesPopoverHeader::kTitlePadding;
        // Padding is taken on both sides: a row 300 wide leaves 300 - 96 = 204 for the title, and
        // one narrower than 96 leaves 0 instead of a negative width.
        const int w = std::max(0, width() - 2 * padding);
        // A title without a height for this width falls back to its size hint; either way it is
        // capped at the row's height.
        const int th = std::min(height(), title_->heightForWidth(w) > 0 ? title_->heightForWidth(w)
                                                                        : title_->sizeHint().height());
        title_->setGeometry(padding, (height() - th) / 2, w, th);
        if (right_) {
            // The minimum size can enlarge the control beyond its hint, but the row's own size has
            // the last word.
            const QSize s = right_->sizeHint().expandedTo(right_->minimumSize()).boundedTo(size());
            right_->setGeometry(width() - s.width(), (height() - s.height()) / 2, s.width(), s.height());
        }
    }

private:
    QPointer<series::SeriesHeaderTitle> title_;
    QPointer<QWidget> right_;
};

}  // namespace

NotesPopoverHeader::NotesPopoverHeader(const QString& title, std::function<void()> onClose,
                                       const QString& closeTooltip, QWidget* trailing, double fontSize,
                                       QWidget* parent)
    : QWidget(parent), title_(title), onClose_(std::move(onClose)), closeTooltip_(closeTooltip),
      trailing_(trailing), fontSize_(fontSize) {
    setObjectName(QStringLiteral("notes-popover-header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (trailing_)
        trailing_->setParent(this);
    rebuild();
    watchMedia();
}

NotesPopoverHeader::Form NotesPopoverHeader::formFor(const QWidget* context) {
    return NotesFormSheetScope::of(context) && !NotesToolPopover::of(context) ? Form::Standard : Form::Compact;
}

double NotesPopoverHeader::scaledFontSize() const { return fontSize_ * series::SeriesMedia::of(this).textScale; }

// The comparison is strict: size 17 at scale 1.25 gives 21.25 and stays on one line, while scale
// 1.3 gives 22.1 and is tall.
bool NotesPopoverHeader::tall() const { return scaledFontSize() > kTallFontSize; }

// Safe to call repeatedly: it returns early while the built form still fits. Tallness counts only
// for the compact form, because the standard one has a fixed height.
void NotesPopoverHeader::rebuild() {
    const Form form = formFor(this);
    const bool isTall = tall();
    if (built_ && form == form_ && (form == Form::Standard || isTall == builtTall_))
        return;
    built_ = true;
    form_ = form;
    builtTall_ = isTall;
    // The given trailing control outlives the old form.
    if (trailing_) {
        // This must come before the delete below: the control is a child of the old form, and Qt
        // deletes children with their parent.
        trailing_->hide();
        trailing_->setParent(this);
    }
    delete inner_.data();
    close_ = nullptr;
    frost_ = nullptr;
    standard_ = nullptr;

    QWidget* right = trailing_.data();
    if (form == Form::Standard) {
        // A trailing control takes the place of the close button, and without a close action the
        // right side stays empty.
        if (!right && onClose_)
            right = close_ = NotesStandardSheetHeader::closeButton(closeTooltip_, onClose_);
        auto* title = notesSheetTitle(title_);
        titleView_ = title;
        standard_ = new NotesStandardSheetHeader(title, nullptr, right, this);
        frost_ = standard_->frost();
        inner_ = standard_;
        setFixedHeight(NotesStandardSheetHeader::kHeight);
    } else {
        if (!right && onClose_ && !NotesToolPopover::of(this)) {
            right = close_ = NotesStandardSheetHeader::closeButton(closeTooltip_, onClose_);
            close_->setMinimumSize(kCloseMinimum, kCloseMinimum);
        }
        auto* title = new series::SeriesHeaderTitle(title_);
        title->setPixelSize(scaledFontSize());
        title->setWeight(600);
        title->setMaxLines(isTall ? 2 : 1);
        titleView_ = title;
        const int height = isTall ? kTallHeight : kCompactHeight;
        frost_ = new NotesFrostedHeader(new CompactRow(title, right, height), this);
        inner_ = frost_;
        setFixedHeight(height);
    }
    if (right)
        right->show();
    // No layout manages the inner widget, so its geometry is set here and again on each resize.
    inner_->setGeometry(rect());
    inner_->show();
    updateGeometry();
}

// The nearest media scope can differ after a move, so the old connection is dropped first; this
// also prevents duplicate rebuilds.
void NotesPopoverHeader::watchMedia() {
    disconnect(mediaConnection_);
    if (auto* media = series::SeriesScope<series::SeriesMedia>::find(this))
        mediaConnection_ = connect(media, &series::ScopeValueBase::changed, this, [this] { rebuild(); });
}

bool NotesPopoverHeader::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        rebuild();
        watchMedia();
    }
    return QWidget::event(event);
}

void NotesPopoverHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (inner_)
        inner_->setGeometry(rect());
}

QSize NotesPopoverHeader::sizeHint() const { return inner_ ? inner_->sizeHint() : QSize(); }

// A minimum width of 0 lets a layout make the header narrower than its title.
QSize NotesPopoverHeader::minimumSizeHint() const { return QSize(0, height()); }

}  // namespace notes
