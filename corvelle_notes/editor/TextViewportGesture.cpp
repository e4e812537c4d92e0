/*
 * Tracks touches on the edited text and reports a transform from the second touch on. addPointer
 * starts it when that touch arrives, and handleEvent feeds it moves and ends it. The later events
 * of a tracked pointer must reach handleEvent, or its entry stays in positions_ and upsets the
 * count.
 */
#include "editor/TextViewportGesture.h"

#include <algorithm>

namespace notes {

bool TextViewportGesture::tracks(qint64 pointer) const {
    return std::any_of(positions_.begin(), positions_.end(), [pointer](const auto& p) { return p.first == pointer; });
}

bool TextViewportGesture::addPointer(const series::PointerEvent& event) {
    if (!event.isDown() || !isPointerAllowed(event) || tracks(event.pointer))
        return false;
    positions_.append({event.pointer, event.position});
    if (positions_.size() == 2) {
        accepted_ = true;
        active_ = true;
        if (onStart)
            onStart(positions_);
    }
    return true;
}

void TextViewportGesture::handleEvent(const series::PointerEvent& event) {
    const auto it = std::find_if(positions_.begin(), positions_.end(),
                                 [&event](const auto& p) { return p.first == event.pointer; });
    if (it == positions_.end())
        return;
    if (event.isMove()) {
        it->second = event.position;
        if (active_ && onUpdate)
            onUpdate(positions_);
        return;
    }
    if (!event.isEnd())
        return;
    positions_.erase(it);
    // Any tracked lift ends the transform, even a third finger's; the two touches then left do not
    // restart it, since only addPointer starts one.
    if (active_) {
        active_ = false;
        if (onEnd)
            onEnd();
    }
    if (positions_.isEmpty())
        accepted_ = false;
}

void TextViewportGesture::reset() {
    positions_.clear();
    active_ = false;
    accepted_ = false;
}

}  // namespace notes
