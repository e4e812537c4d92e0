// Writing a notebook's page-update folder "<id>.pages": each changed page and image as a
// new write-once file named by a fresh token, then the manifest naming them, replaced by
// rename (the commit). Superseded files go after the commit; files of a failed save go
// before it.

#include "model/LocalStore.h"

#include "model/LocalStoreError.h"
#include "model/LocalStoreFiles.h"
#include "model/LocalStoreFolder.h"
#include "model/LocalStorePaths.h"
#include "model/LocalStoreWriteQueue.h"
#include "model/RevisionToken.h"

#include "engine/Futures.h"

#include <QFile>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace notes {

namespace json = boost::json;

namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

QString textOf(const json::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// The revision token at the head of a notebook file, read from its first bytes only.
QString headRevision(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LocalStoreError(QStringLiteral("read ") + path + QStringLiteral(": ") + file.errorString());
    // Only 96 bytes are read, so the check costs the same for a large notebook as for a small one;
    // it relies on the revision standing that early in the text.
    return revision_token::ofNotebookText(file.read(96));
}

// Takes the result of if_contains directly: a missing key (null pointer), a JSON null and any
// other non-string all give false, so no file name is built from them.
bool isSafeTokenValue(const json::value* value) {
    return value && value->is_string() && revision_token::isSafe(std::string_view(value->get_string()));
}

// Everything the background job needs, held by value so that it does not reach back into the
// LocalStore. The tokens are drawn beforehand, one per page and one per asset that has a text.
struct PageWrite {
    QString folder;
    QString id;
    std::vector<EncodedPageUpdate> updates;
    QString updated;
    QString revision;
    QStringList tokens;
    std::function<void(const QString&)> beforeFileWrite;
};

// The hook runs first, so when it throws the file is not written and the caller's handler clears
// up the files made so far.
void writeOnce(const PageWrite& job, const QString& path, const QByteArray& bytes) {
    if (job.beforeFileWrite)
        job.beforeFileWrite(path);
    store_files::writeAtomically(path, bytes);
}

PageUpdateOutcome writePageUpdates(const PageWrite& job) {
    LocalStoreFolder store(job.folder);
    const QString updatesFolder = store.pageUpdateFolder(job.id);
    const QString manifestPath = updatesFolder + QStringLiteral("/manifest.json");

    // Another writer may have replaced the notebook file since this store last wrote or
    // read it; updates written against the old revision would be ignored on reading.
    if (headRevision(store.notebookPath(job.id)) != job.revision)
        return PageUpdateOutcome::NeedsFullSave;

    // Stays empty when there is no manifest or when it belongs to another revision; the new
    // manifest then names only the pages of this save. With a matching revision the stored entries
    // are the starting point, so pages not being saved keep theirs.
    json::object pages;
    if (const std::optional<QByteArray> text = store_files::readIfExists(manifestPath)) {
        std::error_code error;
        json::value manifest = json::parse(std::string_view(text->constData(), std::size_t(text->size())), error);
        if (error || !manifest.is_object())
            return PageUpdateOutcome::NeedsFullSave;
        const json::object& object = manifest.get_object();
        const json::value* revision = object.if_contains("revision");
        if (revision && revision->is_string() && textOf(revision->get_string()) == job.revision) {
            const json::value* stored = object.if_contains("pages");
            if (!stored || !stored->is_object())
                return PageUpdateOutcome::NeedsFullSave;
            pages = stored->get_object();
        }
    }
    // Made only after the checks above, so an answer of NeedsFullSave leaves no update folder
    // behind.
    store_files::makeFolder(updatesFolder);

    QStringList created;
    QStringList superseded;
    bool committed = false;
    int nextToken = 0;
    // Must be asked exactly as often as savePageUpdates counted. Running out throws inside the try
    // below, so the files already written are removed.
    auto takeToken = [&] {
        if (nextToken >= job.tokens.size())
            throw LocalStoreError(QStringLiteral("Out of revision tokens"));
        return job.tokens[nextToken++];
    };
    // get_string needs a value that holds a string, so callers test the token with
    // isSafeTokenValue first.
    auto fileOf = [&](const json::value& token, const char* suffix) {
        return updatesFolder + QLatin1Char('/') + textOf(token.get_string()) + QLatin1String(suffix);
    };
    try {
        for (const EncodedPageUpdate& update : job.updates) {
            const std::string pageKey = utf8(update.pageId);
            // This points into pages and must not be used once pages is assigned to at the end of
            // the round. A page listed twice finds the entry of its first round here, so that
            // round's file counts as superseded.
            const json::value* old = pages.if_contains(pageKey);
            const json::object* oldEntry = old ? old->if_object() : nullptr;
            json::object assets;
            if (oldEntry) {
                if (const json::value* oldAssets = oldEntry->if_contains("assets"); oldAssets && oldAssets->is_object())
                    assets = oldAssets->get_object();
            }
            // Assets the page no longer has.
            for (auto it = assets.begin(); it != assets.end();) {
                const QString key = QString::fromUtf8(it->key().data(), qsizetype(it->key().size()));
                // assetKeys is the whole set the page still uses. With stored assets a, b and c
                // and the keys a and c, b is dropped and its file superseded, while a and c keep
                // their tokens even if no new text comes for them.
                if (update.assetKeys.contains(key)) {
                    ++it;
                    continue;
                }
                if (isSafeTokenValue(&it->value()))
                    superseded.append(fileOf(it->value(), ".asset"));
                // erase returns the position to go on from; advancing as well would skip an entry.
                it = assets.erase(it);
            }
            const QString pageToken = takeToken();
            const QString pagePath = updatesFolder + QLatin1Char('/') + pageToken + QStringLiteral(".page");
            // Noted before the write, so that a write failing halfway is cleaned up too; removing
            // a file that was never made does no harm.
            created.append(pagePath);
            writeOnce(job, pagePath, update.pageJson);
            if (oldEntry && isSafeTokenValue(oldEntry->if_contains("file")))
                superseded.append(fileOf(*oldEntry->if_contains("file"), ".page"));
            for (const auto& [key, text] : update.assetTexts) {
                const std::string assetKey = utf8(key);
                if (const json::value* previous = assets.if_contains(assetKey); isSafeTokenValue(previous))
                    superseded.append(fileOf(*previous, ".asset"));
                // An asset without a text is recorded as null and takes neither a token nor a
                // file, which matches the count in savePageUpdates.
                if (!text) {
                    assets[assetKey] = nullptr;
                    continue;
                }
                const QString assetToken = takeToken();
                const QString assetPath = updatesFolder + QLatin1Char('/') + assetToken + QStringLiteral(".asset");
                created.append(assetPath);
                writeOnce(job, assetPath, *text);
                assets[assetKey] = utf8(assetToken);
            }
            json::object entry;
            entry["file"] = utf8(pageToken);
            entry["assets"] = std::move(assets);
            // Done last because oldEntry points into pages, and this assignment replaces the entry
            // or may move the storage.
            pages[pageKey] = std::move(entry);
        }
        json::object manifest;
        manifest["revision"] = utf8(job.revision);
        manifest["updated"] = utf8(job.updated);
        manifest["pages"] = std::move(pages);
        const std::string text = json::serialize(manifest);
        if (job.beforeFileWrite)
            job.beforeFileWrite(manifestPath);
        store_files::writeAtomically(manifestPath, QByteArray(text.data(), qsizetype(text.size())));
        committed = true;
    } catch (...) {
        // The old manifest has not been replaced and the files it names are untouched, so the
        // superseded list is simply dropped.
        for (const QString& path : created)
            QFile::remove(path);
        throw;
    }
    Q_UNUSED(committed);
    // Kept outside the try above: the manifest now names the new files, and that handler would
    // delete them. A failure here must not report a finished save as failed.
    try {
        store.indexPages(job.id, job.updates, job.updated, job.revision);
    } catch (...) {
        // A stale summary is made again by the next scan.
    }
    for (const QString& path : superseded)
        QFile::remove(path);
    return PageUpdateOutcome::Saved;
}

}  // namespace

