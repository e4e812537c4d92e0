/*
 * Collects strokes through add(), which restarts a wait whose end calls flush(). flush() sends a
 * copy of the queue to the recognise callback, checks the answer against the generation and the
 * strokes' fingerprint, and hands the text to replace. One batch runs at a time, marked by
 * running_ from the sending until finishBatch(), which starts a new wait if strokes are left to
 * send.
 */
#include "aids/AutoHandwritingQueue.h"

#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/AppClock.h"

#include <QPointer>

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>

namespace notes {

namespace {

// The application's clock, so a hand-moved clock drives the wait in tests of the editor.
class TimerClock final : public HandwritingClock {
public:
    void start(int ms, std::function<void()> due) override {
        timer_ = AppClock::current().startTimer(ms, [this, due = std::move(due)] {
            // The firing timer is kept until the next one fires: it is never destroyed
            // inside its own call.
            spent_ = std::move(timer_);
            // `due` may stop or start the clock again, as flush() does; both touch timer_, which
            // is empty by now, so the firing timer survives in spent_.
            due();
        });
    }
    void stop() override { timer_.reset(); }

private:
    std::unique_ptr<AppTimer> timer_;
    std::unique_ptr<AppTimer> spent_;
};

}  // namespace

std::unique_ptr<HandwritingClock> makeTimerClock() { return std::make_unique<TimerClock>(); }

QString handwritingFingerprint(const QList<InkPtr>& strokes) {
    boost::json::array list;
    for (const InkPtr& ink : strokes)
        list.emplace_back(ink->toJson());
    return QString::fromStdString(boost::json::serialize(list));
}

AutoHandwritingQueue::AutoHandwritingQueue(Callbacks callbacks, std::unique_ptr<HandwritingClock> clock)
    : callbacks_(std::move(callbacks)), clock_(std::move(clock)) {}

AutoHandwritingQueue::~AutoHandwritingQueue() { clock_->stop(); }

// A change of page or layer cancels the old queue first; comparing with the first stroke is enough
// because the queued ones share a layer. Adding a stroke twice queues it once but still restarts
// the wait, and adding also ends a pause.
void AutoHandwritingQueue::add(const NotePagePtr& page, const InkPtr& stroke) {
    if (!enabled_ || disposed_ || !page || !stroke)
        return;
    // A batch never mixes pages or drawing layers.
    if (page_ != page || (!queued_.isEmpty() && queued_.first()->layerId() != stroke->layerId()))
        cancel();
    page_ = page;
    if (!queued_.contains(stroke))
        queued_.append(stroke);
    resume();
}

// Starts the full wait over: strokes at 0, 600 and 1200 ms are flushed at 2200 ms.
void AutoHandwritingQueue::resume() {
    paused_ = false;
    clock_->stop();
    waiting_ = false;
    if (enabled_ && !disposed_ && !queued_.isEmpty()) {
        waiting_ = true;
        const QPointer<AutoHandwritingQueue> self(this);
        clock_->start(kDelayMs, [self] {
            if (self) {
                self->waiting_ = false;
                self->flush();
            }
        });
    }
}

// Keeps the queued strokes, unlike cancel(), so that resume() can send them later.
void AutoHandwritingQueue::pause() {
    paused_ = true;
    clock_->stop();
    waiting_ = false;
    ++generation_;
}

// Leaves running_ alone: a batch under way still ends in finishBatch(), which clears it.
void AutoHandwritingQueue::cancel() {
    clock_->stop();
    waiting_ = false;
    ++generation_;
    queued_.clear();
    page_.reset();
}

// Empties the queue even when the value stays the same.
void AutoHandwritingQueue::setEnabled(bool on) {
    cancel();
    enabled_ = on;
}

void AutoHandwritingQueue::dispose() {
    disposed_ = true;
    cancel();
}

// Called before sending and again when the answer arrives. Without a pageCheck callback the batch
// counts as changed, so nothing is sent.
bool AutoHandwritingQueue::unchanged(const NotePagePtr& page, const QList<InkPtr>& batch,
                                     const QString& fingerprint) const {
    if (!page || !callbacks_.pageCheck || !callbacks_.pageCheck(page))
        return false;
    for (const InkPtr& ink : batch)
        if (!page->ink.contains(ink) || !page->canEdit(*ink))
            return false;
    return handwritingFingerprint(batch) == fingerprint;
}

void AutoHandwritingQueue::flush() {
    clock_->stop();
    waiting_ = false;
    if (!enabled_ || disposed_ || paused_ || queued_.isEmpty() || !page_ || running_)
        return;
    const qint64 generation = ++generation_;
    // The batch, font and page are copied because strokes can be added and the font changed while
    // recognition runs.
    const QList<InkPtr> batch = queued_;
    const QString fingerprint = handwritingFingerprint(batch);
    const QString font = font_;
    const NotePagePtr page = page_;
    if (!unchanged(page, batch, fingerprint)) {
        cancel();
        return;
    }
    running_ = true;
    const QPointer<AutoHandwritingQueue> self(this);
    engine::whenDone(callbacks_.recognise(batch), self, [self, generation, batch, fingerprint, font, page](QFuture<QString> done) {
        AutoHandwritingQueue& queue = *self;
        if (!queue.current(generation)) {
            queue.finishBatch(generation, batch);
            return;
        }
        QString text;
        try {
            text = engine::takeResult(done);
        } catch (...) {
            // Drops strokes written in the meantime too, not just the failed batch.
            queue.cancel();
            if (queue.callbacks_.failed)
                queue.callbacks_.failed();
            queue.finishBatch(generation, batch);
            return;
        }
        if (!queue.unchanged(page, batch, fingerprint)) {
            queue.cancel();
            queue.finishBatch(generation, batch);
            return;
        }
        // The batch leaves the queue either way: an empty answer keeps its strokes as ink,
        // and they are not sent again with later writing.
        for (const InkPtr& ink : batch)
            queue.queued_.removeAll(ink);
        if (queue.queued_.isEmpty())
            queue.page_.reset();
        if (text.trimmed().isEmpty()) {
            if (queue.callbacks_.failed)
                queue.callbacks_.failed();
            queue.finishBatch(generation, batch);
            return;
        }
        // running_ stays true during the replacement, so no second batch starts while the page is
        // being changed.
        engine::whenDone(queue.callbacks_.replace(page, batch, text, font), self,
                         [self, generation, batch](QFuture<void> replaced) {
                             AutoHandwritingQueue& queue = *self;
                             if (engine::failureOf(replaced) && queue.current(generation)) {
                                 queue.cancel();
                                 if (queue.callbacks_.failed)
                                     queue.callbacks_.failed();
                             }
                             queue.finishBatch(generation, batch);
                         });
    });
}

// If C was added while batch A, B ran, its flush() returned early because of running_, so C needs
// a new wait here. A changed generation also calls for one: after a pause and resume, A and B are
// still queued and their answer was discarded.
void AutoHandwritingQueue::finishBatch(qint64 generation, const QList<InkPtr>& batch) {
    running_ = false;
    if (paused_ || !enabled_ || disposed_)
        return;
    bool newer = false;
    for (const InkPtr& ink : queued_)
        newer = newer || !batch.contains(ink);
    if (!current(generation) || newer)
        resume();
}

}  // namespace notes
