/*
 * Gathers the ids of changed pages and writes them through the library, keeping the writes away
 * from a pen at work. persist moves ids from dirtyPageIds_ to saveQueue_, then arms the two waits
 * or calls flushSaves, which keeps a single drain loop running. A pass takes the whole queue; the
 * loop ends when nothing is pending, a contact is in the way or a write fails. manualSave and
 * saveBeforeClose run a forced persist and then read allSaved_ for the outcome. Callbacks on
 * futures hold a QPointer, because the queue may be destroyed before a write ends.
 */
#include "editor/SaveQueue.h"

#include "documents/NoteActivity.h"
#include "editor/EditorDocument.h"
#include "editor/EditorTextEditing.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/AppClock.h"
#include "model/Library.h"

#include <QList>
#include <QPointer>

#include <utility>

namespace notes {

namespace {

void finishVoid(const std::shared_ptr<QPromise<void>>& promise) { promise->finish(); }

}  // namespace

SaveQueue::SaveQueue(SaveQueueView view) : view_(std::move(view)) {}

// Defined here because unique_ptr<AppTimer> needs the complete type to destroy it, and the header
// only declares AppTimer.
SaveQueue::~SaveQueue() = default;

// Ids can outlive their pages, so callers have to handle the null returned for an unknown id or a
// missing notebook.
NotePagePtr SaveQueue::pageById(const QString& pageId) const {
    if (view_.notebook)
        for (const NotePagePtr& page : std::as_const(view_.notebook->pages))
            if (page->id == pageId)
                return page;
    return {};
}

void SaveQueue::pointerWentDown() {
    // Counted even when no mark is showing: manualSave compares counts to learn whether a pointer
    // went down during its save.
    ++pointerDownCount_;
    if (savedMark_)
        view_.change([this] { savedMark_ = false; });
}

void SaveQueue::startPenUpWait(int milliseconds) {
    penUpWaitMs_ = milliseconds;
    // Assigning drops the wait already running, so the delay counts from the latest call.
    penUpTimer_ = AppClock::current().startTimer(milliseconds, [this] {
        // The timer that called is spent.
        const std::unique_ptr<AppTimer> spent = std::move(penUpTimer_);
        // flushAfterPenUp resets penUpTimer_ and may start a new one; held in the local, the timer
        // whose callback is running survives that.
        flushAfterPenUp();
    });
}

void SaveQueue::startMaxWait() {
    maxWaitTimer_ = AppClock::current().startTimer(kMaxSaveWaitMs, [this] {
        // The timer that called is spent.
        const std::unique_ptr<AppTimer> spent = std::move(maxWaitTimer_);
        // Stays set if a contact blocks the flush, so a later deferred persist writes at once when
        // the contact is gone instead of waiting again.
        saveWaitExpired_ = true;
        flushAfterPenUp();
    });
}

bool SaveQueue::persistingDue() const {
    if (!view_.document || !view_.textEdit)
        return true;
    return view_.textEdit->editedText() || view_.document->page()->id != view_.document->visitedPageId();
}

QFuture<void> SaveQueue::persist(const PersistOptions& options) {
    if (savedMark_ && view_.shown())
        view_.change([this] { savedMark_ = false; });
    ++editRevision_;
    ++saveRevision_;
    if (view_.persisting && persistingDue())
        view_.persisting();

    // Joined after persisting() has run, so a page marked dirty there still belongs to this save.
    saveQueue_.unite(dirtyPageIds_);
    for (const QString& id : std::as_const(dirtyPageIds_)) {
        const NotePagePtr changed = pageById(id);
        // An id without a page stays in saveQueue_; just the work on the page itself is skipped.
        if (!changed)
            continue;
        changed->searchText.clear();
        changed->searchFingerprint.clear();
        // The recent-activity record of the edit waits for the write that takes the page.
        editedPages_.removeOne(id);
        // Removing before appending keeps an id once, at its latest edit: A, B, then A again gives
        // B, A.
        editedPages_.append(id);
    }
    dirtyPageIds_.clear();
    // Cleared before the auto-save test below, so with auto-save off saveBeforeClose still sees
    // unsaved changes and asks.
    if (allSaved_ && view_.shown())
        view_.change([this] { allSaved_ = false; });

    // Without auto-save the pages wait for a forced save; without a catalogue there is
    // nowhere to write them. Their edits are recorded at once.
    if ((!view_.notebook->autoSave && !options.force) || !view_.library) {
        // The ids remain in saveQueue_ for a later forced save. The finished future returned here
        // does not mean that anything was written.
        recordEdits();
        return engine::readyFuture();
    }

    savePending_ = true;
    if (options.force && options.compact)
        fullSavePending_ = true;
    // Lets the next pass go ahead despite a contact; the pass that uses it clears it.
    if (options.force)
        saveForced_ = true;

    if (options.defer && !options.force) {
        if (!deferredSave_)
            deferredSave_ = engine::startedPromise<void>();
        const QFuture<void> waiting = deferredSave_->future();
        // Persists at 0, 400 and 800 ms each restart the 500 ms wait, but the maximum wait begun
        // at 0 is left alone and ends at 2000 ms. Once that has expired and no contact blocks,
        // control falls through to the flush, which settles the shared deferredSave_.
        if (!saveWaitExpired_ || view_.saveBlockedByContact(false)) {
            startPenUpWait(kPenUpSaveDelayMs);
            if (!maxWaitTimer_)
                startMaxWait();
            return waiting;
        }
    }
    return flushSaves();
}

void SaveQueue::flushAfterPenUp() {
    // The maximum wait also leads here, possibly while the pen-up wait is still running.
    penUpTimer_.reset();
    if (!view_.shown())
        return;
    if (!view_.saveBlockedByContact(false)) {
        maxWaitTimer_.reset();
        flushSaves();
        return;
    }
    // The maximum wait, if running, is left as it is; the blocked save is tried again after the
    // shorter retry.
    startPenUpWait(kSaveRetryMs);
}

QFuture<void> SaveQueue::flushSaves() {
    // A held flush leaves the queue and savePending_ as they are. Releasing the hold does not
    // write by itself: flushSaves has to be called again, or the pages wait for the next persist.
    if (savesHeld_)
        return engine::readyFuture();
    penUpTimer_.reset();
    maxWaitTimer_.reset();
    // Callers join the running loop. What they queued during its write is taken by the following
    // pass, and the shared future ends after that.
    if (runningDrain_)
        return QFuture<void>(*runningDrain_);

    // The loop's future as callers see it: it ends after the bookkeeping below, so that
    // a caller resuming from it finds runningDrain cleared and deferredSave settled.
    auto flushed = engine::startedPromise<bool>();
    // Set before drainSaves starts, so that a flush requested from within the first pass joins
    // this loop rather than opening a second one.
    runningDrain_ = flushed->future();
    QPointer<SaveQueue> guard(this);
    engine::whenDone(drainSaves(), [guard, flushed](QFuture<bool> done) {
        std::exception_ptr error;
        bool ok = false;
        try {
            ok = engine::takeResult(done);
        } catch (...) {
            error = std::current_exception();
        }
        if (guard) {
            guard->runningDrain_.reset();
            // A loop that gave way to the pen leaves the deferred callers waiting.
            if ((error || !guard->savePending_) && guard->deferredSave_) {
                // Deferred callers are completed after a failed write too, and without an error;
                // allSaved_ tells how it went.
                finishVoid(guard->deferredSave_);
                guard->deferredSave_.reset();
            }
        }
        if (error)
            flushed->setException(error);
        else
            flushed->addResult(ok);
        flushed->finish();
    });
    // The conversion drops the yes or no but still carries an exception.
    return QFuture<void>(flushed->future());
}

QFuture<bool> SaveQueue::drainSaves() {
    auto promise = engine::startedPromise<bool>();
    drainPass(promise);
    return promise->future();
}

// Each pass starts the next from the callback of its write, so two writes of this queue never
// overlap. The promise is settled once, by the pass that ends the loop.
void SaveQueue::drainPass(const std::shared_ptr<QPromise<bool>>& promise) {
    if (!view_.shown() || !savePending_ || !view_.library) {
        finishDrain(promise, true);
        return;
    }
    // Contacts across pages count here but not in flushAfterPenUp, so a flush begun there can
    // still give way. savePending_ stays true, which keeps allSaved_ false and the deferred
    // callers waiting.
    if (!saveForced_ && view_.saveBlockedByContact(true)) {
        // Give way to the contact; poll until it has ended.
        saveWaitExpired_ = true;
        startPenUpWait(kSaveRetryMs);
        finishDrain(promise, true);
        return;
    }
    // The flags and the queue are emptied before the write starts. A persist during the write sets
    // them afresh, and that is how the next pass knows there is more to do; clearing them
    // afterwards would lose such a request.
    saveForced_ = false;
    saveWaitExpired_ = false;
    savePending_ = false;
    recordEdits();
    const bool full = std::exchange(fullSavePending_, false);
    const QSet<QString> ids = std::exchange(saveQueue_, {});
    const QFuture<bool> written =
        full ? view_.library->save(view_.notebook) : view_.library->savePages(view_.notebook, ids);
    QPointer<SaveQueue> guard(this);
    engine::whenDone(written, [guard, promise, ids, full](QFuture<bool> done) {
        // The queue is gone, but the promise must still finish or those waiting on it would hang.
        if (!guard) {
            promise->addResult(false);
            promise->finish();
            return;
        }
        const std::exception_ptr error = engine::failureOf(done);
        if (error || !engine::answeredYes(done)) {
            // Written again by the next save.
            guard->saveQueue_.unite(ids);
            if (full)
                guard->fullSavePending_ = true;
            guard->savePending_ = false;
            if (!error)
                return guard->finishDrain(promise, false);
            // A write that raised instead of answering: the loop fails with its error.
            if (guard->view_.shown())
                guard->view_.change([&] { guard->allSaved_ = false; });
            // This path bypasses finishDrain and its notice; manualSave shows its own when the
            // future carries an error.
            promise->setException(error);
            promise->finish();
            return;
        }
        // A request made while this pass was written is written by the next pass.
        guard->drainPass(promise);
    });
}

void SaveQueue::finishDrain(const std::shared_ptr<QPromise<bool>>& promise, bool ok) {
    if (view_.shown()) {
        // A pass that gave way to a contact ends with ok true but savePending_ still set, so
        // allSaved_ becomes false.
        view_.change([&] { allSaved_ = ok && !savePending_; });
        if (!ok)
            view_.notice(view_.library && view_.library->error() ? *view_.library->error() : kSaveFailedShort);
    }
    promise->addResult(ok);
    promise->finish();
}

QFuture<void> SaveQueue::manualSave(const ManualSaveSteps& steps) {
    if (manualSaving_)
        return engine::readyFuture();
    // Taken before the save starts: if it was 7 and a pointer goes down meanwhile, the count is 8
    // and the saved mark stays down.
    const int downCount = pointerDownCount_;
    view_.change([&] {
        manualSaving_ = true;
        savedMark_ = false;
        if (steps.begin)
            steps.begin();
    });
    const std::function<void()> endWatch = steps.watch ? steps.watch([this] {
        ++pointerDownCount_;
        savedMark_ = false;
    })
                                                       : std::function<void()>();
    auto promise = engine::startedPromise<void>();
    QPointer<SaveQueue> guard(this);
    // compact keeps its default of true, so the button writes the whole notebook, also with
    // auto-save off.
    engine::whenDone(persist(PersistOptions{.force = true}),
                     [guard, endWatch, confirmed = steps.confirmed, promise, downCount](QFuture<void> done) {
                         if (endWatch)
                             endWatch();
                         if (guard) {
                             // A write that answered no carries no error and was announced by
                             // finishDrain; allSaved_ is then false, so neither branch runs.
                             if (engine::failureOf(done)) {
                                 guard->view_.notice(kManualSaveFailed);
                             } else if (guard->view_.shown() && guard->allSaved_ &&
                                        guard->pointerDownCount_ == downCount) {
                                 guard->view_.change([&] { guard->savedMark_ = true; });
                                 if (confirmed)
                                     confirmed();
                             }
                             if (guard->view_.shown())
                                 guard->view_.change([&] { guard->manualSaving_ = false; });
                         }
                         promise->finish();
                     });
    return promise->future();
}

QFuture<bool> SaveQueue::saveBeforeClose(bool saveWithoutPrompt, const std::function<QFuture<bool>()>& ask) {
    auto answer = engine::startedPromise<bool>();
    auto finish = [answer](bool value) { engine::finishWith(answer, value); };
    QPointer<SaveQueue> guard(this);
    // A forced save, then whether everything is on disk.
    auto saveThenAnswer = [guard, finish](PersistOptions options) {
        // A finished save is not enough to close: a refused write or one that gave way leaves
        // allSaved_ false.
        engine::whenDone(guard->persist(options), [guard, finish](QFuture<void> saved) {
            finish(!engine::failureOf(saved) && guard && guard->view_.shown() && guard->allSaved_);
        });
    };

    if (!saveWithoutPrompt && !view_.notebook->autoSave) {
        if (allSaved_) {
            finish(true);
            return answer->future();
        }
        engine::whenDone(ask(), [guard, finish, saveThenAnswer](QFuture<bool> asked) {
            if (!engine::answeredYes(asked) || !guard || !guard->view_.shown())
                return finish(false);
            saveThenAnswer(PersistOptions{.force = true});
        });
        return answer->future();
    }
    // Each place a change can wait is checked, since one flag does not cover them: a failed write,
    // for instance, leaves savePending_ false but saveQueue_ filled. Without compact just the
    // queued pages are written, unless a full save is already pending.
    if (!allSaved_ || savePending_ || runningDrain_ || !dirtyPageIds_.isEmpty() || !saveQueue_.isEmpty())
        saveThenAnswer(PersistOptions{.compact = false, .force = true});
    else
        finish(allSaved_);
    return answer->future();
}

void SaveQueue::recordEdits() {
    if (editedPages_.isEmpty())
        return;
    // Emptied first, so an edit is recorded once even though persist, a pass and dispose all come
    // here. Without an activity list the waiting edits are dropped.
    const QList<QString> edited = std::exchange(editedPages_, {});
    NoteActivity* activity = view_.library ? qobject_cast<NoteActivity*>(&view_.library->activity()) : nullptr;
    if (!activity)
        return;
    for (const QString& id : edited)
        if (const NotePagePtr changed = pageById(id))
            activity->record(view_.notebook, changed, true);
}

void SaveQueue::dispose() {
    // The edits the editor made are on the recent-activity list whether or not their write ran.
    recordEdits();
    penUpTimer_.reset();
    maxWaitTimer_.reset();
    // Completing the promise releases the deferred callers; the queued pages are not written here.
    if (deferredSave_) {
        deferredSave_->finish();
        deferredSave_.reset();
    }
}

}  // namespace notes
