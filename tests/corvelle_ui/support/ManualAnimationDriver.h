#pragma once

// Steps Qt's animations by hand: while one is alive, every QVariantAnimation (so every
// AnimatedValue and RouteAnimation) advances only through advanceBy. Timers stay real.
//
//   ManualAnimationDriver driver;      // installed until the end of the scope
//   value.animateTo(1, 200);
//   driver.advanceBy(100);             // value() is now the curve at 0.5
//
// Make the driver before starting the animations it is to step. It keeps one endless
// animation of its own running, so that Qt's animation timer never stops it: a stopped
// driver would, when restarted, let the wall-clock time since it stopped into the next
// step.

#include <QAnimationDriver>

class QVariantAnimation;

namespace testing_support {

class ManualAnimationDriver : public QAnimationDriver {
    Q_OBJECT
public:
    ManualAnimationDriver();
    ~ManualAnimationDriver() override;

    // Moves the animation clock on by `ms` and advances every running animation.
    // Animations started since the last step are picked up first.
    void advanceBy(qint64 ms);
    // Advances in steps of `stepMs` (the last step shorter) until `ms` have passed.
    void advanceInSteps(qint64 ms, qint64 stepMs = 16);

    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
    QVariantAnimation* m_keeper = nullptr;
};

}  // namespace testing_support
