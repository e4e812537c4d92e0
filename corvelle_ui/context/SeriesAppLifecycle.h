#pragma once

// The application's lifecycle as the screens see it: in front (resumed), in front without
// the input focus (inactive), or gone from view (hidden, paused), and detached at the
// end. One instance follows the platform's application state; tests drive it by hand.

#include <QObject>

namespace series {

enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

class SeriesAppLifecycle : public QObject {
    Q_OBJECT
public:
    static SeriesAppLifecycle* instance();

    AppLifecycleState state() const { return state_; }
    bool resumed() const { return state_ == AppLifecycleState::resumed; }

    // Sets the state as the platform would and announces it when it changed. From the first
    // call on, the platform's own changes are no longer followed, so that a test's sequence
    // is the only one its observers see.
    void simulate(AppLifecycleState state);

    // The lifecycle state for one of the platform's application states: active is resumed,
    // inactive (no window has the focus) is inactive, hidden is hidden, suspended is paused.
    static AppLifecycleState fromApplicationState(Qt::ApplicationState state);

Q_SIGNALS:
    void stateChanged(series::AppLifecycleState state);

private:
    SeriesAppLifecycle();
    void follow(Qt::ApplicationState state);
    void set(AppLifecycleState state);

    AppLifecycleState state_ = AppLifecycleState::resumed;
    bool simulated_ = false;
};

}  // namespace series
