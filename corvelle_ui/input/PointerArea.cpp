/*
 * Takes a widget's Qt input events, has PointerConverter turn them into pointer events, and runs
 * each along the areas from that widget up to its window. The event filter leads to handle(),
 * which looks up or fixes the pointer's path, and deliver() then serves listeners, recognisers and
 * the arena. Two process-wide maps are shared by the areas: widget to area, and pointer id to
 * active pointer. Cancels made here go through cancelPointer(), which drops the map entry and the
 * converter's contact before delivery, so later Qt events cannot revive the old pointer.
 */
#include "corvelle_ui/input/PointerArea.h"

#include "corvelle_ui/gestures/GestureArena.h"
#include "corvelle_ui/gestures/GestureRecognizer.h"
#include "corvelle_ui/input/PointerConverter.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QScroller>
#include <QTabletEvent>
#include <QTouchEvent>
#include <QWidget>

namespace series {

namespace {

// A pointer that went down on an area: its path, fixed at Down, and its latest event (for
// the cancel the stream makes itself).
struct ActivePointer {
    // Guarded pointers, because an area can be destroyed while the pointer is still down; the
    // others on the path keep receiving its events.
    QList<QPointer<PointerArea>> path;  // leaf first
    QPointer<QWidget> target;
    // Only compared with `this` in the destructor, never dereferenced.
    PointerArea* leaf = nullptr;
    PointerEvent last;
};

QHash<const QWidget*, PointerArea*>& areas() {
    static QHash<const QWidget*, PointerArea*> map;
    return map;
}

// Shared rather than kept per area, since one pointer's path can span several areas and a cancel
// from one of them must reach the rest.
QHash<qint64, ActivePointer>& actives() {
    static QHash<qint64, ActivePointer> map;
    return map;
}

// Drops destroyed areas and keeps the leaf-first order.
QList<PointerArea*> alive(const QList<QPointer<PointerArea>>& path) {
    QList<PointerArea*> out;
    out.reserve(path.size());
    for (const auto& a : path)
        if (a) out << a.data();
    return out;
}

// Listeners, then recognisers, then the arena: the order every event goes through.
void deliver(PointerEvent& ev, const QList<PointerArea*>& path) {
    // Brackets the whole delivery, so the arena's endEvent() runs after the listeners, the routing
    // and the arena call below, on whichever way out.
    struct EventScope {
        EventScope() { GestureArena::instance().beginEvent(); }
        ~EventScope() { GestureArena::instance().endEvent(); }
    } scope;
    PointerArea::dispatch(ev, path);
    switch (ev.phase) {
    case PointerPhase::Down:
    case PointerPhase::PanZoomStart:
        // Recognisers joined during dispatch(), so the arena can stop taking entrants for this
        // pointer now.
        GestureArena::instance().close(ev.pointer);
        break;
    case PointerPhase::Hover:
        break;
    case PointerPhase::Up:
    case PointerPhase::PanZoomEnd:
        // Recognisers see the Up before the sweep, so they can still claim or give up the pointer
        // themselves.
        GestureRecognizer::route(ev);
        GestureArena::instance().sweep(ev.pointer);
        break;
    case PointerPhase::Cancel:
        GestureRecognizer::route(ev);
        GestureArena::instance().cancel(ev.pointer);
        break;
    default:
        GestureRecognizer::route(ev);
        break;
    }
}

// Ends an active pointer with a made-up Cancel; an unknown id does nothing. `skip` is left out of
// the path, for an area that is being destroyed.
void cancelPointer(qint64 pointer, const PointerArea* skip = nullptr) {
    auto it = actives().find(pointer);
    if (it == actives().end()) return;
    // Copied and erased before delivery: a listener that calls cancelAll() in turn no longer finds
    // this pointer, so it gets one Cancel.
    ActivePointer a = *it;
    actives().erase(it);
    // The button or finger may still be down. With its contact forgotten, the converter yields
    // nothing for the remaining moves and the release.
    PointerConverter::instance().forget(pointer);
    PointerEvent ev = a.last;
    ev.phase = PointerPhase::Cancel;
    ev.delta = QPointF();
    ev.timestamp = PointerConverter::instance().syntheticTimestamp();
    QList<PointerArea*> path;
    for (const auto& area : a.path)
        if (area && area.data() != skip) path << area.data();
    deliver(ev, path);
}

// Cancels pointers when the application stops being active or a pen leaves the tablet.
class AreaApplicationWatch : public QObject {
public:
    using QObject::QObject;

