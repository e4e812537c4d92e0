/*
 * Runs the notebook and preview operations of the store. An operation settles its folder and
 * arguments on the calling thread, then works on files in the background through a short-lived
 * LocalStoreFolder. What saves and notebook reads learn returns through engine::onUiThread, where
 * the shared State takes up revisions and read counts. Writes go through store_writes::inOrder
 * under a file path, so those with the same path keep their call order. indexPages depends on a
 * revision recorded by an earlier save or read.
 */
#include "model/LocalStore.h"

#include "model/LocalStoreError.h"
#include "model/LocalStoreFolder.h"
#include "model/LocalStorePaths.h"
#include "model/LocalStoreWriteQueue.h"
#include "model/RevisionToken.h"

#include "engine/Futures.h"

#include <QFile>

#include <boost/json/object.hpp>

#include <typeinfo>

namespace notes {

// Held by shared pointer and captured by the continuations, so one that finishes after the store
// is destroyed still has a valid State. The workers here get copies of what they need, never the
// State itself.
struct LocalStore::State {
    QHash<QString, QString> revisions;
    // Goes up with every token, so two tokens taken in the same microsecond are still made from
    // different numbers.
    quint64 tokenCounter = 0;
    int fullReads = 0;
};

namespace {

// What a scan worker hands back: the texts, and what its throwaway store learned.
struct ScanOutcome {
    QList<QByteArray> texts;
    QHash<QString, QString> revisions;
    int fullReads = 0;
};

struct NotebookOutcome {
    QByteArray text;
    // None when the read learned no revision; the revision already known then stays.
    std::optional<QString> revision;
};

// A library preview's file; its version file beside it shares its writes.
QString previewFile(const QString& folder, const QString& id) {
    return LocalStoreFolder(folder).libraryFolder() + QLatin1Char('/') + id + QStringLiteral(".preview");
}

// An exception pointer, so that a bad id fails the returned future instead of throwing at the
// caller.
std::exception_ptr invalidId() {
    return std::make_exception_ptr(LocalStoreError(QStringLiteral("Invalid ID")));
}

}  // namespace

LocalStore::LocalStore() : LocalStore(LocalStoreOptions{}) {}

LocalStore::LocalStore(LocalStoreOptions options)
    : options_(std::move(options)), state_(std::make_shared<State>()) {}

LocalStore::~LocalStore() = default;

// typeid looks at the dynamic type, so a derived store answers false unless it overrides this.
bool LocalStore::isBaseKind() const { return typeid(*this) == typeid(LocalStore); }

QString LocalStore::supportFolder() const {
    return options_.supportFolder ? options_.supportFolder() : store_paths::platformSupportFolder();
}

QString LocalStore::notebookFolder() const {
    if (options_.fixedDirectory)
        return *options_.fixedDirectory;
    const QString support = supportFolder();
    // An empty result stands for "no folder"; appending the name to it would give a path at the
    // file system's root.
    if (support.isEmpty())
        return {};
    return support + QLatin1Char('/') + QLatin1String(store_paths::kNotebookFolder);
}

// An unknown id gives an empty string.
QString LocalStore::revision(const QString& id) const { return state_->revisions.value(id); }

const QHash<QString, QString>& LocalStore::revisions() const { return state_->revisions; }

QString LocalStore::takeToken() {
    const qint64 now = options_.clock ? options_.clock() : revision_token::currentEpochMicros();
    return revision_token::make(now, state_->tokenCounter++);
}

int LocalStore::fullReadCount() const { return state_->fullReads; }

QFuture<void> LocalStore::save(const QString& id, const QByteArray& text) {
    if (!store_paths::isValidNotebookId(id))
        return engine::failedFuture<void>(invalidId());
    // Folder and token are fixed at the call, not when the queued write runs, so queued saves
    // carry their tokens in call order.
    const QString folder = notebookFolder();
    const QString token = takeToken();
    const QString file = LocalStoreFolder(folder).notebookPath(id);
    auto work = store_writes::inOrder<QString>(file, [folder, id, text, token] {
        LocalStoreFolder store(folder);
        store.writeNotebook(id, text, token);
        return token;
    });
    // The revision is recorded only after writeNotebook has returned; recorded sooner, it could
    // name a token that is not yet on disk.
    return engine::onUiThread(work, [state = state_, id](const QString& written) {
        state->revisions.insert(id, written);
    });
}

QFuture<QList<QByteArray>> LocalStore::readLibrary() {
    // A derived kind has no cached summaries, so it goes through readAll, which it may override.
    if (!isBaseKind())
        return readAll();
    const QString folder = notebookFolder();
    // The hook is copied into the worker and therefore runs off the UI thread.
    auto work = engine::runInWorker<ScanOutcome>([folder, beforeRead = options_.beforeNotebookFileRead] {
        LocalStoreFolder store(folder);
        store.beforeNotebookFileRead = beforeRead;
        ScanOutcome outcome;
        outcome.texts = store.scanLibrary();
        // Taken after the scan, which fills these fields of the fresh store.
        outcome.revisions = std::move(store.revisions);
        outcome.fullReads = store.fullReads;
        return outcome;
    });
    return engine::onUiThread(work, [state = state_](ScanOutcome outcome) {
        // Merges by id: revisions just read replace the known ones, and ids the scan did not
        // report keep theirs.
        state->revisions.insert(outcome.revisions);
        state->fullReads += outcome.fullReads;
        return std::move(outcome.texts);
    });
}

// Reads in full without touching fullReads, so fullReadCount reflects library scans only.
QFuture<QList<QByteArray>> LocalStore::readAll() {
    const QString folder = notebookFolder();
    auto work = engine::runInWorker<ScanOutcome>([folder] {
        LocalStoreFolder store(folder);
        ScanOutcome outcome;
        for (LocalStoreFolder::Entry& entry : store.readAllInline())
            outcome.texts.append(std::move(entry.text));
        outcome.revisions = std::move(store.revisions);
        return outcome;
    });
    return engine::onUiThread(work, [state = state_](ScanOutcome outcome) {
        state->revisions.insert(outcome.revisions);
        return std::move(outcome.texts);
    });
}

QFuture<QByteArray> LocalStore::readNotebook(const QString& id) {
    if (!store_paths::isValidNotebookId(id))
        return engine::failedFuture<QByteArray>(invalidId());
    const QString folder = notebookFolder();
    auto work = engine::runInWorker<NotebookOutcome>([folder, id] {
        LocalStoreFolder store(folder);
        QList<LocalStoreFolder::Entry> entries = store.readAllInline(id);
        // Asking for one id must give exactly one entry; an empty list means there is no such
        // file, and the exception reaches the caller through the future.
        if (entries.size() != 1)
            throw LocalStoreError(QStringLiteral("Notebook file is missing: ") + store.notebookPath(id));
        NotebookOutcome outcome;
        outcome.text = std::move(entries.first().text);
        if (store.revisions.contains(id))
            outcome.revision = store.revisions.value(id);
        return outcome;
    });
    return engine::onUiThread(work, [state = state_, id](NotebookOutcome outcome) {
        if (outcome.revision)
            state->revisions.insert(id, *outcome.revision);
        return std::move(outcome.text);
    });
}

QFuture<NotebookPtr> LocalStore::readNotebookModel(const QString& id) {
    if (!isBaseKind()) {
        // Goes through the virtual readNotebook so that a derived store's own text is used, and
        // parses it off the UI thread.
        return readNotebook(id).then(QtFuture::Launch::Async,
                                     [](const QByteArray& text) { return Notebook::fromJsonText(text); });
    }
    if (!store_paths::isValidNotebookId(id))
        return engine::failedFuture<NotebookPtr>(invalidId());
    struct Outcome {
        NotebookPtr notebook;
        QString revision;
    };
    const QString folder = notebookFolder();
    auto work = engine::runInWorker<Outcome>([folder, id] {
        LocalStoreFolder store(folder);
        // The file is read before the revision is looked up, because this fresh store knows no
        // revisions until then.
        const boost::json::object map = store.readNotebookFile(id);
        return Outcome{Notebook::fromJson(map), store.revisions.value(id)};
    });
    return engine::onUiThread(work, [state = state_, id](const Outcome& outcome) {
        state->revisions.insert(id, outcome.revision);
        return outcome.notebook;
    });
}

QFuture<void> LocalStore::indexPages(const QString& id, std::vector<EncodedPageUpdate> updates,
                                     const QString& updated) {
    // With no known revision there is nothing to match the summary against, so the call ends at
    // once as a success.
    if (!store_paths::isValidNotebookId(id) || !state_->revisions.contains(id))
        return engine::readyFuture();
    const QString folder = notebookFolder();
    // Copied at the call, so the worker uses the revision known then even if a save queued earlier
    // records a newer one meanwhile.
    const QString revision = state_->revisions.value(id);
    const QString file = LocalStoreFolder(folder).notebookPath(id);
    // Uses the same path as save, so a summary refresh and a save of one notebook never overlap.
    return store_writes::inOrder<void>(file, [folder, id, updates = std::move(updates), updated, revision] {
        try {
            LocalStoreFolder store(folder);
            store.indexPages(id, updates, updated, revision);
        } catch (...) {
            // A stale summary is made again by the next scan.
        }
    });
}

QFuture<std::optional<QByteArray>> LocalStore::readLibraryPreview(const QString& id, const QString& version) {
    // Reported as a missing preview rather than an error, so the caller needs no special case.
    if (!isBaseKind() || !store_paths::isValidNotebookId(id))
        return engine::readyFuture<std::optional<QByteArray>>(std::nullopt);
    const QString folder = notebookFolder();
    // Reads go straight to a worker and do not wait for queued preview writes; the version is
    // passed along for readPreview to compare.
    return engine::runInWorker<std::optional<QByteArray>>([folder, id, version] {
        return LocalStoreFolder(folder).readPreview(id, version);
    });
}

QFuture<void> LocalStore::writeLibraryPreview(const QString& id, const QString& version, const QByteArray& bytes) {
    if (!isBaseKind() || !store_paths::isValidNotebookId(id))
        return engine::readyFuture();
    const QString folder = notebookFolder();
    // Queued under the preview's own path, the one removeLibraryPreview uses, so a write and a
    // later removal run in call order.
    return store_writes::inOrder<void>(previewFile(folder, id), [folder, id, version, bytes] {
        LocalStoreFolder(folder).writePreview(id, version, bytes);
    });
}

// Unlike reading and writing previews, this also works for a derived kind.
QFuture<void> LocalStore::removeLibraryPreview(const QString& id) {
    if (!store_paths::isValidNotebookId(id))
        return engine::readyFuture();
    const QString folder = notebookFolder();
    const QString preview = previewFile(folder, id);
    return store_writes::inOrder<void>(preview, [preview] {
        // The version goes first: a preview left without one is never taken as current.
        QFile::remove(preview + QStringLiteral("-version"));
        // QFile::remove reports failure by its return value, ignored here, so a file that is
        // absent or cannot be deleted does not fail the future.
        QFile::remove(preview);
    });
}

}  // namespace notes
