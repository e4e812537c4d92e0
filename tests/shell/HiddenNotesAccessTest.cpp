// The hidden-notes gate with an authenticator the test answers by hand and a lifecycle
// the test drives.

#include "shell/HiddenNotesAccess.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "engine/Futures.h"
#include "engine/MethodChannel.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace notes;
using series::AppLifecycleState;
using testing_support::drainPostedEvents;
using testing_support::waitFor;
using testing_support::waitUntil;

namespace {

// Each unlock opens a prompt that stays open until the test answers it.
class FakeAuthenticator {
public:
    // The returned function holds a pointer to this object, so the fake must outlive any gate it
    // is given to. Each call stores its promise before handing out the future, which lets the test
    // count the prompts and answer the newest one.
    HiddenNotesAccess::Authenticate function() {
        return [this] {
            auto prompt = engine::startedPromise<bool>();
            prompts_.push_back(prompt);
            return prompt->future();
        };
    }
    int opened() const { return int(prompts_.size()); }
    // Like fail(), this acts on the newest prompt, so an unlock must have opened one first: back()
    // on an empty vector is undefined.
    void answer(bool passed) { engine::finishWith(prompts_.back(), passed); }
    void fail() {
        // The exception has to be stored before finish(), because a finished promise takes no
        // further outcome.
        prompts_.back()->setException(std::make_exception_ptr(std::runtime_error("no prompt")));
        prompts_.back()->finish();
    }

private:
    std::vector<std::shared_ptr<QPromise<bool>>> prompts_;
};

// A protected screen whose save-and-close answers what the test set, and releases itself
// from the gate when it closes, as the screens do.
class FakeScreen : public QObject {
public:
    FakeScreen(HiddenNotesAccess& gate, bool saves) : gate_(gate), saves_(saves) {}
    void protect() {
        // When the save succeeds, the screen leaves the gate before its future is returned, so the
        // gate's list changes while leave() is still walking it. When it fails, the screen stays
        // registered and answers false.
        gate_.protect(this, [this] {
            ++asked;
            if (saves_)
                gate_.release(this);
            return engine::readyFuture(saves_);
        });
    }
    int asked = 0;

private:
    HiddenNotesAccess& gate_;
    bool saves_;
};

class HiddenNotesAccessTest : public testing::Test {
protected:
    // The lifecycle is one shared instance, so the state a test leaves behind would carry over
    // into the next one. Going back to resumed lets every test start in the foreground.
    void TearDown() override { lifecycle(AppLifecycleState::resumed); }

    static void lifecycle(AppLifecycleState state) { series::SeriesAppLifecycle::instance()->simulate(state); }

    // Unlocks with a prompt that passes in the foreground.
    void grant() {
        // The unlock has to come before the answer, as it is what opens the prompt.
        QFuture<bool> unlocking = gate.unlock();
        auth.answer(true);
        // A failed ASSERT returns from grant() only; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(waitFor(unlocking));
    }

