/*
 * Screens pointers ahead of the base drag recognizer: the row's own check admits a press, the
 * press point is stored, and later moves are measured against that point before the base class
 * gets them.
 */
#include "library/TrailingDeleteDrag.h"

#include <cmath>

namespace notes {

TrailingDeleteDrag::TrailingDeleteDrag(std::function<bool()> isOpen, std::function<bool()> allowed, QObject* parent)
    : series::DragRecognizer(Axis::Horizontal, parent), isOpen_(std::move(isOpen)), allowed_(std::move(allowed)) {
    startAt(StartAt::Down);
}

bool TrailingDeleteDrag::isPointerAllowed(const series::PointerEvent& event) const {
    if (allowed_ && !allowed_())
        return false;
    return series::DragRecognizer::isPointerAllowed(event);
}

void TrailingDeleteDrag::addAllowedPointer(const series::PointerEvent& event) {
    down_ = event.windowPosition;
    pointer_ = event.pointer;
    series::DragRecognizer::addAllowedPointer(event);
}

void TrailingDeleteDrag::handleEvent(const series::PointerEvent& event) {
    if (event.isMove() && event.pointer == pointer_ && !(isOpen_ && isOpen_())) {
        const QPointF travel = event.windowPosition - down_;
        // Travel is the total since the press, not the last step: (20, 5) gives up, while (20, 25)
        // goes on to the base class as more vertical than rightward.
        if (travel.x() > kRightwardLimit && travel.x() > std::abs(travel.y())) {
            resolvePointer(event.pointer, series::GestureDisposition::Rejected);
            stopTrackingPointer(event.pointer);
            return;
        }
    }
    series::DragRecognizer::handleEvent(event);
}

}  // namespace notes
