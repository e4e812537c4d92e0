#pragma once

// Haptic feedback. Desktop systems have none, so each call only counts; tests read the
// counts. Haptics do not depend on reduced motion.

#include <QObject>

#include <array>

namespace series {

enum class HapticKind { SelectionClick, LightImpact, MediumImpact, HeavyImpact, Vibrate };

class SeriesHaptics : public QObject {
    Q_OBJECT
public:
    static SeriesHaptics* instance();

    static void selectionClick() { fire(HapticKind::SelectionClick); }
    static void lightImpact() { fire(HapticKind::LightImpact); }
    static void mediumImpact() { fire(HapticKind::MediumImpact); }
    static void heavyImpact() { fire(HapticKind::HeavyImpact); }
    static void vibrate() { fire(HapticKind::Vibrate); }
    static void fire(HapticKind kind);

    static int count(HapticKind kind);
    static int total();
    static void resetCounts();

Q_SIGNALS:
    void fired(series::HapticKind kind);

private:
    SeriesHaptics() = default;
    std::array<int, 5> m_counts{};
};

}  // namespace series
