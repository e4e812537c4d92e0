/*
 * Runs the library screen's life between initState and dispose: it gathers the catalogue, timers,
 * cloud controllers and system subscriptions, and tears them down again. Changes from the
 * catalogue, its activity, the cloud controllers and the hidden-notes gate all run into refresh,
 * which sets the trash timer and asks for a rebuild. Rebuilds are merged through the event loop
 * and put off while another page covers the screen. Asynchronous work continues in chained futures
 * whose continuations check mounted_ first, because the screen may have ended during the wait.
 */
#include "library/LibraryScreenState.h"

#include "library/LibraryCloud.h"
#include "library/LibraryFilter.h"
#include "library/LibraryForeground.h"
#include "library/LibraryScreen.h"

#include "design/NotesGlassChoices.h"
#include "documents/IncomingNotes.h"
#include "documents/NoteActivity.h"
#include "documents/NotesShortcuts.h"
#include "model/Library.h"
#include "model/LibraryActivity.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesReviewRequest.h"
#include "shell/NotesSnackBar.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "engine/Async.h"

#include <QLineEdit>
#include <QPromise>
#include "engine/Futures.h"

namespace notes {

const QString LibraryScreenState::kAllNotes = library_destination::kAllNotes;
const QString LibraryScreenState::kFavorites = library_destination::kFavorites;
const QString LibraryScreenState::kTrash = library_destination::kTrash;
const QString LibraryScreenState::kHidden = library_destination::kHidden;
const QString LibraryScreenState::kFilesReceived =
    QStringLiteral("Quillvaneファイルを受信しました。ノート一覧に戻ると取り込めます。");
const QString LibraryScreenState::kNotificationArrived = QStringLiteral("Quillvaneの通知が届きました");

namespace {

// Whether an awaited step ended without failure or cancellation.
bool succeeded(const QFuture<void>& future) {
    if (future.isCanceled())
        return false;
    try {
        // waitForFinished rethrows an exception stored in the future, which is how a failure shows
        // here; callers pass finished futures, so it does not block.
        QFuture<void>(future).waitForFinished();
    } catch (...) {
        return false;
    }
    return true;
}

// Drops anything below a millisecond: 1,500,999 microseconds become 1,500 ms.
QDateTime toDateTime(const LocalDateTime& time) {
    return QDateTime::fromMSecsSinceEpoch(time.toEpochMicroseconds() / 1000);
}



}  // namespace

// An option left out falls back to the shared instance. The clock, the preferences and the
// lifecycle are borrowed through raw pointers and have to outlive the state, while the gate is
// held weakly. There is no Qt parent because the screen holds the state in a unique_ptr.
LibraryScreenState::LibraryScreenState(LibraryScreen* screen, LibraryScreenOptions options)
    : QObject(nullptr),
      screen_(screen),
      options_(std::move(options)),
      clock_(options_.clock ? options_.clock : &LibraryClock::system()),
      appearance_(options_.appearance ? options_.appearance : &NotesAppearance::instance()),
      lifecycle_(options_.lifecycle ? options_.lifecycle : series::SeriesAppLifecycle::instance()),
      hiddenAccess_(options_.hiddenAccess ? options_.hiddenAccess : &HiddenNotesAccess::instance()) {}

// Covers a state that is destroyed without an explicit dispose; after one, mounted_ is already
// false and nothing runs twice.
LibraryScreenState::~LibraryScreenState() {
    if (mounted_)
        dispose();
}

const QObject* LibraryScreenState::accessKey() const { return screen_; }

HiddenNotesAccess& LibraryScreenState::hiddenAccess() const { return *hiddenAccess_; }

const LibraryServices& LibraryScreenState::services() const {
    return options_.services ? *options_.services : LibraryServices::installed();
}

// Start ------------------------------------------------------------------------------

void LibraryScreenState::initState() {
    if (mounted_ || disposed_)
        return;
    mounted_ = true;
    // Has no parent yet, so the state deletes it in dispose; a view that adopts and deletes it
    // first merely clears the QPointer.
    searchField = new QLineEdit();
    dropHover = new ObservableText(this);

    // 1. The grid's size preferences.
    cardWidth = appearance_->libraryCardWidth;
    gridColumns = appearance_->libraryGridColumns;

    // 2. The first store-review visit.
    scheduleReviewVisit();

    // 3. The study timer and the avatar (not awaited).
    if (services().watchStudy)
        services().watchStudy();
    if (services().refreshAvatar)
        services().refreshAvatar();

    // 4. The system shortcuts.
    NotesShortcuts::instance().initialize();

    // 5. The catalogue, and its recent activity kept in step with the (still empty) list.
    library = options_.library;
    if (!library) {
        LibraryOptions libraryOptions;
        libraryOptions.activity = NoteActivity::factory();
        library = std::make_shared<Library>(std::move(libraryOptions));
    }
    library->activity().synchronize(library->notebooks());

    // 6. Files handed over by the system; while another page covers the library, it says
    // so first (the pass itself waits until the library is in front).
    IncomingNotes::instance().initialize();
    // A screen without a known route counts as covered here, so the notice appears in that case
    // too.
    incomingSubscription = connect(&IncomingNotes::instance(), &IncomingNotes::arrivals, this, [this] {
        if (mounted_ && !routeCurrent().value_or(false))
            notice(kFilesReceived);
        receiveFiles();
    });

    // 7. The sort mode; refresh corrects it once after the load.
    if (appearance_->librarySortMode)
        sortMode = *appearance_->librarySortMode;
    else
        sortMode = library->order().isEmpty() ? QStringLiteral("updated") : QStringLiteral("manual");

    // 8.
    ready = library->loaded();

    // 9. Listen to the catalogue and its activity.
    listenerConnections_ << connect(library.get(), &Library::changed, this, &LibraryScreenState::refresh);
    listenerConnections_ << connect(&library->activity(), &LibraryActivity::changed, this,
                                    &LibraryScreenState::refresh);

    // 10. Shortcuts the user chose in the system's launcher.
    shortcutSubscription =
        connect(&NotesShortcuts::instance(), &NotesShortcuts::requests, this, [this] { receiveShortcut(); });

    // 11. The cloud controllers.
    icloud = new NotesICloud(this);
    drive = new NotesDriveSync(*clock_, this, lifecycle_);
    connect(icloud, &NotesICloud::changed, this, &LibraryScreenState::refresh);
    connect(drive, &NotesDriveSync::changed, this, &LibraryScreenState::refresh);
    // Answers true only while the iCloud controller exists and is not syncing. The weak pointer
    // matters because dispose deletes that controller before the Drive one.
    drive->setGuard([icloud = QPointer<NotesICloud>(icloud)] { return icloud && !icloud->syncing(); });

    // 12. The minute tick of the trash.
    trashTick = clock_->createTimer(this, true);
    connect(trashTick, &LibraryTimer::timeout, this, &LibraryScreenState::trashTickFired);
    trashTick->start(kTrashTickMs);

    // 13. The hidden-notes gate: a lock or unlock rebuilds the screen.
    if (hiddenAccess_)
        hiddenConnection_ =
            connect(hiddenAccess_.data(), &HiddenNotesAccess::changed, this, &LibraryScreenState::refresh);

    // 14. The application lifecycle.
    lifecycleConnection_ = connect(lifecycle_, &series::SeriesAppLifecycle::stateChanged, this,
                                   &LibraryScreenState::didChangeAppLifecycleState);

    // 15. The load and what follows it.
    engine::whenDone(library->load(), QPointer<LibraryScreenState>(this), [this](QFuture<void> loaded) {
        if (mounted_ && succeeded(loaded))
            finishLoad();
    });

    // 16. Push messages, shown while somebody is signed in.
    if (services().subscribeNotifications) {
        const QPointer<LibraryScreenState> self(this);
        notificationSubscription = services().subscribeNotifications(this, [self](std::optional<QString> body) {
            if (!self || !self->mounted_)
                return;
            // Sign-in is asked when the message arrives, not when subscribing; with no signedIn
            // service the message is dropped.
            const auto& signedIn = self->services().signedIn;
            if (!signedIn || !signedIn())
                return;
            self->notice(body && !body->isEmpty() ? *body : kNotificationArrived);
        });
    }
}

// Runs the iCloud load, the Drive load, received files, the shortcut and the first sync strictly
// in this order, by nesting each step in the continuation of the one before.
void LibraryScreenState::finishLoad() {
    const QPointer<LibraryScreenState> self(this);
    // Each step waits for the one before; a failure or the screen's end stops the rest.
    auto afterwards = [self](QFuture<void> step, std::function<void()> next) {
        engine::whenDone(step, self, [self, next = std::move(next)](QFuture<void> done) {
            if (self->mounted_ && succeeded(done))
                next();
        });
    };
    afterwards(icloud->load(*library), [this, self, afterwards] {
        afterwards(drive->load(*library), [this, self, afterwards] {
            afterwards(receiveFiles(), [this, self, afterwards] {
                afterwards(receiveShortcut(), [this] {
                    // An unknown route counts as not in front here, so the sync is left out,
                    // whereas rebuild treats it as in front.
                    if (mounted_ && routeCurrent().value_or(false))
                        syncCloud();
                });
            });
        });
    });
}

// End --------------------------------------------------------------------------------

void LibraryScreenState::cancelTimer(LibraryTimer*& timer) {
    if (!timer)
        return;
    // Stopped at once but deleted later, because a change raised during a timer's own timeout can
    // lead back here through refresh. Clearing the caller's pointer turns a second call into a
    // no-op.
    timer->stop();
    timer->deleteLater();
    timer = nullptr;
}

void LibraryScreenState::dispose() {
    if (!mounted_)
        return;
    // Cleared first, so a callback that fires during the teardown finds the screen ended.
    // disposed_ then keeps initState from starting it again; a second dispose returns at the top.
    mounted_ = false;
    disconnect(coverConnection_);
    disposed_ = true;
    cancelTimer(syncTimer);
    delete searchField.data();
    cancelTimer(experimentTimer);
    cancelTimer(reviewTimer);
    cancelTimer(trashTick);
    cancelTimer(trashTimer);
    disconnect(lifecycleConnection_);
    disconnect(hiddenConnection_);
    // Comes after the gate's change signal is disconnected, so the release does not lead back into
    // refresh.
    if (hiddenAccess_)
        hiddenAccess_->release(accessKey());
    delete icloud;
    icloud = nullptr;
    delete drive;
    drive = nullptr;
    delete dropHover.data();
    disconnect(incomingSubscription);
    disconnect(notificationSubscription);
    for (const QMetaObject::Connection& connection : std::as_const(listenerConnections_))
        disconnect(connection);
    listenerConnections_.clear();
    disconnect(shortcutSubscription);
}

// Lifecycle --------------------------------------------------------------------------

void LibraryScreenState::didChangeAppLifecycleState(series::AppLifecycleState state) {
    if (!mounted_ || state != series::AppLifecycleState::resumed)
        return;
    // Coming back under another page starts nothing here: no review visit, no sync, no intake of
    // files.
    if (!routeCurrent().value_or(false))
        return;
    scheduleReviewVisit();
    syncCloud();
    receiveFiles();
    receiveShortcut();
}

// Has three answers: yes, no, and none without a route. Callers pick the fallback with value_or:
// true where the view has to be drawn, false where something would interrupt the user or start
// work.
std::optional<bool> LibraryScreenState::routeCurrent() const {
    if (options_.routeCurrent)
        return options_.routeCurrent();
    const series::SeriesRoute* route = screen_ ? series::SeriesRoute::of(screen_) : nullptr;
    if (!route)
        return std::nullopt;
    return route->isCurrent();
}

// Refresh ----------------------------------------------------------------------------

void LibraryScreenState::refresh() {
    if (!library)
        return;
    // Happens once, on the first refresh that finds the catalogue loaded. With no saved
    // preference, initState chose "updated" from a still empty order; if the load brought a manual
    // order, the mode becomes "manual".
    if (!ready && library->loaded()) {
        ready = true;
        if (!appearance_->librarySortMode && !library->order().isEmpty())
            sortMode = QStringLiteral("manual");  // in memory only
    }
    if (!mounted_)
        return;
    scheduleTrashExpiry();
    rebuild();
}

void LibraryScreenState::rebuild() {
    if (!mounted_)
        return;
    // A covered screen is not built; the request is remembered and carried out when the screen is
    // uncovered.
    if (!routeCurrent().value_or(true))
        return skippedWhileCovered();
    scheduleRebuild();
}

void LibraryScreenState::skippedWhileCovered() {
    staleWhileCovered_ = true;
    // The route's progress moves as the pages above it come and go; once it is on top
    // again the skipped rebuild runs.
    series::SeriesRoute* route = screen_ ? series::SeriesRoute::of(screen_) : nullptr;
    if (!route || route == coverRoute_)
        return;
    disconnect(coverConnection_);
    coverRoute_ = route;
    coverConnection_ = connect(route, &series::SeriesRoute::progressChanged, this, [this] {
        // Progress also moves while the page above is still there, so both the flag and the route
        // are tested each time.
        if (staleWhileCovered_ && routeCurrent().value_or(true))
            uncovered();
    });
}

void LibraryScreenState::uncovered() {
    if (!staleWhileCovered_)
        return;
    // Lowered before rebuild, which may raise it again if the screen is covered once more.
    staleWhileCovered_ = false;
    rebuild();
}

// Changes arrive in bursts (a load notifies the catalogue and then its activity): they
// are gathered into one build when control returns to the event loop.
void LibraryScreenState::scheduleRebuild() {
    if (rebuildPending_)
        return;
    rebuildPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered before build, so a change made during the build queues another one instead
            // of being lost.
            rebuildPending_ = false;
            if (!mounted_)
                return;
            // Asked again because a page may have opened between the request and this queued call.
            if (!routeCurrent().value_or(true))
                return skippedWhileCovered();
            build();
            Q_EMIT rebuilt();
        },
        Qt::QueuedConnection);
}

