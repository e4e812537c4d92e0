/*
 * Keeps one view matrix over the strip of pages and derives the rest from it. Pans, flings, zoom
 * frames and page switches write the matrix; its changed signal then refreshes the zoom and view
 * scale, marks the strip's ends as unchecked, wakes the zoom indicator and books one update for
 * the next frame. Settling is the step that picks the current page and pulls the view back within
 * the ends, after which the claim can be let go. Strip geometry is built afresh from the editor's
 * pages and the last layout, so it must be read again after a page switch.
 */
#include "editor/EditorViewport.h"

#include "design/ContinuousPageVisibility.h"
#include "shell/NextFrame.h"

#include <QEasingCurve>
#include <QPauseAnimation>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace notes {

namespace {

// The matrix between two matrices, entry by entry (the view matrix only scales and
// translates, so this is the same as interpolating scale and translation).
QTransform lerpTransform(const QTransform& a, const QTransform& b, double t) {
    // At t = 0 this gives a, at t = 1 it gives b, so an animation that runs out lands on its
    // target.
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return QTransform(mix(a.m11(), b.m11()), mix(a.m12(), b.m12()), mix(a.m13(), b.m13()), mix(a.m21(), b.m21()),
                      mix(a.m22(), b.m22()), mix(a.m23(), b.m23()), mix(a.m31(), b.m31()), mix(a.m32(), b.m32()),
                      mix(a.m33(), b.m33()));
}

// The gap between two pages at zoom 1.
constexpr double kGap = kContinuousPageGap;

}  // namespace

// --- the strip ------------------------------------------------------------------------------

double PageStrip::pageCenterOffset(int i) const {
    // Walks from one page to the other, adding half of both neighbours' heights plus the gap for
    // each step. With heights 1000 and 800 at fitScale 0.5, the step is 1800 * 0.5 / 2 + 10 = 460.
    // Later pages come out positive, earlier ones negative, the current page 0; the k + 1 < n test
    // keeps an index past the end from reading outside sizes.
    const double s = fitScale;
    auto term = [&](int k) { return (sizes[k].height() + sizes[k + 1].height()) * s / 2 + kGap; };
    double offset = 0;
    const int n = count();
    if (i > index) {
        for (int k = std::max(index, 0); k < i && k + 1 < n; ++k)
            offset += term(k);
    } else if (i < index) {
        for (int k = std::max(i, 0); k < index && k + 1 < n; ++k)
            offset -= term(k);
    }
    return offset;
}

QPointF PageStrip::pageOffset(int i) const {
    if (!twoColumns)
        return QPointF(0, pageCenterOffset(i));
    const auto widthOf = [&](int k) { return k >= 0 && k < count() ? sizes[k].width() : 0.0; };
    // d leads from the current page's centre to the line where the two columns meet, e from that
    // line to page i's centre. With two pages 800 wide and page 0 current, page 1 gets 400 + 400 =
    // 800 before scaling; seen from page 1, page 0 gets -800. The columns touch, as the gap is
    // applied between rows alone.
    const double d = index % 2 == 0 ? widthOf(index) / 2 : -widthOf(index) / 2;
    const double e = i % 2 == 0 ? -widthOf(i) / 2 : widthOf(i) / 2;
    // Each index is halved as an integer before subtracting, so both pages of a row get the same
    // y.
    const double y = double(i / 2 - index / 2) * (maxPageHeight * fitScale + kGap);
    return QPointF((d + e) * fitScale, y);
}

QRectF PageStrip::pageRect(int i) const {
    // An index outside the notebook gives an empty rectangle, which dropPageAt skips.
    if (i < 0 || i >= count() || index < 0 || index >= count())
        return {};
    const double f = fitScale;
    const QSizeF box = sizes[index] * f;
    const QSizeF own = sizes[i] * f;
    if (i == index)
        return QRectF(QPointF(0, 0), own);
    const QPointF offset = pageOffset(i);
    // Offsets run from centre to centre while the box has its origin at its top left corner, so
    // half the current box is added and half of page i's own size taken away.
    return QRectF((box.width() - own.width()) / 2 + offset.x(), box.height() / 2 + offset.y() - own.height() / 2,
                  own.width(), own.height());
}

