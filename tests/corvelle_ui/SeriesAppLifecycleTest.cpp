/*
 * Checks how Qt's application states translate into the app's lifecycle states, and that
 * simulate() takes the shared lifecycle object over from the platform. Once simulated, it signals
 * real changes of state and leaves the platform's signal unheeded.
 */
#include "corvelle_ui/context/SeriesAppLifecycle.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using series::AppLifecycleState;
using series::SeriesAppLifecycle;

TEST(SeriesAppLifecycleTest, PlatformStatesMapOntoTheLifecycle) {
    EXPECT_EQ(SeriesAppLifecycle::fromApplicationState(Qt::ApplicationActive), AppLifecycleState::resumed);
    EXPECT_EQ(SeriesAppLifecycle::fromApplicationState(Qt::ApplicationInactive), AppLifecycleState::inactive);
    EXPECT_EQ(SeriesAppLifecycle::fromApplicationState(Qt::ApplicationHidden), AppLifecycleState::hidden);
    EXPECT_EQ(SeriesAppLifecycle::fromApplicationState(Qt::ApplicationSuspended), AppLifecycleState::paused);
}

TEST(SeriesAppLifecycleTest, ASimulatedSequenceAnnouncesEachChangeOnceAndIgnoresThePlatform) {
    auto* lifecycle = SeriesAppLifecycle::instance();
    // Sets a known state before the spy attaches, so this step is not counted. Of the three calls
    // that follow, the repeated inactive is silent, which leaves two signals.
    lifecycle->simulate(AppLifecycleState::resumed);
    QSignalSpy spy(lifecycle, &SeriesAppLifecycle::stateChanged);
    lifecycle->simulate(AppLifecycleState::inactive);
    lifecycle->simulate(AppLifecycleState::inactive);
    lifecycle->simulate(AppLifecycleState::paused);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).value<AppLifecycleState>(), AppLifecycleState::paused);

    // The platform's own change no longer reaches a simulated lifecycle.
    QMetaObject::invokeMethod(qApp, [] {
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    });
    // Lets queued deliveries run, so that an unchanged state is not just a late one.
    QCoreApplication::processEvents();
    EXPECT_EQ(lifecycle->state(), AppLifecycleState::paused);
    // Leaves the shared instance resumed for later tests.
    lifecycle->simulate(AppLifecycleState::resumed);
}
