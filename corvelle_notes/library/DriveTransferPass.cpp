#include "library/DriveTransferPass.h"

#include "library/GoogleDriveAuth.h"
#include "library/GoogleDriveTransport.h"

#include "documents/CvLeafImport.h"
#include "model/Ids.h"
#include "model/Library.h"
#include "model/LibrarySaveSnapshot.h"
#include "model/Notebook.h"

#include "engine/Async.h"
#include "engine/Futures.h"

#include <QCryptographicHash>
#include <QPromise>

#include <boost/json.hpp>

#include <vector>

namespace notes {

QString driveFileName(const QString& notebookId) { return notebookId + QStringLiteral(".json"); }

namespace {

enum class Step {
    Upload,      // ours goes up (new file or new content)
    Replace,     // theirs replaces the local content
    Conflict,    // ours goes up, theirs comes in as a copy
    Add,         // theirs comes in with its id
    Delete,      // purged here: the file goes
    Unrecorded,  // on both sides without a record: compared by content
    Compare,     // changed on Drive, and noticed here without a new update time
    Settled,     // nothing more to do
};

struct Item {
    Step step;
    QString id;
    NotebookPtr local;
    std::optional<DriveFile> remote;
    NotebookPtr theirs;
};

QString text(const boost::json::value* value) {
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->as_string().data(), qsizetype(value->as_string().size()));
}

// Whether a record's text is `text`, without making a QString of it.
bool same(const boost::json::value* value, const QString& text) {
    if (!value || !value->is_string())
        return false;
    const boost::json::string& stored = value->as_string();
    return QAnyStringView::equal(QUtf8StringView(stored.data(), qsizetype(stored.size())), text);
}

// The update time of a record: the notebook's wall reading in microseconds, compared
// exactly (cheaper than its text in a pass over a large library).
bool sameTime(const boost::json::value* value, const LocalDateTime& time) {
    return value && value->is_int64() && value->as_int64() == time.wallMicroseconds();
}

boost::json::object record(const QString& fileId, const QString& md5, const LocalDateTime& updated) {
    boost::json::object object;
    object["fileId"] = fileId.toStdString();
    object["md5"] = md5.toStdString();
    object["updated"] = updated.wallMicroseconds();
    return object;
}

QString md5Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

struct Run : std::enable_shared_from_this<Run> {
    QPointer<Library> library;
    QPointer<GoogleDriveTransport> transport;
    // The records of the last pass, read only (the caller keeps them unchanged while the
    // pass runs); what this pass changes goes to `outcome`.
    const boost::json::object* records = nullptr;
    QHash<QString, int> pending;
    std::function<void(const QString&)> beforeSave;
    QString changesToken;
    // A change on Drive was left for a later pass: the change token stays where it was.
    bool deferred = false;
    std::vector<Item> items;
    std::size_t index = 0;
    DrivePassOutcome outcome;
    std::shared_ptr<QPromise<DrivePassOutcome>> promise;

    void fail(std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    }
    // A record that the pass set or dropped.
    void keep(const QString& id, boost::json::object value) {
        const std::string key = id.toStdString();
        outcome.dropped.erase(key);
        outcome.records[key] = std::move(value);
    }
    void forget(const std::string& key) {
        outcome.records.erase(key);
        if (records->contains(key))
            outcome.dropped.insert(key);
    }
    void failWith(const QString& reason) { fail(std::make_exception_ptr(DriveTransferError(reason))); }
    bool gone() {
        if (library && transport)
            return false;
        failWith(QStringLiteral("The library went away"));
        return true;
    }

    // Continues on the UI thread with the outcome of a future, or fails the pass.
    template <typename T, typename F>
    void then(QFuture<T> future, F&& f) {
        auto self = shared_from_this();
        engine::whenDone(future, [self, f = std::forward<F>(f)](QFuture<T> done) mutable {
            if (self->gone())
                return;
            if (std::exception_ptr error = engine::failureOf(done))
                return self->fail(error);
            if constexpr (std::is_void_v<T>)
                f();
            else
                f(done.result());
        });
    }

    const boost::json::object* recordOf(const QString& id) const {
        // Ids are short: the key is made on the stack.
        char key[96];
        const boost::json::value* value = nullptr;
        if (id.size() < qsizetype(sizeof key) && QtPrivate::isAscii(QStringView(id))) {
            for (qsizetype i = 0; i < id.size(); ++i)
                key[i] = char(id[i].unicode());
            value = records->if_contains(std::string_view(key, std::size_t(id.size())));
        } else {
            value = records->if_contains(id.toStdString());
        }
        return value && value->is_object() ? &value->as_object() : nullptr;
    }