QPointF PageStrip::stripOrigin(int i) const {
    if (i < 0 || i >= count())
        return {};
    // The gap is in logical pixels but this result is in page units, hence the division; the floor
    // of 1e-9 avoids dividing by zero.
    const double gap = kGap / std::max(fitScale, 1e-9);
    if (twoColumns) {
        const double x = i % 2 == 0 ? 0.0 : sizes[i - 1].width();
        // A page shorter than the tallest one is centred in its row, matching the centre-based
        // rows of pageOffset.
        return QPointF(x, double(i / 2) * (gap + maxPageHeight) + (maxPageHeight - sizes[i].height()) / 2);
    }
    double y = 0;
    for (int k = 0; k < i; ++k)
        y += sizes[k].height() + gap;
    return QPointF((maxPageWidth - sizes[i].width()) / 2, y);
}

bool PageStrip::firstRow(int i) const { return twoColumns ? i / 2 == 0 : i == 0; }

bool PageStrip::lastRow(int i) const {
    const int n = count();
    // The last row may hold a single page: with 5 pages, (5 - 1) / 2 = 2, and page 4 is alone in
    // row 2.
    return twoColumns ? i / 2 == (n - 1) / 2 : i == n - 1;
}

// --- the component -----------------------------------------------------------------------------

EditorViewport::EditorViewport(EditorViewportView view, QObject* parent)
    : QObject(parent),
      view_(std::move(view)),
      viewTransform_(new ObservableTransform(this)),
      photoViewport_(new ObservableRect(this)),
      zoomAnimation_(new QVariantAnimation(this)),
      scrollAnimation_(new QVariantAnimation(this)),
      zoomIndicatorTimer_(new QPauseAnimation(kZoomIndicatorMs, this)) {
    zoomAnimation_->setDuration(kZoomAnimationMs);
    zoomAnimation_->setStartValue(0.0);
    zoomAnimation_->setEndValue(1.0);
    connect(zoomAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // There is no pair of matrices until the first animateZoom.
        if (!zoomTween_)
            return;
        // The animation itself runs linearly from 0 to 1; the easing is applied here.
        const double t = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(value.toDouble());
        viewTransform_->setValue(lerpTransform(zoomTween_->first, zoomTween_->second, t));
    });

    scrollAnimation_->setDuration(kScrollAnimationMs);
    scrollAnimation_->setStartValue(0.0);
    scrollAnimation_->setEndValue(1.0);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { scrollFrame(value.toDouble()); });
    // A fling that runs to its end leaves the page it ended on as opened.
    connect(scrollAnimation_, &QVariantAnimation::finished, this, [this] {
        // Qt emits finished when an animation reaches its end, not when stop() cuts it short, so
        // stopScroll has to record the visit itself.
        flingVelocity_ = QPointF();
        if (view_.recordVisit && (!view_.shown || view_.shown()))
            view_.recordVisit();
    });

    connect(zoomIndicatorTimer_, &QAbstractAnimation::finished, this, [this] {
        if (!zoomIndicatorShown_ || (view_.shown && !view_.shown()))
            return;
        view_.change([this] { zoomIndicatorShown_ = false; });
        claimChanged();
    });
    // Starts and stops of all three animations report themselves here, so code that merely starts
    // or stops one need not call claimChanged. The casts give the braced list a single type.
    for (QAbstractAnimation* animation : {static_cast<QAbstractAnimation*>(zoomAnimation_),
                                          static_cast<QAbstractAnimation*>(scrollAnimation_),
                                          static_cast<QAbstractAnimation*>(zoomIndicatorTimer_)})
        connect(animation, &QAbstractAnimation::stateChanged, this, [this] { claimChanged(); });

    // The zoom and the view scale follow the matrix; a moved view waits for a settle to be
    // kept within the strip's ends.
    connect(viewTransform_, &ObservableTransform::changed, this, [this] {
        // zoom_ has to be updated first: viewScale_ and zoomChanged both read it.
        zoom_ = zoomOf(viewTransform_->value());
        viewScale_ = pageScale_ * zoom_;
        setEndsKept(false);
        zoomChanged();
        scheduleViewportUpdate();
    });
}

