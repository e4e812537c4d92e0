/*
 * Keeps a box's child on the visible screen by giving the child a translation. updateShift() maps
 * the box to the host, measures how far it leaves the viewport, takes that move back into local
 * coordinates and sets it on the child. The shift sits on the child and not on the box, so
 * measuring again does not feed an earlier shift back in. A watch object, replaced whenever the
 * host changes, calls updateShift() on changes of the view, the host's geometry or the media.
 */
#include "corvelle_notes/design/ViewportClampedControls.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/context/ScopeValue.h"
#include "corvelle_ui/context/SeriesMedia.h"

#include <QEvent>

#include <typeindex>

namespace notes {

namespace {

// Takes the box's shift again when its host resizes or its media changes.
class ClampWatch : public QObject {
public:
    // The watch is the context object of both connections, so destroying it ends them. The box
    // pointer is not guarded: the box owns the watch and therefore outlives it.
    ClampWatch(ViewportClampedControls* box, series::CanvasHost* host) : box_(box), host_(host) {
        QObject::connect(host, &series::CanvasHost::viewTransformChanged, this, [this] { box_->updateShift(); });
        host->installEventFilter(this);
        if (auto* media = series::ScopeValueBase::nearest(host, std::type_index(typeid(series::SeriesMedia))))
            QObject::connect(media, &series::ScopeValueBase::changed, this, [this] { box_->updateShift(); });
    }
    // The host can be destroyed before the watch, which is why it is held by a guarded pointer.
    ~ClampWatch() override {
        if (host_)
            host_->removeEventFilter(this);
    }

protected:
    // Observes the event and returns false, so the host still handles it. Moving or reparenting
    // the host changes its offset in the media's carrier, and with it the viewport.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == host_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                                 event->type() == QEvent::ParentChange))
            box_->updateShift();
        return false;
    }

private:
    ViewportClampedControls* box_;
    QPointer<series::CanvasHost> host_;
};

}  // namespace

ViewportClampedControls::ViewportClampedControls(QSizeF size) {
    setPointerPolicy(series::PointerPolicy::Deferred);
    setBounds(QRectF(QPointF(0, 0), size));
}

ViewportClampedControls::~ViewportClampedControls() = default;

void ViewportClampedControls::setSize(QSizeF size) {
    if (bounds().size() == size)
        return;
    setBounds(QRectF(QPointF(0, 0), size));
    updateShift();
}

// Clears the old child's shift before the new one is measured. A null child leaves the box empty.
void ViewportClampedControls::placeChild(std::unique_ptr<series::CanvasNode> child) {
    if (child_)
        takeChild(child_);
    child_ = child ? addChild(std::move(child)) : nullptr;
    shift_ = {};
    updateShift();
}

// For a 400 x 800 screen with 24 of padding above, 20 below and a keyboard of 300, the result runs
// from (12, 36) to (388, 468).
QRectF ViewportClampedControls::viewportFor(const series::SeriesMedia& media) {
    const double w = media.size.width();
    const double h = media.size.height();
    return QRectF(QPointF(kMargin, media.padding.top() + kMargin),
                  QPointF(w - kMargin, h - media.padding.bottom() - media.viewInsets.bottom() - kMargin));
}

QRectF ViewportClampedControls::viewport() const {
    series::CanvasHost* h = host();
    if (!h)
        return {};
    const series::SeriesMedia media = series::SeriesMedia::of(h);
    QRectF rect = viewportFor(media);
    // The media's coordinates are those of the widget that carries it (the window
    // without one); the host lies somewhere inside it.
    const QWidget* carrier = h->window();
    if (auto* value = series::ScopeValueBase::nearest(h, std::type_index(typeid(series::SeriesMedia))))
        carrier = value->carrier();
    // A host at (0, 50) in the carrier sees the viewport 50 higher in its own coordinates, hence
    // the negated offset below.
    const QPoint offset = carrier == h ? QPoint() : h->mapTo(carrier, QPoint(0, 0));
    return rect.translated(-QPointF(offset));
}

// A rectangle from 350 to 420 in a viewport ending at 388 moves by -32. The left and top tests
// come first, so they decide when both sides stick out.
QPointF ViewportClampedControls::screenShift(const QRectF& r, const QRectF& viewport) {
    double dx = 0;
    if (r.left() < viewport.left())
        dx = viewport.left() - r.left();
    else if (r.right() > viewport.right())
        dx = viewport.right() - r.right();
    double dy = 0;
    if (r.top() < viewport.top())
        dy = viewport.top() - r.top();
    else if (r.bottom() > viewport.bottom())
        dy = viewport.bottom() - r.bottom();
    return {dx, dy};
}

QPointF ViewportClampedControls::localShift(const QRectF& local, const QTransform& toScreen, const QRectF& viewport) {
    if (local.isEmpty() || !toScreen.isInvertible())
        return {};
    const QRectF screen = toScreen.mapRect(local);
    const QPointF move = screenShift(screen, viewport);
    if (move.isNull())
        return {};
    // Under a zoom of 2, a screen move of 10 becomes a local shift of 5.
    const QTransform back = toScreen.inverted();
    // Differences of mapped points: only the linear part of the transform counts.
    return back.map(screen.topLeft() + move) - back.map(screen.topLeft());
}

QPointF ViewportClampedControls::computeShift() const {
    if (!child_ || !host())
        return {};
    // The box's own transform to the host, without the child's shift.
    return localShift(bounds(), deviceTransform(), viewport());
}

void ViewportClampedControls::updateShift() {
    const QPointF next = computeShift();
    if (!child_) {
        shift_ = {};
        return;
    }
    const QTransform placed = QTransform::fromTranslate(next.x(), next.y());
    shift_ = next;
    // An unchanged transform is not set again, which spares the child a needless update.
    if (child_->transform() != placed)
        child_->setTransform(placed);
}

// The old watch goes first, so the former host stops calling this box before a new one is
// connected. Without a host the shift becomes zero.
void ViewportClampedControls::hostChanged() {
    watch_.reset();
    if (series::CanvasHost* h = host())
        watch_ = std::make_unique<ClampWatch>(this, h);
    updateShift();
}

}  // namespace notes