    // What is on Drive: every file of a listing, or, after an earlier pass, the files
    // changed since its change token (the others are as the records say).
    struct Remote {
        bool listed = true;
        QHash<QString, DriveFile> byName;  // by notebook id
        QSet<QString> removed;             // file ids gone since the token
    };

    void start() {
        if (changesToken.isEmpty() || records->empty())
            return listAll();
        auto self = shared_from_this();
        engine::whenDone(transport->changes(changesToken), [self](QFuture<DriveChanges> done) {
            if (self->gone())
                return;
            if (std::exception_ptr error = engine::failureOf(done)) {
                try {
                    std::rethrow_exception(error);
                } catch (const DriveChangesExpired&) {
                    return self->listAll();
                } catch (...) {
                }
                return self->fail(error);
            }
            const DriveChanges changes = done.result();
            Remote remote;
            remote.listed = false;
            for (const DriveChange& change : changes.changes) {
                if (change.removed) {
                    remote.removed.insert(change.fileId);
                    continue;
                }
                const DriveFile& file = *change.file;
                if (file.name.endsWith(QStringLiteral(".json")) && file.name.size() > 5)
                    remote.byName.insert(file.name.chopped(5), file);
                else
                    remote.removed.insert(change.fileId);  // renamed away from its notebook
            }
            self->outcome.changesToken = changes.next;
            self->plan(remote);
        });
    }

    // The token is taken before the listing, so that nothing changed meanwhile is missed.
    void listAll() {
        then(transport->startPageToken(), [this](QString token) {
            outcome.changesToken = token;
            then(transport->list(), [this](QList<DriveFile> files) {
                Remote remote;
                for (const DriveFile& file : files) {
                    if (!file.name.endsWith(QStringLiteral(".json")) || file.name.size() <= 5)
                        continue;
                    remote.byName.insert(file.name.chopped(5), file);
                }
                plan(remote);
            });
        });
    }

    // What each notebook and each file needs.
    void plan(const Remote& remote) {
        // The notebooks here, kept only for a full listing (a change log names few files:
        // those found here are ticked off instead).
        QSet<QString> local;
        if (remote.listed)
            local.reserve(library->notebooks().size());
        QSet<QString> matched;
        qsizetype recorded = 0;  // records met on the way
        for (const NotebookPtr& notebook : library->notebooks()) {
            const QString& id = notebook->id();
            if (remote.listed)
                local.insert(id);
            const boost::json::object* known = recordOf(id);
            if (known)
                ++recorded;
            const auto listed = remote.byName.isEmpty() ? remote.byName.cend() : remote.byName.constFind(id);
            const bool inList = listed != remote.byName.cend();
            if (inList)
                matched.insert(id);
            // Unchanged since the token: on Drive as recorded, unless it went.
            const bool asRecorded =
                !inList && !remote.listed && known &&
                (remote.removed.isEmpty() || !remote.removed.contains(text(known->if_contains("fileId"))));
            const bool onDrive = inList || asRecorded;
            auto there = [&]() -> DriveFile {
                if (inList)
                    return *listed;
                return DriveFile{text(known->if_contains("fileId")), driveFileName(id), text(known->if_contains("md5")), 0};
            };
            if (notebook->purged) {
                if (onDrive)
                    items.push_back({Step::Delete, id, notebook, there(), nullptr});
                else
                    forget(id.toStdString());
                continue;
            }
            if (!onDrive) {
                items.push_back({Step::Upload, id, notebook, std::nullopt, nullptr});
                continue;
            }
            if (!known) {
                items.push_back({Step::Unrecorded, id, notebook, there(), nullptr});
                continue;
            }
            const bool changedHere = !sameTime(known->if_contains("updated"), notebook->updated) ||
                                     (inList && !same(known->if_contains("fileId"), listed->id));
            // A notice alone (a view let the notebook go) is a change only when the
            // content differs from what went up last.
            const bool noticed = pending.value(id) > 0;
            const bool changedThere = inList && !same(known->if_contains("md5"), listed->md5);
            if (changedThere && !changedHere && noticed) {
                items.push_back({Step::Compare, id, notebook, there(), nullptr});
            } else if (changedHere && changedThere) {
                items.push_back({Step::Conflict, id, notebook, there(), nullptr});
            } else if (changedThere && !library->cloudNoteHeld(id)) {
                items.push_back({Step::Replace, id, notebook, there(), nullptr});
            } else if (changedThere) {
                deferred = true;  // a view holds it: the change is read again next time
            } else if (changedHere || noticed) {
                items.push_back({Step::Upload, id, notebook, there(), nullptr});
            }
        }
        for (auto it = remote.byName.cbegin(); it != remote.byName.cend(); ++it) {
            if (!matched.contains(it.key())) {
                items.push_back({Step::Add, it.key(), nullptr, *it, nullptr});
                if (recordOf(it.key()))
                    ++recorded;
            }
        }
        // Records of notebooks neither here nor there are dropped (looked for after a full
        // listing, and only when there are more records than were met).
        std::vector<std::string> stale;
        for (const auto& entry : *records) {
            if (!remote.listed || qsizetype(records->size()) <= recorded)
                break;
            const QString id = QString::fromUtf8(entry.key().data(), qsizetype(entry.key().size()));
            if (!local.contains(id) && !remote.byName.contains(id))
                stale.push_back(std::string(entry.key()));
        }
        for (const std::string& key : stale)
            forget(key);
        index = 0;
        fetch();
    }

