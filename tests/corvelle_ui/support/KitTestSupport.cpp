/*
 * Gives the tests a way to drain Qt's event queue, render a widget to an image, and keep global
 * haptics and motion settings from leaking between tests.
 */
#include "corvelle_ui/support/KitTestSupport.h"

#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace testing_support {

void turnEventLoop() {
    // Handlers may post further events, hence several rounds. Deferred deletions are sent
    // explicitly, because processEvents() alone may leave them pending.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

QImage renderToImage(QWidget* widget) {
    if (!widget)
        return {};
    // Applies pending layout changes before the picture is taken.
    if (QLayout* layout = widget->layout())
        layout->activate();
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

HapticsCounterReset::HapticsCounterReset() { series::SeriesHaptics::resetCounts(); }
HapticsCounterReset::~HapticsCounterReset() { series::SeriesHaptics::resetCounts(); }

// The old setting is saved before the body changes it, so nested scopes unwind correctly.
ReducedMotionScope::ReducedMotionScope(bool reduced) : m_previous(series::SeriesMotion::reduced()) {
    series::SeriesMotion::setReduced(reduced);
}
ReducedMotionScope::~ReducedMotionScope() { series::SeriesMotion::setReduced(m_previous); }

}  // namespace testing_support
