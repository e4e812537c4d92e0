#pragma once

// The state of the library screen: the single owner of the screen's catalogue, its
// fields (destination, search, selection, sort, layout), its timers (trash expiry, the
// store-review visit, the cloud sync after the editor) and its subscriptions. It follows
// the application's lifecycle from initState to dispose and rebuilds the screen through
// refresh, its one change listener.
//
// The operations live in files by concern:
//   LibraryScreenState.cpp    start, end, lifecycle, refresh, timers, cloud sync, notice
//   LibraryScreenBuild.cpp    the view's operations: build, nav, sort menu and save,
//                             create menu
//   LibraryHome.cpp           the home view itself (LibraryHome), with its small parts in
//                             LibraryGlyph, LibraryPillButton, LibraryNavRow,
//                             LibraryLayoutSwitch, LibrarySearchFrame, LibraryProgress and
//                             LibraryEmptyState
//   LibraryOpen.cpp           open, receiveShortcut
//   LibraryImport.cpp         import, receiveFiles
//   LibraryNoteActions.cpp    the note card, its menu and actions, updateNoteMetadata
//   LibraryTrashFromSwipe.cpp trashFromSwipe
//   LibraryFolderOperations.cpp the sidebar and folder cards' operations: drops, the
//                             folder menus, rename, favourite, delete, the sidebar
//                             order, the folder editor and the experiments taps
//   LibraryBulkOperations.cpp batch, bulkMove, bulkShare, bulkDelete and the move
//                             destination chooser
//   LibrarySidebar.cpp        the sidebar view and its folder rows
//   LibraryFolderCard.cpp     the folder card of the grid

#include "library/LibraryClock.h"
#include "library/LibraryServices.h"
#include "library/LibraryViewKey.h"
#include "model/Notebook.h"
#include "shell/ObservableText.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "corvelle_ui/controls/SeriesChoiceOption.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QWidget;

namespace series {
class SeriesRoute;
}  // namespace series

namespace notes {

struct CvLeafImportHost;
class HiddenNotesAccess;
class Library;
class LibraryScreen;
class NotesAppearance;
class NotesDriveSync;
class NotesICloud;

// What a library screen is made with; every member is optional.
struct LibraryScreenOptions {
    // The catalogue; none: a new Library on its default store, with the recent-activity
    // record of the documents layer, made at initState.
    std::shared_ptr<Library> library{};
    // The time and the timers; none: the system clock.
    LibraryClock* clock = nullptr;
    // The preferences; none: NotesAppearance::instance().
    NotesAppearance* appearance = nullptr;
    // Counts a library visit for the store review with the ask test; none:
    // NotesReviewRequest::instance().visit.
    std::function<QFuture<void>(const QDateTime& now, std::function<bool()> mayAsk)> reviewVisit{};
    // The hidden-notes gate; none: HiddenNotesAccess::instance().
    HiddenNotesAccess* hiddenAccess = nullptr;
    // The application lifecycle; none: SeriesAppLifecycle::instance().
    series::SeriesAppLifecycle* lifecycle = nullptr;
    // The neighbours' services; none: LibraryServices::installed().
    std::optional<LibraryServices> services{};
    // Whether the screen's route is the current route; none: asks the screen's route
    // (a screen without a route counts as having none).
    std::function<std::optional<bool>()> routeCurrent{};
};

class LibraryScreenState : public QObject {
    Q_OBJECT
public:
    // The destinations.
    static const QString kAllNotes;   // "すべてのノート"
    static const QString kFavorites;  // "お気に入り"
    static const QString kTrash;      // "ゴミ箱"
    static const QString kHidden;     // "非表示"

    static constexpr qint64 kTrashSeconds = 2'592'000;      // 30 days in the trash
    static constexpr qint64 kTrashLateDelayMs = 30'000;     // a due time already past
    static constexpr qint64 kTrashMaxDelayMs = 86'400'000;  // at most one day ahead
    static constexpr qint64 kTrashTickMs = 60'000;
    static constexpr qint64 kReviewDelayMs = 2'000;
    static constexpr qint64 kSyncDelayMs = 2'000;

