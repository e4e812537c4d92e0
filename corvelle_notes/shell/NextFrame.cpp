/*
 * Wraps the callback in a check of its guard and hands it to the running engine, or to a zero
 * timer when there is no engine or it has no view.
 */
#include "shell/NextFrame.h"

#include "engine/Engine.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace notes {

void afterNextFrame(QObject* guard, std::function<void()> callback) {
    const QPointer<QObject> alive(guard);
    auto run = [alive, callback = std::move(callback)] {
        // The guard is looked at when the callback is due, not when it is scheduled; a null guard
        // means it never runs.
        if (alive)
            callback();
    };
    if (engine::Engine* running = engine::Engine::current(); running != nullptr && running->view() != nullptr)
        running->setNextFrameCallback(std::move(run));
    else
        QTimer::singleShot(0, qApp, std::move(run));
}

}  // namespace notes