// A viewport that goes tells no one what it let go of.
EditorViewport::~EditorViewport() {
    // The watch is removed before dispose, because stopping a running animation calls
    // claimChanged.
    claimWatch_.set({}, false);
    dispose();
}

void EditorViewport::setClaimWatch(std::function<void(bool held)> watch) {
    // Recorded before the watch is set, so that the next change is compared with what this watch
    // was given.
    held_ = holds();
    claimWatch_.set(std::move(watch), held_);
}

bool EditorViewport::holds() const {
    // A new viewport already holds: endsKept_ starts false and stays so until a settle or a layout
    // finds the view within the ends.
    return flinging() || zooming() || zoomIndicatorShown_ ||
           zoomIndicatorTimer_->state() == QAbstractAnimation::Running || !endsKept_;
}

void EditorViewport::claimChanged() {
    const bool holding = holds();
    claimWatch_.changed(std::exchange(held_, holding), holding);
}

void EditorViewport::setEndsKept(bool kept) {
    endsKept_ = kept;
    claimChanged();
}

void EditorViewport::dispose() {
    // Set before the stops, so that nothing they trigger can start an animation again. The
    // indicator's flag is left as it is.
    disposed_ = true;
    zoomAnimation_->stop();
    scrollAnimation_->stop();
    zoomIndicatorTimer_->stop();
}

double EditorViewport::zoomOf(const QTransform& m) {
    return std::sqrt(std::max(m.m11() * m.m11() + m.m12() * m.m12(), m.m21() * m.m21() + m.m22() * m.m22()));
}

void EditorViewport::setTwoColumns(bool value) {
    twoColumns_ = value;
    // Rows and columns end at different places, so the view has to be checked again under the new
    // arrangement.
    setEndsKept(false);
}

void EditorViewport::takeLayout(const CanvasLayout& layout, series::CanvasNode* pageBox) {
    maxPageWidth_ = layout.maxPageWidth;
    maxPageHeight_ = layout.maxPageHeight;
    fitScale_ = layout.fitScale;
    canvasSize_ = layout.canvasSize;
    pageScale_ = layout.pageScale;
    viewScale_ = pageScale_ * zoom_;
    pageBoxNode_ = pageBox;
    // The strip may have changed with the layout.
    setEndsKept(withinEnds());
}

PageStrip EditorViewport::strip() const {
    PageStrip strip;
    if (view_.pages)
        std::tie(strip.sizes, strip.index) = view_.pages();
    strip.twoColumns = twoColumns_;
    strip.fitScale = fitScale_;
    strip.maxPageWidth = maxPageWidth_;
    strip.maxPageHeight = maxPageHeight_;
    return strip;
}

QPointF EditorViewport::pageOffset(int i) const { return strip().pageOffset(i); }

double EditorViewport::pageCenterOffset(int i) const { return strip().pageCenterOffset(i); }

QList<int> EditorViewport::nearbyPages() const {
    const PageStrip s = strip();
    const QSizeF canvas = view_.canvasSize ? view_.canvasSize() : QSizeF();
    // Written as a negated comparison so that NaN sizes also take the fallback.
    if (!(canvas.width() > 0) || !(canvas.height() > 0))
        return {s.index - 1, s.index, s.index + 1};
    return continuousPageVisibility(s.twoColumns, s.index, s.sizes, viewTransform_->value(), canvas, s.fitScale);
}

