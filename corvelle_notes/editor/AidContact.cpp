#include "editor/AidContact.h"

#include "editor/EditorAids.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

double direction(QPointF from, QPointF to) { return std::atan2(to.y() - from.y(), to.x() - from.x()); }

double normalised(double angle) {
    constexpr double kPi = std::numbers::pi;
    angle = std::fmod(angle + kPi, 2 * kPi);
    if (angle < 0)
        angle += 2 * kPi;
    return angle - kPi;
}

QPointF turned(QPointF v, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return {v.x() * c - v.y() * s, v.x() * s + v.y() * c};
}

}  // namespace

std::optional<qint64> AidContact::aidAt(const EditorAids& aids, QPointF point) {
    const double scale = aids.aidScreenScale();
    const QList<DraftingAid> stack = aids.aidStack();
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        const WritingAidGeometry shape = WritingAidGeometry::of(stack[i]);
        bool hit = shape.contains(point, kHitSlop / scale);
        if (!hit && stack[i].kind == QLatin1String("protractor"))
            hit = QLineF(point, shape.onEdge(point, 1)).length() < kArcReach / scale;
        if (hit)
            return stack[i].id;
    }
    return std::nullopt;
}

AidContact::AidContact(EditorAids& aids, qint64 aidId, bool handTool) : aids_(aids), handTool_(handTool) {
    aids_.select(aidId);
}

DraftingAid* AidContact::aid() const { return aids_.activeAid(); }

bool AidContact::holds(qint64 pointer) const {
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

bool AidContact::down(const series::PointerEvent& event, QPointF point) {
    if (holds(event.pointer))
        return true;
    if (!pointers_.isEmpty() && event.kind != series::PointerKind::Touch)
        return false;
    pointers_.append({event.pointer, point});
    if (pointers_.size() == 1) {
        if (handTool_) {
            dragPointer_ = event.pointer;
            dragStart_ = point;
            if (const DraftingAid* held = aid())
                startCenter_ = QPointF(held->x, held->y);
        }
    } else if (pointers_.size() == 2) {
        startPinch();
    }
    return true;
}

void AidContact::startPinch() {
    dragPointer_.reset();
    const QPointF p0 = pointers_[0].second;
    const QPointF p1 = pointers_[1].second;
    gestureFocus_ = (p0 + p1) / 2;
    const DraftingAid* held = aid();
    startCenter_ = held ? QPointF(held->x, held->y) : aids_.aidGeometry().center();
    startSpan_ = std::max(1.0, QLineF(p0, p1).length());
    startRotation_ = direction(p0, p1);
    startLength_ = held ? held->length : 180;
    startAngle_ = held ? held->angle : 0;
}

void AidContact::move(const series::PointerEvent& event, QPointF point) {
    for (auto& [id, at] : pointers_)
        if (id == event.pointer)
            at = point;
    DraftingAid* held = aid();
    if (!held)
        return;
    if (dragPointer_ == event.pointer && pointers_.size() == 1 && startCenter_) {
        const QPointF centre = *startCenter_ + point - dragStart_;
        aids_.updateAidVisuals([&] {
            held->x = centre.x();
            held->y = centre.y();
        });
        return;
    }
    if (pointers_.size() == 2 && gestureFocus_ && startCenter_) {
        const QPointF p0 = pointers_[0].second;
        const QPointF p1 = pointers_[1].second;
        const double turn = normalised(direction(p0, p1) - startRotation_);
        const QSizeF page = aids_.pageSize();
        const double longest = std::max(page.width(), page.height());
        double length = startLength_ * QLineF(p0, p1).length() / startSpan_;
        length = EditorAids::clampLength(std::min(std::max(length, kMinPinchLength), longest));
        QPointF centre = (p0 + p1) / 2 + turned(*startCenter_ - *gestureFocus_, turn) * (length / startLength_);
        centre = QPointF(std::clamp(centre.x(), 0.0, page.width()), std::clamp(centre.y(), 0.0, page.height()));
        aids_.updateAidVisuals([&] {
            held->x = centre.x();
            held->y = centre.y();
            held->length = length;
            held->angle = startAngle_ + turn;
        });
    }
}

void AidContact::end(const series::PointerEvent& event) {
    for (qsizetype i = 0; i < pointers_.size(); ++i) {
        if (pointers_[i].first == event.pointer) {
            pointers_.removeAt(i);
            break;
        }
    }
    if (dragPointer_ == event.pointer)
        dragPointer_.reset();
    // A finger left behind no longer moves the aid.
    gestureFocus_.reset();
    startCenter_.reset();
    aids_.persistWritingAids();
}

}  // namespace notes
