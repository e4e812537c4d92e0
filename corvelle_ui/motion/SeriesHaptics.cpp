#include "corvelle_ui/motion/SeriesHaptics.h"

#include <numeric>

namespace series {

SeriesHaptics* SeriesHaptics::instance() {
    static SeriesHaptics* haptics = new SeriesHaptics;  // lives as long as the process
    return haptics;
}

void SeriesHaptics::fire(HapticKind kind) {
    // Desktop systems give no haptic feedback: the call is counted and announced only.
    SeriesHaptics* haptics = instance();
    ++haptics->m_counts[size_t(kind)];
    Q_EMIT haptics->fired(kind);
}

int SeriesHaptics::count(HapticKind kind) { return instance()->m_counts[size_t(kind)]; }

int SeriesHaptics::total() {
    const auto& counts = instance()->m_counts;
    return std::accumulate(counts.begin(), counts.end(), 0);
}

void SeriesHaptics::resetCounts() { instance()->m_counts.fill(0); }

}  // namespace series
