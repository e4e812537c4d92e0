#pragma once

#include "model/LocalDateTime.h"
#include "model/Notebook.h"
#include "model/PageBase.h"

#include "engine/Async.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QStringList>

#include <boost/json/object.hpp>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace notes {

class LocalStore;
class LibraryActivity;

// The named values of a folder rename (each optional).
struct FolderRename {
    std::optional<quint32> color{};
    std::optional<QString> design{};
    bool clearCover = false;
};

// The named values of a folder update (each optional).
struct FolderUpdate {
    std::optional<QString> title{};
    std::optional<quint32> color{};
    std::optional<QString> design{};
    std::optional<bool> favorite{};
    std::optional<QString> parent{};
    bool clearCover = false;
};

// What a catalogue is made with. Every member is optional.
struct LibraryOptions {
    // The file store; none: a new store on the application-support folder.
    std::shared_ptr<LocalStore> store{};
    // The preferences' default auto-save for new notebooks (none when the user never
    // chose one). None: the process-wide source (setDefaultAutoSaveSource).
    std::function<std::optional<bool>()> defaultAutoSave{};
    // The starter notebook written on a first start; none: welcomeNotebook().
    std::function<NotebookPtr()> welcomeNotebook{};
    // The recent-activity record, made from the store at its first use; none: a
    // LibraryActivity.
    std::function<std::unique_ptr<LibraryActivity>(std::shared_ptr<LocalStore>)> activity{};
    // The current local time; none: the clock.
    std::function<LocalDateTime()> clock{};
};

// The catalogue of all notebooks: loads the library from the file store, holds every
// notebook in one list (trashed notebooks and the tombstones of purged ones included),
// saves notebooks in full or page by page, runs the trash, and keeps the folder tree and
// the manual order of the library.
//
// Every file write runs as one step of a serial write chain: steps run strictly in call
// order, a step starts after every earlier one ended, and a failed step never stops a
// later one. Operations do not throw: they answer false (or none) and leave a sentence
// for the user in error(); the next successful operation clears it. Used on the UI
// thread only.
class Library : public QObject {
    Q_OBJECT
public:
    // Sentences shown to the user.
    static const QString kSomeNotesUnreadable;  // some notebook files unreadable
    static const QString kStoreUnreadable;      // the library scan failed
    static const QString kNoteUnreadableKept;   // content not loadable when saving
    static const QString kSaveFailed;           // a full or page save failed
    static const QString kImportFailed;
    static const QString kPurgeFailed;
    static const QString kInvalidFolderTitle;
    static const QString kParentNotFound;
    static const QString kFolderSaveFailed;
    static const QString kFolderChangeFailed;
    static const QString kNoteUnreadable;  // content not loadable for a folder change
    static const QString kRenameFailed;
    static const QString kFolderDeleteFailed;
    static const QString kFolderOrderFailed;  // without a closing full stop
    static const QString kOrderFailed;

    static constexpr quint32 kDefaultFolderColor = 0xFF85A99C;
    static constexpr qint64 kTrashSeconds = 30LL * 24 * 60 * 60;
    static constexpr qint64 kBackgroundDecodeChars = 0x80000;

    // The default auto-save the preferences give to catalogues made without one.
    static void setDefaultAutoSaveSource(std::function<std::optional<bool>()> source);

    explicit Library(LibraryOptions options = {}, QObject* parent = nullptr);
    ~Library() override;

    // The catalogues alive in the process, oldest first (the program waits for their
    // writes before it ends).
    static QList<Library*> live();

    LocalStore& store() const { return *store_; }
    const std::shared_ptr<LocalStore>& storePointer() const { return store_; }
    LibraryActivity& activity();

    const QList<NotebookPtr>& notebooks() const { return notebooks_; }
    const std::optional<QString>& error() const { return error_; }
    bool loaded() const { return loaded_; }
    // The page base of a notebook as last written in full (none when unknown).
    const PageBase* pageBase(const QString& id) const;

    // Loading, saving and trash -------------------------------------------------------

    // Every call gets a future of its own, also while an earlier load runs.
    QFuture<void> load();
    // A full save: stamps the update time, adds a new notebook (with the default
    // auto-save), takes the notebook as it is now and writes it; the file text is made
    // in a background worker.
    virtual QFuture<bool> save(const NotebookPtr& notebook);  // virtual: a recording catalogue in tests
    // The body of save; updateTimestamp false rewrites without touching `updated`.
    QFuture<bool> saveFull(const NotebookPtr& notebook, bool updateTimestamp = true);
    // Loads the content of a summary-only record into it; fails when it cannot. Callers
    // asking while the content loads share the read, each with a future of its own.
    QFuture<void> ensureLoaded(const NotebookPtr& notebook);
    QFuture<bool> createNotebook(const NotebookPtr& notebook);
    QFuture<bool> importCopy(const NotebookPtr& notebook);
    QFuture<bool> purge(const NotebookPtr& notebook);
    QFuture<void> expireTrash();
    // Not purged; by sortOrder ascending (none as -1), then newest update first.
    QList<NotebookPtr> orderedNotes() const;
    QString holdCloudNote(const QString& id, const void* view);
    void releaseCloudNote(const void* view);
    // Whether a view holds the notebook (sync leaves its content alone meanwhile).
    bool cloudNoteHeld(const QString& id) const;

    // Saves only the given pages (and their changed images) beside the notebook file, or
    // the whole notebook when the page base does not allow it.
    virtual QFuture<bool> savePages(const NotebookPtr& notebook, const QSet<QString>& changedPageIds);

