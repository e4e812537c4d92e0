#pragma once

#include "corvelle_ui/gestures/GestureRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"

#include <QHash>
#include <optional>

namespace series {

class GestureTimer;

// Two taps within 300 ms (from the first lift to the second down), at least 40 ms after the
// first down, the second down within 100 px of the first. doubleTapDown on the second down,
// doubleTap on its lift. After the first lift it holds that pointer's arena, so a tap
// recogniser on the same path fires only once the double tap has given up.
class DoubleTapRecognizer : public GestureRecognizer {
    Q_OBJECT

public:
    explicit DoubleTapRecognizer(QObject* parent = nullptr);
    ~DoubleTapRecognizer() override;

    bool isPointerAllowed(const PointerEvent& event) const override;
    void handleEvent(const PointerEvent& event) override;
    void acceptGesture(qint64 pointer) override;
    void rejectGesture(qint64 pointer) override;

Q_SIGNALS:
    void doubleTapDown(const series::TapDetails& details);
    void doubleTap();
    void doubleTapCancel();

protected:
    void addAllowedPointer(const PointerEvent& event) override;

private:
    struct Tracker {
        qint64 pointer = 0;
        PointerEvent down;
        qint64 upTime = 0;
    };
    void trackTap(const PointerEvent& event);
    void registerFirstTap(Tracker tracker, qint64 upTime);
    void registerSecondTap(const Tracker& tracker);
    void reject(const Tracker& tracker);
    void reset();
    void clearTrackers();

    QHash<qint64, Tracker> m_trackers;
    std::optional<Tracker> m_firstTap;
    GestureTimer* m_timer = nullptr;
    bool m_sentDown = false;
};

}  // namespace series