// Trash expiry -----------------------------------------------------------------------

void LibraryScreenState::scheduleTrashExpiry() {
    // Finds the earliest moment at which a trashed notebook falls due and keeps one timer for it.
    // Notebooks already purged or without a trash time are passed over.
    std::optional<QDateTime> due;
    for (const NotebookPtr& notebook : library->notebooks()) {
        if (!notebook->deleted || notebook->purged || !notebook->trashedAt)
            continue;
        // kTrashSeconds is 30 days: trashed on 1 May at 10:00 gives 31 May at 10:00.
        const QDateTime at = toDateTime(*notebook->trashedAt).addSecs(kTrashSeconds);
        if (!due || at < *due)
            due = at;
    }
    // refresh runs on many kinds of change; a timer already running for the same moment is left
    // alone instead of starting its wait over.
    if (due == trashDue && trashTimer && trashTimer->isActive())
        return;
    cancelTimer(trashTimer);
    trashDue = due;
    if (!due)
        return;
    startTrashTimer(*due);
}

void LibraryScreenState::startTrashTimer(const QDateTime& due) {
    // Bounds the wait. Due five minutes ago gives 30,000 ms, so an overdue notebook that survives
    // a pass is not retried in a tight loop; due in three days gives 86,400,000 ms, and the
    // refresh after that early pass sets the timer for the rest.
    qint64 delay = clock_->now().msecsTo(due);
    if (delay < 0)
        delay = kTrashLateDelayMs;
    else if (delay > kTrashMaxDelayMs)
        delay = kTrashMaxDelayMs;
    trashTimer = clock_->createTimer(this, false);
    connect(trashTimer, &LibraryTimer::timeout, this, &LibraryScreenState::trashTimerFired);
    trashTimer->start(delay);
}