    // The encoded file text of a local notebook, made in a worker.
    QFuture<QByteArray> encode(const NotebookPtr& notebook) {
        auto promise = engine::startedPromise<QByteArray>();
        QFuture<QByteArray> future = promise->future();
        auto self = shared_from_this();
        QFuture<void> loaded = notebook->summaryOnly() ? library->ensureLoaded(notebook) : engine::readyFuture();
        engine::whenDone(loaded, [self, promise, notebook](QFuture<void> done) {
            if (std::exception_ptr error = engine::failureOf(done)) {
                promise->setException(error);
                return promise->finish();
            }
            std::shared_ptr<NotebookSnapshot> snapshot;
            try {
                snapshot = std::make_shared<NotebookSnapshot>(*notebook);
            } catch (...) {
                promise->setException(std::current_exception());
                return promise->finish();
            }
            engine::whenDone(engine::runInWorker<QByteArray>([snapshot] { return snapshot->text(); }),
                             [promise](QFuture<QByteArray> text) { engine::forwardOutcome(text, *promise); });
        });
        return future;
    }

    // Reads a downloaded file with the notebook reader, in a worker.
    QFuture<NotebookPtr> decode(QByteArray bytes) {
        return engine::runInWorker<NotebookPtr>([bytes = std::move(bytes)] { return Notebook::fromJsonText(bytes); });
    }

    // First: every file needed from Drive, read and checked.
    void fetch() {
        while (index < items.size() && items[index].step != Step::Replace && items[index].step != Step::Conflict &&
               items[index].step != Step::Add && items[index].step != Step::Unrecorded &&
               items[index].step != Step::Compare)
            ++index;
        if (index >= items.size()) {
            index = 0;
            return send();
        }
        Item& item = items[index];
        if (item.step == Step::Compare) {
            return then(encode(item.local), [this](QByteArray ours) {
                Item& each = items[index];
                const boost::json::object* known = recordOf(each.id);
                const bool unchanged = known && text(known->if_contains("md5")) == md5Of(ours);
                if (!unchanged)
                    each.step = Step::Conflict;
                else if (library->cloudNoteHeld(each.id)) {
                    each.step = Step::Settled;
                    deferred = true;
                }
                else
                    each.step = Step::Replace;
                fetch();
            });
        }
        if (item.step == Step::Unrecorded) {
            return then(encode(item.local), [this](QByteArray ours) {
                Item& each = items[index];
                if (md5Of(ours) == each.remote->md5) {
                    keep(each.id, record(each.remote->id, each.remote->md5, each.local->updated));
                    each.step = Step::Settled;
                    ++index;
                    return fetch();
                }
                each.step = Step::Conflict;
                fetch();
            });
        }
        then(transport->download(*item.remote), [this](QByteArray bytes) {
            then(decode(std::move(bytes)), [this](NotebookPtr theirs) {
                Item& each = items[index];
                if (!theirs || theirs->id() != each.id)
                    return failWith(QStringLiteral("A file holds another notebook"));
                each.theirs = theirs;
                ++index;
                fetch();
            });
        });
    }

