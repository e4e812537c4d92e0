#pragma once

#include "corvelle_ui/input/PointerEvent.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <deque>

class QWidget;

namespace series {

class GestureRecognizer;

// When a listener runs: Capture listeners run from the window down to the leaf, Bubble
// listeners from the leaf up to the window.
enum class ListenerPhase { Capture, Bubble };

// Gives one widget the pointer-event stream. Not a base class: attach it to any widget.
//
// Qt picks the leaf area (the pressed widget keeps the mouse, touch points stay with their
// begin widget, the tablet target grabs until release). The leaf area converts the event
// and runs it along the path of attached areas from that widget to the window, which is
// fixed at Down for each pointer: capture listeners root to leaf, then bubble listeners and
// recognisers leaf to root, with positions remapped for every area. The area accepts the
// Qt event, so Qt neither propagates it nor synthesises mouse events from it.
//
// Native zones (widgets with the property `seriesNativePointer` set to true, and scroll-area
// viewports with a QScroller that have no area of their own) keep their own handling: a
// press whose deepest widget lies in one is left to Qt, which then synthesises mouse events
// for that widget.
class PointerArea : public QObject {
    Q_OBJECT

public:
    using Listener = std::function<void(PointerEvent&)>;

    static constexpr const char* nativePointerProperty = "seriesNativePointer";

    // The area of `widget`, made on first use (idempotent). The area is a child of the widget.
    static PointerArea* attach(QWidget* widget);
    // The area of `widget`, or null.
    static PointerArea* of(const QWidget* widget);

    QWidget* widget() const;

    int addListener(PointerPhases phases, ListenerPhase when, Listener listener);
    int addListener(PointerPhases phases, Listener listener) {
        return addListener(phases, ListenerPhase::Bubble, std::move(listener));
    }
    void removeListener(int id);

    // Recognisers get every Down of this area (when they allow its kind) after the bubble
    // listeners of the area. An unparented recogniser becomes a child of the area.
    void addRecognizer(GestureRecognizer* recognizer);
    void removeRecognizer(GestureRecognizer* recognizer);

    // Hover events need mouse and tablet tracking; they are switched on only here.
    void setHover(bool on);
    bool hover() const { return m_hover; }

    // A disabled area takes no new pointers and is skipped in paths.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }

    // Pointers whose path includes this area.
    QList<qint64> activePointers() const;
    // Sends Cancel along the path of every active pointer of this area.
    void cancelAll();

    // True when the deepest widget `leaf` lies in a native zone below `area` (or is one).
    static bool isInNativeZone(const QWidget* leaf, const QWidget* area);

    // Runs a pointer event along a path the caller fixed (leaf first), as the area does for
    // the events Qt delivers. Exposed for tests and for hosts that forward events themselves.
    static void dispatch(PointerEvent& event, const QList<PointerArea*>& leafFirstPath);

    ~PointerArea() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PointerArea(QWidget* widget);

    struct Entry {
        int id;
        PointerPhases phases;
        ListenerPhase when;
        Listener listener;
    };

    void runListeners(PointerEvent& ev, ListenerPhase when);
    void offerToRecognizers(const PointerEvent& ev);
    bool handle(QEvent* event);
    QList<PointerArea*> pathFrom(QWidget* leaf);
    QPointF localPosition(const QPointF& windowPosition) const;
    void compact();

    QWidget* m_widget;
    std::deque<Entry> m_listeners;  // stable references while listeners run
    QList<QPointer<GestureRecognizer>> m_recognizers;
    int m_nextId = 1;
    bool m_hover = false;
    bool m_enabled = true;
    bool m_hadMouseTracking = false;
    bool m_hadTabletTracking = false;
    int m_dispatching = 0;
};

}  // namespace series
