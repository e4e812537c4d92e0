/*
 * Keeps the switches, status sentences and stored state of the two cloud connections of a library.
 * For Google Drive, load() reads the state and attaches the listeners; notebook changes, a return
 * to the foreground, the end of ink activity and a periodic timer then all lead to schedule(),
 * whose timer starts sync(). A pass transfers, merges its outcome into the records and saves them.
 * The syncing flag keeps passes and account changes apart, and failures reach the user through the
 * status, not through the returned futures.
 */
#include "library/LibraryCloud.h"

#include "library/DriveTransferPass.h"
#include "library/GoogleDriveAuth.h"
#include "library/LibraryClock.h"

#include "ink/InkActivity.h"
#include "model/Library.h"
#include "model/LocalStore.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "engine/Async.h"
#include "engine/Futures.h"

#include <QPromise>

#include <boost/json.hpp>

namespace notes {

namespace {

// The table holds QPointers, so an entry whose object has been destroyed reads as null instead of
// dangling.
QHash<const Library*, QPointer<NotesICloud>>& cloudInstances() {
    static QHash<const Library*, QPointer<NotesICloud>> instances;
    return instances;
}

QHash<const Library*, QPointer<NotesDriveSync>>& driveInstances() {
    static QHash<const Library*, QPointer<NotesDriveSync>> instances;
    return instances;
}

// The value must be non-null and hold a string; the callers test is_string() first.
QString textOf(const boost::json::value* value) {
    return QString::fromUtf8(value->as_string().data(), qsizetype(value->as_string().size()));
}

// Rethrows the stored exception to test its type, so classes derived from E match too. The pointer
// must not be null, because rethrowing a null exception pointer is undefined.
template <typename E>
bool failedWith(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Only DriveStateError carries a sentence meant for the user. For any other exception the result
// is empty and the caller falls back to its own general text.
std::optional<QString> sentenceOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DriveStateError& state) {
        return state.sentence();
    } catch (...) {
    }
    return std::nullopt;
}

}  // namespace

// iCloud --------------------------------------------------------------------------------

const QString NotesICloud::kOff = QStringLiteral("iCloud同期はオフです");
const QString NotesICloud::kTurnedOff = QStringLiteral("iCloud同期はオフです。端末内のノートはそのまま残ります");
const QString NotesICloud::kSaveFailed = QStringLiteral("同期設定を保存できませんでした");

NotesICloud::NotesICloud(QObject* parent) : QObject(parent), status_(kOff) {}

NotesICloud::~NotesICloud() { dispose(); }

NotesICloud* NotesICloud::of(const Library* library) { return cloudInstances().value(library).data(); }

void NotesICloud::notify() {
    if (!disposed_)
        Q_EMIT changed();
}

// Registers this object so that of() can find it by library. A later load of another instance for
// the same library replaces the entry.
QFuture<void> NotesICloud::load(Library& library) {
    if (disposed_)
        return engine::readyFuture();
    library_ = &library;
    cloudInstances().insert(&library, this);
    return engine::readyFuture();
}

QFuture<void> NotesICloud::refreshAvailability() { return engine::readyFuture(); }
QFuture<void> NotesICloud::sync(Library&) { return engine::readyFuture(); }

// Switches in memory first, because the text to be written is made from state_, and then waits for
// the write. If the write fails, both the flag and the JSON entry return to the old value.
QFuture<void> NotesICloud::setEnabled(bool on, Library& library) {
    const bool old = enabled_;
    enabled_ = on;
    state_["enabled"] = on;
    auto promise = engine::startedPromise<void>();
    const QPointer<NotesICloud> self(this);
    const QString text = QString::fromStdString(boost::json::serialize(state_));
    // The library can be destroyed before the write finishes, so the callback holds a guarded
    // pointer and not the reference.
    const QPointer<Library> guarded(&library);
    engine::whenDone(library.store().writeCloudState(text), self, [this, promise, old, on, guarded](QFuture<void> written) {
        if (engine::failureOf(written)) {
            enabled_ = old;
            state_["enabled"] = old;
            status_ = kSaveFailed;
            notify();
            return promise->finish();
        }
        if (!on)
            status_ = kTurnedOff;
        notify();
        // When switching on, the caller's future finishes only after the sync that follows the
        // write.
        if (on && guarded)
            return engine::whenDone(sync(*guarded), [promise](QFuture<void>) { promise->finish(); });
        promise->finish();
    });
    return promise->future();
}

