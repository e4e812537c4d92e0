#pragma once

#include "model/NoteText.h"

#include <QPointF>

namespace notes {

// One continuous move, pinch or turn of a page object, computed from screen positions
// against the object as it was when the gesture began: the object follows the focal
// point, scales by the pinch (between 15 % and 800 % of its starting size, its font sizes
// with it) and turns by the rotation. The object is changed in place; nothing keeps it
// inside its page.
class ObjectTransformSession {
public:
    static constexpr double kMinScale = 0.15;
    static constexpr double kMaxScale = 8.0;

    // origin: the screen position of the page's origin; pixelsPerUnit: screen pixels per
    // page unit (page scale times zoom).
    ObjectTransformSession(NoteTextPtr object, QPointF startFocal, QPointF origin, double pixelsPerUnit);

    // The focal point on screen, the scale since the start and the rotation (radians).
    void update(QPointF focal, double scale, double rotation);

    const NoteTextPtr& object() const { return object_; }
    QPointF startFocal() const { return startFocal_; }
    double lastScale() const { return lastScale_; }

    // The rotation between two pairs of points, folded into (-pi, pi], and the scale
    // (1 when the first pair lies within a pixel).
    static double foldedTurn(QPointF startVector, QPointF vector);
    static double pairScale(QPointF startVector, QPointF vector);

private:
    NoteTextPtr object_;
    QPointF startFocal_;
    QPointF startCenter_;
    QPointF origin_;
    double pixelsPerUnit_;
    double startWidth_;
    double startHeight_;
    double startAngle_;
    double lastScale_ = 1;
};

}  // namespace notes
