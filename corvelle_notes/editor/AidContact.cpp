/*
 * Follows the pointers that touch a drafting aid and turns their movement into changes of that
 * aid. The static tests find the aid under a point and tell measuring from holding; after that a
 * contact begins with measure(), grip() or down(), goes on through move() and finishes in end().
 * One pointer can measure on a protractor, drag with the hand tool or turn a compass, and two
 * pinch. A pointer the contact has taken is in the held list, is the measuring one or is ignored,
 * and the aid itself is changed through EditorAids.
 */
#include "editor/AidContact.h"

#include "editor/EditorAids.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

// In radians from the x axis towards positive y: from (0, 0) to (0, 5) gives pi / 2.
double direction(QPointF from, QPointF to) { return std::atan2(to.y() - from.y(), to.x() - from.x()); }

QPointF turned(QPointF v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

bool isCompass(const DraftingAid& aid) { return aid.kind == QLatin1String("compass"); }

}  // namespace

std::optional<qint64> AidContact::aidAt(const EditorAids& aids, QPointF point) {
    const double scale = aids.aidScreenScale();
    const QList<DraftingAid> stack = aids.aidStack();
    // Walked from the end, so where aids overlap the last in the stack wins.
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        const WritingAidGeometry shape = WritingAidGeometry::of(stack[i]);
        // Dividing by the scale keeps the slop the same size on screen at any zoom.
        bool hit = shape.contains(point, kHitSlop / scale);
        // A protractor can also be taken from just outside its arc, which is edge 1.
        if (!hit && stack[i].kind == QLatin1String("protractor"))
            hit = QLineF(point, shape.onEdge(point, 1)).length() < kArcReach / scale;
        if (hit)
            return stack[i].id;
    }
    return std::nullopt;
}

bool AidContact::measuresAt(const EditorAids& aids, const DraftingAid& protractor, QPointF point) {
    if (protractor.kind != QLatin1String("protractor"))
        return false;
    const double reach = kArcReach / aids.aidScreenScale();
    const WritingAidGeometry shape = WritingAidGeometry::of(protractor);
    // The arc lies at negative local y, so a point clearly beyond the straight side is no
    // measurement, however near the arc's ends it is.
    if (shape.local(point).y() > reach)
        return false;
    if (QLineF(point, shape.onEdge(point, 1)).length() < reach)
        return true;
    // Inside the body, a point measures only when the arc is the nearest edge; elsewhere it holds
    // the protractor.
    return shape.contains(point, 0) && shape.closestEdge(point) == 1;
}

AidContact::AidContact(AidContactView view, qint64 aidId, bool handTool)
    : view_(std::move(view)), aids_(*view_.aids), handTool_(handTool) {
    aids_.select(aidId);
    aids_.refreshAidAnchors();
}

// Asked for afresh at each use instead of being stored, so callers have to handle null.
DraftingAid* AidContact::aid() const { return aids_.activeAid(); }

bool AidContact::holds(qint64 pointer) const {
    if (measurePointer_ == pointer || ignored_.contains(pointer))
        return true;
    for (const auto& [id, point] : pointers_)
        if (id == pointer)
            return true;
    return false;
}

QList<qint64> AidContact::pointers() const {
    QList<qint64> ids;
    for (const auto& [id, point] : pointers_)
        ids << id;
    return ids;
}

void AidContact::measure(const series::PointerEvent& event, QPointF point) {
    measurePointer_ = event.pointer;
    measureKind_ = event.kind;
    measureStart_ = point;
    measurePoint_ = point;
    // Stays false until move() passes the tap slop; finishProtractor() marks only an unmoved tap.
    measureMoved_ = false;
    if (const DraftingAid* protractor = aid()) {
        const QPointF q = WritingAidGeometry::of(*protractor).local(point);
        measureAngle_ = std::clamp(std::atan2(q.y(), q.x()), -std::numbers::pi, 0.0);
    }
    updateProtractorAngle(point);
}

void AidContact::grip(const series::PointerEvent& event, QPointF point) {
    pointers_.append({event.pointer, point});
    pinching_ = false;
    if (handTool_) {
        dragPointer_ = event.pointer;
        dragStart_ = point;
        if (const DraftingAid* held = aid())
            startCenter_ = QPointF(held->x, held->y);
    }
    // Turning starts from the aid's own angle here, not from the finger's direction as in down().
    // It is set for other kinds too, but move() reads it only for a compass.
    if (const DraftingAid* compass = aid())
        compassStartAngle_ = compass->angle;
}

