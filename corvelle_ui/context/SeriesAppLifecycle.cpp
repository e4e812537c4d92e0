#include "corvelle_ui/context/SeriesAppLifecycle.h"

#include <QGuiApplication>

namespace series {

SeriesAppLifecycle* SeriesAppLifecycle::instance() {
    static SeriesAppLifecycle* lifecycle = new SeriesAppLifecycle();
    return lifecycle;
}

SeriesAppLifecycle::SeriesAppLifecycle() {
    // The program starts in front: a window that has not taken the focus yet is not a
    // reason to treat the first frames as background.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &SeriesAppLifecycle::follow);
}

AppLifecycleState SeriesAppLifecycle::fromApplicationState(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive: return AppLifecycleState::resumed;
    case Qt::ApplicationInactive: return AppLifecycleState::inactive;
    case Qt::ApplicationHidden: return AppLifecycleState::hidden;
    case Qt::ApplicationSuspended: return AppLifecycleState::paused;
    }
    return AppLifecycleState::inactive;
}

void SeriesAppLifecycle::follow(Qt::ApplicationState state) {
    if (!simulated_)
        set(fromApplicationState(state));
}

void SeriesAppLifecycle::simulate(AppLifecycleState state) {
    simulated_ = true;
    set(state);
}

void SeriesAppLifecycle::set(AppLifecycleState state) {
    if (state == state_)
        return;
    state_ = state;
    Q_EMIT stateChanged(state);
}

}  // namespace series