void NotesICloud::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    // Removes the entry only if it still points here. Otherwise disposing an old instance would
    // unregister the newer one that replaced it.
    if (library_ && cloudInstances().value(library_.data()) == this)
        cloudInstances().remove(library_.data());
}

// Google Drive --------------------------------------------------------------------------

const QString NotesDriveSync::kOff = QStringLiteral("Google Drive同期はオフです");
const QString NotesDriveSync::kChecking = QStringLiteral("Google Driveを確認中…");
const QString NotesDriveSync::kSyncing = QStringLiteral("Google Driveと同期中…");
const QString NotesDriveSync::kReconnect = QStringLiteral("Googleアカウントを再接続してください");
const QString NotesDriveSync::kKept = QStringLiteral("。端末内のノートは保持しています");
const QString NotesDriveSync::kFailed = QStringLiteral("同期できませんでした。端末内のノートは保持しています");
const QString NotesDriveSync::kTurnedOff = QStringLiteral("自動同期はオフです。ノートは端末とDriveに残ります");
const QString NotesDriveSync::kSaveFailed = QStringLiteral("同期設定を保存できませんでした");
const QString NotesDriveSync::kOtherAccount =
    QStringLiteral("別のGoogleアカウントです。一度連携を解除してから接続してください");
const QString NotesDriveSync::kSignIn = QStringLiteral("Googleアカウントにログインし、同期を許可してください");
const QString NotesDriveSync::kConnectFailed = QStringLiteral("Google Driveに接続できませんでした。もう一度お試しください");
const QString NotesDriveSync::kDisconnected = QStringLiteral("連携を解除しました。端末とDriveのノートは削除されません");
const QString NotesDriveSync::kSynced = QStringLiteral("Google Driveと同期しました");

bool NotesDriveSync::supported() { return DriveClient::current().usable(); }

NotesDriveSync* NotesDriveSync::of(const Library* library) { return driveInstances().value(library).data(); }

// A null auth, lifecycle or ink argument selects the shared instance, which lets a caller pass in
// its own. The transport is built from auth_, so auth_ must stay declared before transport_ in the
// class: members are initialised in the order of declaration.
NotesDriveSync::NotesDriveSync(LibraryClock& clock, QObject* parent, series::SeriesAppLifecycle* lifecycle,
                               InkActivity* ink, GoogleDriveAuth* auth)
    : QObject(parent),
      clock_(clock),
      auth_(auth ? *auth : GoogleDriveAuth::instance()),
      lifecycle_(lifecycle ? lifecycle : series::SeriesAppLifecycle::instance()),
      ink_(ink ? ink : InkActivity::instance()),
      transport_(new GoogleDriveTransport(auth_, GoogleDriveTransport::kChunkSize, this)),
      status_(kOff) {}

NotesDriveSync::~NotesDriveSync() { dispose(); }

// The change token of the last pass, kept in "seen".
const char* const NotesDriveSync::kChangesKey = "changes";

// Returns an empty string when no token has been stored yet or when the stored value is not a
// string.
QString NotesDriveSync::changesToken() const {
    const boost::json::value* token = seen_.if_contains(kChangesKey);
    return token && token->is_string() ? textOf(token) : QString();
}

// The debounce timer is created on first use, so it can still be null here.
bool NotesDriveSync::scheduled() const { return debounce_ && debounce_->isActive(); }

void NotesDriveSync::notify() {
    if (!disposed_)
        Q_EMIT changed();
}

// A missing account, email or time is written as JSON null. readState takes anything but a string
// as missing, so these values survive a round trip.
QString NotesDriveSync::stateText() const {
    boost::json::object state;
    state["enabled"] = enabled_;
    state["account"] = account_ ? boost::json::value(account_->toStdString()) : boost::json::value(nullptr);
    state["email"] = email_ ? boost::json::value(email_->toStdString()) : boost::json::value(nullptr);
    state["records"] = records_;
    state["lastSynced"] = lastSynced_ ? boost::json::value(lastSynced_->toString(Qt::ISODateWithMs).toStdString())
                                      : boost::json::value(nullptr);
    state["seen"] = seen_;
    return QString::fromStdString(boost::json::serialize(state));
}

