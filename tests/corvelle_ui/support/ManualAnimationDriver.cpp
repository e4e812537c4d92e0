#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QCoreApplication>
#include <QEvent>

namespace testing_support {

ManualAnimationDriver::ManualAnimationDriver() { install(); }

ManualAnimationDriver::~ManualAnimationDriver() { uninstall(); }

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