void LibraryScreenState::trashTimerFired() {
    trashDue.reset();
    if (!mounted_)
        return;
    engine::whenDone(library->expireTrash(), QPointer<LibraryScreenState>(this), [this](QFuture<void> pass) {
        if (mounted_ && succeeded(pass))
            refresh();
    });
}

void LibraryScreenState::trashTickFired() {
    if (!mounted_ || !lifecycle_->resumed())
        return;
    engine::whenDone(library->expireTrash(), QPointer<LibraryScreenState>(this), [this](QFuture<void> pass) {
        if (mounted_ && succeeded(pass))
            refresh();
    });
}

// Review visit -----------------------------------------------------------------------

void LibraryScreenState::scheduleReviewVisit() {
    cancelTimer(reviewTimer);
    if (!mounted_)
        return;
    reviewTimer = clock_->createTimer(this, false);
    connect(reviewTimer, &LibraryTimer::timeout, this, &LibraryScreenState::reviewTimerFired);
    reviewTimer->start(kReviewDelayMs);
}

void LibraryScreenState::reviewTimerFired() {
    if (!mounted_)
        return;
    const QPointer<LibraryScreenState> self(this);
    // Evaluated when the visit calls it, which may be later, hence the weak pointer instead of
    // `this`.
    auto mayAsk = [self] { return self && self->mayAskForReview(); };
    if (options_.reviewVisit)
        options_.reviewVisit(clock_->now(), mayAsk);
    else
        NotesReviewRequest::instance().visit(clock_->now(), mayAsk);
}

