/*
 * Moves a sheet with a downward drag and turns scrolling inside it into a header fraction. The
 * header's recognizer looks up the surface through SheetDragScope and passes it each drag step;
 * the surface adds these up in offset_, and setOffset drives shown_, whose change signal moves the
 * child. A release either dismisses the sheet or lets it spring back. Independently, the scroll
 * surface searches its content for scroll areas and writes their vertical position into the
 * fraction it provides.
 */
#include "corvelle_ui/routes/SeriesSheetDrag.h"

#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/routes/SeriesNavigator.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace series {

// SeriesSheetDragSurface ------------------------------------------------------------------

SeriesSheetDragSurface::SeriesSheetDragSurface(QWidget* parent) : QWidget(parent) {
    SeriesScope<SheetDragScope>::provide(this, SheetDragScope{this, dismissible_});
    connect(&shown_, &AnimatedValueBase::changed, this, [this] { placeChild(); });
}

SeriesSheetDragSurface* SeriesSheetDragSurface::of(const QWidget* widget) {
    if (auto scope = SeriesScope<SheetDragScope>::of(widget))
        return qobject_cast<SeriesSheetDragSurface*>(scope->surface.data());
    return nullptr;
}

void SeriesSheetDragSurface::setChild(QWidget* child) {
    child_ = child;
    if (child && child->parentWidget() != this)
        child->setParent(this);
    placeChild();
    // setParent hides a widget, so it has to be shown again; doing it after placeChild makes it
    // appear in its place.
    if (child)
        child->show();
}

void SeriesSheetDragSurface::setDismissible(bool dismissible) {
    dismissible_ = dismissible;
    // The header reads the flag from the scope and not from this object, so the scope must be
    // provided anew on each change.
    SeriesScope<SheetDragScope>::provide(this, SheetDragScope{this, dismissible_});
}

void SeriesSheetDragSurface::dragStart() {
    // Set before setOffset, which would otherwise animate to 0 instead of jumping there.
    dragging_ = true;
    setOffset(0);
}

void SeriesSheetDragSurface::dragUpdate(qreal dy) {
    if (!dragging_)
        return;
    // The stored offset itself is clamped, so upward overshoot is not remembered: from 10, a step
    // of -30 gives 0, and a following +5 moves the sheet at once.
    setOffset(std::max<qreal>(0, offset_ + dy));
}

void SeriesSheetDragSurface::dragEnd(qreal velocityY) {
    if (!dragging_)
        return;
    // Judged by the finger's distance, not the drawn one: 72 pixels of finger travel show as 54.
    // An offset of 80 dismisses at any speed, 20 only when faster than 700 px/s downward, and 12
    // or less never.
    const bool dismisses = offset_ > kDismissDistance || (offset_ > kFlingDistance && velocityY > kFlingVelocity);
    // Dismissing runs a caller's action or pops the route, and either may destroy this surface, so
    // members are touched afterwards only if the pointer still holds.
    QPointer<SeriesSheetDragSurface> alive(this);
    if (dismisses)
        dismiss();
    if (!alive)
        return;
    // Springs back; a dismissed sheet leaves with its route meanwhile.
    dragging_ = false;
    setOffset(0);
}

void SeriesSheetDragSurface::dragCancel() {
    dragging_ = false;
    setOffset(0);
}

void SeriesSheetDragSurface::dismiss() {
    if (dismissAction_) {
        dismissAction_();
        return;
    }
    SeriesRoute* route = SeriesRoute::of(this);
    if (SeriesNavigator* navigator = route ? route->navigator() : nullptr)
        navigator->maybePopRoute(route);
}

void SeriesSheetDragSurface::setOffset(qreal offset) {
    offset_ = offset;
    // The content follows the finger at once while dragging and springs back otherwise.
    if (dragging_)
        shown_.jumpTo(kFollow * offset_);
    else
        shown_.animateTo(kFollow * offset_, kSpringBackMs, SeriesCurves::easeOutCubic());
}

void SeriesSheetDragSurface::placeChild() {
    // The child keeps the surface's full size and is only shifted, so its lower part is clipped by
    // the surface instead of being squeezed.
    if (child_)
        child_->setGeometry(rect().translated(0, qRound(shown_.value())));
}

void SeriesSheetDragSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChild();
}

// SeriesSheetDragHeader -------------------------------------------------------------------

namespace {

// The header's vertical drag, which takes pointers only while a dismissible surface
// lies around the header.
class SheetHeaderDrag : public DragRecognizer {
public:
    SheetHeaderDrag(QWidget* header, QObject* parent) : DragRecognizer(Axis::Vertical, parent), header_(header) {}