// Only text that is not a JSON object makes this throw, and it does so before any field has
// changed. Inside the object each field is checked by itself: an "enabled" of 1 is not a bool and
// reads as off, while the other fields are still used.
void NotesDriveSync::readState(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    boost::system::error_code error;
    // The parser reads from a view into this byte array, so the array has to live until the parse
    // is over.
    boost::json::value value = boost::json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), error);
    if (error || !value.is_object())
        throw DriveTransferError(QStringLiteral("The state file is not a JSON object"));
    const boost::json::object state = value.as_object();
    const boost::json::value* enabled = state.if_contains("enabled");
    enabled_ = enabled && enabled->is_bool() && enabled->as_bool();
    const boost::json::value* account = state.if_contains("account");
    account_ = account && account->is_string() ? std::optional(textOf(account)) : std::nullopt;
    const boost::json::value* email = state.if_contains("email");
    email_ = email && email->is_string() ? std::optional(textOf(email)) : std::nullopt;
    const boost::json::value* records = state.if_contains("records");
    records_ = records && records->is_object() ? records->as_object() : boost::json::object();
    const boost::json::value* seen = state.if_contains("seen");
    if (seen && seen->is_object())
        for (const auto& entry : seen->as_object())
            seen_[entry.key()] = entry.value();
    const boost::json::value* last = state.if_contains("lastSynced");
    lastSynced_.reset();
    if (last && last->is_string()) {
        const QDateTime time = QDateTime::fromString(textOf(last), Qt::ISODateWithMs);
        if (time.isValid())
            lastSynced_ = time;
    }
}

// Without a library the result is a failed future, so callers handle it in the same branch as a
// failed write.
QFuture<void> NotesDriveSync::saveState() {
    if (!library_)
        return engine::failedFuture<void>(DriveTransferError(QStringLiteral("No library")));
    return library_->store().writeDriveState(stateText());
}

// Registers the object, reads the stored state, restores the sign-in if sync was on, and attaches
// the listeners last, so that no pass is scheduled from a half-read state.
QFuture<void> NotesDriveSync::load(Library& library) {
    if (disposed_)
        return engine::readyFuture();
    library_ = &library;
    driveInstances().insert(&library, this);
    if (!supported())
        return engine::readyFuture();

    auto promise = engine::startedPromise<void>();
    const QPointer<NotesDriveSync> self(this);
    // Every outcome of the reading ends here, failures included, so the listeners and the periodic
    // timer exist even when the state could not be read. The object may have been disposed during
    // the wait; then only the promise is finished.
    auto attach = [this, self, promise] {
        if (!self || disposed_ || !library_)
            return promise->finish();
        // The connections are collected so that dispose() can cut them.
        listeners_ << QObject::connect(library_.data(), &Library::notebookChanged, this, &NotesDriveSync::noticed);
        listeners_ << QObject::connect(lifecycle_, &series::SeriesAppLifecycle::stateChanged, this,
                                       &NotesDriveSync::lifecycleChanged);
        foreground_ = lifecycle_->resumed();
        if (ink_)
            listeners_ << QObject::connect(ink_.data(), &InkActivity::activeChanged, this, [this](bool) {
                // sync() gives up while ink is active and does not try again by itself. The end of
                // the activity is what brings the pass back.
                if (ink_ && !ink_->busy())
                    schedule();
            });
        // The timer also runs while sync is off; schedule() ignores its ticks until sync is
        // enabled.
        period_ = clock_.createTimer(this, true);
        QObject::connect(period_, &LibraryTimer::timeout, this, [this] { schedule(); });
        period_->start(kPeriodMs);
        if (enabled_) {
            status_ = kChecking;
            schedule(true);
        }
        notify();
        promise->finish();
    };
    auto failed = [this] {
        if (enabled_)
            status_ = kReconnect;
    };
    engine::whenDone(library.store().readDriveState(), self,
                     [this, self, attach, failed](QFuture<std::optional<QString>> read) {
                         std::optional<QString> text;
                         try {
                             text = engine::takeResult(read);
                             if (text)
                                 readState(*text);
                         } catch (...) {
                             failed();
                             return attach();
                         }
                         if (!enabled_)
                             return attach();
                         engine::whenDone(auth_.restore(), self, [attach, failed](QFuture<void> restored) {
                             if (engine::failureOf(restored))
                                 failed();
                             attach();
                         });
                     });
    return promise->future();
}