    // Then: what goes up, and what goes from Drive.
    void send() {
        while (index < items.size() && items[index].step != Step::Upload && items[index].step != Step::Conflict &&
               items[index].step != Step::Delete)
            ++index;
        if (index >= items.size()) {
            index = 0;
            return apply();
        }
        Item& item = items[index];
        if (item.step == Step::Delete) {
            return then(transport->remove(item.remote->id), [this] {
                forget(items[index].id.toStdString());
                ++index;
                send();
            });
        }
        const LocalDateTime updated = item.local->updated;
        then(encode(item.local), [this, updated](QByteArray ours) {
            Item& each = items[index];
            const QString md5 = md5Of(ours);
            const boost::json::object* known = recordOf(each.id);
            // Written again with the same content: only the record moves on.
            if (each.step == Step::Upload && known && each.remote && text(known->if_contains("md5")) == md5 &&
                each.remote->md5 == md5) {
                keep(each.id, record(each.remote->id, md5, updated));
                ++index;
                return send();
            }
            const std::optional<QString> fileId = each.remote ? std::optional(each.remote->id) : std::nullopt;
            then(transport->upload(driveFileName(each.id), ours, fileId), [this, md5, updated](DriveFile file) {
                Item& done = items[index];
                keep(done.id, record(file.id, file.md5.isEmpty() ? md5 : file.md5, updated));
                ++index;
                send();
            });
        });
    }

    // Last: the local changes, once everything on Drive is done.
    void apply() {
        while (index < items.size() && !(items[index].theirs && (items[index].step == Step::Replace ||
                                                                 items[index].step == Step::Conflict ||
                                                                 items[index].step == Step::Add)))
            ++index;
        if (index >= items.size()) {
            if (deferred)
                outcome.changesToken = changesToken;
            promise->addResult(std::move(outcome));
            return promise->finish();
        }
        Item& item = items[index];
        const NotebookPtr theirs = item.theirs;
        if (theirs->purged || theirs->summaryOnly()) {  // a tombstone of elsewhere: nothing comes in
            ++index;
            return apply();
        }
        if (item.step == Step::Replace) {
            // A view took the notebook meanwhile: it stays as it is for now.
            if (library->cloudNoteHeld(item.id)) {
                deferred = true;
                ++index;
                return apply();
            }
            const NotebookPtr local = item.local;
            local->title = theirs->title;
            local->tags = theirs->tags;
            local->folder = theirs->folder;
            local->color = theirs->color;
            local->coverStyle = theirs->coverStyle;
            local->favorite = theirs->favorite;
            local->hidden = theirs->hidden;
            local->deleted = theirs->deleted;
            local->trashedAt = theirs->trashedAt;
            local->autoSave = theirs->autoSave;
            local->sortOrder = theirs->sortOrder;
            local->updated = theirs->updated;
            local->adoptContent(*theirs);
            const DriveFile file = *item.remote;
            outcome.saved.insert(item.id);
            if (beforeSave)
                beforeSave(item.id);
            return then(library->saveFull(local, false), [this, file, local](bool saved) {
                if (!saved)
                    return failWith(QStringLiteral("The library did not save"));
                keep(local->id(), record(file.id, file.md5, local->updated));
                ++index;
                apply();
            });
        }
        if (item.step == Step::Add) {
            const DriveFile file = *item.remote;
            return then(library->importCopy(theirs), [this, file, theirs](bool added) {
                if (!added)
                    return failWith(QStringLiteral("The library did not add"));
                keep(theirs->id(), record(file.id, file.md5, theirs->updated));
                ++index;
                apply();
            });
        }
        // Theirs as a copy: new ids throughout, as an imported notebook gets them.
        NotebookPtr copy;
        try {
            copy = Notebook::fromJson(renewImportedNote(theirs->toJson(), newId(), theirs->hidden, LocalDateTime::now()));
        } catch (...) {
            return fail(std::current_exception());
        }
        then(library->importCopy(copy), [this](bool added) {
            if (!added)
                return failWith(QStringLiteral("The library did not add"));
            ++outcome.copies;
            ++index;
            apply();
        });
    }
};

}  // namespace

QFuture<DrivePassOutcome> runDriveTransfer(const QPointer<Library>& library, GoogleDriveTransport& transport,
                                           const boost::json::object& records, QHash<QString, int> pending,
                                           std::function<void(const QString&)> beforeSave, QString changesToken) {
    auto run = std::make_shared<Run>();
    run->library = library;
    run->transport = &transport;
    run->records = &records;
    run->pending = std::move(pending);
    run->beforeSave = std::move(beforeSave);
    run->changesToken = std::move(changesToken);
    run->promise = engine::startedPromise<DrivePassOutcome>();
    QFuture<DrivePassOutcome> future = run->promise->future();
    if (!run->gone())
        run->start();
    return future;
}

}  // namespace notes
