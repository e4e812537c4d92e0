#pragma once

#include "engine/Futures.h"

#include <QFuture>
#include <QPromise>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace notes {

// One step of a piece of work that waits on futures: runs step(value) (step() for a void
// future) on the UI thread once the future has its value. A failure of the future or of
// the step ends the promise with that failure; otherwise the step goes on or finishes the
// promise itself.
template <typename T, typename R, typename Step>
void continueWith(QFuture<T> future, std::shared_ptr<QPromise<R>> promise, Step step) {
    engine::whenDone(future, [promise, step = std::move(step)](QFuture<T> done) mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                engine::takeResult(done);
                step();
            } else {
                step(engine::takeResult(done));
            }
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
        }
    });
}

}  // namespace notes