    // The watch is a child of the application, so the guarded pointer turns null with it and a
    // later application object gets a new watch.
    static void ensure() {
        static QPointer<AreaApplicationWatch> watch;
        if (!watch && qApp) {
            watch = new AreaApplicationWatch(qApp);
            qApp->installEventFilter(watch);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An application-wide filter sees the events of every object; these two are handled only
        // when sent to the application itself.
        if (watched != qApp) return false;
        if (event->type() == QEvent::ApplicationStateChange) {
            if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
                Qt::ApplicationActive)
                cancelEverything(nullptr);
        } else if (event->type() == QEvent::TabletLeaveProximity) {
            cancelEverything(static_cast<QTabletEvent*>(event)->pointingDevice());
        }
        return false;
    }

private:
    // With a device: only the pen pointers of that device.
    static void cancelEverything(const QPointingDevice* device) {
        // Works on a copy of the ids and looks each one up again, because the listeners run by one
        // cancel may end other pointers.
        const QList<qint64> ids = actives().keys();
        for (qint64 id : ids) {
            auto it = actives().find(id);
            if (it == actives().end()) continue;
            // A pen leaving the tablet must not cancel a mouse drag or a touch, nor a pen of
            // another device.
            if (device && (!it->last.isStylus() || it->last.device != device)) continue;
            cancelPointer(id);
        }
    }
};

bool isPressType(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return true;
    case QEvent::NativeGesture:
        return static_cast<const QNativeGestureEvent*>(event)->gestureType() ==
               Qt::BeginNativeGesture;
    default:
        return false;
    }
}

// Where a press-type event lands, in the receiver's coordinates.
QList<QPointF> pressPositions(const QEvent* event) {
    // A touch begin can carry several new points, each of which has to be tested; the other press
    // types have one position.
    QList<QPointF> out;
    if (event->type() == QEvent::TouchBegin) {
        for (const QEventPoint& p : static_cast<const QTouchEvent*>(event)->points())
            if (p.state() == QEventPoint::State::Pressed) out << p.position();
    } else {
        out << static_cast<const QSinglePointEvent*>(event)->position();
    }
    return out;
}

}  // namespace

PointerArea* PointerArea::attach(QWidget* widget) {
    if (!widget) return nullptr;
    // One area per widget: a second one would filter and deliver the same Qt events again.
    if (PointerArea* existing = areas().value(widget)) return existing;
    return new PointerArea(widget);
}

PointerArea* PointerArea::of(const QWidget* widget) { return areas().value(widget); }

PointerArea::PointerArea(QWidget* widget) : QObject(widget), m_widget(widget) {
    areas().insert(widget, this);
    // Without this attribute Qt sends the widget no touch events, only mouse events synthesised
    // from them.
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    widget->installEventFilter(this);
    AreaApplicationWatch::ensure();
}

PointerArea::~PointerArea() {
    // The widget may be partly destroyed here, as it owns the area; its address serves only as a
    // key.
    areas().remove(m_widget);
    const QList<qint64> ids = actives().keys();
    for (qint64 id : ids) {
        auto it = actives().find(id);
        // Only pointers that went down here are cancelled, since no other area would receive their
        // Qt events. `this` is skipped because guarded pointers to it are not yet null. Where this
        // area is a mere ancestor, the pointer goes on without it.
        if (it != actives().end() && it->leaf == this) cancelPointer(id, this);
    }
}

QWidget* PointerArea::widget() const { return m_widget; }

int PointerArea::addListener(PointerPhases phases, ListenerPhase when, Listener listener) {
    // Ids start at 1, which leaves 0 free to mark a removed entry.
    const int id = m_nextId++;
    m_listeners.push_back(Entry{id, phases, when, std::move(listener)});
    return id;
}

void PointerArea::removeListener(int id) {
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->id != id) continue;
        if (m_dispatching > 0)
            it->id = 0;  // it may be running; dropped once dispatch is over
        else
            m_listeners.erase(it);
        return;
    }
}

// Erases the entries marked by removeListener(). It waits for the outermost runListeners(), since
// a nested one may return while an outer loop still holds an index and a running listener.
void PointerArea::compact() {
    if (m_dispatching > 0) return;
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        if (it->id == 0)
            it = m_listeners.erase(it);
        else
            ++it;
    }
}

