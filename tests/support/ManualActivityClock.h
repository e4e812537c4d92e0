#pragma once

// A clock for the writing signal that moves only when a test says so. Use it with a
// test's own InkActivity, or install it on the shared one with setClock.
// Needs a test target that links notes_ink.

#include "ink/InkActivity.h"

#include <chrono>
#include <functional>
#include <optional>

namespace testing_support {

class ManualActivityClock final : public notes::ActivityClock {
public:
    void startTimer(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
        deadline_ = now_ + delay;
        onTimeout_ = std::move(onTimeout);
    }
    void stopTimer() override {
        deadline_.reset();
        onTimeout_ = nullptr;
    }

    // Moves time on, firing the timer when its moment is reached.
    void advance(std::chrono::milliseconds step) {
        now_ += step;
        if (deadline_ && *deadline_ <= now_) {
            deadline_.reset();
            auto call = std::move(onTimeout_);
            onTimeout_ = nullptr;
            if (call)
                call();
        }
    }

    bool timerPending() const { return deadline_.has_value(); }
    std::chrono::milliseconds now() const { return now_; }

private:
    std::chrono::milliseconds now_{0};
    std::optional<std::chrono::milliseconds> deadline_;
    std::function<void()> onTimeout_;
};

}  // namespace testing_support
