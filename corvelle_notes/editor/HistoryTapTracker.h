#pragma once

// Recognises the finger taps of the editor: two fingers tapped together undo, three redo.

#include "corvelle_ui/input/PointerEvent.h"

#include <QHash>
#include <QPointF>
#include <QSet>
#include <QString>

#include <optional>

namespace notes {

// What a finger tap asks for.
enum class HistoryTap { undo, redo };

// "HistoryTap.undo", "HistoryTap.redo".
QString historyTapText(HistoryTap tap);

// Follows one gesture from its first pointer-down to its last lift. The gesture is a tap of
// two or three fingers when every finger lands within 180 ms of the first, none slides more
// than 12 pixels (window coordinates) and the last lifts within 350 ms of the first landing;
// any pointer that is not a touch, a cancel or a fourth finger spoils it.
class HistoryTapTracker {
public:
    static constexpr qint64 kLandingWindowUs = 180'000;
    static constexpr qint64 kLiftWindowUs = 350'000;
    static constexpr double kSlop = 12.0;
    static constexpr int kMaxTouches = 4;

    void down(const series::PointerEvent& event);
    void move(const series::PointerEvent& event);
    // The tap the gesture made when this was its last pointer, else none.
    std::optional<HistoryTap> end(const series::PointerEvent& event);

    // The gesture in progress, for tests.
    bool rejected() const { return rejected_; }
    int maxTouches() const { return maxTouches_; }
    std::optional<qint64> startTime() const { return startTime_; }

private:
    QHash<qint64, QPointF> touches_;  // pointer -> window position of its down
    QSet<qint64> others_;
    std::optional<qint64> startTime_;
    int maxTouches_ = 0;
    bool rejected_ = false;
};

}  // namespace notes
