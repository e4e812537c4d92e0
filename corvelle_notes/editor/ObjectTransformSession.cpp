/*
 * Turns a gesture's total movement, scale and rotation into a page object's geometry. The
 * constructor captures the starting state, and update() recomputes position, size and angle from
 * it. Font sizes instead change step by step, through the ratio to lastScale_.
 */
#include "editor/ObjectTransformSession.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace notes {

// The object must not be null; object_ is declared first, so the later initialisers can read
// through it.
ObjectTransformSession::ObjectTransformSession(NoteTextPtr object, QPointF startFocal, QPointF origin,
                                               double pixelsPerUnit)
    : object_(std::move(object)),
      startFocal_(startFocal),
      startCenter_(object_->x + object_->width / 2, object_->y + object_->height / 2),
      origin_(origin),
      pixelsPerUnit_(pixelsPerUnit > 0 && std::isfinite(pixelsPerUnit) ? pixelsPerUnit : 1),
      startWidth_(object_->width),
      startHeight_(object_->height),
      startAngle_(object_->angle) {}

void ObjectTransformSession::update(QPointF focal, double scale, double rotation) {
    // A NaN would pass through std::clamp and stick in the font sizes, which later updates
    // multiply.
    if (!std::isfinite(scale) || !std::isfinite(rotation) || !std::isfinite(focal.x()) || !std::isfinite(focal.y()))
        return;
    // The lower bound keeps s above zero, so the next update can divide by lastScale_.
    const double s = std::clamp(scale, kMinScale, kMaxScale);
    // From the starting focal point to the object's centre, in page units, turned and
    // scaled with the gesture.
    const QPointF v = startCenter_ - (startFocal_ - origin_) / pixelsPerUnit_;
    const QPointF turned(v.x() * std::cos(rotation) - v.y() * std::sin(rotation),
                         v.x() * std::sin(rotation) + v.y() * std::cos(rotation));
    // Keeps the grabbed point under the focal point: a centre 20 units right of it lies 40 right
    // at scale 2.
    const QPointF centre = (focal - origin_) / pixelsPerUnit_ + turned * s;
    NoteText& o = *object_;
    o.width = startWidth_ * s;
    o.height = startHeight_ * s;
    o.x = centre.x() - o.width / 2;
    o.y = centre.y() - o.height / 2;
    o.angle = startAngle_ + rotation;
    // Font sizes follow the size, every character's "size" with the object's.
    const double factor = s / lastScale_;
    // Scales 2 then 3 give factors 2 and 1.5, taking size 12 to 24, then 36.
    o.fontSize *= factor;
    StyleMap scaled;
    for (const StyleMap::Entry& entry : o.styles) {
        JsonMap style = entry.style;
        if (const std::optional<double> size = style.numberValue(u"size"))
            style.set(u"size", *size * factor);
        scaled.insert(entry.index, style);
    }
    o.styles = std::move(scaled);
    lastScale_ = s;
}

double ObjectTransformSession::foldedTurn(QPointF startVector, QPointF vector) {
    const double turn = std::atan2(vector.y(), vector.x()) - std::atan2(startVector.y(), startVector.x());
    // Sine and cosine drop whole turns: 350 degrees becomes -10.
    return std::atan2(std::sin(turn), std::cos(turn));
}

double ObjectTransformSession::pairScale(QPointF startVector, QPointF vector) {
    const double start = std::hypot(startVector.x(), startVector.y());
    return start > 1 ? std::hypot(vector.x(), vector.y()) / start : 1;
}

}  // namespace notes