    FakeAuthenticator auth;
    // Declared after auth because its initializer calls auth.function(), and the function keeps a
    // pointer to auth. Members are destroyed in reverse order, so auth is still there when the
    // gate goes.
    HiddenNotesAccess gate{auth.function()};
    QObject screen;
};

TEST_F(HiddenNotesAccessTest, LeavingTheForegroundLocksAndCoversAProtectedScreen) {
    // All four states run against the same gate. Each pass ends locked with the screen still
    // registered, so the next one begins by protecting a screen the gate already knows.
    for (const AppLifecycleState state : {AppLifecycleState::inactive, AppLifecycleState::hidden,
                                          AppLifecycleState::paused, AppLifecycleState::detached}) {
        SCOPED_TRACE(int(state));
        gate.protect(&screen);
        // A protected screen is covered from the start, before anything has unlocked or left the
        // foreground.
        EXPECT_TRUE(gate.covered());
        grant();
        EXPECT_TRUE(gate.unlocked());
        EXPECT_FALSE(gate.covered());
        // Read after the unlock, so the check below counts just the lock caused by leaving the
        // foreground: exactly one step up, whatever the earlier passes added.
        const int generation = gate.lockGeneration();

        lifecycle(state);
        EXPECT_FALSE(gate.unlocked());
        EXPECT_TRUE(gate.inBackground());
        EXPECT_TRUE(gate.covered());
        EXPECT_EQ(gate.lockGeneration(), generation + 1);

        // Back in front, the card stays until the user authenticates again.
        lifecycle(AppLifecycleState::resumed);
        EXPECT_FALSE(gate.inBackground());
        EXPECT_TRUE(gate.covered());
    }
}

TEST_F(HiddenNotesAccessTest, WithoutAProtectedScreenNothingIsCovered) {
    EXPECT_FALSE(gate.covered());
    // No screen is registered in this test, yet the gate still follows the lifecycle after this
    // call. Being covered takes a protected screen as well as a locked gate, so covered() stays
    // false even in the background.
    gate.observe();
    lifecycle(AppLifecycleState::paused);
    EXPECT_TRUE(gate.inBackground());
    EXPECT_FALSE(gate.unlocked());
    EXPECT_FALSE(gate.covered());
}

TEST_F(HiddenNotesAccessTest, InactiveDuringThePromptDoesNotLock) {
    gate.protect(&screen);
    QFuture<bool> unlocking = gate.unlock();
    EXPECT_TRUE(gate.authenticating());
    const int generation = gate.lockGeneration();
    // A system prompt can itself make the app inactive, so this state must not lock while a prompt
    // is open, or no unlock could succeed. Without a prompt the same state does lock, as the first
    // test shows.
    lifecycle(AppLifecycleState::inactive);
    EXPECT_EQ(gate.lockGeneration(), generation);
    lifecycle(AppLifecycleState::resumed);
    auth.answer(true);
    EXPECT_TRUE(waitFor(unlocking));
    EXPECT_TRUE(gate.unlocked());
    EXPECT_FALSE(gate.authenticating());
    EXPECT_FALSE(gate.lastError());
}

TEST_F(HiddenNotesAccessTest, PausedDuringThePromptFailsTheUnlock) {
    gate.protect(&screen);
    QFuture<bool> unlocking = gate.unlock();
    // Paused goes further than inactive: it spoils the unlock for good. Returning to the
    // foreground before the answer does not rescue it, and a passed prompt then counts as not
    // passed.
    lifecycle(AppLifecycleState::paused);
    lifecycle(AppLifecycleState::resumed);
    auth.answer(true);
    EXPECT_FALSE(waitFor(unlocking));
    EXPECT_FALSE(gate.unlocked());
    EXPECT_EQ(gate.lastError(), HiddenNotesAccess::kNotPassed);
    EXPECT_TRUE(gate.covered());
}

TEST_F(HiddenNotesAccessTest, PassedPromptWaitsBrieflyForTheForeground) {
    // Short, because the first half of the test lets this wait run out.
    gate.setResumeWait(std::chrono::milliseconds(40));
    gate.protect(&screen);

    // No return to the foreground in time: failed.
    QFuture<bool> unlocking = gate.unlock();
    // Inactive leaves the prompt valid, so the pass that follows is not refused at once but held
    // until the app resumes or the wait ends.
    lifecycle(AppLifecycleState::inactive);
    auth.answer(true);
    EXPECT_FALSE(waitFor(unlocking));
    EXPECT_FALSE(gate.unlocked());
    EXPECT_FALSE(gate.authenticating());
    EXPECT_EQ(gate.lastError(), HiddenNotesAccess::kNotPassed);

    // Back in front before the wait ends: granted.
    gate.setResumeWait(std::chrono::milliseconds(60000));
    unlocking = gate.unlock();
    auth.answer(true);
    // Delivers whatever the answer posted. If a pass were accepted without the foreground, the
    // future would be finished by the next line.
    drainPostedEvents();
    EXPECT_FALSE(unlocking.isFinished());
    EXPECT_TRUE(gate.authenticating());
    lifecycle(AppLifecycleState::resumed);
    EXPECT_TRUE(waitFor(unlocking, 1000));
    EXPECT_TRUE(gate.unlocked());
}

TEST_F(HiddenNotesAccessTest, ASecondUnlockDuringThePromptReturnsFalseAtOnce) {
    gate.protect(&screen);
    QFuture<bool> first = gate.unlock();
    QFuture<bool> second = gate.unlock();
    // An ASSERT, because result() on an unfinished future would block, and the prompt that could
    // end the wait is answered further down.
    ASSERT_TRUE(second.isFinished());
    EXPECT_FALSE(second.result());
    // The refused call opened no prompt of its own, so the answer below still reaches the first
    // unlock.
    EXPECT_EQ(auth.opened(), 1);
    EXPECT_TRUE(gate.authenticating());
    auth.answer(true);
    EXPECT_TRUE(waitFor(first));
}

TEST_F(HiddenNotesAccessTest, OutcomesOfThePrompt) {
    gate.protect(&screen);
    QFuture<bool> unlocking = gate.unlock();
    auth.answer(false);
    EXPECT_FALSE(waitFor(unlocking));
    EXPECT_EQ(gate.lastError(), HiddenNotesAccess::kNotPassed);

    unlocking = gate.unlock();
    EXPECT_FALSE(gate.lastError());  // cleared when the prompt opens
    // An authenticator that throws does not make the unlock throw: the caller gets false, and
    // lastError() tells a prompt that could not be shown from one that was not passed.
    auth.fail();
    EXPECT_FALSE(waitFor(unlocking));
    EXPECT_FALSE(gate.unlocked());
    EXPECT_FALSE(gate.authenticating());
    EXPECT_EQ(gate.lastError(), HiddenNotesAccess::kUnavailable);

    // A lock requested while the prompt is open wins over a pass.
    unlocking = gate.unlock();
    // The gate is already locked here, yet the call still counts: the pass that arrives afterwards
    // is refused.
    gate.lock();
    auth.answer(true);
    EXPECT_FALSE(waitFor(unlocking));
    EXPECT_EQ(gate.lastError(), HiddenNotesAccess::kNotPassed);
}

TEST_F(HiddenNotesAccessTest, ReleasingTheLastProtectedScreenLocks) {
    QObject other;
    gate.protect(&screen);
    gate.protect(&other);
    // One unlock serves both screens, since the gate holds a single lock and not one for each
    // screen.
    grant();
    const int generation = gate.lockGeneration();
    gate.release(&screen);
    EXPECT_TRUE(gate.unlocked());  // another protected screen remains
    EXPECT_EQ(gate.lockGeneration(), generation);
    EXPECT_TRUE(gate.isProtected(&other));

    gate.release(&other);
    EXPECT_FALSE(gate.unlocked());
    EXPECT_EQ(gate.protectedCount(), 0);
    EXPECT_FALSE(gate.covered());
    EXPECT_EQ(gate.lockGeneration(), generation + 1);

    // A screen that was never registered, while locked and idle: nothing happens.
    gate.release(&screen);
    EXPECT_EQ(gate.lockGeneration(), generation + 1);

    // One that unlocked and left before registering: locked again.
    grant();
    gate.release(&screen);
    EXPECT_FALSE(gate.unlocked());
    // One step came from releasing the other screen and one from this release. The release in
    // between, made while locked and idle, added none.
    EXPECT_EQ(gate.lockGeneration(), generation + 2);
}

TEST_F(HiddenNotesAccessTest, ProtectingAgainKeepsThePlaceAndTakesTheNewCallback) {
    QObject other;
    std::vector<QString> asked;
    gate.protect(&screen, [&] {
        asked.push_back(QStringLiteral("old"));
        return engine::readyFuture(true);
    });
    gate.protect(&other, [&] {
        asked.push_back(QStringLiteral("other"));
        return engine::readyFuture(true);
    });
    // Protecting a screen again replaces its callback but keeps its position, so this one still
    // counts as older than the other.
    gate.protect(&screen, [&] {
        asked.push_back(QStringLiteral("new"));
        return engine::readyFuture(true);
    });
    // leave() asks from the newest registration to the oldest. Had the second protect() moved the
    // screen to the end, the order would be new, other. These callbacks never call release(), so
    // the count of 0 below shows that the gate itself drops a screen that answered true.
    waitFor(gate.leave());
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("other"), QStringLiteral("new")}));
    EXPECT_EQ(gate.protectedCount(), 0);
}