void NotesDriveSync::cancelDebounce() {
    if (debounce_)
        debounce_->stop();
}

// Restarts a single timer, so a run of changes leads to one pass: a change halfway through the
// delay starts the full delay again. An immediate request uses a delay of 0 but still goes through
// the timer, so sync() does not run inside the caller.
void NotesDriveSync::schedule(bool immediate) {
    if (!enabled_ || disposed_ || !foreground_ || !library_)
        return;
    if (!debounce_) {
        debounce_ = clock_.createTimer(this, false);
        QObject::connect(debounce_, &LibraryTimer::timeout, this, [this] { engine::startDetached(sync()); });
    }
    debounce_->stop();
    debounce_->start(immediate ? 0 : kDebounceMs);
}

// A pass announces the notebooks it saves itself through ownSaves_. Such a notice is consumed here
// once and not counted; otherwise a pass could keep triggering the next one.
void NotesDriveSync::noticed(const QString& id) {
    if (ownSaves_.remove(id))
        return;
    // Changes are counted and not just flagged, so that the end of a pass can tell which of them
    // arrived while it was running.
    ++pending_[id];
    schedule();
}

// Leaving the foreground cancels only the waiting timer. A pass that has already begun is not
// stopped here.
void NotesDriveSync::lifecycleChanged(series::AppLifecycleState state) {
    foreground_ = state == series::AppLifecycleState::resumed;
    if (foreground_)
        schedule(true);
    else
        cancelDebounce();
}

// Every refusal returns a finished future and leaves the status as it was, so a caller cannot tell
// from the future whether a pass took place.
QFuture<void> NotesDriveSync::sync() {
    if (!enabled_ || syncing_ || disposed_ || !foreground_ || !library_)
        return engine::readyFuture();
    if (ink_ && ink_->busy())
        return engine::readyFuture();
    // An optional veto from outside; when no guard is set, the pass goes ahead.
    if (guard_ && !guard_())
        return engine::readyFuture();
    // Set before the first asynchronous step, so a second call made while the sign-in is being
    // restored already returns above.
    syncing_ = true;
    status_ = kSyncing;
    notify();
    auto promise = engine::startedPromise<void>();
    if (auth_.account()) {
        runPass(promise);
    } else {
        const QPointer<NotesDriveSync> self(this);
        engine::whenDone(auth_.restore(), self, [this, promise](QFuture<void> restored) {
            if (std::exception_ptr error = engine::failureOf(restored))
                return endPass(promise, error);
            runPass(promise);
        });
    }
    return promise->future();
}

