#pragma once

// The fingers (or the hand tool's pointer) that hold the active drafting aid, from the
// first pointer-down on an aid to the last lift. The pointer router makes one when a
// pointer goes down on an aid and hands it every later pointer while it holds any:
//   - a finger with a writing tool holds the aid where it lies (the pen then draws over
//     or along it);
//   - the hand tool's pointer drags it;
//   - a second pointer makes the two move, turn and scale it together; further ones are
//     only held.
// Every lift saves the page's aids. Points are page points.

#include "corvelle_ui/input/PointerEvent.h"

#include <QList>
#include <QPointF>

#include <optional>
#include <utility>

namespace notes {

class EditorAids;
struct DraftingAid;

class AidContact {
public:
    // Tolerances in screen pixels.
    static constexpr double kHitSlop = 12;
    static constexpr double kArcReach = 34;
    static constexpr double kMinPinchLength = 24;

    // The aid under a first pointer-down at a page point, hit-tested from the top of the
    // stack; none when no aid lies there.
    static std::optional<qint64> aidAt(const EditorAids& aids, QPointF point);

    // A contact holding the aid with this id (selected), from a first pointer.
    AidContact(EditorAids& aids, qint64 aidId, bool handTool);

    bool holds(qint64 pointer) const;
    bool empty() const { return pointers_.isEmpty(); }
    QList<qint64> pointers() const;

    // A pointer-down: the first one, or one joining the hold; false when it does not join
    // (a further pointer that is not a finger).
    bool down(const series::PointerEvent& event, QPointF point);
    void move(const series::PointerEvent& event, QPointF point);
    // A lift or cancel of a held pointer; the aids are saved.
    void end(const series::PointerEvent& event);

private:
    DraftingAid* aid() const;
    void startPinch();

    EditorAids& aids_;
    bool handTool_ = false;
    QList<std::pair<qint64, QPointF>> pointers_;  // in order of arrival
    std::optional<qint64> dragPointer_;
    QPointF dragStart_;
    std::optional<QPointF> startCenter_;
    std::optional<QPointF> gestureFocus_;
    double startSpan_ = 1;
    double startRotation_ = 0;
    double startLength_ = 180;
    double startAngle_ = 0;
};

}  // namespace notes