TEST_F(HiddenNotesAccessTest, CloseStopsAtTheOlderScreenThatCannotSave) {
    FakeScreen older(gate, false);
    FakeScreen newer(gate, true);
    older.protect();
    newer.protect();
    const int generation = gate.lockGeneration();

    // The newer screen is asked first, and its true lets the walk go on to the older one, whose
    // false ends it. The future carries no value, so the reason is read from lastError().
    QFuture<void> leaving = gate.leave();
    waitFor(leaving);
    EXPECT_EQ(newer.asked, 1);
    EXPECT_EQ(older.asked, 1);
    EXPECT_FALSE(gate.isProtected(&newer));
    EXPECT_TRUE(gate.isProtected(&older));
    EXPECT_EQ(gate.lastError(), HiddenNotesAccess::kNotSaved);
    EXPECT_FALSE(gate.leaving());
    EXPECT_TRUE(gate.covered());
    // Closing the newer screen while locked released it, but the older one keeps the
    // gate as it was: only a full close locks.
    EXPECT_EQ(gate.lockGeneration(), generation);
}

TEST_F(HiddenNotesAccessTest, CloseWithEveryScreenClosedLocks) {
    FakeScreen first(gate, true);
    first.protect();
    QObject plain;  // registered without a callback: the walk stops there
    gate.protect(&plain);
    waitFor(gate.leave());
    // The plain screen was registered last and is therefore met first; the walk ends there, before
    // the saving screen is asked.
    EXPECT_EQ(first.asked, 0);
    EXPECT_EQ(gate.lastError(), HiddenNotesAccess::kNotSaved);

    gate.release(&plain);
    // Read after the plain screen is gone, so a lock caused by that release is not counted.
    const int generation = gate.lockGeneration();
    waitFor(gate.leave());
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(gate.protectedCount(), 0);
    // Only a rise is required, as the screen releases itself within the walk and the exact number
    // of locks on the way is left open.
    EXPECT_GT(gate.lockGeneration(), generation);
    EXPECT_FALSE(gate.leaving());
}

