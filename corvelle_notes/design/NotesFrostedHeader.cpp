/*
 * Paints a sheet header whose tint thins and whose blur strengthens with the scroll fraction
 * around it. follow() subscribes to the scroll value of the surrounding surface, and each change
 * asks for a repaint; paintEvent then draws the backdrop at the current fraction and the tint over
 * it. The shape depends on the ancestors and on the size, so it is handed to the backdrop again on
 * show, on a new parent and on resize.
 */
#include "design/NotesFrostedHeader.h"

#include "design/NotesFormSheetScope.h"
#include "design/NotesToolPopover.h"

#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/routes/SeriesSheetDrag.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace notes {

NotesFrostedHeader::NotesFrostedHeader(QWidget* child, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("notes-frosted-header"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The header blurs what lies beneath it in its own page: the sheet's content
    // scrolling under it, not what lies beneath the sheet's route.
    series::SeriesBackdrop::markStratum(this, series::SeriesBackdrop::StratumKind::Page);
    backdrop_ = new series::SeriesBackdrop(this, kMaxSigma);
    series::SeriesSheetDragHeader::attach(this);
    setChild(child);
    follow();
}

// Takes the new child over by reparenting it. The old one goes through deleteLater(), so a child
// may be replaced from within its own event handler; passing the current child changes nothing.
void NotesFrostedHeader::setChild(QWidget* child) {
    if (child == child_)
        return;
    if (child_)
        child_->deleteLater();
    child_ = child;
    if (child_) {
        child_->setParent(this);
        child_->setGeometry(rect());
        child_->show();
    }
    // Both size hints come from the child, so a surrounding layout has to ask for them again.
    updateGeometry();
}

double NotesFrostedHeader::fraction() const {
    const series::ObservableReal* value = series::SeriesHeaderScroll::of(this);
    return value ? std::clamp(value->value(), 0.0, 1.0) : 0.0;
}

// At fraction 0.5 the alpha is 1 - 0.62 * 0.5 = 0.69, which tint() turns into lround(175.95) = 176
// of 255. Fractions outside 0..1 count as the nearer end.
double NotesFrostedHeader::tintAlphaFor(double fraction) {
    return 1.0 - kClearedTint * std::clamp(fraction, 0.0, 1.0);
}

double NotesFrostedHeader::sigmaFor(double fraction) { return kMaxSigma * std::clamp(fraction, 0.0, 1.0); }

QColor NotesFrostedHeader::tint() const {
    QColor color = notesFormSheetColor(this);
    // In a tool popover the card beneath, glass or sheet colour, is the header's surface.
    color.setAlpha(NotesToolPopover::of(this) ? 0 : int(std::lround(tintAlphaFor(fraction()) * 255)));
    return color;
}

bool NotesFrostedHeader::roundedTop() const {
    return NotesFormSheetScope::of(this) && series::notesPhone(this);
}

QPainterPath NotesFrostedHeader::clipPath() const {
    QPainterPath path;
    const QRectF r = rect();
    if (!roundedTop() || r.isEmpty()) {
        path.addRect(r);
        return path;
    }
    // The radius shrinks for a small header so that the two arcs can't overlap or reach below it:
    // 300 by 20 gives min(32, 150, 20) = 20.
    const double radius = std::min({kPhoneCornerRadius, r.width() / 2, r.height()});
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() + 1 - radius, r.top());
    path.arcTo(QRectF(r.right() + 1 - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right() + 1, r.bottom() + 1);
    path.closeSubpath();
    return path;
}

QSize NotesFrostedHeader::sizeHint() const { return child_ ? child_->sizeHint() : QSize(0, 0); }

QSize NotesFrostedHeader::minimumSizeHint() const {
    // Width 0 lets a layout squeeze the header sideways, while its height stays that of the child.
    return child_ ? QSize(0, child_->sizeHint().height()) : QSize(0, 0);
}

bool NotesFrostedHeader::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        follow();
        updateShape();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Moves the subscription to the scroll value now in scope. The old connection is cut first, so a
// former surface no longer causes repaints; without a value, fraction() reads 0.
void NotesFrostedHeader::follow() {
    series::ObservableReal* value = series::SeriesHeaderScroll::of(this);
    if (value == fraction_ && fractionConnection_)
        return;
    disconnect(fractionConnection_);
    fraction_ = value;
    if (value)
        fractionConnection_ = connect(value, &series::ObservableReal::changed, this, [this] { update(); });
    update();
}

void NotesFrostedHeader::updateShape() { backdrop_->setShape(clipPath()); }

void NotesFrostedHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (child_)
        child_->setGeometry(rect());
    updateShape();
}

void NotesFrostedHeader::paintEvent(QPaintEvent*) {
    // Catches a scroll value that changed without a show or parent event. The comparison also
    // keeps a header outside a scroll surface from calling follow() here, whose update() would ask
    // for another paint after each paint.
    if (series::SeriesHeaderScroll::of(this) != fraction_)
        follow();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = clipPath();
    const double f = fraction();
    // One sigma-9 image shown at opacity f stands for a blur of sigma 9 f.
    if (f > 0)
        backdrop_->paint(painter, f);
    if (const QColor t = tint(); t.alpha() > 0)
        painter.fillPath(path, t);
}

}  // namespace notes
