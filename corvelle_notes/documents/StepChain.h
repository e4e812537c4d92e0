#pragma once

#include "engine/Futures.h"

#include <QFuture>

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

namespace notes {

// A piece of work run as a chain of steps on the UI thread, each started when a future
// it waits on has its value. The job keeps itself alive while a step waits. `Job` has a
// `fail(std::exception_ptr)` (reachable from here, e.g. by befriending StepChain<Job>)
// that receives the failure of any future or step.
template <typename Job>
class StepChain : public std::enable_shared_from_this<Job> {
protected:
    // Runs the step; what it throws goes to fail().
    template <typename F>
    void guarded(F&& step) {
        try {
            step();
        } catch (...) {
            static_cast<Job*>(this)->fail(std::current_exception());
        }
    }

    // Continues with step(result) (step() for a void future) once the future has
    // finished; its failure goes to fail().
    template <typename T, typename F>
    void then(QFuture<T> future, F step) {
        engine::whenDone(future, [self = this->shared_from_this(), step = std::move(step)](QFuture<T> done) mutable {
            StepChain& chain = *self;
            chain.guarded([&] {
                if constexpr (std::is_void_v<T>) {
                    engine::takeResult(std::move(done));
                    step();
                } else {
                    step(engine::takeResult(std::move(done)));
                }
            });
        });
    }
};

}  // namespace notes
