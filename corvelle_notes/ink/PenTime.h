#pragma once

#include <chrono>

namespace notes {

// Pointer time stamps and the spans between them: durations with microsecond
// resolution, counted from the pointer device's own origin.
using PenTime = std::chrono::microseconds;

// The span in milliseconds, with the fraction kept.
inline double toMilliseconds(PenTime time) { return double(time.count()) / 1000.0; }

}  // namespace notes