    // Completes once the write chain has run dry: every write queued before the call
    // (and any queued while waiting) has ended, background encodes included.
    QFuture<void> whenIdle();

    // Folders and manual order ---------------------------------------------------------

    const QStringList& folderKeys() const { return folderKeys_; }
    const QHash<QString, boost::json::object>& folderRecords() const { return folderRecords_; }
    const QStringList& order() const { return order_; }

    // The stored keys and the folders of every notebook that is not hidden, sorted.
    QStringList folders() const;
    QString folderTitle(const QString& key) const;
    quint32 folderColor(const QString& key) const;
    std::optional<QString> folderCover(const QString& key) const;
    bool folderFavorite(const QString& key) const;
    QString parentOf(const QString& key) const;
    // Whether `key` is one of folders(), without building the list.
    bool hasFolder(const QString& key) const;
    QStringList childrenOf(const QString& key) const;
    QStringList sortFolders(const QStringList& keys) const;
    bool canMoveFolder(const QString& key, const QString& newParent) const;

    QFuture<std::optional<QString>> createFolderWithId(const QString& title, quint32 color, const QString& parent);
    QFuture<std::optional<QString>> renameFolderWithId(const QString& key, const QString& title,
                                                       const FolderRename& change = FolderRename());
    QFuture<bool> updateFolder(const QString& key, const FolderUpdate& update);
    QFuture<bool> deleteFolder(const QString& key);

    QStringList orderedItems(const QStringList& entries) const;
    QFuture<bool> moveFolderOrder(const QString& folder, const QString& target);
    QFuture<bool> reorderItems(const QStringList& entries);

    static QString folderData(const QStringList& keys, const QHash<QString, boost::json::object>& records);
    static bool validFolderTitle(const QString& title);

Q_SIGNALS:
    void changed();
    // The stream of notebooks whose stored state changed; posted, so a listener sees it
    // after the operation's own notification.
    void notebookChanged(const QString& id);

private:
    using Done = std::function<void(std::exception_ptr)>;
    using Step = std::function<void(Done)>;
    struct PendingStep {
        Step step;
        Done after;
    };

    LocalDateTime now() const;
    void notify() { Q_EMIT changed(); }
    void postChange(const QString& id);
    NotebookPtr findNotebook(const QString& id) const;

    // Appends a step to the write chain; `after` runs on its outcome before the next
    // step starts.
    void enqueue(Step step, Done after);
    void runNextStep();
    // Continues on the UI thread while this catalogue lives.
    template <typename T, typename F>
    void onDone(QFuture<T> future, F&& f) {
        engine::whenDone(future, QPointer<Library>(this), std::forward<F>(f));
    }
    // Ends an operation: a failure's sentence goes to error() (a success leaves error()
    // to the caller), observers are told, and the caller gets `result`.
    template <typename T, typename V>
    void finishOperation(const std::shared_ptr<QPromise<T>>& promise, V&& result,
                         const std::optional<QString>& failure = std::nullopt) {
        if (failure)
            error_ = failure;
        notify();
        promise->addResult(std::forward<V>(result));
        promise->finish();
    }
    // Runs the writes one after another; done(index of the failed write or -1, error).
    // A failure of a write before `passOverFailuresBefore` is passed over (put-backs
    // that must go on whatever happens).
    void runWrites(std::shared_ptr<std::vector<std::function<QFuture<void>()>>> writes, std::size_t index,
                   std::function<void(int, std::exception_ptr)> done, std::size_t passOverFailuresBefore = 0);

    void loadNotebooks(std::function<void()> next);
    void finishLoad(std::function<void()> next);
    void preload(std::function<void()> done);
    QFuture<bool> saveLoaded(const NotebookPtr& notebook, bool updateTimestamp);
    void expirePass(std::shared_ptr<QList<NotebookPtr>> list, int index, const LocalDateTime& stamp,
                    std::function<void()> done);
    // Loads the summary-only notebooks of a folder change one after another.
    void loadAll(QList<NotebookPtr> notebooks, int index, std::function<void(bool)> done);

    // The steps of a page save (LibraryPageSaving.cpp).
    struct PageSave;
    void completePageSave(const std::shared_ptr<PageSave>& job, Done done);
    void writePageSave(const std::shared_ptr<PageSave>& job, std::vector<EncodedPageUpdate> updates, Done done);
    void finishPageSave(const std::shared_ptr<PageSave>& job, std::exception_ptr error);

    std::shared_ptr<LocalStore> store_;
    LibraryOptions options_;
    std::unique_ptr<LibraryActivity> activity_;
    QList<NotebookPtr> notebooks_;
    // The instants of local update times met in sorts, by wall reading, for the time zone
    // they were worked out in: a notebook's update time seldom changes between sorts, and
    // the conversion through the zone is the costly part of ordering a large library.
    mutable QHash<qint64, qint64> localInstants_;
    mutable QByteArray localInstantsZone_;
    QStringList folderKeys_;
    QHash<QString, boost::json::object> folderRecords_;
    QStringList order_;
    std::optional<QString> error_;
    bool loaded_ = false;
    std::deque<PendingStep> steps_;
    bool stepRunning_ = false;
    // The waits that several callers share: the load, the trash pass, the content loads.
    struct SharedWaits;
    std::unique_ptr<SharedWaits> waits_;
    QHash<QString, PageBase> pageBases_;
    QHash<const void*, QString> heldCloudNotes_;
};

}  // namespace notes
