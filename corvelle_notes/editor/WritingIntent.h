#pragma once

// Whether a finger gesture may start now, judged from the pen's last lift, and the tap
// sequence a tap belongs to. Times are pointer time stamps.

#include "ink/PenTime.h"

#include <optional>

namespace notes {

class WritingIntent {
public:
    static constexpr PenTime kGestureDelay = std::chrono::milliseconds(450);
    static constexpr PenTime kTapSequence = std::chrono::milliseconds(300);

    // Written by the editor at every pen-up.
    std::optional<PenTime> lastPenUp;
    std::optional<PenTime> tapSequenceStart;

    // No pen-up yet, or more than 450 ms since the last one.
    bool canGesture(PenTime time) const { return !lastPenUp || time - *lastPenUp > kGestureDelay; }
    // Within 300 ms of the tap sequence's start.
    bool inTapSequence(PenTime time) const {
        return tapSequenceStart && time >= *tapSequenceStart && time - *tapSequenceStart <= kTapSequence;
    }
    // Starts a new tap sequence unless one is running.
    void tapStarted(PenTime time) {
        if (!inTapSequence(time))
            tapSequenceStart = time;
    }
};

}  // namespace notes