    static const QString kFilesReceived;        // received files while not on top
    static const QString kNotificationArrived;  // a push message without a body

    LibraryScreenState(LibraryScreen* screen, LibraryScreenOptions options = {});
    ~LibraryScreenState() override;

    LibraryScreen* screen() const { return screen_; }
    // What the screen registers with at the hidden-notes gate (protect) and what dispose
    // releases there: the screen widget.
    const QObject* accessKey() const;
    // The screen is shown: between initState and dispose.
    bool mounted() const { return mounted_; }

    // Fields ---------------------------------------------------------------------------

    // The catalogue of this screen (made at initState); never disposed by the screen.
    std::shared_ptr<Library> library;
    // The current destination: kAllNotes, kFavorites, kTrash, kHidden or a folder key.
    QString view = kAllNotes;
    // The hidden-notes destination is shown (then `view` is kHidden).
    bool hiddenDestination = false;
    QString query;
    // The search field's controller; owned by the state, placed by the view.
    QPointer<QLineEdit> searchField;
    // A library operation runs: create, import and bulk actions are disabled.
    bool busy = false;
    // With busy: no progress bar is shown.
    bool quiet = false;
    // A received-files pass runs.
    bool receiving = false;
    bool listLayout = false;
    bool selecting = false;
    // Ids of the selected notebooks (never folder keys).
    QSet<QString> selection;
    std::optional<double> cardWidth;
    std::optional<int> gridColumns;
    // "updated", "title" or "manual".
    QString sortMode = QStringLiteral("updated");
    // The first completed load has been seen by refresh.
    bool ready = false;
    // The key of the card dragged over a sidebar folder; the grid dims that card.
    QPointer<ObservableText> dropHover;
    // The due time trashTimer is set for.
    std::optional<QDateTime> trashDue;
    LibraryTimer* trashTimer = nullptr;   // one-shot trash expiry (null: none)
    LibraryTimer* trashTick = nullptr;    // every 60 s while resumed
    LibraryTimer* reviewTimer = nullptr;  // the 2 s store-review visit (null: none)
    LibraryTimer* syncTimer = nullptr;    // the 2 s cloud sync after the editor (null: none)
    int experimentTaps = 0;
    LibraryTimer* experimentTimer = nullptr;
    LibraryViewKey syncAnchor;
    LibraryViewKey sortAnchor;
    LibraryViewKey sidebarKey;
    QHash<QString, LibraryViewKey> folderAnchors;
    QHash<QString, LibraryViewKey> noteAnchors;
    NotesICloud* icloud = nullptr;
    NotesDriveSync* drive = nullptr;
    QMetaObject::Connection notificationSubscription;
    QMetaObject::Connection incomingSubscription;
    QMetaObject::Connection shortcutSubscription;
    // The folder order shown while a sidebar reorder is saved.
    std::optional<QStringList> sidebarOrder;
    bool sidebarSaving = false;

    // Start, end, lifecycle (LibraryScreenState.cpp) -----------------------------------

    void initState();
    void dispose();
    void didChangeAppLifecycleState(series::AppLifecycleState state);
    // The single change listener: the one-time sort correction after the load, the
    // trash timer, and the rebuild while the screen is on top.
    void refresh();
    void scheduleTrashExpiry();
    void scheduleReviewVisit();
    QFuture<void> syncCloud();
    void showSyncProviders();
    // Shows the text in the screen's snack bar while the screen is shown.
    void notice(const QString& text);
    // The screen's foreground colour (libraryForeground of the screen's theme).
    QColor foreground() const;
    // Imports (LibraryImport.cpp) ------------------------------------------------------

    // "読み込む": the picked PDF, cvleaf, ZIP and legacy notebook files become notebooks.
    QFuture<void> import();
    // Takes in, as copies, the note files the system handed over; one pass at a time.
    QFuture<void> receiveFiles();