std::optional<std::pair<int, QPointF>> EditorViewport::dropPageAt(QPointF pageBoxPoint) const {
    const PageStrip s = strip();
    if (s.index < 0 || s.index >= s.count() || !(s.fitScale > 0))
        return std::nullopt;
    // The current page is tried first, then the others; the filter drops duplicates and the
    // out-of-range neighbours that nearbyPages may return.
    QList<int> order{s.index};
    for (int i : nearbyPages()) {
        if (i >= 0 && i < s.count() && !order.contains(i))
            order.append(i);
    }
    for (int i : order) {
        const QRectF rect = s.pageRect(i);
        if (rect.isEmpty())
            continue;
        // Left and top edges belong to the page, right and bottom ones to what follows.
        if (pageBoxPoint.x() >= rect.left() && pageBoxPoint.x() < rect.right() && pageBoxPoint.y() >= rect.top() &&
            pageBoxPoint.y() < rect.bottom())
            return std::make_pair(i, (pageBoxPoint - rect.topLeft()) / s.fitScale);
    }
    return std::nullopt;
}

// --- zoom ------------------------------------------------------------------------------------

void EditorViewport::animateZoom(const QTransform& target, int durationMs) {
    if (disposed_)
        return;
    // Starting from the matrix now shown lets a new zoom take over from an unfinished one without
    // a jump. The pair must be in place before start, since the frames read it.
    zoomAnimation_->stop();
    zoomAnimation_->setDuration(durationMs);
    zoomTween_ = std::make_pair(viewTransform_->value(), target);
    zoomAnimation_->start();
}

void EditorViewport::stopZoom() { zoomAnimation_->stop(); }

bool EditorViewport::zooming() const { return zoomAnimation_->state() == QAbstractAnimation::Running; }

void EditorViewport::zoomChanged() {
    const double z = zoom();
    // Panning leaves the zoom alone and so does not show the indicator. lastZoom_ moves only when
    // the threshold is reached, so a slow zoom made of tiny steps still adds up and counts.
    if (std::abs(z - lastZoom_) < 0.0001)
        return;
    lastZoom_ = z;
    zoomIndicatorTimer_->stop();
    if (disposed_)
        return;
    if (!zoomIndicatorShown_ && (!view_.shown || view_.shown())) {
        view_.change([this] { zoomIndicatorShown_ = true; });
        claimChanged();
    }
    // Stopped above and started here, the wait begins anew at each change and runs out only once
    // the zoom rests.
    zoomIndicatorTimer_->start();
}

void EditorViewport::hideZoom() {
    // Stopping the wait does not emit finished, so the flag is cleared here.
    zoomIndicatorTimer_->stop();
    if (zoomIndicatorShown_) {
        view_.change([this] { zoomIndicatorShown_ = false; });
        claimChanged();
    }
}

// --- scrolling ---------------------------------------------------------------------------------

QPointF EditorViewport::navigationDelta(QPointF delta) const {
    if (zoom() <= kScrollLockZoom)
        return QPointF(0, delta.y());
    return delta;
}

void EditorViewport::flingViewport(QPointF velocity) {
    // A closed editor's view neither flings nor settles on a page.
    if (disposed_)
        return;
    QPointF u = navigationDelta(velocity);
    const double length = std::hypot(u.x(), u.y());
    // Tested after the horizontal part is dropped: at fitted zoom (5000, 50) becomes (0, 50),
    // which is too slow and settles instead. NaN also ends up here.
    if (!(length >= kMinFlingSpeed)) {
        settleContinuousPage();
        return;
    }
    // Scales both parts alike, so the direction is kept: (0, 12000) times 0.75 gives (0, 9000).
    if (length > kMaxFlingSpeed)
        u *= kMaxFlingSpeed / length;
    flingVelocity_ = u;
    flingProgress_ = 0;
    // Stops the animation directly, as stopScroll would clear the velocity just set and record a
    // visit.
    scrollAnimation_->stop();
    scrollAnimation_->start();
}

