/*
 * Holds the unlocked state of hidden notebooks and decides when a passed prompt may still count.
 * An unlock goes from the authenticate callback, through a wait for the foreground if the answer
 * comes in the background, to a check against the lock generation, which each lock raises. Leaving
 * closes a snapshot of the screens one after another and locks after the last. Observers hear of
 * changes through notifyListeners, which defers to FrameWatch while a frame is in progress. Flags
 * are settled before the promises finish.
 */
#include "shell/HiddenNotesAccess.h"

#include "engine/Futures.h"
#include "shell/LocalAuthentication.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace notes {

namespace {

// Follows the frames of the widget toolkit: a frame starts when the toolkit delivers a
// layout request, an update request or a paint event, and ends once that delivery is
// over (the next turn of the event loop). Work asked for in between runs then.
class FrameWatch : public QObject {
public:
    static FrameWatch& instance() {
        static FrameWatch* watch = new FrameWatch();
        return *watch;
    }

    bool inFrame() const { return inFrame_; }

    // Meant for use while inFrame() is true, when endFrame() is already queued; outside a frame
    // the work would wait until the next one ends. Work whose guard has died by then is dropped.
    void afterFrame(QObject* guard, std::function<void()> work) {
        const QPointer<QObject> alive(guard);
        pending_.push_back([alive, work = std::move(work)] {
            if (alive)
                work();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater:
        case QEvent::Paint:
            // Only the first event of a frame queues endFrame(); events that arrive before that
            // queued call runs join the same frame.
            if (!inFrame_) {
                inFrame_ = true;
                QMetaObject::invokeMethod(this, [this] { endFrame(); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        // The filter only looks: returning true would keep layout and paint events from their
        // widgets.
        return false;
    }

private:
    // Lives as long as the process (never owned by the application object, which may go
    // first); the application drops the filter by itself when it ends.
    FrameWatch() {
        // The constructor runs once per process, so the application must exist by then; otherwise
        // no filter is installed and inFrame() stays false.
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

    void endFrame() {
        // Cleared before the work runs, so that a notification made by the work can go out
        // directly. The list is swapped out because the work may add to pending_ during the loop.
        inFrame_ = false;
        std::vector<std::function<void()>> pending;
        pending.swap(pending_);
        for (auto& work : pending)
            work();
    }

    bool inFrame_ = false;
    std::vector<std::function<void()>> pending_;
};

}  // namespace

void HiddenNotesAccess::ResumeWaiter::complete() {
    std::vector<std::function<void()>> done;
    // Emptied first, so that each callback runs once even if one of them leads back here.
    done.swap(waiting);
    for (auto& callback : done)
        callback();
}

HiddenNotesAccess& HiddenNotesAccess::instance() {
    static HiddenNotesAccess* gate = new HiddenNotesAccess(&HiddenNotesAccess::nativeAuthenticate);
    return *gate;
}

QFuture<bool> HiddenNotesAccess::nativeAuthenticate() { return authenticateWithBiometrics(kReason); }

HiddenNotesAccess::HiddenNotesAccess(Authenticate authenticate, QObject* parent)
    : QObject(parent), authenticate_(std::move(authenticate)) {
    // The frames are watched from the start, so that the first notification inside one is
    // already known to be there.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        FrameWatch::instance();
}

HiddenNotesAccess::~HiddenNotesAccess() { dispose(); }

bool HiddenNotesAccess::inFrame() { return FrameWatch::instance().inFrame(); }

bool HiddenNotesAccess::isProtected(const QObject* screen) const {
    return std::any_of(screens_.begin(), screens_.end(), [screen](const Screen& s) { return s.screen == screen; });
}

void HiddenNotesAccess::observe() {
    // A second connection would make each lifecycle change lock and notify twice; a disposed gate
    // must not connect again.
    if (observing_ || disposed_)
        return;
    observing_ = true;
    lifecycle_ = connect(series::SeriesAppLifecycle::instance(), &series::SeriesAppLifecycle::stateChanged, this,
                         &HiddenNotesAccess::didChangeAppLifecycleState);
}

QFuture<bool> HiddenNotesAccess::unlock() {
    observe();
    // A call while a prompt is open gets false at once and leaves the running unlock as it is.
    if (authenticating_)
        return engine::readyFuture(false);
    // Taken before the prompt opens, so that a lock at any later moment makes this number stale.
    const int generation = lockGeneration_;
    authenticating_ = true;
    lastError_.reset();
    notifyListeners();

    auto promise = engine::startedPromise<bool>();
    QFuture<bool> prompt;
    try {
        prompt = authenticate_ ? authenticate_() : engine::readyFuture(false);
    } catch (...) {
        // A callback that throws is turned into a failed future and so ends in failUnlock() like a
        // prompt that could not run.
        prompt = engine::failedFuture<bool>(std::current_exception());
    }
    const QPointer<HiddenNotesAccess> self(this);
    engine::whenDone(prompt, [self, generation, promise](QFuture<bool> done) {
        if (!self) {
            engine::finishWith(promise, false);
            return;
        }
        bool passed = false;
        try {
            passed = engine::takeResult(done);
        } catch (...) {
            self->failUnlock(promise);
            return;
        }
        // The prompt can pass before the application is back in front. The answer is then held
        // until the resume, and the generation is still checked after it.
        if (passed && self->inBackground_ && !self->disposed_) {
            self->waitForResume([self, generation, promise](bool resumed) {
                if (self)
                    self->finishUnlock(resumed, generation, promise);
                else
                    engine::finishWith(promise, false);
            });
            return;
        }
        self->finishUnlock(passed, generation, promise);
    });
    return promise->future();
}

void HiddenNotesAccess::failUnlock(const std::shared_ptr<QPromise<bool>>& promise) {
    unlocked_ = false;
    lastError_ = kUnavailable;
    // Cleared before observers and the promise hear of the failure, so that either may call
    // unlock() again; while it is set, unlock() refuses.
    authenticating_ = false;
    notifyListeners();
    engine::finishWith(promise, false);
}

void HiddenNotesAccess::finishUnlock(bool passed, int generation, const std::shared_ptr<QPromise<bool>>& promise) {
    // An unlock begun at generation 4 succeeds only if the generation is still 4; a pause during
    // the prompt makes it 5 and the passed prompt counts for nothing. A false result also ends
    // access granted earlier.
    const bool result = passed && !disposed_ && lockGeneration_ == generation;
    unlocked_ = result;
    if (!result)
        lastError_ = kNotPassed;
    authenticating_ = false;
    notifyListeners();
    engine::finishWith(promise, result);
}

void HiddenNotesAccess::waitForResume(std::function<void(bool resumed)> done) {
    if (!resumed_)
        resumed_ = std::make_shared<ResumeWaiter>();
    // Whichever comes first, the foreground or the end of the wait, answers.
    auto answered = std::make_shared<bool>(false);
    // The resume callback is stored before the timer exists, so it reaches the timer through this
    // shared slot, filled in below.
    auto timer = std::make_shared<QPointer<QTimer>>();
    resumed_->waiting.push_back([answered, done, timer] {
        if (*answered)
            return;
        *answered = true;
        if (QTimer* running = *timer)
            running->deleteLater();
        done(true);
    });
    auto* wait = new QTimer(this);
    wait->setSingleShot(true);
    *timer = wait;
    // After a time-out the resume callback stays in the waiting list; the shared flag turns it
    // into a no-op at the next resume.
    connect(wait, &QTimer::timeout, this, [answered, done, wait] {
        wait->deleteLater();
        if (*answered)
            return;
        *answered = true;
        done(false);
    });
    wait->start(resumeWait_);
}

void HiddenNotesAccess::completeResumed() {
    if (std::shared_ptr<ResumeWaiter> waiter = std::move(resumed_)) {
        resumed_.reset();
        waiter->complete();
    }
}

void HiddenNotesAccess::lock() {
    // Raised even when already locked, because an unlock may be in progress and must fail.
    ++lockGeneration_;
    unlocked_ = false;
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    notifyListeners();
}

void HiddenNotesAccess::protect(const QObject* screen, SaveAndClose saveAndClose) {
    observe();
    auto found = std::find_if(screens_.begin(), screens_.end(), [screen](const Screen& s) { return s.screen == screen; });
    if (found != screens_.end())
        found->saveAndClose = std::move(saveAndClose);
    else
        screens_.push_back(Screen{screen, std::move(saveAndClose)});
    notifyListeners();
}

void HiddenNotesAccess::release(const QObject* screen) {
    auto found = std::find_if(screens_.begin(), screens_.end(), [screen](const Screen& s) { return s.screen == screen; });
    const bool wasProtected = found != screens_.end();
    if (wasProtected)
        screens_.erase(found);
    // Locks once no protected screen remains, when this one was protected or access is
    // granted or being asked for (a screen that asked and left before protecting itself).
    if (screens_.empty() && (wasProtected || unlocked_ || authenticating_))
        lock();
}

QFuture<void> HiddenNotesAccess::leave() {
    if (leaving_ || authenticating_)
        return engine::readyFuture();
    leaving_ = true;
    notifyListeners();
    // A copy in reverse order: screens_ shrinks as screens close and may change through release()
    // meanwhile. With A, B, C protected the order is C, B, A; if B does not close, A and B stay
    // protected.
    auto snapshot = std::make_shared<std::vector<Screen>>(screens_.rbegin(), screens_.rend());
    auto promise = engine::startedPromise<void>();
    leaveFrom(std::move(snapshot), 0, promise);
    return promise->future();
}

void HiddenNotesAccess::leaveFrom(std::shared_ptr<std::vector<Screen>> snapshot, std::size_t next,
                                  const std::shared_ptr<QPromise<void>>& promise) {
    const auto stoppedEarly = [this, promise] {
        lastError_ = kNotSaved;
        leaving_ = false;
        notifyListeners();
        promise->finish();
    };
    // Also reached at once when no screen is protected, so leaving then simply locks.
    if (next == snapshot->size()) {
        lock();
        leaving_ = false;
        notifyListeners();
        promise->finish();
        return;
    }
    const Screen screen = (*snapshot)[next];
    // Without a callback nothing can confirm that the screen was saved, so leaving stops here.
    if (!screen.saveAndClose) {
        stoppedEarly();
        return;
    }
    QFuture<bool> closing;
    try {
        closing = screen.saveAndClose();
    } catch (...) {
        closing = engine::failedFuture<bool>(std::current_exception());
    }
    const QPointer<HiddenNotesAccess> self(this);
    engine::whenDone(closing, [self, snapshot, next, promise, screen, stoppedEarly](QFuture<bool> done) {
        if (!self) {
            promise->finish();
            return;
        }
        bool closed = false;
        try {
            closed = engine::takeResult(done);
        } catch (...) {
            // An error goes to the caller through the promise and leaves lastError_ alone, whereas
            // a plain false sets lastError_ and finishes normally.
            self->leaving_ = false;
            self->notifyListeners();
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        if (!closed) {
            stoppedEarly();
            return;
        }
        // The screen may have released itself while closing; then nothing matches and the walk
        // goes on.
        auto& screens = self->screens_;
        screens.erase(std::remove_if(screens.begin(), screens.end(),
                                     [&screen](const Screen& s) { return s.screen == screen.screen; }),
                      screens.end());
        self->leaveFrom(snapshot, next + 1, promise);
    });
}

void HiddenNotesAccess::didChangeAppLifecycleState(series::AppLifecycleState state) {
    using series::AppLifecycleState;
    // Set before the waiting unlock is completed, so that covered() is already right when its
    // observers are told.
    inBackground_ = state != AppLifecycleState::resumed;
    if (state == AppLifecycleState::resumed)
        completeResumed();
    // A prompt can itself make the application inactive. Locking then would raise the generation
    // and reject the very unlock being asked for.
    const bool locks = state == AppLifecycleState::paused || state == AppLifecycleState::hidden ||
                       state == AppLifecycleState::detached ||
                       (state == AppLifecycleState::inactive && !authenticating_);
    if (locks)
        lock();
    else
        notifyListeners();
}

void HiddenNotesAccess::notifyListeners() {
    if (disposed_)
        return;
    if (inFrame()) {
        if (notifyScheduled_)
            return;
        // Three calls within one frame lead to one signal after it. The flag is cleared before
        // that signal, so an observer's own change can be scheduled anew.
        notifyScheduled_ = true;
        FrameWatch::instance().afterFrame(this, [this] {
            notifyScheduled_ = false;
            notifyNow();
        });
        return;
    }
    notifyNow();
}

void HiddenNotesAccess::notifyNow() {
    if (!disposed_)
        Q_EMIT changed();
}

void HiddenNotesAccess::dispose() {
    if (disposed_)
        return;
    // Set before the wait is completed: the waiting unlock is told it resumed, but finishUnlock()
    // sees the disposed gate and answers false.
    disposed_ = true;
    completeResumed();
    if (observing_) {
        disconnect(lifecycle_);
        observing_ = false;
    }
    disconnect(this, &HiddenNotesAccess::changed, nullptr, nullptr);
}

}  // namespace notes