TEST_F(HiddenNotesAccessTest, CloseIsRefusedDuringThePromptAndPassesACallbacksFailureOn) {
    gate.protect(&screen, [] { return engine::failedFuture<bool>(std::runtime_error("disk gone")); });
    QFuture<bool> unlocking = gate.unlock();
    // With a prompt open, leave() finishes at once and does not start closing. It has to be tried
    // again after the prompt is answered.
    QFuture<void> refused = gate.leave();
    EXPECT_TRUE(refused.isFinished());
    EXPECT_FALSE(gate.leaving());
    auth.answer(false);
    waitFor(unlocking);

    QFuture<void> leaving = gate.leave();
    // The callback's exception travels through the future of leave() and is thrown again here. The
    // gate must still reset leaving(), or later closes would find it busy, and it keeps the
    // screen, which has not closed.
    EXPECT_THROW(waitFor(leaving), std::runtime_error);
    EXPECT_FALSE(gate.leaving());
    EXPECT_TRUE(gate.isProtected(&screen));
}

TEST_F(HiddenNotesAccessTest, DisposeEndsAWaitingUnlockAndFallsSilent) {
    gate.protect(&screen);
    int notified = 0;
    QObject::connect(&gate, &HiddenNotesAccess::changed, [&] { ++notified; });
    QFuture<bool> unlocking = gate.unlock();
    // Brings the unlock into its waiting state: the prompt has passed, but the app is not in
    // front, so the future stays open.
    lifecycle(AppLifecycleState::inactive);
    auth.answer(true);
    drainPostedEvents();
    ASSERT_FALSE(unlocking.isFinished());  // waiting for the foreground
    // Forgets the notifications from opening and answering the prompt, so the check at the end
    // covers dispose() and what follows it.
    notified = 0;
    gate.dispose();
    // Disposing answers the waiting unlock with false, so its caller is not left with a future
    // that never finishes.
    EXPECT_FALSE(waitFor(unlocking, 1000));
    // Both this change and the lock() after it would notify on a gate that is still in use.
    lifecycle(AppLifecycleState::paused);
    gate.lock();
    EXPECT_EQ(notified, 0);
}

// A view that locks the gate while it paints, as a rebuild in the middle of a frame would.
class LockingView : public QWidget {
public:
    explicit LockingView(HiddenNotesAccess& gate) : gate_(gate) { resize(40, 40); }
    // Stays at -1 until the first paint. Only that paint locks, since a repaint that locked again
    // would add notifications and spoil the final count.
    int seenWhilePainting = -1;
    // Has to be set before the view is shown, because paintEvent() reads through it without a
    // check.
    int* notified = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (seenWhilePainting < 0) {
            const int before = *notified;
            gate_.lock();
            // Holds how many notifications arrived inside this paint, not the total: 0 means the
            // gate held its signal back.
            seenWhilePainting = *notified - before;
        }
    }

private:
    HiddenNotesAccess& gate_;
};

