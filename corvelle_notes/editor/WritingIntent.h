#pragma once

// Whether a finger gesture may start now, judged from the pen's last lift, the tap
// sequence a tap belongs to, and whether a double tap begun by the last tap may zoom.
// Times are pointer time stamps.

#include "ink/PenTime.h"

#include <QLineF>
#include <QList>
#include <QPointF>

#include <optional>

namespace notes {

class WritingIntent {
public:
    static constexpr PenTime kGestureDelay = std::chrono::milliseconds(450);
    static constexpr PenTime kTapSequence = std::chrono::milliseconds(300);

    // The last pen lift that finished a stroke; written by the editor's pen-up.
    std::optional<PenTime> lastPenUp;
    // When the current sequence of touch taps began.
    std::optional<PenTime> tapStart;
    // Whether a double tap begun by the last tap zooms; a contact that travels ends it.
    bool doubleTapZoom = true;

    // No pen lift yet, or at least 450 ms since the last one.
    bool canGesture(PenTime time) const { return !lastPenUp || time - *lastPenUp >= kGestureDelay; }
    // Within 300 ms of the tap sequence's start.
    bool inTapSequence(PenTime time) const {
        return tapStart && time >= *tapStart && time - *tapStart <= kTapSequence;
    }
    // Whether a double tap begun by a tap at this time zooms: the pen rested long enough,
    // or the tap is within the tap sequence of one that could.
    bool zoomsAfterTap(PenTime time) const { return canGesture(time) || (inTapSequence(time) && doubleTapZoom); }
    // A tap went down: it may start a double tap that zooms (as zoomsAfterTap judges it),
    // and it starts a new tap sequence unless one is running.
    void tapStarted(PenTime time) {
        doubleTapZoom = zoomsAfterTap(time);
        if (!inTapSequence(time))
            tapStart = time;
    }
    // The last tap's contact travelled from where it went down: no double tap zooms.
    void contactTravelled() { doubleTapZoom = false; }
};

// The centre of a dot written on the page: for a stroke with at least one point whose
// every point lies within the radius of its first point, the mean of its points; none for
// a longer stroke or one without points.
inline std::optional<QPointF> draftingDotAnchor(const QList<QPointF>& points, double radius) {
    if (points.isEmpty())
        return std::nullopt;
    QPointF sum;
    for (const QPointF& point : points) {
        if (QLineF(points.first(), point).length() > radius)
            return std::nullopt;
        sum += point;
    }
    return sum / double(points.size());
}

}  // namespace notes
