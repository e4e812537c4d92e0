/*
 * Counts the fingers of one gesture and decides at its last lift whether they made a tap. The
 * landings, slides and lifts share one rejected flag, which stays set until a pointer lands with
 * no other down.
 */
#include "editor/HistoryTapTracker.h"

#include <QLineF>

#include <algorithm>

namespace notes {

QString historyTapText(HistoryTap tap) {
    switch (tap) {
    case HistoryTap::undo:
        return QStringLiteral("HistoryTap.undo");
    case HistoryTap::redo:
        return QStringLiteral("HistoryTap.redo");
    }
    return {};
}

void HistoryTapTracker::down(const series::PointerEvent& event) {
    if (touches_.isEmpty() && others_.isEmpty()) {
        startTime_ = event.timestamp;
        maxTouches_ = 0;
        rejected_ = false;
    }
    // Another kind of pointer is still remembered, so the gesture cannot end before it lifts.
    if (event.kind != series::PointerKind::Touch) {
        others_.insert(event.pointer);
        rejected_ = true;
        return;
    }
    touches_.insert(event.pointer, event.windowPosition);
    maxTouches_ = std::max(maxTouches_, int(touches_.size()));
    // Checked at each landing: fingers at 0, 100 and 190 ms are spoiled by the third.
    const bool acceptable = maxTouches_ < kMaxTouches && others_.isEmpty() && startTime_ &&
                            event.timestamp - *startTime_ <= kLandingWindowUs;
    if (!acceptable)
        rejected_ = true;
}

void HistoryTapTracker::move(const series::PointerEvent& event) {
    const auto found = touches_.constFind(event.pointer);
    // Measured from the landing point, so a finger that slides 15 pixels and returns has still
    // spoiled the tap.
    if (found != touches_.constEnd() && QLineF(*found, event.windowPosition).length() > kSlop)
        rejected_ = true;
}

std::optional<HistoryTap> HistoryTapTracker::end(const series::PointerEvent& event) {
    if (const auto found = touches_.constFind(event.pointer); found != touches_.constEnd()) {
        if (event.isCancel() || QLineF(*found, event.windowPosition).length() > kSlop)
            rejected_ = true;
        touches_.erase(found);
    } else if (others_.remove(event.pointer)) {
        if (event.isCancel())
            rejected_ = true;
    } else {
        // A pointer this gesture never saw.
        return std::nullopt;
    }
    if (!touches_.isEmpty() || !others_.isEmpty())
        return std::nullopt;
    const std::optional<qint64> start = std::exchange(startTime_, std::nullopt);
    // Two fingers landing at 0 and 120 ms undo if the last lifts at 340 ms, but not at 360.
    if (rejected_ || !event.isUp() || !start || event.timestamp - *start > kLiftWindowUs)
        return std::nullopt;
    if (maxTouches_ == 2)
        return HistoryTap::undo;
    if (maxTouches_ == 3)
        return HistoryTap::redo;
    return std::nullopt;
}

}  // namespace notes