TEST_F(HiddenNotesAccessTest, NotificationsInsideAFrameComeJustAfterIt) {
    int notified = 0;
    QObject::connect(&gate, &HiddenNotesAccess::changed, [&] { ++notified; });
    // The gate has never been unlocked here, yet lock() still notifies.
    gate.lock();
    EXPECT_EQ(notified, 1);  // outside a frame: at once
    // Clears what the first lock may have posted, so that it cannot mix with the count taken
    // during the frame.
    drainPostedEvents();

    LockingView view(gate);
    view.notified = &notified;
    view.show();
    // show() only schedules painting, so the event loop has to run before the view has a result.
    ASSERT_TRUE(waitUntil([&] { return view.seenWhilePainting >= 0; }));
    EXPECT_EQ(view.seenWhilePainting, 0);
    // One notification from the lock outside the frame and one delayed from the paint make 2.
    // Draining once more afterwards shows that the delayed one is not repeated.
    EXPECT_TRUE(waitUntil([&] { return notified == 2; }));
    drainPostedEvents();
    EXPECT_EQ(notified, 2);
}

// The platform prompt over the local-authentication channel, answered by the test.
TEST(HiddenNotesPlatformPrompt, DecidesFromTheReaderTheFingersAndTheAnswer) {
    const QCborArray fingerprint{QStringLiteral("fingerprint")};
    struct Case {
        const char* name;
        bool channel;
        bool canCheck;
        QCborArray enrolled;
        engine::MethodResult answer;
        bool unlocked;
        std::optional<QString> error;
        // How many channel calls are expected. They go in the order canCheckBiometrics,
        // getEnrolledBiometrics, authenticate, and a negative reply ends the sequence: with a
        // reader but an empty finger list, the first two are made and authenticate is not, so 2.
        int calls;
    };
    const std::vector<Case> cases{
        {"passed", true, true, fingerprint, engine::MethodResult::success(true), true, std::nullopt, 3},
        {"not passed", true, true, fingerprint, engine::MethodResult::success(false), false,
         HiddenNotesAccess::kNotPassed, 3},
        {"no reader", true, false, fingerprint, engine::MethodResult::success(true), false,
         HiddenNotesAccess::kNotPassed, 1},
        {"no finger", true, true, QCborArray(), engine::MethodResult::success(true), false,
         HiddenNotesAccess::kNotPassed, 2},
        {"refused", true, true, fingerprint, engine::MethodResult::error(QStringLiteral("NotAvailable")), false,
         HiddenNotesAccess::kUnavailable, 3},
        {"no plug-in", false, true, fingerprint, engine::MethodResult::success(true), false,
         HiddenNotesAccess::kNotPassed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new platform for each case keeps the recorded calls of one case out of the next one's
        // count.
        testing_support::FakePlatform platform;
        const QString channel = QString::fromLatin1(engine::channels::kLocalAuth);
        // Without an answer installed, the channel behaves as if no plug-in were there. The unlock
        // must then end as not passed and not throw.
        if (c.channel) {
            platform.answer(channel, [c](const engine::MethodCall& call) {
                if (call.method == QLatin1String("canCheckBiometrics"))
                    return engine::MethodResult::success(c.canCheck);
                if (call.method == QLatin1String("getEnrolledBiometrics"))
                    return engine::MethodResult::success(c.enrolled);
                if (call.method == QLatin1String("authenticate"))
                    return c.answer;
                return engine::MethodResult::notImplemented();
            });
        }
        HiddenNotesAccess gate{[] { return HiddenNotesAccess::nativeAuthenticate(); }};
        QObject screen;
        gate.protect(&screen);
        EXPECT_EQ(waitFor(gate.unlock()), c.unlocked);
        EXPECT_EQ(gate.lastError(), c.error);
        const QList<engine::MethodCall> calls = platform.calls(channel);
        EXPECT_EQ(calls.size(), c.calls);
        // Only a sequence that got as far as authenticate has a third call whose options can be
        // read.
        if (calls.size() == 3) {
            const QCborMap options = calls[2].arguments.toMap();
            EXPECT_EQ(options.value(QStringLiteral("localizedReason")).toString(), HiddenNotesAccess::kReason);
            EXPECT_TRUE(options.value(QStringLiteral("biometricOnly")).toBool());
            // The default of true makes a missing option fail the check, so this proves that false
            // was really sent. The options expected to be true use the default of false for the
            // same reason.
            EXPECT_FALSE(options.value(QStringLiteral("useErrorDialogs")).toBool(true));
            EXPECT_FALSE(options.value(QStringLiteral("stickyAuth")).toBool(true));
            EXPECT_TRUE(options.value(QStringLiteral("sensitiveTransaction")).toBool());
        }
    }
}

}  // namespace
