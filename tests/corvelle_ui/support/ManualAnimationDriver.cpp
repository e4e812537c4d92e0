#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVariantAnimation>

namespace testing_support {

ManualAnimationDriver::ManualAnimationDriver() {
    install();
    m_keeper = new QVariantAnimation(this);
    m_keeper->setStartValue(0.0);
    m_keeper->setEndValue(1.0);
    m_keeper->setDuration(1000 * 1000);
    m_keeper->setLoopCount(-1);
    m_keeper->start();
    // Let Qt register the keeper and start this driver, then take one step of 0 ms, which
    // hands whatever wall-clock time Qt's timer had counted to the keeper alone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    advance();
}

ManualAnimationDriver::~ManualAnimationDriver() {
    m_keeper->stop();
    uninstall();
}

void ManualAnimationDriver::advanceBy(qint64 ms) {
    // Qt registers animations started since the last turn of the event loop through a
    // queued call; deliver those so that they take this step too.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    m_elapsed += ms;
    advance();
}

void ManualAnimationDriver::advanceInSteps(qint64 ms, qint64 stepMs) {
    if (stepMs <= 0)
        stepMs = ms;
    while (ms > 0) {
        const qint64 step = std::min(ms, stepMs);
        advanceBy(step);
        ms -= step;
    }
}

}  // namespace testing_support
