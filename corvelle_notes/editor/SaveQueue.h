#pragma once

// The editor's save queue. It owns what waits to be written and when it is written: the
// pages changed since the last persist (dirtyPageIds), the pages waiting for the next
// write (saveQueue) and their edits waiting to be recorded as recent activity
// (editedPages), the pending, full and forced flags, the pen-up wait, the retry and
// the maximum wait, the deferred callers, the loop that writes the queue through the
// library away from a pen that is writing (drainSaves), the hold of a colour preview, the
// save button's state (manualSaving, savedMark, the pointers counted while it saves), the
// revisions every persist raises, and the decision and the saves before the editor
// closes.
//
// It reaches the editor only through the narrow view it is given; the editor keeps what is
// shown on screen (the close question, the save button's notice, the pointer watch).
// Everything runs on the UI thread.

#include "model/NotePage.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class AppTimer;
class EditorDocument;
class EditorTextEditing;
class Library;

// What the save queue needs of the editor.
struct SaveQueueView {
    // The catalogue the pages are written through (none: nowhere to write) and the open
    // notebook.
    Library* library = nullptr;
    NotebookPtr notebook;
    // Between the editor's initState and dispose.
    std::function<bool()> shown;
    // Whether a contact that saves give way to is active (with crossPage, a contact across
    // pages counts too).
    std::function<bool(bool crossPage)> saveBlockedByContact;
    // A top snack bar with the text.
    std::function<void(const QString& text)> notice;
    // One state change of the editor, then its rebuild.
    std::function<void(const std::function<void()>&)> change;
    // The editor's own part of every persist, after the revisions rise and before the
    // changed pages join the queue (the visit of the current page, the text box typed in).
    std::function<void()> persisting;
    // What tells whether that part has anything to do: the current page is not the visited
    // one, or a text box is edited. Without them it runs at every persist.
    const EditorDocument* document = nullptr;
    const EditorTextEditing* textEdit = nullptr;
};

class SaveQueue : public QObject {
public:
    static constexpr int kPenUpSaveDelayMs = 500;
    static constexpr int kMaxSaveWaitMs = 2000;
    static constexpr int kSaveRetryMs = 120;
    static inline const QString kSaveFailedShort = QStringLiteral("保存できませんでした。");
    static inline const QString kManualSaveFailed = QStringLiteral("保存できませんでした。もう一度お試しください。");

    struct PersistOptions {
        bool compact = true;  // with force: the whole notebook
        bool defer = false;   // wait for the pen (500 ms after the last pen-up, 2 s at most)
        bool force = false;   // also with auto-save off, without waiting for the pen
    };

    // The editor's steps around the save button's save.
    struct ManualSaveSteps {
        // Runs inside the change that starts the save (text editing ends there).
        std::function<void()> begin;
        // Watches the pointers going down on the editor while the save runs, each reported
        // through `down`; what it returns ends the watch.
        std::function<std::function<void()>(std::function<void()> down)> watch;
        // The save is confirmed (the saved mark is up): the editor tells so.
        std::function<void()> confirmed;
    };

    explicit SaveQueue(SaveQueueView view);
    ~SaveQueue() override;

    // The pages changed since the last persist.
    const QSet<QString>& dirtyPageIds() const { return dirtyPageIds_; }
    void markDirty(const QString& pageId) { dirtyPageIds_.insert(pageId); }
    void markDirty(const QSet<QString>& pageIds) { dirtyPageIds_.unite(pageIds); }
    void unmarkDirty(const QString& pageId) { dirtyPageIds_.remove(pageId); }
    void clearDirty() { dirtyPageIds_.clear(); }

    // The pages the next write takes.
    const QSet<QString>& saveQueue() const { return saveQueue_; }
    void enqueue(const QString& pageId) { saveQueue_.insert(pageId); }
    void dequeue(const QString& pageId) { saveQueue_.remove(pageId); }

