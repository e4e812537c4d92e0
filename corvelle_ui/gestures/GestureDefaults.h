#pragma once

#include "corvelle_ui/input/PointerEvent.h"

#include <QtGlobal>

namespace series::gesture {

// Kit defaults where no screen asks for its own values. Distances are logical pixels,
// times milliseconds unless the name says otherwise.
constexpr qreal tapSlopTouch = 18;
constexpr qreal tapSlopMouse = 1;
constexpr qreal dragSlopAxisTouch = 18;
constexpr qreal dragSlopFreeTouch = 36;
constexpr qreal dragSlopMouse = 2;
constexpr qreal scaleSlop = 18;
constexpr qreal minFlingVelocity = 50;    // px/s
constexpr qreal maxFlingVelocity = 8000;  // px/s
constexpr int pressTimeoutMs = 100;       // a tap reports its down after this at the latest
constexpr int doubleTapTimeoutMs = 300;
constexpr int doubleTapMinTimeMs = 40;
constexpr qreal doubleTapSlop = 100;
constexpr int longPressMs = 500;

constexpr qint64 usFromMs(qint64 ms) { return ms * 1000; }

inline qreal tapSlop(PointerKind kind) {
    return kind == PointerKind::Mouse ? tapSlopMouse : tapSlopTouch;
}
inline qreal dragSlop(PointerKind kind, bool freeAxis) {
    if (kind == PointerKind::Mouse) return dragSlopMouse;
    return freeAxis ? dragSlopFreeTouch : dragSlopAxisTouch;
}

}  // namespace series::gesture
