// The saving family of the editor state: changed pages go into the save queue and are
// written through the library, away from a pen that is writing; the save button; the save
// (and, without auto-save, the question) before the editor closes.

#include "editor/EditorScreenState.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"
#include "design/ToolStateNotice.h"
#include "documents/NoteActivity.h"
#include "editor/EditorRecording.h"
#include "editor/PointerDownWatch.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "model/NoteText.h"
#include "shell/NotesActionButton.h"

#include <QAbstractButton>
#include <QLabel>

namespace notes {

namespace {

// An exception taken out of the future counts as a no, so callers can test one bool. Code that
// must tell a raised error from a false answer asks engine::failureOf first, as drainPass() does.
bool succeeded(QFuture<bool> done) {
    try {
        return engine::takeResult(done);
    } catch (...) {
        return false;
    }
}

void finishVoid(const std::shared_ptr<QPromise<void>>& promise) { promise->finish(); }

// The close question: "保存して閉じる" answers true, "編集を続ける" false.
QWidget* closePrompt() {
    auto* message = new QLabel(EditorScreenState::kClosePromptMessage);
    message->setWordWrap(true);
    message->setObjectName(QStringLiteral("close-prompt-message"));
    auto* keepEditing = new NotesActionButton(NotesActionButton::Kind::Text, EditorScreenState::kClosePromptKeepEditing);
    keepEditing->setObjectName(QStringLiteral("close-keep-editing"));
    auto* save = new NotesActionButton(NotesActionButton::Kind::Filled, EditorScreenState::kClosePromptSave);
    save->setObjectName(QStringLiteral("close-save"));
    auto* dialog = new NotesSheetDialog(EditorScreenState::kClosePromptTitle, message, {keepEditing, save});
    dialog->setObjectName(QStringLiteral("close-prompt"));
    // The dialog is the context object of both connections, so Qt drops them when it is destroyed
    // and the captured pointer is not used afterwards.
    QObject::connect(keepEditing, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, false); });
    QObject::connect(save, &QAbstractButton::clicked, dialog, [dialog] { notesPopSheet(dialog, true); });
    return dialog;
}

}  // namespace

// The timers and persist() ask with false, drainPass() with true. A flush let through by
// flushAfterPenUp() can therefore still give way in drainPass() while a cross-page pointer is
// down.
bool EditorScreenState::saveBlockedByContact(bool crossPage) const {
    return router_.contactPointer() || zoomPanePointer || compassInk || (crossPage && crossPagePointer);
}

// Created on first use, so code that only cancels tests the member for null instead of calling
// this.
SaveTimer* EditorScreenState::savePenUpTimer() {
    if (!penUpTimer)
        penUpTimer = new SaveTimer(this);
    return penUpTimer;
}

SaveTimer* EditorScreenState::saveMaxWaitTimer() {
    if (!maxWaitTimer)
        maxWaitTimer = new SaveTimer(this);
    return maxWaitTimer;
}

// A cheap fingerprint of what lies on the page: a changed z, count or last element gives a
// different mark. One more stroke, say 4 to 5 in page.ink, is enough to make persist() bring the
// text box forward again.
EditorScreenState::ForwardMark EditorScreenState::forwardMarkOf(const NotePage& page, const NoteText& text) {
    return ForwardMark{&page,
                       &text,
                       text.z(),
                       page.ink.size(),
                       page.texts.size(),
                       page.ink.isEmpty() ? nullptr : page.ink.constLast().get(),
                       page.texts.isEmpty() ? nullptr : page.texts.constLast().get()};
}

