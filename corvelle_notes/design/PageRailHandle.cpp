/*
 * Builds the handle beside the page rail from two layers: a grip that only paints, and above it a
 * clear resizer that takes taps, drags and the accessible press. Their signals are passed on to
 * the callbacks the owner sets; the handle does not open or move the rail itself. A change of the
 * open state or side goes through applyState(), which renews labels and width and then places both
 * layers.
 */
#include "corvelle_notes/design/PageRailHandle.h"

#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace notes {

// ---------------------------------------------------------------- grip

PageRailGrip::PageRailGrip(QColor barColor, QColor background, QWidget* parent)
    : QWidget(parent), bar_(barColor), background_(background) {
    // The grip lets pointers through, so it does not compete with the resizer for them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PageRailGrip::setBarColor(QColor color) {
    if (bar_ == color)
        return;
    bar_ = color;
    update();
}

void PageRailGrip::setBackground(QColor color) {
    if (background_ == color)
        return;
    background_ = color;
    update();
}

void PageRailGrip::setAlignRight(bool right) {
    if (alignRight_ == right)
        return;
    alignRight_ = right;
    update();
}

QRectF PageRailGrip::stripRect() const {
    // A widget narrower than the strip narrows the strip, so it does not reach past the edges.
    const double w = std::min<double>(kWidth, width());
    const double x = alignRight_ ? width() - w : 0.0;
    return {x, 0.0, w, double(height())};
}

QRectF PageRailGrip::barRect() const {
    const QRectF strip = stripRect();
    // Centred in the strip, not in the widget, so the bar moves along when the strip changes
    // sides.
    return {strip.center().x() - kBarWidth / 2, strip.center().y() - kBarHeight / 2, kBarWidth, kBarHeight};
}

QSize PageRailGrip::sizeHint() const {
    return {qCeil(kWidth), qCeil(kBarHeight)};
}

void PageRailGrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the strip is filled. In a wider widget the rest is left unpainted and shows what lies
    // beneath.
    p.fillRect(stripRect(), background_);
    QPainterPath bar;
    bar.addRoundedRect(barRect(), kBarRadius, kBarRadius);
    p.fillPath(bar, bar_);
}

// ---------------------------------------------------------------- handle

PageRailHandle::PageRailHandle(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kLayerKey));
    setAttribute(Qt::WA_NoSystemBackground);

    // Starting colours, used until setBarColor() and setBackground() are called.
    grip_ = new PageRailGrip(Qt::black, Qt::white, this);

    resizer_ = new QWidget(this);
    resizer_->setObjectName(QString::fromLatin1(kResizerKey));
    resizer_->setAttribute(Qt::WA_NoSystemBackground);
    resizer_->setCursor(Qt::SizeHorCursor);

    // The recognizers belong to the resizer, so the rectangle layoutLayers() gives it decides
    // where a tap or drag can begin.
    auto* area = series::PointerArea::attach(resizer_);
    tap_ = new series::TapRecognizer(resizer_);
    drag_ = new series::DragRecognizer(series::DragRecognizer::Axis::Horizontal, resizer_);
    drag_->startAt(series::DragRecognizer::StartAt::Down);
    area->addRecognizer(tap_);
    area->addRecognizer(drag_);

    // The callbacks are looked up when a signal arrives, so setCallbacks() can replace them later
    // without connecting again. One that is not set is skipped.
    connect(tap_, &series::TapRecognizer::tap, this, [this] {
        if (callbacks_.tap)
            callbacks_.tap();
    });
    connect(drag_, &series::DragRecognizer::dragStart, this, [this](const series::DragDetails& d) {
        // Set even without a dragStart callback, since the cancel handler relies on it to tell a
        // drag from a tap.
        dragging_ = true;
        if (callbacks_.dragStart)
            callbacks_.dragStart(d);
    });
    connect(drag_, &series::DragRecognizer::dragUpdate, this, [this](const series::DragDetails& d) {
        if (callbacks_.dragUpdate)
            callbacks_.dragUpdate(d);
    });
    connect(drag_, &series::DragRecognizer::dragEnd, this, [this](const series::DragDetails& d) {
        // Cleared before the callback runs, so a cancel that came during or after it would not be
        // reported as well.
        dragging_ = false;
        if (callbacks_.dragEnd)
            callbacks_.dragEnd(d);
    });
    // A pointer that never became a drag (a tap) reports no cancel: only a started drag
    // that ends without its release is cancelled.
    connect(drag_, &series::DragRecognizer::dragCancel, this, [this] {
        if (!dragging_)
            return;
        dragging_ = false;
        if (callbacks_.dragCancel)
            callbacks_.dragCancel();
    });

    // An accessible press runs the same callback as a tap, so both do the same thing.
    series::SeriesAccessibleButton::attach(
        resizer_, [] { return true; },
        [this] {
            if (callbacks_.tap)
                callbacks_.tap();
        });

    // Comes last, because it uses the grip and the resizer made above.
    applyState();
}

PageRailHandle::~PageRailHandle() = default;

void PageRailHandle::setOpen(bool open) {
    if (open_ == open)
        return;
    open_ = open;
    applyState();
}

void PageRailHandle::setRailOnRight(bool right) {
    if (railOnRight_ == right)
        return;
    railOnRight_ = right;
    applyState();
}

void PageRailHandle::setBarColor(QColor color) {
    grip_->setBarColor(color);
}

void PageRailHandle::setBackground(QColor color) {
    grip_->setBackground(color);
}

void PageRailHandle::setCallbacks(Callbacks callbacks) {
    // Replaces the whole set, so a callback left out of the new one is gone. A drag under way
    // reports its end to the new set.
    callbacks_ = std::move(callbacks);
}

QSize PageRailHandle::sizeHint() const {
    return {qCeil(handleWidth()), qCeil(kClosedTouchHeight)};
}

void PageRailHandle::applyState() {
    const QString label = open_ ? kCloseLabel : kOpenLabel;
    resizer_->setAccessibleName(label);
    resizer_->setToolTip(label);
    grip_->setAlignRight(railOnRight_);
    setFixedWidth(qCeil(handleWidth()));
    // Tells a surrounding layout to read the size hint again, as the handle's width may have
    // changed.
    updateGeometry();
    // Called directly, because a change of side or open state may leave the size as it was, and
    // then no resize event would place the layers.
    layoutLayers();
}

void PageRailHandle::layoutLayers() {
    // The grip hugs the edge next to the rail: the handle's left edge for a rail on the
    // left (the handle lies right of the rail), its right edge for a rail on the right.
    const int gripWidth = qCeil(PageRailGrip::kWidth);
    // In a handle 30 wide, a grip 10 wide would start at x 20 for a rail on the right and at 0 for
    // one on the left.
    const int gripX = railOnRight_ ? width() - gripWidth : 0;
    grip_->setGeometry(gripX, 0, std::min(gripWidth, width()), height());
    // The grip's strip inside its widget lies on the rail side too.
    grip_->setAlignRight(railOnRight_);

    // Open, the whole height takes touches. Closed, only a band in the middle does, and a handle
    // lower than the band uses its full height. If the band were 100 high in a handle of 600, it
    // would start at y 250.
    const int touchHeight = open_ ? height() : std::min(height(), qCeil(kClosedTouchHeight));
    resizer_->setGeometry(0, (height() - touchHeight) / 2, width(), touchHeight);
    // Keeps the resizer above the grip, whichever order they were made in.
    resizer_->raise();
}

void PageRailHandle::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Runs after each resize, since the grip's place on the right and the touch band both depend
    // on the current size.
    layoutLayers();
}

}  // namespace notes
