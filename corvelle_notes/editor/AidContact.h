#pragma once

// The pointers on the active drafting aid, from the first pointer-down on an aid to the
// last lift. The pointer router makes one when a pointer goes down on an aid and hands it
// every later pointer while it holds any:
//   - a finger with a writing tool holds the aid where it lies (the pen then draws over
//     or along it);
//   - the hand tool's pointer drags it; a protractor's or compass's centre is pinned to a
//     dot nearby and straight edges snap onto other aids' edges;
//   - a second pointer makes the two move, turn and scale it together; further ones are
//     only held;
//   - a finger far enough from a compass's needle, or any pointer on its draw handle,
//     turns the compass and draws a circle (a second finger discards it);
//   - a pointer on a protractor's arc measures an angle; a tap there sets a dot (and the
//     reference angle when none is set), a drag only reads the angle out. Pointers that
//     come while a finger measures are swallowed, unless both are fingers: then the
//     measurement becomes a hold.
// Every lift of a holding pointer saves the page's aids. Points are page points.
//
// A contact reaches the editor only through AidContactView.

#include "corvelle_ui/input/PointerEvent.h"

#include <QList>
#include <QPointF>
#include <QSet>

#include <functional>
#include <optional>
#include <utility>

namespace notes {

class EditorAids;
struct DraftingAid;

// What an aid contact reads of the editor and asks of it.
struct AidContactView {
    // The drafting aids of the current page (never none).
    EditorAids* aids = nullptr;
    // A protractor's dot at the page point, as one undo step.
    std::function<void(QPointF point)> markProtractor{};
    // The screen shows the aids' state again.
    std::function<void()> rebuild{};
    // A stroke is being written on the page (two fingers then leave the aid where it is).
    std::function<bool()> strokeLive{};
};

class AidContact {
public:
    // Tolerances in screen pixels.
    static constexpr double kHitSlop = 12;
    static constexpr double kArcReach = 34;
    static constexpr double kMinPinchLength = 24;
    static constexpr double kTapSlop = 4;
    // A compass turns from this share of its length away from the needle on.
    static constexpr double kCompassGrip = 0.65;
    // The smallest turn (radians) that starts a circle.
    static constexpr double kCompassStart = 0.015;

    // The aid under a first pointer-down at a page point, hit-tested from the top of the
    // stack; none when no aid lies there.
    static std::optional<qint64> aidAt(const EditorAids& aids, QPointF point);
    // Whether a pointer-down at the point measures on the protractor (its arc is near, or
    // nearest from inside, and the point lies not far below the base line).
    static bool measuresAt(const EditorAids& aids, const DraftingAid& protractor, QPointF point);

    // A contact holding the aid with this id (selected), from a first pointer.
    AidContact(AidContactView view, qint64 aidId, bool handTool);

    bool holds(qint64 pointer) const;
    bool empty() const { return pointers_.isEmpty() && !measurePointer_ && ignored_.isEmpty(); }
    bool measuring() const { return measurePointer_.has_value(); }
    QList<qint64> pointers() const;

    // A pointer-down: the first one, or one joining the hold; false when it does not join
    // (a further pointer that is not a finger).
    bool down(const series::PointerEvent& event, QPointF point);
    // The first pointer-down measures on the protractor instead.
    void measure(const series::PointerEvent& event, QPointF point);
    // The first pointer-down came on the compass's draw handle: it turns the compass from
    // its pencil point on.
    void grip(const series::PointerEvent& event, QPointF point);
    void move(const series::PointerEvent& event, QPointF point);
    // A lift or cancel of a held pointer; the aids are saved.
    void end(const series::PointerEvent& event);

private:
    DraftingAid* aid() const;
    void startPinch();
    void updateProtractorAngle(QPointF point);
    void finishProtractor(bool cancel);
    bool turnCompass(DraftingAid& compass, QPointF point);

    AidContactView view_;
    EditorAids& aids_;
    bool handTool_ = false;
    QList<std::pair<qint64, QPointF>> pointers_;  // in order of arrival
    QSet<qint64> ignored_;
    std::optional<qint64> dragPointer_;
    QPointF dragStart_;
    std::optional<QPointF> startCenter_;
    std::optional<QPointF> gestureFocus_;
    double startSpan_ = 1;
    double startRotation_ = 0;
    double startLength_ = 180;
    double startAngle_ = 0;
    bool pinching_ = false;
    std::optional<double> compassStartAngle_;
    // The measurement on a protractor.
    std::optional<qint64> measurePointer_;
    series::PointerKind measureKind_ = series::PointerKind::Touch;
    QPointF measureStart_;
    QPointF measurePoint_;
    std::optional<double> measureAngle_;
    bool measureMoved_ = false;
};

}  // namespace notes