    // A write is owed; the next one writes the whole notebook.
    bool savePending() const { return savePending_; }
    bool fullSavePending() const { return fullSavePending_; }
    // The maximum wait ended, or a write gave way to a contact: the next pen-up writes at once.
    bool saveWaitExpired() const { return saveWaitExpired_; }
    // The write loop runs.
    bool runningDrain() const { return runningDrain_.has_value(); }
    // The 500 ms pen-up wait or the 120 ms retry runs, and the 2 s maximum wait runs.
    bool penUpWaiting() const { return bool(penUpTimer_); }
    bool maxWaitWaiting() const { return bool(maxWaitTimer_); }
    // The length of the last pen-up wait or retry started; 0 before the first.
    int penUpWaitMs() const { return penUpWaitMs_; }
    // Everything asked for is on disk.
    bool allSaved() const { return allSaved_; }
    // While held (a colour preview is open) flushSaves writes nothing.
    bool savesHeld() const { return savesHeld_; }
    void setSavesHeld(bool held) { savesHeld_ = held; }

    // The save button: a save runs; its save is confirmed (the badge shows).
    bool manualSaving() const { return manualSaving_; }
    bool savedMark() const { return savedMark_; }
    // The pointers gone down on the editor while it was shown.
    int pointerDownCount() const { return pointerDownCount_; }
    // A pointer went down on the editor: it is counted and the saved mark goes.
    void pointerWentDown();

    // Raised by every persist (the writing zoom window renders the page again).
    int editRevision() const { return editRevision_; }
    qint64 saveRevision() const { return saveRevision_; }

    // Moves the changed pages into the queue and saves them: at once, after the pen (defer),
    // or, without auto-save and unless forced, not until the save button. A pen-up's deferred
    // persist only marks and arms the timers; the pages' edits join the recent activity when
    // the write that takes them runs (or the editor goes), not before.
    QFuture<void> persist(const PersistOptions& options);
    // Runs the pending save now, unless saves are held.
    QFuture<void> flushSaves();
    // The save button's save (forced); completes when it has ended. Nothing while one runs.
    QFuture<void> manualSave(const ManualSaveSteps& steps);
    // The saves before the editor closes; true when it may close. Without auto-save (and
    // unless saveWithoutPrompt) changes not on disk are first put to `ask`, whose true
    // saves; with auto-save whatever is pending is written at once, whatever the pen does.
    QFuture<bool> saveBeforeClose(bool saveWithoutPrompt, const std::function<QFuture<bool>()>& ask);
    // The editor goes: the timers stop; a deferred save waiting is completed, not run.
    void dispose();

    // The pages whose edits wait for the next write to be recorded as recent activity, the
    // last edited last.
    const QList<QString>& editedPages() const { return editedPages_; }

    // Tests: the flags of what is saved and of the save button, set directly.
    void setAllSavedForTesting(bool value) { allSaved_ = value; }
    void setManualSavingForTesting(bool value) { manualSaving_ = value; }
    void setSavedMarkForTesting(bool value) { savedMark_ = value; }

private:
    // The save loop (_drainSaves) and one pass of it, the pen-up timer's action
    // (_flushAfterPenUp), and the starts of the two waits on the application clock (a
    // start replaces the wait running).
    QFuture<bool> drainSaves();
    void drainPass(const std::shared_ptr<QPromise<bool>>& promise);
    void finishDrain(const std::shared_ptr<QPromise<bool>>& promise, bool ok);
    void flushAfterPenUp();
    void startPenUpWait(int milliseconds);
    void startMaxWait();
    // Records the waiting edits as recent activity (the activity keeps the newest first).
    void recordEdits();
    // The notebook's page with this id, or none.
    NotePagePtr pageById(const QString& pageId) const;
    // Whether the editor's own part of a persist has anything to do.
    bool persistingDue() const;

    SaveQueueView view_;
    QSet<QString> dirtyPageIds_;
    QSet<QString> saveQueue_;
    QList<QString> editedPages_;
    bool savePending_ = false;
    bool fullSavePending_ = false;
    bool saveForced_ = false;
    bool saveWaitExpired_ = false;
    std::optional<QFuture<bool>> runningDrain_;
    // The running waits; none when not waiting.
    std::unique_ptr<AppTimer> penUpTimer_;
    std::unique_ptr<AppTimer> maxWaitTimer_;
    int penUpWaitMs_ = 0;
    std::shared_ptr<QPromise<void>> deferredSave_;
    bool savesHeld_ = false;
    bool allSaved_ = true;
    bool manualSaving_ = false;
    bool savedMark_ = false;
    int pointerDownCount_ = 0;
    int editRevision_ = 0;
    qint64 saveRevision_ = 0;
};

}  // namespace notes