// Takes in the changes first (visit, dirty pages, forward order), then decides whether to write
// now, later or not at all. The bookkeeping must stay above the early returns, because pages that
// are not written yet are remembered only through saveQueue.
QFuture<void> EditorScreenState::persist(const PersistOptions& options) {
    if (savedMark && mounted_)
        setState([this] { savedMark = false; });
    ++editRevision;
    ++saveRevision;

    const NotePagePtr current = page();
    NoteActivity* activity =
        screen_.library ? qobject_cast<NoteActivity*>(&screen_.library->activity()) : nullptr;
    // Runs once per change of page, not on each persist, because visitedPageId is updated inside.
    if (current->id != visitedPageId) {
        prioritizePdfPage(int(current->pdfPage.value_or(1)));
        visitedPageId = current->id;
        if (recordingSession)
            recordingSession->visitPage(current->id);
        if (activity)
            activity->record(screen_.notebook, current);
    }

    const bool editingHere = editedText && current->texts.contains(editedText);
    if (editingHere)
        dirtyPageIds.insert(current->id);
    // The queue is a set, so a page changed several times before a write is queued once. It is
    // filled before the auto-save test, so a later forced save finds these pages.
    saveQueue.unite(dirtyPageIds);
    for (const QString& id : std::as_const(dirtyPageIds)) {
        const int found = pageIndexOf(id);
        // An id whose page is no longer in the notebook is skipped here but stays in saveQueue.
        if (found < 0)
            continue;
        const NotePagePtr& changed = screen_.notebook->pages[found];
        changed->searchText.clear();
        changed->searchFingerprint.clear();
        if (activity)
            activity->record(screen_.notebook, changed, true);
    }
    dirtyPageIds.clear();
    if (editingHere) {
        // Typing brings the box forward at every keystroke; while nothing on the page has
        // changed since the last time, it is still on top.
        if (!forwardMark_ || *forwardMark_ != forwardMarkOf(*current, *editedText)) {
            current->bringForward(*editedText);
            // Taken after bringForward(), since that call can itself change the z or the order the
            // mark records; a mark taken before it would not match next time.
            forwardMark_ = forwardMarkOf(*current, *editedText);
        }
    }
    if (allSaved && mounted_)
        setState([this] { allSaved = false; });

    // Without auto-save the pages wait for a forced save; without a catalogue there is
    // nowhere to write them.
    if ((!screen_.notebook->autoSave && !options.force) || !screen_.library)
        return engine::readyFuture();

    savePending = true;
    if (options.force && options.compact)
        fullSavePending = true;
    if (options.force)
        saveForced = true;

    // Deferred callers share one promise, settled in flushSaves() when the loop ends with nothing
    // pending or with an error. A forced request does not wait here.
    if (options.defer && !options.force) {
        if (!deferredSave)
            deferredSave = engine::startedPromise<void>();
        const QFuture<void> waiting = deferredSave->future();
        if (!saveWaitExpired || saveBlockedByContact(false)) {
            savePenUpTimer()->start(kPenUpSaveDelayMs, [this] { flushAfterPenUp(); });
            // Each deferred request starts the pen-up delay anew, while the maximum wait is
            // started only when idle. With three quick requests the first one fixes the latest
            // moment and the third one fixes the pen-up delay.
            if (!saveMaxWaitTimer()->isActive())
                maxWaitTimer->start(kMaxSaveWaitMs, [this] {
                    saveWaitExpired = true;
                    flushAfterPenUp();
                });
            return waiting;
        }
    }
    return flushSaves();
}

// Reached from the pen-up delay, the maximum wait and the retry poll alike. While a contact blocks
// saving it re-arms itself every kSaveRetryMs; the maximum wait is cancelled only once the flush
// goes ahead.
void EditorScreenState::flushAfterPenUp() {
    if (penUpTimer)
        penUpTimer->cancel();
    if (!mounted_)
        return;
    if (!saveBlockedByContact(false)) {
        if (maxWaitTimer)
            maxWaitTimer->cancel();
        flushSaves();
        return;
    }
    savePenUpTimer()->start(kSaveRetryMs, [this] { flushAfterPenUp(); });
}

QFuture<void> EditorScreenState::flushSaves() {
    // Tested before the timers are cancelled, so a held flush leaves them running.
    if (savesHeld)
        return engine::readyFuture();
    if (penUpTimer)
        penUpTimer->cancel();
    if (maxWaitTimer)
        maxWaitTimer->cancel();
    // One loop at a time: a caller arriving during a write joins it. What it asked for is not
    // lost, because persist() has set savePending and the loop looks at that again after the
    // write.
    if (runningDrain)
        return QFuture<void>(*runningDrain);

    // The loop's future as callers see it: it ends after the bookkeeping below, so that
    // a caller resuming from it finds runningDrain cleared and deferredSave settled.
    auto flushed = engine::startedPromise<bool>();
    // Set before drainSaves() starts, so a flush requested from inside the loop joins it instead
    // of starting a second one.
    runningDrain = flushed->future();
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(drainSaves(), [guard, flushed](QFuture<bool> done) {
        std::exception_ptr error;
        bool ok = false;
        try {
            ok = engine::takeResult(done);
        } catch (...) {
            error = std::current_exception();
        }
        if (guard) {
            guard->runningDrain.reset();
            // A loop that gave way to the pen leaves the deferred callers waiting.
            if ((error || !guard->savePending) && guard->deferredSave) {
                finishVoid(guard->deferredSave);
                guard->deferredSave.reset();
            }
        }
        if (error)
            flushed->setException(error);
        else
            flushed->addResult(ok);
        flushed->finish();
    });
    // The conversion to void drops the bool. A write that answered false looks like a normal
    // finish to callers, so they must read allSaved as well; only a raised error travels in the
    // future.
    return QFuture<void>(flushed->future());
}