void EditorViewport::scrollFrame(double t) {
    const double seconds = kScrollAnimationMs / 1000.0;
    // The integral of a velocity decaying as exp(-3.2 * seconds), in seconds of full speed. At t =
    // 1 it is about 0.312, so a fling at 1000 travels about 312 pixels.
    const double f = (1 - std::exp(-seconds * kFlingDecay * t)) / kFlingDecay;
    // Moving by the difference since the last tick keeps the total right when frames are dropped.
    const QPointF step = flingVelocity_ * (f - flingProgress_);
    flingProgress_ = f;
    // The translation is applied after the matrix, so the step is in screen pixels at any zoom.
    viewTransform_->setValue(viewTransform_->value() * QTransform::fromTranslate(step.x(), step.y()));
    settleContinuousPage();

    // The fling stops at the strip's ends.
    const PageStrip s = strip();
    const QSizeF canvas = view_.canvasSize ? view_.canvasSize() : QSizeF();
    // Half of what the zoomed tallest page has over the canvas: 1500 on a canvas of 900 leaves 300
    // each way. The strip and translation are read after the settle, which may have switched
    // pages.
    const double e = std::max(0.0, (s.maxPageHeight * s.fitScale * zoom() - canvas.height()) / 2);
    const double ty = viewTransform_->value().dy();
    std::optional<double> bound;
    if (s.firstRow(s.index) && ty > e)
        bound = e;
    else if (s.lastRow(s.index) && ty < -e)
        bound = -e;
    if (!bound)
        return;
    setTranslationY(*bound);
    // Only the vertical motion ends here; a zoomed view may go on sliding sideways.
    flingVelocity_.setY(0);
    if (std::abs(flingVelocity_.x()) < 1)
        stopScroll();
}

void EditorViewport::stopScroll() {
    if (scrollAnimation_->state() != QAbstractAnimation::Running) {
        flingVelocity_ = QPointF();
        return;
    }
    scrollAnimation_->stop();
    flingVelocity_ = QPointF();
    if (view_.recordVisit && (!view_.shown || view_.shown()))
        view_.recordVisit();
}

bool EditorViewport::flinging() const { return scrollAnimation_->state() == QAbstractAnimation::Running; }

bool EditorViewport::settleContinuousPage(bool choosePage) {
    // While the page is held nothing is settled, not even the ends, and endsKept_ stays as it was.
    if (view_.holdsPage && view_.holdsPage())
        return false;
    const PageStrip s = strip();
    const int n = s.count();
    if (n == 0 || s.index < 0 || s.index >= n)
        return false;
    const double z = zoom();
    const double ty = viewTransform_->value().dy();

    int chosen = s.index;
    if (s.twoColumns) {
        const double pitch = (s.maxPageHeight * s.fitScale + kGap) * z;
        const double row = pitch > 0 ? std::round(double(s.index / 2) - ty / pitch) : double(s.index / 2);
        const int clamped = int(std::clamp(row, 0.0, double((n - 1) / 2)));
        // Keeps the column and changes the row. From page 1 of 5, a view moved up by 1.2 rows
        // rounds to row 1, page 3; two rows give page 5, cut to 4.
        chosen = std::min(clamped * 2 + s.index % 2, n - 1);
    } else {
        // The centre offsets as a running sum from the first page.
        double best = std::abs(ty);
        double c = s.pageCenterOffset(0);
        for (int i = 0; i < n; ++i) {
            if (i > 0)
                c += (s.sizes[i - 1].height() + s.sizes[i].height()) * s.fitScale / 2 + kGap;
            const double d = std::abs(c * z + ty);
            // The strict comparison leaves the current page chosen on a tie. With the next centre
            // at 460, zoom 1 and ty = -250, the distances are 250 and 210, so the next page wins.
            if (d < best) {
                best = d;
                chosen = i;
            }
        }
    }

    bool changed = false;
    if (choosePage && chosen != s.index && view_.activatePage) {
        view_.activatePage(chosen);
        // Read back from the editor, so that a switch it did not make is not reported.
        changed = strip().index != s.index;
    }

    // A drag may pull the strip's ends 100 beyond the canvas's edge.
    const QSizeF canvas = view_.canvasSize ? view_.canvasSize() : QSizeF();
    if (canvas.height() > 0) {
        const PageStrip now = strip();
        const double f = std::max(0.0, (now.maxPageHeight * now.fitScale * z - canvas.height()) / 2);
        const double y = viewTransform_->value().dy();
        if (now.firstRow(now.index) && y > f + kEdgePull)
            setTranslationY(f + kEdgePull);
        else if (now.lastRow(now.index) && y < -f - kEdgePull)
            setTranslationY(-f - kEdgePull);
    }
    // Has to be last, since moving the matrix clears the flag.
    setEndsKept(true);
    return changed;
}

