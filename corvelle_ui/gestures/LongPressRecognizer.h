#pragma once

#include "corvelle_ui/gestures/GestureDefaults.h"
#include "corvelle_ui/gestures/TapRecognizer.h"

namespace series {

// A pointer held within the tap slop for `duration` (500 ms by default): longPressStart,
// then longPressEnd on the lift, or longPressCancel when the pointer moves away or lifts
// before. The time is counted both by a timer and by the time stamps of later events.
class LongPressRecognizer : public PrimaryPointerRecognizer {
    Q_OBJECT

public:
    explicit LongPressRecognizer(QObject* parent = nullptr);

    void setDuration(int ms) { m_duration = ms; }
    int duration() const { return m_duration; }
    void acceptGesture(qint64 pointer) override;
    void rejectGesture(qint64 pointer) override;

Q_SIGNALS:
    void longPressDown(const series::TapDetails& details);
    void longPressStart(const series::TapDetails& details);
    void longPressMoveUpdate(const series::TapDetails& details);
    void longPressEnd(const series::TapDetails& details);
    void longPressCancel();

protected:
    void addAllowedPointer(const PointerEvent& event) override;
    qreal slop(PointerKind kind) const override;
    qreal postAcceptSlop(PointerKind) const override { return -1; }
    void handlePrimaryPointer(const PointerEvent& event) override;
    int deadlineMs() const override { return m_duration; }
    void didExceedDeadline() override;
    void onStopped() override;

private:
    int m_duration = gesture::longPressMs;
    bool m_started = false;
    bool m_sentDown = false;
};

}  // namespace series
