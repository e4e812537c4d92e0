/*
 * Turns pointer events into movements of the canvas view, and into requests to copy or add a page.
 * A pan contact and a pinch each keep the view matrix of their start and compute every later view
 * from it, while moveView adds one delta at a time. The flags panned_ and pinched_ outlive the
 * gesture that set them, so that lastPointerEnded can choose between a fling and a settle.
 * Whatever changes the state holds() reads must be followed by claimChanged, directly or through
 * forgetFling, or the watch keeps a stale answer.
 */
#include "editor/ViewGestures.h"

#include "documents/PageZoomSource.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <utility>

namespace notes {

namespace {

bool isTouch(const series::PointerEvent& event) { return event.kind == series::PointerKind::Touch; }

PenTime timeOf(const series::PointerEvent& event) { return PenTime(event.timestamp); }

}  // namespace

ViewGestures::ViewGestures(ViewGesturesView view) : view_(std::move(view)) {}

void ViewGestures::setClaimWatch(std::function<void(bool held)> watch) {
    held_ = holds();
    claimWatch_.set(std::move(watch), held_);
}

bool ViewGestures::holds() const {
    // pinched_ and panned_ count after their gesture is over, because the view still has to settle
    // at the last lift. A started pull counts even while its progress is 0.
    return flingPointer_ || flingTracker_ || pan_ || pinch_ || pinched_ || panned_ || swipe_ || pullStart_ ||
           pullProgress_ != 0;
}

void ViewGestures::claimChanged() {
    const bool holding = holds();
    // The exchange hands the watch the previous answer beside the new one and stores the new one
    // for the next comparison.
    claimWatch_.changed(std::exchange(held_, holding), holding);
}

QTransform ViewGestures::currentView() const {
    ObservableTransform* transform = view_.viewTransform();
    return transform ? transform->value() : QTransform();
}

// --- fling ------------------------------------------------------------------------------------

void ViewGestures::pointerDown(const series::PointerEvent& event, bool firstPointer) {
    if (isTouch(event) && firstPointer) {
        flingPointer_ = event.pointer;
        lastPanMoveTime_ = timeOf(event);
        flingTracker_.emplace();
        flingTracker_->addPosition(event.timestamp, event.position);
        claimChanged();
    } else {
        forgetFling();
    }
}

void ViewGestures::forgetFling() {
    flingPointer_.reset();
    flingTracker_.reset();
    claimChanged();
}

void ViewGestures::lastPointerEnded(const series::PointerEvent& event, bool addPage) {
    pinch_.reset();
    swipe_ = false;
    // This reads flingPointer_, panned_ and pinched_, so they are cleared only below. A pinch
    // anywhere in the gesture rules out a fling, as does a cancelled pointer.
    if (!pinched_ && panned_ && isTouch(event) && !addPage && event.isUp() && flingPointer_ == event.pointer) {
        // With a limit of 120 ms, a lift 80 ms after the last move flings; one 120 ms after it
        // settles, since the finger had come to rest.
        if (timeOf(event) - lastPanMoveTime_ < kFlingRestLimit)
            view_.fling(flingTracker_ ? flingTracker_->velocity() : QPointF());
        else
            view_.settle(true);
    } else {
        // A lift that moved no view (a pen stroke, a tap) keeps the page it wrote on: only
        // the strip's bounds are kept.
        view_.settle(pinched_ || panned_);
    }
    forgetFling();
    panned_ = false;
    pinched_ = false;
    claimChanged();
    // The page is added last, when the fling, pan and pinch flags no longer describe the finished
    // gesture.
    if (addPage)
        view_.addPage();
}

// --- the pan contact ----------------------------------------------------------------------------

void ViewGestures::beginPan(const series::PointerEvent& event, InkPtr trace, double scale) {
    pan_.emplace(Pan{.trace = std::move(trace), .matrix = currentView(), .start = event.screenPosition, .scale = scale});
    claimChanged();
}

void ViewGestures::followPan(const series::PointerEvent& event, bool alone) {
    if (!pan_)
        return;
    // The screen offset is divided by the scale to get page units: at scale 2, a drag of 30 pixels
    // adds a point 15 units from the first. A trace without a first point stays empty.
    if (!pan_->trace->points.isEmpty())
        pan_->trace->points.add(pan_->trace->points.first() + (event.screenPosition - pan_->start) / pan_->scale);
    if (isTouch(event) && flingPointer_ == event.pointer && alone) {
        if (flingTracker_)
            flingTracker_->addPosition(event.timestamp, event.screenPosition);
        lastPanMoveTime_ = timeOf(event);
    }
    // The offset is measured from the start, not from the previous event, so rounding does not add
    // up. Multiplying the translation on the right applies it after the view's own scaling, in
    // screen pixels.
    const QPointF d = view_.navigationDelta(event.screenPosition - pan_->start);
    if (ObservableTransform* transform = view_.viewTransform())
        transform->setValue(pan_->matrix * QTransform::fromTranslate(d.x(), d.y()));
    // The view already follows below this limit; only the flag waits. It tests the delta the view
    // may use, so movement that navigationDelta removes does not count.
    if (std::hypot(d.x(), d.y()) > kPanContactSlop) {
        panned_ = true;
        claimChanged();
    }
    // Once the page has changed, the old matrix and start would pull the view back on the next
    // move, so the pan is anchored anew at the settled view.
    if (view_.settle(true)) {
        pan_->pageChanged = true;
        pan_->matrix = currentView();
        pan_->start = event.screenPosition;
    }
}

std::optional<PanTrace> ViewGestures::panTrace() const {
    if (!pan_)
        return std::nullopt;
    return PanTrace{.trace = pan_->trace, .matrix = pan_->matrix, .pageChanged = pan_->pageChanged};
}

void ViewGestures::dropPan() {
    pan_.reset();
    claimChanged();
}

void ViewGestures::forgetPan() {
    // Cleared before forgetFling, whose claimChanged then reports both changes at once. The pan
    // contact itself stays until dropPan.
    panned_ = false;
    forgetFling();
}

// --- one finger and two ----------------------------------------------------------------------

void ViewGestures::moveView(const series::PointerEvent& event) {
    // The limit applies to the delta of one event, not to the distance covered so far.
    if (QLineF(QPointF(), event.delta).length() > kPanSlop) {
        panned_ = true;
        claimChanged();
    }
    if (flingPointer_ == event.pointer && flingTracker_) {
        flingTracker_->addPosition(event.timestamp, event.position);
        lastPanMoveTime_ = timeOf(event);
    }
    if (ObservableTransform* transform = view_.viewTransform()) {
        const QPointF d = view_.navigationDelta(event.delta);
        transform->setValue(transform->value() * QTransform::fromTranslate(d.x(), d.y()));
    }
}

void ViewGestures::beginPinch(QPointF first, QPointF second) {
    pinched_ = true;
    pinch_.emplace(Pinch{.matrix = currentView(),
                         .center = (first + second) / 2.0,
                         .distance = std::max(1.0, QLineF(first, second).length())});
    claimChanged();
}

void ViewGestures::pinchTo(QPointF first, QPointF second) {
    ObservableTransform* transform = view_.viewTransform();
    if (!pinch_ || !transform)
        return;
    const QPointF middle = (first + second) / 2.0;
    // The lower bound keeps the division by z0 below defined for a degenerate matrix.
    const double z0 = std::max(PageZoomSource::maxScale(pinch_->matrix), 1e-9);
    const double distance = QLineF(first, second).length();
    // The limits apply to the resulting zoom, not to the factor. From zoom 2, fingers spread from
    // 100 to 300 ask for 6, get 5, and the matrix is scaled by 2.5.
    const double s = std::clamp(distance * z0 / pinch_->distance, kMinZoom, kMaxZoom);
    // Moves the starting midpoint to the origin, scales there, then moves it to the present
    // midpoint, so the spot first between the fingers stays between them.
    const QTransform matrix = pinch_->matrix * QTransform::fromTranslate(-pinch_->center.x(), -pinch_->center.y()) *
                              QTransform::fromScale(s / z0, s / z0) * QTransform::fromTranslate(middle.x(), middle.y());
    transform->setValue(matrix);
}

// --- three fingers -----------------------------------------------------------------------------

void ViewGestures::beginSwipe(QPointF centroid) {
    swipe_ = true;
    swipeStart_ = centroid;
    claimChanged();
}

void ViewGestures::endSwipe(QPointF centroid) {
    if (!swipe_ || !swipeStart_)
        return;
    const QPointF d = centroid - *swipeStart_;
    // Cleared before the test, so the first lift decides and the lifts after it return early, even
    // if the rise fell short.
    swipeStart_.reset();
    // With a rise of 70, a sideways shift of 40 passes (70 > 60) and one of 50 does not (70 < 75).
    if (d.y() < -kSwipeRise && std::abs(d.y()) > kSwipeSteepness * std::abs(d.x()))
        view_.duplicatePage();
}

// --- the pull ----------------------------------------------------------------------------------

void ViewGestures::beginPull(const series::PointerEvent& event) {
    const std::optional<PullGeometry> geometry = view_.pullGeometry();
    if (!geometry || geometry->pageBox.isEmpty() || geometry->height <= 0)
        return;
    const double pageBottom = currentView().mapRect(geometry->pageBox).bottom() + geometry->top;
    const double line = geometry->height - kPullLine + geometry->top;
    pullStart_ = event.windowPosition;
    // For a canvas 800 high at top 60, the line is at 760; a page ending at 960 gives a slack of
    // 200, and one ending above the line gives 0.
    pullSlack_ = std::max(0.0, pageBottom - line);
    claimChanged();
}

void ViewGestures::followPull(const series::PointerEvent& event) {
    if (!pullStart_)
        return;
    const QPointF d = event.windowPosition - *pullStart_;
    // Only a drag steeper than 45 degrees counts; leaving that cone drops the progress to 0. With
    // a slack of 200, a rise of 260 gives 0.5 and one of 320 gives 1.
    const double progress = d.y() < -std::abs(d.x()) ? std::clamp((-d.y() - pullSlack_) / kPullLength, 0.0, 1.0) : 0.0;
    if (progress != pullProgress_) {
        view_.change([&] { pullProgress_ = progress; });
        claimChanged();
    }
}

bool ViewGestures::endPull(bool lastLift) {
    // Read before the progress is cleared below. A full pull whose finger lifts while others
    // remain adds nothing.
    const bool add = pullProgress_ >= 1 && lastLift;
    pullStart_.reset();
    if (pullProgress_ != 0)
        view_.change([this] { pullProgress_ = 0; });
    claimChanged();
    return add;
}

// --- letting go ----------------------------------------------------------------------------------

void ViewGestures::dropFingers() {
    pan_.reset();
    pinch_.reset();
    pinched_ = false;
    swipe_ = false;
    swipeStart_.reset();
    pullStart_.reset();
    // Set directly rather than through view_.change, unlike in endPull, so no state change of the
    // editor is triggered here.
    pullProgress_ = 0;
    claimChanged();
}

void ViewGestures::stylusAlone() {
    pinch_.reset();
    pinched_ = false;
    panned_ = false;
    claimChanged();
}

void ViewGestures::forgetPointers() {
    pinch_.reset();
    claimChanged();
}

void ViewGestures::resetTouchTracking() {
    pinch_.reset();
    pinched_ = false;
    swipe_ = false;
    swipeStart_.reset();
    // Comes last because its claimChanged also reports the pinch and swipe cleared above.
    forgetFling();
}

}  // namespace notes