void PointerArea::addRecognizer(GestureRecognizer* recognizer) {
    if (!recognizer || m_recognizers.contains(recognizer)) return;
    // A parent or widget the caller has already set is kept.
    if (!recognizer->parent()) recognizer->setParent(this);
    if (!recognizer->widget()) recognizer->setWidget(m_widget);
    m_recognizers << recognizer;
}

void PointerArea::removeRecognizer(GestureRecognizer* recognizer) {
    m_recognizers.removeAll(recognizer);
}

void PointerArea::setHover(bool on) {
    // Without this check a second setHover(true) would record the tracking it switched on itself
    // as the widget's earlier state, and switching off would not restore it.
    if (on == m_hover) return;
    m_hover = on;
    if (on) {
        m_hadMouseTracking = m_widget->hasMouseTracking();
        m_hadTabletTracking = m_widget->hasTabletTracking();
        m_widget->setMouseTracking(true);
        m_widget->setTabletTracking(true);
    } else {
        m_widget->setMouseTracking(m_hadMouseTracking);
        m_widget->setTabletTracking(m_hadTabletTracking);
    }
}

// Pointers already down are not cancelled. The area stays in their paths, but dispatch() passes
// over it while it is disabled.
void PointerArea::setEnabled(bool on) { m_enabled = on; }

QList<qint64> PointerArea::activePointers() const {
    QList<qint64> out;
    for (auto it = actives().cbegin(); it != actives().cend(); ++it)
        for (const auto& a : it->path)
            if (a.data() == this) {
                out << it.key();
                break;
            }
    return out;
}

void PointerArea::cancelAll() {
    // activePointers() returns its own list, so the cancels can change the map during the loop.
    // Each Cancel reaches the whole path, parents and children included.
    for (qint64 id : activePointers()) cancelPointer(id);
}

bool PointerArea::isInNativeZone(const QWidget* leaf, const QWidget* area) {
    // Climbs from the leaf and stops below `area`, so the property on the area's own widget does
    // not count. For a label inside a scroller viewport, the label fails both tests and the
    // viewport one step up gives true.
    for (const QWidget* w = leaf; w && w != area; w = w->parentWidget()) {
        if (w->property(nativePointerProperty).toBool()) return true;
        if (auto* scroll = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
            scroll && scroll->viewport() == w && QScroller::hasScroller(const_cast<QWidget*>(w)) &&
            !of(w))
            return true;
        if (w->isWindow()) break;
    }
    return false;
}

QPointF PointerArea::localPosition(const QPointF& windowPosition) const {
    // A widget at (30, 40) in its window turns window position (100, 100) into (70, 60).
    return m_widget->mapFrom(m_widget->window(), windowPosition);
}

QList<PointerArea*> PointerArea::pathFrom(QWidget* leaf) {
    QList<PointerArea*> path;
    for (QWidget* w = leaf; w; w = w->parentWidget()) {
        if (PointerArea* a = areas().value(w); a && a->m_enabled) path << a;
        // A dialog can have a parent widget in another window; areas over there must not join the
        // path.
        if (w->isWindow()) break;
    }
    return path;
}

void PointerArea::runListeners(PointerEvent& ev, ListenerPhase when) {
    // A listener may delete the area. The guard then ends the loop before another member is
    // touched.
    QPointer<PointerArea> self(this);
    ++m_dispatching;
    // The count is taken up front, so a listener added by another one first runs for the next
    // event.
    const size_t n = m_listeners.size();
    for (size_t i = 0; i < n && i < m_listeners.size(); ++i) {
        Entry& e = m_listeners[i];
        if (e.id == 0 || e.when != when || !e.phases.testFlag(ev.phase)) continue;
        e.listener(ev);
        if (!self) return;
    }
    --m_dispatching;
    compact();
}

void PointerArea::offerToRecognizers(const PointerEvent& ev) {
    // Iterates over a copy, because addPointer() may lead to recognisers being added or removed.
    const auto recognizers = m_recognizers;
    for (const auto& r : recognizers)
        if (r) r->addPointer(ev);
}