// Returns true when the contact takes the pointer, even if only to ignore it, and false when the
// caller may use it otherwise.
bool AidContact::down(const series::PointerEvent& event, QPointF point) {
    if (holds(event.pointer))
        return true;
    if (measurePointer_) {
        // Only a second finger beside a measuring finger turns the measurement into a hold.
        if (event.kind != series::PointerKind::Touch || measureKind_ != series::PointerKind::Touch) {
            ignored_.insert(event.pointer);
            return true;
        }
        // The measuring finger becomes the first holding finger at its last position, so the new
        // one appended below makes two and starts a pinch.
        pointers_.append({*measurePointer_, measurePoint_});
        measurePointer_.reset();
        measureAngle_.reset();
        aids_.aidReadout().clear();
        aids_.refreshAidAnchors();
    } else if (!pointers_.isEmpty() && event.kind != series::PointerKind::Touch) {
        // A pen or mouse beside a holding pointer is not taken.
        return false;
    }
    // A third finger is held as well but starts nothing, and move() pinches only with exactly two.
    pointers_.append({event.pointer, point});
    if (pointers_.size() == 1) {
        pinching_ = false;
        if (handTool_) {
            dragPointer_ = event.pointer;
            dragStart_ = point;
            if (const DraftingAid* held = aid())
                startCenter_ = QPointF(held->x, held->y);
        }
        compassStartAngle_.reset();
        if (const DraftingAid* held = aid(); held && isCompass(*held)) {
            const QPointF centre(held->x, held->y);
            // Only a press far enough from the centre can turn the compass; nearer in, the start
            // angle stays empty and move() leaves the compass alone.
            if (QLineF(centre, point).length() > kCompassGrip * held->length)
                compassStartAngle_ = direction(centre, point);
        }
    } else if (pointers_.size() == 2) {
        // True is the cancel flag, as in end(): the second finger drops a circle the first had
        // begun.
        aids_.finishCompass(true);
        startPinch();
    }
    return true;
}

// Records the state that move() measures the whole pinch against. Working from the start and not
// from the previous event keeps rounding and clamping from adding up.
void AidContact::startPinch() {
    pinching_ = true;
    dragPointer_.reset();
    const QPointF p0 = pointers_[0].second;
    const QPointF p1 = pointers_[1].second;
    gestureFocus_ = (p0 + p1) / 2;
    const DraftingAid* held = aid();
    startCenter_ = held ? QPointF(held->x, held->y) : aids_.aidGeometry().center();
    // At least 1, because move() divides by it and the fingers may coincide.
    startSpan_ = std::max(1.0, QLineF(p0, p1).length());
    startRotation_ = direction(p0, p1);
    startLength_ = held ? held->length : 180;
    startAngle_ = held ? held->angle : 0;
}

void AidContact::updateProtractorAngle(QPointF point) {
    const DraftingAid* protractor = aid();
    if (!protractor)
        return;
    const WritingAidGeometry shape = WritingAidGeometry::of(*protractor);
    // The point is first brought onto the arc. With a length of 180 and a local x of 90, acos(0.5)
    // gives 60 degrees; against a reference of -30 degrees the readout shows 30. The clamp keeps a
    // rounding excess over 1 from making acos return NaN.
    const QPointF q = shape.local(shape.onEdge(point, 1));
    const double degrees =
        std::round(std::acos(std::clamp(q.x() / protractor->length, -1.0, 1.0)) * 180 / std::numbers::pi);
    measurePoint_ = point;
    // Negated because the arc's points have negative local y.
    measureAngle_ = -degrees * std::numbers::pi / 180;
    const double reference = protractor->reference.value_or(0);
    const int shown = int(std::round(std::abs(*measureAngle_ - reference) * 180 / std::numbers::pi));
    aids_.aidReadout().setValue(QString::number(shown) + QStringLiteral("°"));
}

void AidContact::finishProtractor(bool cancel) {
    DraftingAid* protractor = aid();
    if (!cancel && !measureMoved_ && measureAngle_ && protractor) {
        const WritingAidGeometry shape = WritingAidGeometry::of(*protractor);
        const QPointF mark = shape.global(
            QPointF(std::cos(*measureAngle_), std::sin(*measureAngle_)) * protractor->length);
        // The first tap also sets the reference from which later readings count; later taps leave
        // it and only add marks.
        if (!protractor->reference)
            protractor->reference = *measureAngle_;
        if (view_.markProtractor)
            view_.markProtractor(mark);
    }
    measurePointer_.reset();
    measureAngle_.reset();
    if (view_.rebuild)
        view_.rebuild();
}