bool LibraryScreenState::mayAskForReview() const {
    // The ask is allowed only when nothing else claims the user: no running operation or file
    // intake, no hidden view, handedness already set, the application resumed and the screen known
    // to be in front.
    return mounted_ && library && library->loaded() && !busy && !receiving && !hiddenDestination &&
           appearance_->handedness.has_value() && lifecycle_->resumed() && routeCurrent().value_or(false);
}

// Cloud sync -------------------------------------------------------------------------

QFuture<void> LibraryScreenState::syncCloud() {
    // Expires old trash, refreshes iCloud's availability, syncs iCloud and then schedules Drive,
    // each step waiting for the one before. Nothing starts while Drive is syncing; the ready
    // future returned then looks the same as a finished sync.
    if (!mounted_ || !drive || drive->syncing())
        return engine::readyFuture();
    cancelTimer(syncTimer);
    if (services().refreshAvatar)
        services().refreshAvatar();

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> future = promise->future();
    const QPointer<LibraryScreenState> self(this);
    // Ends the sync; also when the screen went away during a wait (the guard then skips
    // the continuation, and the promise ends with its last holder).
    auto finish = [promise] { promise->finish(); };
    engine::whenDone(library->expireTrash(), self, [this, self, promise, finish](QFuture<void> pass) {
        // A failed step ends the chain, yet the future still finishes normally, so callers learn
        // only that the attempt is over.
        if (!mounted_ || !succeeded(pass))
            return finish();
        engine::whenDone(icloud->refreshAvailability(), self, [this, self, finish](QFuture<void> availability) {
            if (!mounted_ || !succeeded(availability))
                return finish();
            engine::whenDone(icloud->sync(*library), self, [this, finish](QFuture<void> synced) {
                if (!mounted_ || !succeeded(synced))
                    return finish();
                // Comes after iCloud is done, since the Drive guard answers false while iCloud is
                // syncing. The returned future does not wait for Drive.
                drive->schedule(true);
                refresh();
                finish();
            });
        });
    });
    return future;
}