// All failures leave through endPass, which is the place that clears syncing_ and finishes the
// promise. A plain return would block every later pass.
void NotesDriveSync::runPass(const std::shared_ptr<QPromise<void>>& promise) {
    if (disposed_ || !library_)
        return endPass(promise, std::make_exception_ptr(DriveTransferError(QStringLiteral("Gone"))));
    if (!auth_.account())
        return endPass(promise, std::make_exception_ptr(DriveAuthorizationRequired()));
    // Only the account the records belong to may be written to.
    if (!account_ || auth_.account()->id != *account_) {
        auth_.signOut();
        return endPass(promise, std::make_exception_ptr(DriveAuthorizationRequired()));
    }
    // A snapshot of the counts. Changes noticed during the transfer go to pending_ alone, and the
    // difference is worked out afterwards.
    const QHash<QString, int> counted = pending_;
    const QPointer<NotesDriveSync> self(this);
    engine::whenDone(
        runDriveTransfer(
            library_, *transport_, records_, counted,
            [self](const QString& id) {
                if (self)
                    self->ownSaves_.insert(id);
            },
            changesToken()),
        self, [this, promise, counted](QFuture<DrivePassOutcome> done) {
            DrivePassOutcome outcome;
            try {
                outcome = engine::takeResult(done);
            } catch (...) {
                return endPass(promise, std::current_exception());
            }
            // Dropped keys are erased before the new records are merged, so a key that appears in
            // both ends up with its new record. Records the outcome does not mention stay as they
            // are.
            for (const std::string& key : outcome.dropped)
                records_.erase(key);
            for (auto& entry : outcome.records)
                records_[entry.key()] = std::move(entry.value());
            seen_[kChangesKey] = outcome.changesToken.toStdString();
            lastSynced_ = clock_.now();
            // Subtracts what this pass covered. With 2 changes counted at the start and 3 now, 1
            // is left and causes another pass; with 2 and 2 the entry is removed.
            for (auto it = counted.cbegin(); it != counted.cend(); ++it) {
                const int left = pending_.value(it.key()) - it.value();
                if (left > 0)
                    pending_[it.key()] = left;
                else
                    pending_.remove(it.key());
            }
            const bool again = !pending_.isEmpty() || outcome.copies > 0;
            const QPointer<NotesDriveSync> guard(this);
            // The pass counts as successful only once the new records and the token are written.
            // If that write fails, the status reports a failure although the transfer itself was
            // done.
            engine::whenDone(saveState(), guard, [this, promise, again](QFuture<void> saved) {
                if (std::exception_ptr error = engine::failureOf(saved))
                    return endPass(promise, error);
                // Clears syncing_ before the follow-up is scheduled, since sync() does nothing
                // while the flag is set.
                endPass(promise, nullptr);
                if (again)
                    schedule();
            });
        });
}

// Picks the status from the kind of failure: a missing authorisation asks for a new connection, a
// known state error shows its own sentence, and the rest share one text.
void NotesDriveSync::endPass(const std::shared_ptr<QPromise<void>>& promise, std::exception_ptr error) {
    if (error) {
        if (failedWith<DriveAuthorizationRequired>(error))
            status_ = kReconnect;
        else if (const std::optional<QString> sentence = sentenceOf(error))
            status_ = *sentence + kKept;
        else
            status_ = kFailed;
    } else {
        status_ = kSynced;
    }
    syncing_ = false;
    notify();
    // The promise finishes normally after a failure too; the result is found in the status.
    promise->finish();
}

// Switching on without a linked account turns into the full sign-in of connect(). Otherwise the
// flag is set first, because stateText() reads it, and is put back if the save fails.
QFuture<void> NotesDriveSync::setEnabled(bool on) {
    if (syncing_ || disposed_)
        return engine::readyFuture();
    if (on && !account_)
        return connect();
    const bool old = enabled_;
    enabled_ = on;
    auto promise = engine::startedPromise<void>();
    const QPointer<NotesDriveSync> self(this);
    engine::whenDone(saveState(), self, [this, promise, old, on](QFuture<void> saved) {
        if (engine::failureOf(saved)) {
            enabled_ = old;
            status_ = kSaveFailed;
            notify();
            return promise->finish();
        }
        if (on) {
            status_ = kChecking;
            schedule(true);
        } else {
            status_ = kTurnedOff;
            // A change may already be waiting for its pass; it must not fire after the switch is
            // off.
            cancelDebounce();
        }
        notify();
        promise->finish();
    });
    return promise->future();
}

