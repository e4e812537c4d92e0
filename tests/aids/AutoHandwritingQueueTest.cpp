// The automatic conversion queue driven by a clock advanced by hand and a recogniser whose
// answers the test gives when it likes.

#include "aids/AutoHandwritingQueue.h"

#include "engine/Futures.h"
#include "model/DrawingLayer.h"

#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Drives the automatic conversion queue without real time or a real recogniser. The queue owns a
// ManualClock, whose State the Harness also holds, so a test can read the pending delay and fire
// the callback itself. Strokes go from write() into the queue, tick() makes the queue send them to
// the recognise callback, and answer() completes the promise kept there. What the queue does next
// shows in the replaced list and the failure count. A promise exists only after a tick has sent a
// batch, so tick() has to come before answer().
class ManualClock final : public HandwritingClock {
public:
    struct State {
        int ms = -1;  // -1: nothing pending
        std::function<void()> due;
    };
    explicit ManualClock(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void start(int ms, std::function<void()> due) override {
        // A second start overwrites the delay and the callback, so at most one callback is
        // pending, as with a restarted single-shot timer.
        state_->ms = ms;
        state_->due = std::move(due);
    }
    void stop() override {
        state_->ms = -1;
        state_->due = {};
    }

private:
    std::shared_ptr<State> state_;
};

// Ten short rounds rather than one, so that work posted by a continuation in one round still runs
// in a later one.
void settle() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The callbacks capture this, so a Harness has to stay where it was built. The queue is declared
// after the lists and counters its callbacks touch and is therefore destroyed before them.
struct Harness {
    std::shared_ptr<ManualClock::State> clock = std::make_shared<ManualClock::State>();
    QList<QList<InkPtr>> recognised;
    // Filled in the same callback as recognised, so answers[i] belongs to the batch recognised[i].
    QList<std::shared_ptr<QPromise<QString>>> answers;
    QList<std::pair<QList<InkPtr>, QString>> replaced;
    int failures = 0;
    bool pageFree = true;
    std::unique_ptr<AutoHandwritingQueue> queue;
    NotePagePtr page = std::make_shared<NotePage>();

    Harness() {
        AutoHandwritingQueue::Callbacks callbacks;
        callbacks.recognise = [this](const QList<InkPtr>& strokes) {
            recognised.append(strokes);
            answers.append(engine::startedPromise<QString>());
            return answers.last()->future();
        };
        callbacks.replace = [this](const NotePagePtr&, const QList<InkPtr>& strokes, const QString& text, const QString&) {
            replaced.append({strokes, text});
            // The replacement counts as done at once; just the recognition is left open for the
            // test to finish.
            return engine::readyFuture();
        };
        callbacks.pageCheck = [this](const NotePagePtr&) { return pageFree; };
        callbacks.failed = [this] { ++failures; };
        queue = std::make_unique<AutoHandwritingQueue>(callbacks, std::make_unique<ManualClock>(clock));
        queue->setEnabled(true);
    }
    // Puts the stroke on the page without telling the queue; tests that need a separate pen-up
    // call add() themselves.
    InkPtr stroke(const NotePagePtr& on, double x = 10, const QString& layer = QStringLiteral("base")) {
        auto ink = std::make_shared<Ink>(QList<QPointF>{{x, 10}, {x + 20, 30}}, 0xFF000000, 3, InkOptions{.layerId = layer});
        on->ink.append(ink);
        return ink;
    }
    // One whole pen stroke: pause() is the pen going down and add() the pen coming up.
    InkPtr write(double x = 10) {
        InkPtr ink = stroke(page, x);
        queue->pause();
        queue->add(page, ink);
        return ink;
    }
    // The pending second passes.
    void tick() {
        // A fatal assertion leaves tick() alone, so the test goes on after it, but the callback is
        // not run.
        ASSERT_EQ(clock->ms, AutoHandwritingQueue::kDelayMs);
        // The callback is copied and the clock marked idle before the call, because the callback
        // may itself start or stop the clock. Clearing ms afterwards would wipe out a new start.
        auto due = clock->due;
        clock->ms = -1;
        due();
    }
    // The future needs both the result and finish(); settle() then lets the queue's continuation
    // run before the test looks.
    void answer(int i, const QString& text) {
        answers[i]->addResult(text);
        answers[i]->finish();
        settle();
    }
};

}  // namespace

TEST(AutoHandwritingQueue, ThreeStrokesFormOneBatchOneSecondAfterTheThird) {
    Harness h;
    const InkPtr a = h.write(), b = h.write(40), c = h.write(80);
    // Time moves only through tick(), so nothing can have been sent yet.
    EXPECT_TRUE(h.recognised.isEmpty());
    h.tick();
    ASSERT_EQ(h.recognised.size(), 1);
    EXPECT_EQ(h.recognised[0], QList<InkPtr>({a, b, c}));
    EXPECT_TRUE(h.queue->running());
    h.answer(0, QStringLiteral("十口川"));
    ASSERT_EQ(h.replaced.size(), 1);
    EXPECT_EQ(h.replaced[0].second, QStringLiteral("十口川"));
    EXPECT_TRUE(h.queue->queued().isEmpty());
    EXPECT_EQ(h.queue->page(), nullptr);
    EXPECT_FALSE(h.queue->running());
    // The finished batch leaves no delay behind that would send an empty queue.
    EXPECT_EQ(h.clock->ms, -1);
}

