#pragma once

// Helpers of the UI kit's tests (and of the gallery): turning the event loop, rendering
// widgets to images, the haptics counters and reduced motion. Image comparison is in ImageCompare.h.

#include <QImage>

class QWidget;

namespace testing_support {

// Delivers everything posted so far: queued results and their continuations, and the
// deletions they posted in turn.
void turnEventLoop();

// The widget as it paints itself (QWidget::grab), as ARGB32 premultiplied. Lays the
// widget out first, so a hidden widget renders at its current size.
QImage renderToImage(QWidget* widget);

// Resets the haptics counters on construction and again on destruction, so a test
// sees only its own feedback.
class HapticsCounterReset {
public:
    HapticsCounterReset();
    ~HapticsCounterReset();
    HapticsCounterReset(const HapticsCounterReset&) = delete;
    HapticsCounterReset& operator=(const HapticsCounterReset&) = delete;
};

// Sets reduced motion for the scope and restores the previous value after.
class ReducedMotionScope {
public:
    explicit ReducedMotionScope(bool reduced = true);
    ~ReducedMotionScope();
    ReducedMotionScope(const ReducedMotionScope&) = delete;
    ReducedMotionScope& operator=(const ReducedMotionScope&) = delete;

private:
    bool m_previous;
};

}  // namespace testing_support