    static const QString kImportTooLarge;      // "ノートファイルが大きすぎます"
    static const QString kImportFailed;        // a file's line for an error that is no format error
    static const QString kImportSaveFailed;    // a file's line when the library has no error text
    static const QString kImportPassFailed;    // the dialog itself failed
    static const QString kImportedSuffix;      // after the count of imported notebooks
    static const QString kReceivedUnreadable;  // the platform could not read a handed-over file
    static const QString kReceivedDuplicate;
    static const QString kReceivedSaveFailed;
    static const QString kReceivedCopy;
    static const QString kReceivedFailed;

    // Whether the screen's route is the current route; none when it has no route.
    std::optional<bool> routeCurrent() const;
    // The review visit's ask test, in the documented order.
    bool mayAskForReview() const;
    // Rebuilds the view (build) when the screen is on top or has no route.
    void rebuild();

    LibraryClock& clock() const { return *clock_; }
    NotesAppearance& appearance() const { return *appearance_; }
    const LibraryServices& services() const;
    series::SeriesAppLifecycle& lifecycle() const { return *lifecycle_; }
    HiddenNotesAccess& hiddenAccess() const;

    // The view (LibraryScreenBuild.cpp) ------------------------------------------------

    // Lays the screen's view out from the state; runs on every rebuild.
    void build();
    // The destination row for a fixed destination.
    QWidget* nav(const QString& label, bool drawer, bool hiddenDestination = false);
    void chooseSortMode();
    QFuture<void> saveSortMode(const QString& mode);
    void createMenu(bool folder = false);
    // The notebooks and folder keys of the current destination, search and sort, in the
    // order shown.
    QStringList shownItems() const;

    // Opening (LibraryOpen.cpp) --------------------------------------------------------

    QFuture<void> open(const NotebookPtr& notebook, bool keyboard = false, std::optional<int> page = std::nullopt);
    QFuture<void> receiveShortcut();

    // The note card (LibraryNoteCard.cpp) -----------------------------------------------

    QWidget* noteCard(const NotebookPtr& notebook, bool feedback = false);
    QList<series::SeriesChoiceOption> noteChoices(const NotebookPtr& notebook);
    std::optional<QList<series::SeriesChoiceOption>> noteSubmenu(const NotebookPtr& notebook, const QString& value);
    QFuture<void> noteAction(const NotebookPtr& notebook, const QString& value);
    // The long-press preview of a notebook over `context`, with the note menu's choices
    // under it; returns its close action (empty while busy).
    std::function<void()> peekNote(QWidget* context, const NotebookPtr& notebook);
    // Applies the change to the notebook in memory and saves it; rolls back on failure.
    // Completes with true when the changed notebook was saved.
    QFuture<bool> updateNoteMetadata(const NotebookPtr& notebook, std::function<void(Notebook&)> change,
                                     bool quiet = false);
    // The menu's "pdf", "cvleaf" and "print" under busy: `done` gets the report to show,
    // or none (a cancelled PDF export, a print job handed on).
    void runExport(const NotebookPtr& notebook, const QString& value,
                   std::function<void(std::optional<QString>)> done);
    // The global rectangle of the view that carries the key, or the fallback rectangle.
    QRectF menuRect(const LibraryViewKey& key) const;

    // Swipe to trash (LibraryTrashFromSwipe.cpp) ----------------------------------------

    QFuture<bool> trashFromSwipe(const NotebookPtr& notebook);

    // Folders and the sidebar (LibraryFolderOperations.cpp, LibrarySidebar.cpp) --------