void PointerArea::dispatch(PointerEvent& event, const QList<PointerArea*>& leafFirstPath) {
    // Guarded copies of the path: a listener can destroy areas that are still to come, which are
    // then skipped.
    QList<QPointer<PointerArea>> path;
    path.reserve(leafFirstPath.size());
    for (PointerArea* a : leafFirstPath) path << a;
    const QPointF window = event.windowPosition;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        PointerArea* a = path[i];
        if (!a || !a->m_enabled) continue;
        // Every area gets its own copy, so what a listener changes in the event is not seen by
        // other areas, nor by the recognisers routed afterwards in deliver().
        PointerEvent local = event;
        local.position = a->localPosition(window);
        a->runListeners(local, ListenerPhase::Capture);
    }
    const bool joins =
        event.phase == PointerPhase::Down || event.phase == PointerPhase::PanZoomStart;
    for (qsizetype i = 0; i < path.size(); ++i) {
        PointerArea* a = path[i];
        if (!a || !a->m_enabled) continue;
        PointerEvent local = event;
        local.position = a->localPosition(window);
        a->runListeners(local, ListenerPhase::Bubble);
        // Looked up again, as the bubble listeners just run may have destroyed the area.
        if (joins && path[i]) path[i]->offerToRecognizers(local);
    }
}

bool PointerArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_widget) return false;
    switch (event->type()) {
    case QEvent::Hide:
        // A hidden widget may never receive the release, which would leave its pointers down.
        // Returning false lets the widget handle the event itself.
        cancelAll();
        return false;
    case QEvent::WindowDeactivate:
        cancelAll();
        return false;
    case QEvent::ActivationChange:
        if (!m_widget->isActiveWindow()) cancelAll();
        return false;
    default:
        break;
    }
    if (!PointerConverter::isPointerEventType(event->type())) return false;
    return handle(event);
}

bool PointerArea::handle(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
        event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease) {
        // The converter would drop these as well, but an empty result for a move or release is
        // accepted further down. Leaving here lets them reach the native widget they were made
        // for.
        if (PointerConverter::isSynthesisedMouse(static_cast<QMouseEvent*>(event))) return false;
    }
    if (isPressType(event)) {
        if (!m_enabled) return false;
        for (const QPointF& p : pressPositions(event)) {
            // No child at that point means the press is on the widget itself, which is no native
            // zone. For touch, one new point in a zone leaves the whole event to Qt.
            QWidget* leaf = m_widget->childAt(p.toPoint());
            if (leaf && isInNativeZone(leaf, m_widget)) {
                // Let Qt deliver it (and synthesise mouse events) to the native widget.
                event->ignore();
                return false;
            }
        }
    }

    QList<PointerEvent> events = PointerConverter::instance().convert(event, m_widget);
    if (events.isEmpty()) {
        // A press that yields nothing goes on to Qt. A move or release that yields nothing, such
        // as the rest of a cancelled drag, is swallowed so that parents do not see half a gesture.
        if (isPressType(event)) return false;
        event->accept();
        return true;
    }
    QPointer<PointerArea> self(this);
    for (PointerEvent& ev : events) {
        QList<PointerArea*> path;
        auto it = actives().find(ev.pointer);
        if (ev.phase == PointerPhase::Down || ev.phase == PointerPhase::PanZoomStart ||
            it == actives().end()) {
            // One touch event can carry several points, and a listener run for the first may
            // delete this area. Only pointers with a stored path can be served without it.
            if (!self) break;
            QWidget* leaf = m_widget->childAt(ev.position.toPoint());
            ev.target = leaf ? leaf : m_widget;
            path = pathFrom(m_widget);
            // Hover is left out: its path is worked out anew for each event and nothing is stored.
            if (ev.phase == PointerPhase::Down || ev.phase == PointerPhase::PanZoomStart ||
                ev.phase == PointerPhase::Move || ev.phase == PointerPhase::PanZoomUpdate) {
                ActivePointer a;
                for (PointerArea* area : path) a.path << area;
                a.target = ev.target;
                a.leaf = this;
                a.last = ev;
                actives().insert(ev.pointer, a);
            }
        } else {
            ev.target = it->target;
            path = alive(it->path);
            it->last = ev;
            // Erased before delivery, so a cancelAll() from a listener of the Up does not send a
            // Cancel after it.
            if (ev.isEnd() || ev.phase == PointerPhase::PanZoomEnd) actives().erase(it);
        }
        deliver(ev, path);
    }
    event->accept();
    return true;
}

}  // namespace series
