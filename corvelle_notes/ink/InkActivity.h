#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace notes {

// The clock the writing signal measures its release delay with: one restartable
// one-shot timer. The real clock runs on a QTimer; tests drive a manual one.
class ActivityClock {
public:
    virtual ~ActivityClock() = default;
    // Calls `onTimeout` once after `delay`; starting again replaces the pending call.
    virtual void startTimer(std::chrono::milliseconds delay, std::function<void()> onTimeout) = 0;
    // Forgets the pending call, if any.
    virtual void stopTimer() = 0;
};

// The process-wide signal that the user is writing. Editors register while a writing
// gesture is in progress; background work that would compete with the pen for the UI
// thread (previews, PDF warm-up, photo decoding, export rendering, sync) asks `busy`
// before it starts and listens to `activeChanged` to resume. Writing counts as going on
// until 140 ms after the last writer stopped, so heavy work does not start in the short
// pauses between the strokes of a word; a writer leaving the foreground or closing
// releases at once.
//
// A change of `active` that comes while the UI is building, laying out or painting a
// frame (inside a FrameScope) is published after that frame, at most one publication
// pending at a time; `busy` knows at once. Everything runs on the UI thread.
class InkActivity : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
public:
    static constexpr std::chrono::milliseconds kReleaseDelay{140};

    // The one instance of the process.
    static InkActivity* instance();

    // A separate instance, for tests; `clock` (not owned) replaces the real clock.
    explicit InkActivity(ActivityClock* clock = nullptr, QObject* parent = nullptr);
    ~InkActivity() override;

    // Registers (`writing`) or releases the owner, an identity only. A release of the
    // last writer keeps `active` for 140 ms unless `immediate`; a second release while
    // that runs starts the 140 ms again. Releasing an owner that is not registered has
    // no effect.
    void setWriting(const void* owner, bool writing, bool immediate = false);

    // True while a writer is registered, else `active`: true during the release delay,
    // and it may lead `active` by one frame.
    bool busy() const { return !owners_.empty() || active_; }
    // The published writing state.
    bool active() const { return active_; }

    // Replaces the clock (not owned); null returns to the real one. A release still
    // pending ends at once.
    void setClock(ActivityClock* clock);

    // Marks a frame being built, laid out or painted, for as long as it lives; scopes
    // nest. Views open one around their rebuild and paint code.
    class FrameScope {
    public:
        FrameScope();
        ~FrameScope();
        FrameScope(const FrameScope&) = delete;
        FrameScope& operator=(const FrameScope&) = delete;
    };
    static bool inFrame();

Q_SIGNALS:
    void activeChanged(bool active);

private:
    friend class FrameScope;
    void publish();
    void releaseTimedOut();
    void stopReleaseTimer();
    ActivityClock& clock();
    static void frameEnded();

    std::vector<const void*> owners_;
    bool active_ = false;
    bool releasePending_ = false;
    const void* releaseOwner_ = nullptr;
    bool publicationPending_ = false;
    ActivityClock* clock_ = nullptr;
    std::unique_ptr<ActivityClock> realClock_;
};

}  // namespace notes
