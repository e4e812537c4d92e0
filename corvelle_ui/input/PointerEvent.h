#pragma once

#include <QFlags>
#include <QPointF>
#include <QtGlobal>

class QPointingDevice;
class QWidget;

namespace series {

// What touched the screen.
enum class PointerKind { Touch = 0x1, Stylus = 0x2, InvertedStylus = 0x4, Mouse = 0x8 };
Q_DECLARE_FLAGS(PointerKinds, PointerKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(PointerKinds)

constexpr PointerKinds allPointerKinds() {
    return PointerKinds(PointerKind::Touch) | PointerKind::Stylus | PointerKind::InvertedStylus |
           PointerKind::Mouse;
}

// Where a pointer is in its life. The PanZoom phases come from trackpad gestures.
enum class PointerPhase : unsigned {
    Down = 0x01,
    Move = 0x02,
    Up = 0x04,
    Cancel = 0x08,
    Hover = 0x10,
    PanZoomStart = 0x20,
    PanZoomUpdate = 0x40,
    PanZoomEnd = 0x80,
};
Q_DECLARE_FLAGS(PointerPhases, PointerPhase)
Q_DECLARE_OPERATORS_FOR_FLAGS(PointerPhases)

constexpr PointerPhases allPointerPhases() { return PointerPhases(0xFF); }
constexpr PointerPhases contactPhases() {
    return PointerPhases(PointerPhase::Down) | PointerPhase::Move | PointerPhase::Up |
           PointerPhase::Cancel;
}

// One sample of one pointer, the same for stylus, touch, mouse and trackpad gestures.
struct PointerEvent {
    qint64 pointer = 0;  // unique per contact for the life of the process
    PointerKind kind = PointerKind::Mouse;
    PointerPhase phase = PointerPhase::Move;
    QPointF position;        // local to the widget (or node) receiving the event
    QPointF windowPosition;  // in the coordinates of the top-level window
    QPointF screenPosition;
    QPointF delta;  // since this pointer's previous event
    qint64 timestamp = 0;  // microseconds since an arbitrary origin, one clock for all devices
    qreal pressure = 0;
    qreal pressureMin = 1;
    qreal pressureMax = 1;
    qreal tilt = 0;         // radians from upright, [0, pi/2]
    qreal orientation = 0;  // radians, (-pi, pi]; 0 leans toward screen-up, pi/2 toward the right
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers modifiers;
    const QPointingDevice* device = nullptr;
    QWidget* target = nullptr;  // the deepest widget under the pointer at its down

    // Trackpad pan and zoom, accumulated since PanZoomStart.
    QPointF pan;
    qreal scale = 1;
    qreal rotation = 0;  // radians

    bool isDown() const { return phase == PointerPhase::Down; }
    bool isMove() const { return phase == PointerPhase::Move; }
    bool isUp() const { return phase == PointerPhase::Up; }
    bool isCancel() const { return phase == PointerPhase::Cancel; }
    bool isEnd() const { return isUp() || isCancel(); }
    bool isPanZoom() const {
        return phase == PointerPhase::PanZoomStart || phase == PointerPhase::PanZoomUpdate ||
               phase == PointerPhase::PanZoomEnd;
    }
    bool isStylus() const {
        return kind == PointerKind::Stylus || kind == PointerKind::InvertedStylus;
    }
};

// Tilt and orientation of a pen from Qt's xTilt and yTilt (degrees, positive toward the
// tablet's right and bottom).
struct PenTilt {
    qreal tilt = 0;
    qreal orientation = 0;
};
PenTilt penTiltFromDegrees(qreal xTiltDegrees, qreal yTiltDegrees);

}  // namespace series
