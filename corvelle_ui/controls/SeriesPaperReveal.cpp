/*
 * Unrolls a child widget by combining a mask on the view with a vertical shift of the child.
 * Progress, direction and size all meet in refresh(), which hides the child, shows it whole, or
 * places it and masks the view. travel() and revealRect() derive the shift and the visible part
 * from the same progress, and reachesChild() tests a point against that part. The view has no
 * layout of its own, so it passes on the child's size hints and layout requests.
 */
#include "corvelle_ui/controls/SeriesPaperReveal.h"

#include <QAccessible>
#include <QEvent>
#include <QRegion>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace series {

SeriesPaperReveal::SeriesPaperReveal(QWidget* child, double progress, std::function<bool()> upward, QWidget* parent)
    : QWidget(parent), child_(child), progress_(progress), upward_(std::move(upward)) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (child_) {
        child_->setParent(this);
        setSizePolicy(child_->sizePolicy());
    }
    refresh();
}

void SeriesPaperReveal::setProgress(double progress) {
    // A NaN or infinite progress counts as 0, so the child is hidden; std::clamp alone would let
    // NaN through.
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    if (clamped == progress_)
        return;
    // Read before progress_ changes, so that the signal marks only a crossing of kWhole: 0.9 to
    // 0.9995 emits true, 0.9995 to 1 emits nothing.
    const bool wasWhole = whole();
    progress_ = clamped;
    refresh();
    if (whole() != wasWhole)
        Q_EMIT wholeChanged(whole());
}

void SeriesPaperReveal::setUpward(std::function<bool()> upward) {
    upward_ = std::move(upward);
    refresh();
}

bool SeriesPaperReveal::upward() const { return upward_ && upward_(); }

// At half progress a height of 100 gives min(12, 24) x 0.5 = 6 pixels, and a height of 300 gives
// min(36, 24) x 0.5 = 12; the sign is plus when upward, minus otherwise.
double SeriesPaperReveal::travel() const {
    const double h = height();
    const double s = upward() ? 1.0 : -1.0;
    return s * std::min(kTravelShare * h, kMaxTravel) * (1 - progress_);
}

// At height 200 and progress 0.25 this spans y 150 to 200 when upward, and 0 to 50 otherwise.
QRectF SeriesPaperReveal::revealRect() const {
    const double w = width();
    const double h = height();
    if (upward())
        return QRectF(QPointF(0, h * (1 - progress_)), QPointF(w, h));
    return QRectF(QPointF(0, 0), QPointF(w, h * progress_));
}

bool SeriesPaperReveal::reachesChild(const QPointF& position) const {
    if (!paintsChild())
        return false;
    // Once whole, the full rectangle counts, because revealRect() would still stop short: at
    // height 2000 and progress 0.999 it covers only 1998.
    const QRectF part = whole() ? QRectF(rect()) : revealRect();
    return position.x() >= part.left() && position.y() >= part.top() && position.x() < part.right() &&
           position.y() < part.bottom();
}

void SeriesPaperReveal::refresh() {
    if (!child_)
        return;
    const QSize own = size();
    if (!paintsChild()) {
        // Nothing is painted and nothing is hit (an empty mask would mean no mask).
        child_->hide();
        clearMask();
    } else if (whole()) {
        // Back at the origin without a mask, which undoes the shift and clip of an earlier partial
        // step.
        child_->setGeometry(QRect(QPoint(), own));
        child_->show();
        clearMask();
    } else {
        // Only the child moves; the mask below is in this view's coordinates, so the slide doesn't
        // move the visible part.
        child_->setGeometry(QRect(QPoint(0, qRound(travel())), own));
        child_->show();
        const QRectF reveal = revealRect();
        // Whole pixels: the top edge rounds down, the bottom edge up, so that the part
        // shown never lags behind the progress by a pixel.
        const int top = int(std::floor(reveal.top()));
        // At height 101 and progress 0.5 the downward reveal ends at 50.5 and shows 51 rows; the
        // upward one starts at 50.5 and shows from row 50.
        const int bottom = int(std::ceil(reveal.bottom()));
        const QRect pixels(0, top, own.width(), std::max(0, bottom - top));
        // A view without width or height ends here even at a partial progress.
        if (pixels.isEmpty()) {
            child_->hide();
            clearMask();
        } else {
            setMask(QRegion(pixels));
        }
    }
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::LocationChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QSize SeriesPaperReveal::sizeHint() const { return child_ ? child_->sizeHint() : QSize(); }
QSize SeriesPaperReveal::minimumSizeHint() const { return child_ ? child_->minimumSizeHint() : QSize(); }
bool SeriesPaperReveal::hasHeightForWidth() const { return child_ && child_->hasHeightForWidth(); }
int SeriesPaperReveal::heightForWidth(int width) const {
    return child_ ? child_->heightForWidth(width) : QWidget::heightForWidth(width);
}

void SeriesPaperReveal::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

bool SeriesPaperReveal::event(QEvent* event) {
    // With no layout here, a child whose size hint changes posts this request to the view, which
    // must tell its own parent to measure again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

}  // namespace series
