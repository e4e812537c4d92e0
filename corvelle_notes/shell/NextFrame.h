#pragma once

// "After the next frame": runs a callback once the engine has produced its next frame
// (without an engine, as in tests, on the next turn of the event loop). The callback is
// skipped when the guard is gone by then.

#include <QObject>

#include <functional>

namespace notes {

void afterNextFrame(QObject* guard, std::function<void()> callback);

}  // namespace notes
