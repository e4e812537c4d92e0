#pragma once

// Whether the platform asks to reduce motion. The runner sets the flag at start;
// tests set it directly. Under reduced motion kit animations take 0 ms: sheets,
// elastic surfaces and press motions do not move. Haptics do not depend on it.

#include <QObject>

namespace series {

class SeriesMotion : public QObject {
    Q_OBJECT
public:
    static SeriesMotion* instance();

    static bool reduced();
    static void setReduced(bool reduced);

    // `ms`, or 0 when motion is reduced or the control's own `animated` flag is off.
    static int duration(int ms, bool animated = true);
    // Whether a control with its own `animated` flag moves at all.
    static bool animates(bool animated = true) { return animated && !reduced(); }

Q_SIGNALS:
    void reducedChanged(bool reduced);

private:
    SeriesMotion() = default;
    bool m_reduced = false;
};

}  // namespace series