bool EditorViewport::withinEnds() const {
    const QSizeF canvas = view_.canvasSize ? view_.canvasSize() : QSizeF();
    if (!(canvas.height() > 0))
        return true;
    const PageStrip s = strip();
    if (s.count() == 0 || s.index < 0 || s.index >= s.count())
        return true;
    // The same limits as in settleContinuousPage, tested without moving anything; the two must
    // change together.
    const double f = std::max(0.0, (s.maxPageHeight * s.fitScale * zoom_ - canvas.height()) / 2);
    const double y = viewTransform_->value().dy();
    return !(s.firstRow(s.index) && y > f + kEdgePull) && !(s.lastRow(s.index) && y < -f - kEdgePull);
}

void EditorViewport::setTranslationY(double ty) {
    const QTransform m = viewTransform_->value();
    viewTransform_->setValue(QTransform(m.m11(), m.m12(), m.m13(), m.m21(), m.m22(), m.m23(), m.dx(), ty, m.m33()));
}

void EditorViewport::shiftForSwitch(QPointF offset) {
    const QPointF o = twoColumns_ ? QPointF(0, offset.y()) : offset;
    // Multiplied in front of the matrix, so the offset is scaled by the zoom: 460 at zoom 2 moves
    // the view by 920.
    viewTransform_->setValue(QTransform::fromTranslate(o.x(), o.y()) * viewTransform_->value());
}

void EditorViewport::resetView() {
    // A running zoom would overwrite the identity matrix at its next frame.
    zoomAnimation_->stop();
    viewTransform_->setValue(QTransform());
}

// --- the viewport update ------------------------------------------------------------------------

void EditorViewport::scheduleViewportUpdate() {
    // Many matrix changes within a frame share one update.
    if ((view_.shown && !view_.shown()) || updateScheduled_)
        return;
    updateScheduled_ = true;
    afterNextFrame(this, [this] { updateViewport(); });
}

void EditorViewport::updateViewport() {
    // Cleared first, so that a change made by the callbacks below can book another frame.
    updateScheduled_ = false;
    if (view_.shown && !view_.shown())
        return;
    const QList<int> nearby = nearbyPages();
    if (!nearby.isEmpty()) {
        const std::pair<int, int> range(nearby.first(), nearby.last());
        if (range != nearbyRange_) {
            // The first range is the one the canvas was built with.
            const bool first = !nearbyRange_;
            nearbyRange_ = range;
            if (!first) {
                ++rangeRebuilds_;
                if (view_.nearbyChanged)
                    view_.nearbyChanged();
                else if (view_.change)
                    view_.change({});
            }
        }
    }
    const std::optional<QRectF> region = view_.visiblePageRegion ? view_.visiblePageRegion() : std::nullopt;
    if (!region)
        return;
    const QRectF held = photoViewport_->value();
    // The margin saves updates: a region from 0 to 800 is kept as -256 to 1056, so a pan of 200
    // changes nothing, while one of 300 reaches 1100 and sets a new rectangle.
    if (!held.isEmpty() && held.contains(region->topLeft()) && held.contains(region->bottomRight()))
        return;
    photoViewport_->setValue(region->adjusted(-kPhotoMargin, -kPhotoMargin, kPhotoMargin, kPhotoMargin));
}

double EditorViewport::pullIndicatorTop(std::optional<double> pageBottom, double screenHeight, double topInset) {
    const double y = pageBottom.value_or(screenHeight * 0.6);
    const double top = topInset + 110;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. With height 300 and inset 24, 80 would lie below 134, so the result is 134.
    return std::clamp(y + 20, top, std::max(top, screenHeight - 220));
}

}  // namespace notes
