#pragma once

#include "corvelle_ui/input/PointerEvent.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>

class QEvent;
class QInputEvent;
class QMouseEvent;
class QNativeGestureEvent;
class QTabletEvent;
class QTouchEvent;

namespace series {

// Turns Qt's tablet, touch, mouse and native-gesture events into pointer events.
// Process-wide: pointer ids are unique across devices and come from one counter, and the
// previous position of every live pointer is kept for deltas.
class PointerConverter {
public:
    static PointerConverter& instance();

    // The pointer events one Qt event stands for, with positions local to `receiver` (the
    // widget the event was delivered to) and `target` left empty. An event that is not a
    // pointer event, or that must be dropped (mouse synthesised from touch or pen, a move of
    // a pointer that is not down), gives an empty list.
    QList<PointerEvent> convert(const QEvent* event, const QWidget* receiver);

    // True for the Qt event types `convert` understands.
    static bool isPointerEventType(int type);
    // True for a mouse event that Qt made from touch or pen input.
    static bool isSynthesisedMouse(const QMouseEvent* event);

    // Forgets a pointer (after a cancel that did not come from the device).
    void forget(qint64 pointer);
    bool isLive(qint64 pointer) const;

    // Microseconds on the stream's clock: the platform's time stamps where they are usable,
    // continued by a process timer where they are missing or run backwards.
    qint64 timestampOf(const QInputEvent* event);
    qint64 now();
    // A time stamp for an event the stream makes itself (a cancel), on the same clock.
    qint64 syntheticTimestamp();

    // Starts the clock afresh, so that a sequence with earlier time stamps is not taken for
    // one that runs backwards. For tests.
    void resetClock();

private:
    PointerConverter();

    struct Key {
        const void* device = nullptr;
        int kind = 0;
        int id = 0;
        bool operator==(const Key& o) const {
            return device == o.device && kind == o.kind && id == o.id;
        }
    };
    friend size_t qHash(const Key& k, size_t seed) {
        return qHashMulti(seed, k.device, k.kind, k.id);
    }
    struct Live {
        qint64 pointer = 0;
        QPointF lastWindow;
        bool down = false;
    };

    QList<PointerEvent> fromTablet(const QTabletEvent* event, const QWidget* receiver);
    QList<PointerEvent> fromTouch(const QTouchEvent* event, const QWidget* receiver);
    QList<PointerEvent> fromMouse(const QMouseEvent* event, const QWidget* receiver);
    QList<PointerEvent> fromNativeGesture(const QNativeGestureEvent* event,
                                          const QWidget* receiver);
    Live& live(const Key& key, bool* created);
    void finish(PointerEvent& ev, Live& l, const QPointF& windowPos);

    qint64 m_counter = 0;
    QHash<Key, Live> m_live;
    QHash<Key, PointerEvent> m_panZoom;  // running trackpad gestures, by device
    QElapsedTimer m_clock;
    qint64 m_last = -1;         // last time stamp given out (µs)
    qint64 m_lastClock = 0;     // process clock at that moment (µs)
};

}  // namespace series