    // The sidebar view; `drawer` is the form revealed behind the main surface.
    QWidget* sidebar(bool drawer = false);
    // A folder's drop target: the grid's folder card with `card`, else the sidebar row.
    QWidget* folderDropTarget(const QString& key, bool drawer, bool card = false);
    // Whether the dragged item (a notebook id or "folder:" + key) may go into `target`.
    bool acceptsFolderDrop(const QString& data, const QString& target) const;
    QFuture<void> moveIntoFolder(const QString& data, const QString& target);
    // Whether the current view is the folder or lies inside it.
    bool folderBranchSelected(const QString& key) const;
    // The current view and every folder above it; empty in the hidden view.
    QSet<QString> selectedBranch() const;
    // Counts the folders' items anew for the next rows and cards (one pass).
    void recountFolders();
    // The visible untrashed notebooks of the folder plus its direct subfolders.
    int folderItemCount(const QString& key) const;
    // Every folder's item count from one pass over the notebooks.
    QHash<QString, int> folderItemCounts() const;
    QFuture<void> sidebarFolderMenu(const QString& key);
    // The folder card's menu choice: "cover", "name" or "star".
    QFuture<void> folderCardAction(const QString& key, const QString& value);
    QFuture<void> editFolderCover(const QString& key);
    QFuture<void> toggleFolderFavorite(const QString& key);
    QFuture<void> renameFolder(const QString& key);
    // Asks, then deletes the folder; its contents move one level up.
    QFuture<void> deleteFolder(const QString& key);
    // Opens the folder: the hidden gate is released, the selection cleared.
    void openFolder(const QString& key, bool drawer = false);
    // The sidebar list's reorder: the folder at `from` goes to `to` (top-level indexes).
    QFuture<void> reorderSidebar(int from, int to);
    // A tap on the library's background; three quick ones open the experiments screen.
    void homeExperimentTap();
    void openExperiments(QWidget* context);

    static constexpr qint64 kExperimentTapMs = 500;
    static const QString kFavoriteSaveFailed;  // "お気に入りを保存できませんでした。"
    static const QString kRenameFailed;        // "フォルダ名を変更できませんでした。"
    static const QString kDeleteFailed;        // "削除できませんでした"
    static const QString kMoveFailed;          // "移動を保存できませんでした。"

    // Selection and bulk operations (LibraryBulkOperations.cpp) ------------------------

    // The selected notebooks in the library's order.
    QList<NotebookPtr> batch() const;
    QFuture<void> bulkMove();
    QFuture<void> bulkShare();
    // `all`: every trashed notebook that is not hidden, purged for good.
    QFuture<void> bulkDelete(bool all = false);
    // The chosen folder key ("" for the top level), or none when the chooser was closed.
    QFuture<std::optional<QString>> chooseMoveDestination(const std::optional<QString>& selected = std::nullopt);

    static const QString kShareFailed;  // "共有ファイルを作成できませんでした。"
    static const QString kTopLevelLabel;  // "ライブラリ（フォルダなし）"

    // Room for the other files' own private parts, each defined in its own .cpp file.
    struct HomeParts;
    struct OpenParts;
    struct CardParts;
    std::shared_ptr<HomeParts> homeParts;
    std::shared_ptr<OpenParts> openParts;
    std::shared_ptr<CardParts> cardParts;
    struct FolderParts;
    std::shared_ptr<FolderParts> folderParts;

Q_SIGNALS:
    // A rebuild was asked for while the screen is on top (after build ran).
    void rebuilt();

private:
    struct ImportRun;
    void importNext(const std::shared_ptr<ImportRun>& run);
    void concludeImport(const std::shared_ptr<ImportRun>& run);
    void finishImport(const std::shared_ptr<ImportRun>& run);
    void receiveNext(const std::shared_ptr<QPromise<void>>& promise);
    CvLeafImportHost importHost();

    void startTrashTimer(const QDateTime& due);
    void trashTimerFired();
    void trashTickFired();
    void reviewTimerFired();
    void finishLoad();
    void cancelTimer(LibraryTimer*& timer);
    void scheduleRebuild();
    // A rebuild skipped while another page covered the screen runs once the screen is on
    // top again (whatever covered it: the editor's return also refreshes on its own).
    void skippedWhileCovered();
    void uncovered();

    LibraryScreen* screen_;
    LibraryScreenOptions options_;
    LibraryClock* clock_;
    NotesAppearance* appearance_;
    series::SeriesAppLifecycle* lifecycle_;
    QPointer<HiddenNotesAccess> hiddenAccess_;
    bool mounted_ = false;
    bool disposed_ = false;
    QMetaObject::Connection lifecycleConnection_;
    QList<QMetaObject::Connection> listenerConnections_;
    QMetaObject::Connection hiddenConnection_;
    bool rebuildPending_ = false;
    bool staleWhileCovered_ = false;
    QPointer<series::SeriesRoute> coverRoute_;
    QMetaObject::Connection coverConnection_;
};

}  // namespace notes
