#pragma once

// Takes part in the contest of the grid area's gestures (scrolling, long-press drags,
// taps) so that a two-finger pinch is not also read as a scroll or a drag: once it has
// seen two pointers at once it declares itself the winner of every pointer it tracks.
// The pinch's arithmetic runs in the grid's raw pointer listener, which sees every
// pointer whatever this contest decides.

#include "corvelle_ui/gestures/GestureRecognizer.h"

#include <QSet>

#include <functional>

namespace notes {

class LibraryPinchRecognizer : public series::GestureRecognizer {
    Q_OBJECT

public:
    explicit LibraryPinchRecognizer(QObject* parent = nullptr);

    // Whether the recogniser takes new pointers now (the card layout only).
    void setActive(std::function<bool()> active) { m_active = std::move(active); }
    bool sawTwo() const { return m_sawTwo; }
    int pointerCount() const { return int(m_pointers.size()); }

    bool isPointerAllowed(const series::PointerEvent& event) const override;
    void handleEvent(const series::PointerEvent& event) override;
    void acceptGesture(qint64 pointer) override;
    void rejectGesture(qint64 pointer) override;
    void didStopTrackingLastPointer(qint64 pointer) override;

protected:
    void addAllowedPointer(const series::PointerEvent& event) override;

private:
    void release(qint64 pointer);

    std::function<bool()> m_active;
    QSet<qint64> m_pointers;
    bool m_sawTwo = false;
};

}  // namespace notes
