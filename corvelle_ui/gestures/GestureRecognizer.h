#pragma once

#include "corvelle_ui/gestures/GestureArena.h"
#include "corvelle_ui/input/PointerEvent.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

namespace series {

// Base of the gesture recognisers. A recogniser is offered every Down of the area (or
// canvas node) it belongs to; when it allows the pointer it joins the pointer's arena and
// tracks it: the stream then hands it every later event of that pointer through
// `handleEvent`, with positions local to the recogniser's widget (or its mapper).
class GestureRecognizer : public QObject, public ArenaMember {
    Q_OBJECT

public:
    explicit GestureRecognizer(QObject* parent = nullptr);
    ~GestureRecognizer() override;

    // Kinds this recogniser takes (all by default).
    void setAllowedKinds(PointerKinds kinds) { m_kinds = kinds; }
    PointerKinds allowedKinds() const { return m_kinds; }

    // The widget whose coordinates the recogniser reports in; set by PointerArea.
    void setWidget(QWidget* widget) { m_widget = widget; }
    QWidget* widget() const { return m_widget; }
    // Maps window positions to the recogniser's local coordinates, in place of its widget
    // (canvas nodes).
    void setPositionMapper(std::function<QPointF(QPointF windowPosition)> mapper) {
        m_mapper = std::move(mapper);
    }

    // The event with `position` local to this recogniser.
    PointerEvent localized(const PointerEvent& event) const;

    // The protocol: the area calls addPointer on Down (and PanZoomStart); addPointer checks
    // isPointerAllowed and calls addAllowedPointer.
    virtual bool isPointerAllowed(const PointerEvent& event) const;
    void addPointer(const PointerEvent& event);
    virtual void handleEvent(const PointerEvent& event) = 0;
    void acceptGesture(qint64 pointer) override;
    void rejectGesture(qint64 pointer) override;
    virtual void didStopTrackingLastPointer(qint64 pointer);

    // Every recogniser tracking `pointer` gets `event` (positions remapped); called by the
    // stream after the listeners of the path ran.
    static void route(const PointerEvent& event);

    bool isTracking(qint64 pointer) const { return m_tracked.contains(pointer); }
    QList<qint64> trackedPointers() const { return m_tracked.values(); }

protected:
    // Trackpad pan and zoom sequences are offered only to recognisers that ask for them.
    void setAcceptsPanZoom(bool on) { m_panZoom = on; }
    virtual void addAllowedPointer(const PointerEvent& event);
    // Joins the pointer's arena and routes its events here.
    void startTrackingPointer(qint64 pointer);
    void stopTrackingPointer(qint64 pointer);
    // Resolves every pointer this recogniser is in the arena of.
    void resolve(GestureDisposition disposition);
    void resolvePointer(qint64 pointer, GestureDisposition disposition);
    // Stops tracking a pointer whose sequence ended.
    void stopTrackingIfPointerNoLongerDown(const PointerEvent& event);

private:
    PointerKinds m_kinds = allPointerKinds();
    bool m_panZoom = false;
    QPointer<QWidget> m_widget;
    std::function<QPointF(QPointF)> m_mapper;
    QSet<qint64> m_tracked;
    QSet<qint64> m_entries;  // pointers whose arena this recogniser joined
};

// A recogniser that follows one primary pointer: tap and long press.
class PrimaryPointerRecognizer : public GestureRecognizer {
    Q_OBJECT

public:
    enum class State { Ready, Possible, Accepted, Defunct };

    using GestureRecognizer::GestureRecognizer;

    State state() const { return m_state; }
    qint64 primaryPointer() const { return m_primary; }

    void handleEvent(const PointerEvent& event) override;
    void acceptGesture(qint64 pointer) override;
    void rejectGesture(qint64 pointer) override;
    void didStopTrackingLastPointer(qint64 pointer) override;

protected:
    void addAllowedPointer(const PointerEvent& event) override;
    // The slop a move may travel before the recogniser gives up.
    virtual qreal slop(PointerKind kind) const = 0;
    // The slop once the recogniser has won; negative for none.
    virtual qreal postAcceptSlop(PointerKind kind) const { return slop(kind); }
    virtual void handlePrimaryPointer(const PointerEvent& event) = 0;
    // The time limit passed (from a timer or from a later event's time stamp).
    virtual void didExceedDeadline() {}
    // Deadline after Down in ms, or 0 for none.
    virtual int deadlineMs() const { return 0; }
    virtual void onStopped() {}
    void stopDeadline();

    PointerEvent m_initial;  // the Down, localised
    State m_state = State::Ready;
    qint64 m_primary = 0;
    bool m_gestureAccepted = false;

private:
    void checkDeadline(qint64 timestamp);
    class GestureTimer* m_timer = nullptr;
    bool m_deadlinePassed = false;
};

}  // namespace series
