#include "ink/InkActivity.h"

#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace notes {

namespace {

// The real clock: one single-shot QTimer.
class TimerClock final : public ActivityClock {
public:
    TimerClock() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The call may start the timer again; take it out first.
            auto call = std::move(onTimeout_);
            onTimeout_ = nullptr;
            if (call)
                call();
        });
    }
    void startTimer(std::chrono::milliseconds delay, std::function<void()> onTimeout) override {
        onTimeout_ = std::move(onTimeout);
        timer_.start(delay);
    }
    void stopTimer() override {
        timer_.stop();
        onTimeout_ = nullptr;
    }

private:
    QTimer timer_;
    std::function<void()> onTimeout_;
};

// Frames being built, laid out or painted, and the instances that wait for their end.
int g_frameDepth = 0;
std::vector<QPointer<InkActivity>>& waitingForFrameEnd() {
    static std::vector<QPointer<InkActivity>> waiting;
    return waiting;
}

}  // namespace

InkActivity* InkActivity::instance() {
    // Lives as long as the process: background work may ask it until the very end.
    static InkActivity* const activity = new InkActivity;
    return activity;
}

InkActivity::InkActivity(ActivityClock* clock, QObject* parent) : QObject(parent), clock_(clock) {}

InkActivity::~InkActivity() {
    if (releasePending_)
        clock().stopTimer();
}

ActivityClock& InkActivity::clock() {
    if (clock_)
        return *clock_;
    if (!realClock_)
        realClock_ = std::make_unique<TimerClock>();
    return *realClock_;
}

void InkActivity::setClock(ActivityClock* clock) {
    const bool wasPending = releasePending_;
    stopReleaseTimer();
    clock_ = clock;
    if (wasPending)
        publish();
}

void InkActivity::stopReleaseTimer() {
    if (releasePending_)
        clock().stopTimer();
    releasePending_ = false;
    releaseOwner_ = nullptr;
}

void InkActivity::setWriting(const void* owner, bool writing, bool immediate) {
    if (writing) {
        stopReleaseTimer();
        if (std::find(owners_.begin(), owners_.end(), owner) == owners_.end())
            owners_.push_back(owner);
        publish();
        return;
    }

    const auto found = std::find(owners_.begin(), owners_.end(), owner);
    const bool wasRegistered = found != owners_.end();
    if (wasRegistered)
        owners_.erase(found);
    if ((!wasRegistered && owner != releaseOwner_) || !owners_.empty())
        return;

    stopReleaseTimer();
    if (!immediate && active_) {
        releaseOwner_ = owner;
        releasePending_ = true;
        clock().startTimer(kReleaseDelay, [this] { releaseTimedOut(); });
    }
    publish();
}

void InkActivity::releaseTimedOut() {
    releasePending_ = false;
    releaseOwner_ = nullptr;
    publish();
}

void InkActivity::publish() {
    const bool value = !owners_.empty() || releasePending_;
    if (value == active_)
        return;
    if (inFrame()) {
        // Listeners may rebuild views: not inside a frame. One publication waits at most;
        // it looks at the state afresh when the frame is done.
        if (!publicationPending_) {
            publicationPending_ = true;
            waitingForFrameEnd().emplace_back(this);
        }
        return;
    }
    active_ = value;
    Q_EMIT activeChanged(active_);
}

bool InkActivity::inFrame() { return g_frameDepth > 0; }

InkActivity::FrameScope::FrameScope() { ++g_frameDepth; }

InkActivity::FrameScope::~FrameScope() {
    if (--g_frameDepth == 0)
        frameEnded();
}

void InkActivity::frameEnded() {
    auto waiting = std::move(waitingForFrameEnd());
    waitingForFrameEnd().clear();
    for (const QPointer<InkActivity>& activity : waiting) {
        if (!activity)
            continue;
        // Queued: the frame's own code is still unwinding; the publication runs once
        // control is back in the event loop. It is dropped with the instance.
        InkActivity* target = activity.data();
        QMetaObject::invokeMethod(
            target,
            [target] {
                target->publicationPending_ = false;
                target->publish();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace notes