    bool isPointerAllowed(const PointerEvent& event) const override {
        // Looked up for each pointer, so a change of the dismissible flag takes effect without
        // touching the recognizer.
        const auto scope = SeriesScope<SheetDragScope>::of(header_);
        return scope && scope->dismissible && scope->surface && DragRecognizer::isPointerAllowed(event);
    }

private:
    QPointer<QWidget> header_;
};

}  // namespace

SeriesSheetDragHeader::SeriesSheetDragHeader(QWidget* header) : QObject(header) {
    recognizer_ = new SheetHeaderDrag(header, this);
    // The handlers ask for surface() on every signal and keep no pointer, since the surface may go
    // or stop being dismissible between two of them.
    connect(recognizer_, &DragRecognizer::dragStart, this, [this](const DragDetails&) {
        if (SeriesSheetDragSurface* s = surface())
            s->dragStart();
    });
    connect(recognizer_, &DragRecognizer::dragUpdate, this, [this](const DragDetails& details) {
        if (SeriesSheetDragSurface* s = surface())
            s->dragUpdate(details.delta.y());
    });
    connect(recognizer_, &DragRecognizer::dragEnd, this, [this](const DragDetails& details) {
        if (SeriesSheetDragSurface* s = surface())
            s->dragEnd(details.velocity.y());
    });
    connect(recognizer_, &DragRecognizer::dragCancel, this, [this] {
        if (SeriesSheetDragSurface* s = surface())
            s->dragCancel();
    });
    PointerArea::attach(header)->addRecognizer(recognizer_);
}

SeriesSheetDragHeader* SeriesSheetDragHeader::attach(QWidget* header) {
    // Reusing the existing object keeps a header from getting two recognizers, which would each
    // add the same movement to the offset.
    if (auto existing = header->findChild<SeriesSheetDragHeader*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new SeriesSheetDragHeader(header);
}

QWidget* SeriesSheetDragHeader::header() const {
    return qobject_cast<QWidget*>(parent());
}

SeriesSheetDragSurface* SeriesSheetDragHeader::surface() const {
    const auto scope = SeriesScope<SheetDragScope>::of(header());
    if (!scope || !scope->dismissible)
        return nullptr;
    return qobject_cast<SeriesSheetDragSurface*>(scope->surface.data());
}

// SeriesSheetScrollSurface ----------------------------------------------------------------

SeriesSheetScrollSurface::SeriesSheetScrollSurface(QWidget* parent) : QWidget(parent) {
    fraction_ = SeriesHeaderScroll::provide(this);
}

void SeriesSheetScrollSurface::setChild(QWidget* child) {
    child_ = child;
    if (child && child->parentWidget() != this)
        child->setParent(this);
    if (child) {
        child->setGeometry(rect());
        child->show();
    }
    rescan();
}

void SeriesSheetScrollSurface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (child_)
        child_->setGeometry(rect());
}

bool SeriesSheetScrollSurface::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest)
        rescan();
    return QWidget::event(event);
}

void SeriesSheetScrollSurface::rescan() {
    // The direct scrollers: scroll areas of the content that lie inside no other scroll
    // area. Nested ones (and their horizontal scrolling) never move the fraction.
    QList<QWidget*> pending;
    if (child_)
        pending.append(child_);
    while (!pending.isEmpty()) {
        QWidget* widget = pending.takeFirst();
        if (auto area = qobject_cast<QAbstractScrollArea*>(widget)) {
            // Not descending past a scroll area is what keeps the nested ones out.
            follow(area);
            continue;
        }
        for (QObject* child : widget->children()) {
            // Child windows such as dialogs or popups are skipped: they have a parent here but are
            // not part of the sheet's content.
            if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow())
                pending.append(static_cast<QWidget*>(child));
        }
    }
}

void SeriesSheetScrollSurface::follow(QAbstractScrollArea* area) {
    QScrollBar* bar = area->verticalScrollBar();
    // Bars destroyed since the last scan have become null entries and are dropped. The check that
    // follows matters because rescan runs repeatedly, and a second connection to the same bar
    // would set the fraction twice per change.
    followed_.removeAll(nullptr);
    if (!bar || followed_.contains(bar))
        return;
    followed_.append(bar);
    // All followed bars write to one fraction, so the bar that moved last decides it; a value of
    // 12 gives 0.5.
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        fraction_->setValue(SeriesHeaderScroll::fractionFor(value));
    });
}

}  // namespace series