TEST(AutoHandwritingQueue, AnotherPageOrLayerStartsANewBatch) {
    Harness h;
    h.write();
    auto other = std::make_shared<NotePage>();
    const InkPtr there = h.stroke(other);
    h.queue->add(other, there);
    EXPECT_EQ(h.queue->queued(), QList<InkPtr>({there}));
    EXPECT_EQ(h.queue->page(), other);
    // Same page, but layer "second" instead of "base": the batch holding there gives way to one
    // holding only layered.
    const InkPtr layered = h.stroke(other, 50, QStringLiteral("second"));
    h.queue->add(other, layered);
    EXPECT_EQ(h.queue->queued(), QList<InkPtr>({layered}));
    // The same stroke twice is queued once.
    h.queue->add(other, layered);
    EXPECT_EQ(h.queue->queued().size(), 1);
}

TEST(AutoHandwritingQueue, PenDownDuringRecognitionDropsTheAnswerAndSendsAllTogetherLater) {
    Harness h;
    const InkPtr a = h.write();
    h.tick();
    h.queue->pause();  // pen-down
    // The answer belongs to a batch that the pen-down has made stale, so it is dropped while a
    // stays queued; the second request below carries a and b together.
    h.answer(0, QStringLiteral("十"));
    EXPECT_TRUE(h.replaced.isEmpty());
    const InkPtr b = h.stroke(h.page, 40);
    h.queue->add(h.page, b);  // pen-up
    h.tick();
    ASSERT_EQ(h.recognised.size(), 2);
    EXPECT_EQ(h.recognised[1], QList<InkPtr>({a, b}));
}

TEST(AutoHandwritingQueue, AnEmptyAnswerKeepsTheStrokesAsInkAndDropsThemFromTheQueue) {
    Harness h;
    const InkPtr drawing = h.write();
    h.tick();
    // Two spaces count as an empty answer, and an empty answer is reported as a failure.
    h.answer(0, QStringLiteral("  "));
    EXPECT_EQ(h.failures, 1);
    EXPECT_TRUE(h.replaced.isEmpty());
    EXPECT_TRUE(h.queue->queued().isEmpty());
    EXPECT_TRUE(h.page->ink.contains(drawing));
    // Later writing is sent alone, so one drawing never blocks or swallows it.
    const InkPtr writing = h.write(40);
    h.tick();
    ASSERT_EQ(h.recognised.size(), 2);
    EXPECT_EQ(h.recognised[1], QList<InkPtr>({writing}));
    h.answer(1, QStringLiteral("口"));
    ASSERT_EQ(h.replaced.size(), 1);
    EXPECT_EQ(h.replaced[0].first, QList<InkPtr>({writing}));
}

TEST(AutoHandwritingQueue, AnEditedErasedOrBusyBatchEmptiesTheQueueWithoutReplacing) {
    // Each change happens between sending and answering. The moved case edits the same Ink object,
    // from (10, 10) to (99, 99), so comparing pointers would not notice it.
    const struct {
        const char* name;
        std::function<void(Harness&, const InkPtr&)> change;
    } cases[] = {
        {"moved", [](Harness&, const InkPtr& ink) { ink->points.set(0, QPointF(99, 99)); }},
        {"erased", [](Harness& h, const InkPtr& ink) { h.page->ink.removeAll(ink); }},
        {"writing in progress", [](Harness& h, const InkPtr&) { h.pageFree = false; }},
    };
    for (const auto& c : cases) {
        Harness h;
        const InkPtr ink = h.write();
        h.tick();
        c.change(h, ink);
        h.answer(0, QStringLiteral("十"));
        EXPECT_TRUE(h.replaced.isEmpty()) << c.name;
        EXPECT_TRUE(h.queue->queued().isEmpty()) << c.name;
        // Unlike an empty answer, a batch overtaken by a change is given up silently.
        EXPECT_EQ(h.failures, 0) << c.name;
    }
}

TEST(AutoHandwritingQueue, FailuresCancelAndReportSwitchingOffDropsTheAnswer) {
    Harness h;
    h.write();
    h.tick();
    // answer() can only deliver text, so the exception is set and the promise finished by hand.
    h.answers[0]->setException(std::make_exception_ptr(std::runtime_error("channel")));
    h.answers[0]->finish();
    settle();
    EXPECT_EQ(h.failures, 1);
    EXPECT_TRUE(h.queue->queued().isEmpty());

    h.write();
    h.tick();
    h.queue->setEnabled(false);
    h.answer(1, QStringLiteral("十"));
    EXPECT_TRUE(h.replaced.isEmpty());
    EXPECT_TRUE(h.queue->queued().isEmpty());
    // Still the one failure from the first half: switching off is not reported as an error.
    EXPECT_EQ(h.failures, 1);
}

TEST(AutoHandwritingQueue, NothingHappensAfterDispose) {
    Harness h;
    h.write();
    h.queue->dispose();
    EXPECT_EQ(h.clock->ms, -1);
    // The stroke does reach the page, but a disposed queue neither holds it nor starts the clock.
    h.queue->add(h.page, h.stroke(h.page));
    EXPECT_EQ(h.clock->ms, -1);
    EXPECT_TRUE(h.queue->queued().isEmpty());
    h.queue->flush();
    EXPECT_TRUE(h.recognised.isEmpty());
}