// Runs in three steps: sign in, keep the token, save the account in the state. It borrows syncing_
// for the whole time, so no pass, switch or disconnect can come in between.
QFuture<void> NotesDriveSync::connect() {
    if (syncing_ || disposed_)
        return engine::readyFuture();
    syncing_ = true;
    notify();
    auto promise = engine::startedPromise<void>();
    const QPointer<NotesDriveSync> self(this);
    // The common exit for a failed sign-in. Sync may have been enabled before this attempt, and
    // since passes were blocked meanwhile, one is scheduled now.
    auto failed = [this, promise](std::exception_ptr error) {
        syncing_ = false;
        if (failedWith<DriveAuthorizationRequired>(error))
            status_ = kSignIn;
        else if (const std::optional<QString> sentence = sentenceOf(error))
            status_ = *sentence;
        else
            status_ = kConnectFailed;
        notify();
        if (enabled_)
            schedule(true);
        promise->finish();
    };
    engine::whenDone(auth_.connect(), self, [this, self, promise, failed](QFuture<void> connected) {
        if (disposed_) {
            syncing_ = false;
            return promise->finish();
        }
        if (std::exception_ptr error = engine::failureOf(connected))
            return failed(error);
        const std::optional<GoogleAccount> account = auth_.account();
        if (!account)
            return failed(std::make_exception_ptr(DriveAuthorizationRequired()));
        // The records describe files of the linked account, so a different one is refused until
        // disconnect() has cleared them. When no account is linked yet, any account is accepted.
        if (account_ && account->id != *account_) {
            // The refused account does not stay signed in.
            auth_.signOut();
            return failed(std::make_exception_ptr(DriveStateError(kOtherAccount)));
        }
        // The token is kept before the state is saved, so the stored state does not name an
        // account whose token could not be kept.
        engine::whenDone(auth_.keep(), self, [this, self, promise, failed, account](QFuture<void> kept) {
            if (std::exception_ptr error = engine::failureOf(kept)) {
                auth_.signOut();
                return failed(std::make_exception_ptr(DriveTransferError(QStringLiteral("Token not kept"))));
            }
            // The new values must be in the members before saveState() builds its text from them.
            // The old ones are captured here to undo all three if the write fails.
            const bool wasEnabled = enabled_;
            const std::optional<QString> oldAccount = account_;
            const std::optional<QString> oldEmail = email_;
            account_ = account->id;
            email_ = account->email;
            enabled_ = true;
            engine::whenDone(saveState(), self,
                             [this, promise, failed, wasEnabled, oldAccount, oldEmail](QFuture<void> saved) {
                                 if (engine::failureOf(saved)) {
                                     enabled_ = wasEnabled;
                                     account_ = oldAccount;
                                     email_ = oldEmail;
                                     syncing_ = false;
                                     status_ = kSaveFailed;
                                     notify();
                                     return promise->finish();
                                 }
                                 // Cleared before notify() and schedule(), so listeners already
                                 // see the operation as finished when the signal arrives.
                                 syncing_ = false;
                                 status_ = kChecking;
                                 notify();
                                 schedule(true);
                                 promise->finish();
                             });
        });
    });
    return promise->future();
}

// Stops the waiting timer and turns sync off at once, then signs out. The link to the account is
// forgotten only after the sign-out has succeeded.
QFuture<void> NotesDriveSync::disconnect() {
    if (syncing_ || disposed_)
        return engine::readyFuture();
    cancelDebounce();
    enabled_ = false;
    auto promise = engine::startedPromise<void>();
    const QPointer<NotesDriveSync> self(this);
    engine::whenDone(auth_.disconnect(), self, [this, self, promise](QFuture<void> signedOut) {
        if (engine::failureOf(signedOut)) {
            notify();
            return promise->finish();
        }
        // The records and the change token belong to the account that is being left. With all of
        // them cleared, connect() accepts any account and the next pass starts without old
        // records.
        email_.reset();
        account_.reset();
        records_ = boost::json::object();
        seen_ = boost::json::object();
        engine::whenDone(saveState(), self, [this, promise](QFuture<void> saved) {
            if (engine::failureOf(saved)) {
                notify();
                return promise->finish();
            }
            status_ = kDisconnected;
            notify();
            promise->finish();
        });
    });
    return promise->future();
}

// Can be called more than once, and the destructor calls it again. The flag is set first, so
// callbacks that arrive later return early and notify() stays silent.
void NotesDriveSync::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    cancelDebounce();
    // The periodic timer is created at the end of load(), so it is null when loading never got
    // that far.
    if (period_)
        period_->stop();
    for (const QMetaObject::Connection& connection : std::as_const(listeners_))
        QObject::disconnect(connection);
    listeners_.clear();
    transport_->close();
    if (library_ && driveInstances().value(library_.data()) == this)
        driveInstances().remove(library_.data());
}

}  // namespace notes