QFuture<bool> EditorScreenState::drainSaves() {
    auto promise = engine::startedPromise<bool>();
    drainPass(promise);
    return promise->future();
}

// One turn of the save loop; it calls itself after a successful write until savePending is false.
// The promise is finished exactly once, on whichever path ends the loop.
void EditorScreenState::drainPass(const std::shared_ptr<QPromise<bool>>& promise) {
    if (!mounted_ || !savePending || !screen_.library) {
        finishDrain(promise, true);
        return;
    }
    // A forced save is written even under a contact. Otherwise savePending stays true, which keeps
    // the deferred callers waiting and allSaved false.
    if (!saveForced && saveBlockedByContact(true)) {
        // Give way to the contact; poll until it has ended.
        saveWaitExpired = true;
        savePenUpTimer()->start(kSaveRetryMs, [this] { flushAfterPenUp(); });
        finishDrain(promise, true);
        return;
    }
    // The request is taken over before the write starts, so anything arriving meanwhile shows up
    // as new. If page A is being written and B changes, saveQueue holds only B: success leads to a
    // pass for B, failure puts A back beside it.
    saveForced = false;
    saveWaitExpired = false;
    savePending = false;
    const bool full = std::exchange(fullSavePending, false);
    const QSet<QString> ids = std::exchange(saveQueue, {});
    const QFuture<bool> written =
        full ? screen_.library->save(screen_.notebook) : screen_.library->savePages(screen_.notebook, ids);
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(written, [guard, promise, ids, full](QFuture<bool> done) {
        // The editor was destroyed during the write; answer the promise without touching its
        // members.
        if (!guard) {
            promise->addResult(false);
            promise->finish();
            return;
        }
        const std::exception_ptr error = engine::failureOf(done);
        if (error || !succeeded(done)) {
            // Written again by the next save.
            guard->saveQueue.unite(ids);
            if (full)
                guard->fullSavePending = true;
            // Ends the loop instead of retrying at once. The ids stay in saveQueue, and the next
            // persist() that may write sets savePending again.
            guard->savePending = false;
            if (!error)
                return guard->finishDrain(promise, false);
            // A write that raised instead of answering: the loop fails with its error.
            if (guard->mounted_)
                guard->setState([&] { guard->allSaved = false; });
            promise->setException(error);
            promise->finish();
            return;
        }
        // A request made while this pass was written is written by the next pass.
        guard->drainPass(promise);
    });
}

void EditorScreenState::finishDrain(const std::shared_ptr<QPromise<bool>>& promise, bool ok) {
    if (mounted_) {
        // Giving way to a contact arrives here with ok true but savePending still true, so
        // allSaved becomes false.
        setState([&] { allSaved = ok && !savePending; });
        if (!ok)
            notice(screen_.library && screen_.library->error() ? *screen_.library->error() : kSaveFailedShort);
    }
    promise->addResult(ok);
    promise->finish();
}