void LibraryScreenState::showSyncProviders() {
    if (!mounted_ || !screen_)
        return;
    series::SeriesChoiceOption drive;
    drive.value = QStringLiteral("drive");
    drive.label = series::SeriesView::text(QStringLiteral("Google Drive"));
    drive.icon = series::SeriesView::glyph(QStringLiteral("cloud_outlined"));
    drive.key = QStringLiteral("library-sync-drive");
    const QPointer<LibraryScreenState> self(this);
    engine::whenDone(showNotesGlassChoices(screen_, menuRect(syncAnchor), {drive}), self,
                     [this](QFuture<std::optional<series::SeriesChoiceResult>> chosen) {
                         // A closed menu arrives as an empty optional, but a cancelled future may
                         // hold no result at all and has to be sorted out before result() is read.
                         if (!mounted_ || chosen.isCanceled() || chosen.resultCount() == 0)
                             return;
                         const std::optional<series::SeriesChoiceResult> result = chosen.result();
                         if (!result || result->value.toString() != QLatin1String("drive"))
                             return;
                         if (services().showDriveSync)
                             services().showDriveSync(screen_, library);
                     });
}

// Notices and colours ----------------------------------------------------------------

void LibraryScreenState::notice(const QString& text) {
    if (!mounted_ || !screen_)
        return;
    // The bar lies in the overlay of the screen's navigator, which is made on first use.
    if (!series::SeriesOverlay::of(screen_))
        if (series::SeriesNavigator* navigator = series::SeriesNavigator::of(screen_))
            navigator->overlay();
    showNotesSnackBar(screen_, text);
}

QColor LibraryScreenState::foreground() const { return libraryForeground(screen_); }

}  // namespace notes
