#pragma once

#include "corvelle_ui/gestures/GestureRecognizer.h"

namespace series {

struct TapDetails {
    QPointF position;        // local
    QPointF windowPosition;
    PointerKind kind = PointerKind::Mouse;
    qint64 pointer = 0;
};

// A single tap: tapDown when it wins or 100 ms after the down, tapUp(position) and tap when
// it wins and the pointer lifts within the slop, tapCancel when a reported down ends
// without a tap (moved beyond the slop, another recogniser won, cancel).
class TapRecognizer : public PrimaryPointerRecognizer {
    Q_OBJECT

public:
    explicit TapRecognizer(QObject* parent = nullptr);

    // Mouse buttons that count (primary only by default).
    void setButtons(Qt::MouseButtons buttons) { m_buttons = buttons; }
    bool isPointerAllowed(const PointerEvent& event) const override;
    void acceptGesture(qint64 pointer) override;
    void rejectGesture(qint64 pointer) override;

Q_SIGNALS:
    void tapDown(const series::TapDetails& details);
    void tapUp(const series::TapDetails& details);
    void tap();
    void tapCancel();

protected:
    void addAllowedPointer(const PointerEvent& event) override;
    qreal slop(PointerKind kind) const override;
    void handlePrimaryPointer(const PointerEvent& event) override;
    int deadlineMs() const override;
    void didExceedDeadline() override;
    void onStopped() override;

private:
    void checkDown();
    void checkUp();
    void reset();

    Qt::MouseButtons m_buttons = Qt::LeftButton;
    bool m_sentDown = false;
    bool m_won = false;
    bool m_haveUp = false;
    PointerEvent m_up;
};

}  // namespace series
