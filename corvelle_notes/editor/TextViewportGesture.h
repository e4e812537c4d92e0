#pragma once

#include "corvelle_ui/input/PointerEvent.h"

#include <QList>
#include <QPointF>

#include <functional>
#include <utility>

namespace notes {

// The two-finger gesture on a text box being edited: as soon as two touches rest on the
// edited text it claims them, so that they move, scale and turn the box instead of moving
// the caret or the selection. Only touches count; a mouse or a pen never starts it. A third
// finger starts nothing; lifting one of the two ends the transform, and a second finger put
// down again starts a new one.
class TextViewportGesture {
public:
    // Tracked touches and their latest positions, in the order they went down.
    using Positions = QList<std::pair<qint64, QPointF>>;

    std::function<void(const Positions&)> onStart;
    std::function<void(const Positions&)> onUpdate;
    std::function<void()> onEnd;

    static bool isPointerAllowed(const series::PointerEvent& event) { return event.kind == series::PointerKind::Touch; }

    // A pointer went down on the edited text; pointers that are not allowed are ignored.
    // Returns whether the gesture tracks it.
    bool addPointer(const series::PointerEvent& event);
    // A move, lift or cancel of any pointer; those not tracked are ignored.
    void handleEvent(const series::PointerEvent& event);

    bool tracks(qint64 pointer) const;
    // The transform runs (two touches are down).
    bool active() const { return active_; }
    // The gesture claimed the touches of this sequence (until the last of them lifts).
    bool accepted() const { return accepted_; }
    const Positions& positions() const { return positions_; }
    // Forgets every pointer without calling back.
    void reset();

private:
    Positions positions_;
    bool active_ = false;
    bool accepted_ = false;
};

}  // namespace notes