QFuture<PageUpdateOutcome> LocalStore::savePageUpdates(const QString& id, std::vector<EncodedPageUpdate> updates,
                                                       const QString& updated) {
    // Page updates are tied to the revision of a notebook file, so a notebook whose revision this
    // store has not learned is refused before anything is queued.
    if (!store_paths::isValidNotebookId(id) || !revisions().contains(id))
        return engine::failedFuture<PageUpdateOutcome>(
            std::make_exception_ptr(LocalStoreError(QStringLiteral("Notebook base is missing"))));
    PageWrite job;
    job.folder = notebookFolder();
    job.id = id;
    job.updated = updated;
    // Taken at the time of the call. If the notebook file changes before the job runs, the
    // comparison with its head answers NeedsFullSave.
    job.revision = revision(id);
    job.beforeFileWrite = options_.beforePageFileWrite;
    // Two pages with one and two asset texts need 2 + 3 = 5 tokens. They are drawn here because
    // the worker has no access to the store's takeToken.
    for (const EncodedPageUpdate& update : updates) {
        job.tokens.append(takeToken());
        for (const auto& asset : update.assetTexts) {
            if (asset.second)
                job.tokens.append(takeToken());
        }
    }
    job.updates = std::move(updates);
    // The notebook file's path is the queue key, so saves of one notebook take turns. Two at once
    // could start from the same manifest, and the later commit would lose the earlier one's pages.
    const QString file = LocalStoreFolder(job.folder).notebookPath(id);
    return store_writes::inOrder<PageUpdateOutcome>(file, [job = std::move(job)] {
        store_files::makeFolder(job.folder);
        return writePageUpdates(job);
    });
}

}  // namespace notes