QFuture<void> EditorScreenState::manualSave() {
    if (manualSaving || busy)
        return engine::readyFuture();
    // Read before the save starts and compared at the end: if it was 7 and a pointer went down
    // meanwhile, it is 8 and the saved mark and notice are left out.
    const int downCount = pointerDownCount;
    setState([this] {
        manualSaving = true;
        savedMark = false;
        // Open text is finished before persist() runs, so that it belongs to the state being
        // saved.
        finishInlineComment(false);
        finishText();
    });
    // Pointers going down on the editor while the save runs (the chrome counts them when
    // it is there; the watch covers the editor without it).
    QPointer<PointerDownWatch> watch = new PointerDownWatch(this, [this] {
        ++pointerDownCount;
        savedMark = false;
    });
    auto promise = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(persist(PersistOptions{.force = true}), [guard, watch, promise, downCount](QFuture<void> done) {
        delete watch.data();
        if (guard) {
            if (engine::failureOf(done)) {
                // Only for a raised error. A write that answered false has already given its
                // notice in finishDrain().
                guard->notice(kManualSaveFailed);
            } else if (guard->mounted_ && guard->allSaved && guard->pointerDownCount == downCount) {
                guard->setState([&] { guard->savedMark = true; });
                // Kept clear of the chrome's controls.
                QList<QRectF> obstacles;
                if (series::SeriesOverlay* overlay = series::SeriesOverlay::root(guard))
                    if (QWidget* host = overlay->host())
                        for (const QPointer<QWidget>& control : std::as_const(guard->chromeKeys))
                            if (control && control->isVisible() && host->isAncestorOf(control))
                                obstacles << QRectF(control->mapTo(host, QPoint()), QSizeF(control->size()));
                showToolStateNotice(guard, kSavedNotice, std::nullopt, obstacles);
            }
            if (guard->mounted_)
                guard->setState([&] { guard->manualSaving = false; });
        }
        promise->finish();
    });
    return promise->future();
}

// Answers true only when the editor may close. The order matters: the recording must finish with a
// yes, then the preview and open text are ended, and only then is the save state judged.
QFuture<bool> EditorScreenState::prepareToClose(bool saveWithoutPrompt) {
    if (busy)
        return engine::readyFuture(false);
    auto answer = engine::startedPromise<bool>();
    auto finish = [answer](bool value) { engine::finishWith(answer, value); };
    QPointer<EditorScreenState> guard(this);
    QFuture<bool> finished = recordingSession ? recordingSession->finish() : engine::readyFuture(true);

    engine::whenDone(finished, [guard, finish, saveWithoutPrompt](QFuture<bool> recorded) {
        if (!succeeded(recorded) || !guard || !guard->mounted_)
            return finish(false);
        EditorScreenState* self = guard.data();
        // A colour preview still open: the page goes back to its colours and saves run.
        self->endRecolorPreview();
        const NotePagePtr current = self->page();
        const qsizetype objects = current->texts.size();
        self->finishText();
        // finishText() can change the number of text boxes; with 3 before and 2 after, the page is
        // marked so the save below includes it.
        if (current->texts.size() != objects)
            self->dirtyPageIds.insert(current->id);

        // A forced save, then whether everything is on disk.
        auto saveThenAnswer = [guard, finish](PersistOptions options) {
            engine::whenDone(guard->persist(options), [guard, finish](QFuture<void> saved) {
                // The future alone does not prove a write, since persist() also returns a finished
                // one when saves are held or there is no library. allSaved decides.
                finish(!engine::failureOf(saved) && guard && guard->mounted_ && guard->allSaved);
            });
        };

        if (!saveWithoutPrompt && !self->screen_.notebook->autoSave) {
            if (self->allSaved)
                return finish(true);
            engine::whenDone(showNotesFormSheet(self, closePrompt), [guard, finish, saveThenAnswer](QFuture<QVariant> asked) {
                const QVariant choice = asked.isFinished() && !asked.isCanceled() && asked.resultCount() > 0
                                            ? asked.result()
                                            : QVariant();
                // A cancelled or resultless sheet leaves an invalid QVariant, which differs from
                // true and so counts as keep editing.
                if (choice != QVariant(true) || !guard || !guard->mounted_)
                    return finish(false);
                saveThenAnswer(PersistOptions{.force = true});
            });
            return;
        }
        // Any sign of outstanding work leads to a forced save, which also joins a loop already
        // running. With compact false it does not itself ask for a full save.
        if (!self->allSaved || self->savePending || self->runningDrain || !self->dirtyPageIds.isEmpty() ||
            !self->saveQueue.isEmpty())
            return saveThenAnswer(PersistOptions{.compact = false, .force = true});
        finish(self->allSaved);
    });
    return answer->future();
}

QFuture<void> EditorScreenState::confirmExit() {
    auto promise = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(prepareToClose(), [guard, promise](QFuture<bool> answered) {
        if (succeeded(answered) && guard && guard->mounted_ && guard->screen_.onCloseAll)
            guard->screen_.onCloseAll();
        // Finishes whether or not the editor closed, so callers learn only that the attempt is
        // over. The promise is held by the lambda, not the editor, and outlives it if onCloseAll
        // destroys it.
        promise->finish();
    });
    return promise->future();
}

}  // namespace notes