bool AidContact::turnCompass(DraftingAid& compass, QPointF point) {
    const QPointF centre(compass.x, compass.y);
    const double theta = direction(centre, point);
    if (!aids_.compassArc()) {
        // Below this turn no circle is begun, so a mere tap draws none. The arc then starts at the
        // original angle, so the part turned before the threshold is not lost. compassStartAngle_
        // must be set, which move() checks.
        if (std::abs(normalisedAngle(theta - *compassStartAngle_)) < kCompassStart)
            return true;
        aids_.beginCompassCircle(CompassArc(centre, compass.length, *compassStartAngle_));
    }
    aids_.extendCompassCircle(theta);
    aids_.updateAidVisuals([&] { compass.angle = theta; });
    return true;
}

void AidContact::move(const series::PointerEvent& event, QPointF point) {
    if (ignored_.contains(event.pointer))
        return;
    if (measurePointer_ == event.pointer) {
        // Travel is converted to screen size before the comparison. Once set, the flag stays, so
        // returning to the start does not make a tap again.
        if (QLineF(point, measureStart_).length() * aids_.aidScreenScale() > kTapSlop)
            measureMoved_ = true;
        updateProtractorAngle(point);
        return;
    }
    // Recorded before any gesture is chosen, since a pinch reads both fingers whichever one moved.
    for (auto& [id, at] : pointers_)
        if (id == event.pointer)
            at = point;
    DraftingAid* held = aid();
    if (!held)
        return;
    if (dragPointer_ == event.pointer && pointers_.size() == 1 && startCenter_) {
        // Start centre plus total travel: from (100, 100), a finger going from (10, 10) to (25,
        // 10) asks for (115, 100) before pinning.
        const QPointF centre = aids_.pinAidCenter(*startCenter_ + point - dragStart_);
        aids_.updateAidVisuals([&] {
            held->x = centre.x();
            held->y = centre.y();
            aids_.snapAidEdges(*held);
        });
        return;
    }
    if (isCompass(*held) && pointers_.size() == 1 && !pinching_ && compassStartAngle_) {
        turnCompass(*held, point);
        return;
    }
    // The pinch rests while a stroke is being drawn; its start values remain, so it resumes from
    // wherever the fingers are then.
    if (pointers_.size() == 2 && gestureFocus_ && startCenter_ && !(view_.strokeLive && view_.strokeLive())) {
        const QPointF p0 = pointers_[0].second;
        const QPointF p1 = pointers_[1].second;
        const double turn = normalisedAngle(direction(p0, p1) - startRotation_);
        const QSizeF page = aids_.pageSize();
        const double longest = std::max(page.width(), page.height());
        // Fingers spreading from 100 to 150 apart take a length of 180 to 270. The page's longer
        // side is applied after the minimum, so it wins on a very small page.
        double length = startLength_ * QLineF(p0, p1).length() / startSpan_;
        length = EditorAids::clampLength(std::min(std::max(length, kMinPinchLength), longest));
        // Keeps the aid in place relative to the fingers. The offset grows by the limited length's
        // ratio, not the raw spread: at 1.5 without a turn, a centre 40 right of the midpoint ends
        // 60 right of it.
        QPointF centre = (p0 + p1) / 2 + turned(*startCenter_ - *gestureFocus_, turn) * (length / startLength_);
        centre = QPointF(std::clamp(centre.x(), 0.0, page.width()), std::clamp(centre.y(), 0.0, page.height()));
        centre = aids_.pinAidCenter(centre);
        aids_.updateAidVisuals([&] {
            held->x = centre.x();
            held->y = centre.y();
            held->length = length;
            held->angle = startAngle_ + turn;
            aids_.snapAidEdges(*held);
        });
    }
}

void AidContact::end(const series::PointerEvent& event) {
    // An ignored pointer leaves without ending the gesture or saving anything.
    if (ignored_.remove(event.pointer))
        return;
    if (measurePointer_ == event.pointer) {
        finishProtractor(event.isCancel());
        return;
    }
    for (qsizetype i = 0; i < pointers_.size(); ++i) {
        if (pointers_[i].first == event.pointer) {
            pointers_.removeAt(i);
            break;
        }
    }
    if (dragPointer_ == event.pointer)
        dragPointer_.reset();
    aids_.finishCompass(event.isCancel());
    // A finger left behind no longer moves the aid.
    gestureFocus_.reset();
    startCenter_.reset();
    // pinching_ outlasts the first lifted finger, so the one left behind cannot start turning a
    // compass.
    if (pointers_.isEmpty()) {
        pinching_ = false;
        compassStartAngle_.reset();
    }
    aids_.persistWritingAids();
}

}  // namespace notes
