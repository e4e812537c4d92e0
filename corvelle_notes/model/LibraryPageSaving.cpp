// Saving only the changed pages of a notebook beside its file (the page-update folder),
// as long as the notebook still matches the page base of its last full save or load.
//
// A page save runs in steps: the call takes snapshots of the changed pages and starts
// encoding them in a worker; its step of the write chain completes the encoded updates
// against the page base as it is then (a full save in between may have replaced it),
// encodes the images the snapshots did not, and writes; the end answers the caller, or
// falls back to a full save when the store asks for one.

#include "model/Library.h"

#include "model/FormatError.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"

#include "engine/Futures.h"

#include <algorithm>

namespace notes {

namespace {

using AssetTexts = std::vector<std::pair<QString, std::optional<QByteArray>>>;

// The changed pages in notebook order, or none when they cannot be saved on their own.
std::optional<QList<NotePagePtr>> changedPages(const Notebook& notebook, const QSet<QString>& changedPageIds) {
    QList<NotePagePtr> pages;
    for (const NotePagePtr& page : notebook.pages) {
        if (changedPageIds.contains(page->id))
            pages.append(page);
    }
    if (pages.isEmpty() || pages.size() != changedPageIds.size())
        return std::nullopt;
    return pages;
}

// The encoded updates completed against a page base, and per page the images that differ
// from that base but were not encoded with the snapshot.
struct CompletedUpdates {
    std::vector<EncodedPageUpdate> updates;
    std::vector<AssetMap> leftovers;

    bool hasLeftovers() const {
        return std::any_of(leftovers.begin(), leftovers.end(), [](const AssetMap& assets) { return !assets.empty(); });
    }
};

// Throws a StateError when a page is no longer in the base.
CompletedUpdates completeAgainst(const PageBase& base, const std::vector<PageUpdateSnapshot>& snapshots,
                                 const std::vector<AssetMap>& current,
                                 const std::vector<EncodedPageUpdate>& pageTexts) {
    CompletedUpdates completed;
    for (std::size_t i = 0; i < pageTexts.size(); ++i) {
        const PageUpdateSnapshot& snapshot = snapshots[i];
        const auto baseAssets = base.assets.constFind(snapshot.pageId);
        if (baseAssets == base.assets.constEnd())
            throw StateError(QStringLiteral("Page changed while saving"));
        EncodedPageUpdate update;
        update.pageId = snapshot.pageId;
        update.pageJson = pageTexts[i].pageJson;
        update.assetKeys = snapshot.assetKeys;
        AssetMap toEncode;
        for (const auto& [key, value] : current[i]) {
            const auto stored = assetValue(*baseAssets, key);
            if (stored && sameImage(*stored, value))
                continue;
            const auto encoded = std::find_if(pageTexts[i].assetTexts.begin(), pageTexts[i].assetTexts.end(),
                                              [&key](const auto& asset) { return asset.first == key; });
            if (encoded != pageTexts[i].assetTexts.end())
                update.assetTexts.emplace_back(key, encoded->second);
            else
                toEncode.emplace_back(key, value);
        }
        completed.updates.push_back(std::move(update));
        completed.leftovers.push_back(std::move(toEncode));
    }
    return completed;
}

std::vector<AssetTexts> encodeLeftovers(const std::vector<AssetMap>& leftovers) {
    std::vector<AssetTexts> texts;
    texts.reserve(leftovers.size());
    for (const AssetMap& assets : leftovers)
        texts.push_back(encodeAssetUpdates(assets));
    return texts;
}

}  // namespace

// One page save from the call to its answer.
struct Library::PageSave {
    NotebookPtr notebook;
    QString id;
    QString updated;
    PageBase firstBase;  // the base at the call
    std::vector<PageUpdateSnapshot> snapshots;
    std::vector<AssetMap> current;  // the pages' images at the call
    QFuture<std::vector<EncodedPageUpdate>> encoding;
    std::shared_ptr<QPromise<bool>> promise = engine::startedPromise<bool>();
    bool needsFullSave = false;
};

QFuture<bool> Library::savePages(const NotebookPtr& notebook, const QSet<QString>& changedPageIds) {
    const QString id = notebook->id();
    const PageBase* base = pageBase(id);
    if (!store_->supportsPageUpdates() || !base || notebook->summaryOnly() || !base->compatible(*notebook))
        return save(notebook);
    const std::optional<QList<NotePagePtr>> pages = changedPages(*notebook, changedPageIds);
    if (!pages)
        return save(notebook);

    notebook->updated = now();
    auto job = std::make_shared<PageSave>();
    job->notebook = notebook;
    job->id = id;
    job->updated = notebook->updated.toIso8601();
    job->firstBase = *base;
    job->snapshots.reserve(std::size_t(pages->size()));
    for (const NotePagePtr& page : *pages) {
        job->current.push_back(pageAssets(*page));
        job->snapshots.emplace_back(*page, job->firstBase.assets.value(page->id));
    }
    job->encoding = engine::runInWorker<std::vector<EncodedPageUpdate>>(
        [snapshots = job->snapshots] { return encodePageUpdates(snapshots); });
    enqueue([this, job](Done done) { completePageSave(job, done); },
            [this, job](std::exception_ptr error) { finishPageSave(job, error); });
    return job->promise->future();
}

void Library::completePageSave(const std::shared_ptr<PageSave>& job, Done done) {
    onDone(job->encoding, [this, job, done](QFuture<std::vector<EncodedPageUpdate>> encoded) {
        CompletedUpdates completed;
        try {
            // A full save may have run in between and replaced the base.
            const PageBase* base = pageBase(job->id);
            completed = completeAgainst(base ? *base : job->firstBase, job->snapshots, job->current,
                                        engine::takeResult(encoded));
        } catch (...) {
            done(std::current_exception());
            return;
        }
        if (!completed.hasLeftovers()) {
            writePageSave(job, std::move(completed.updates), done);
            return;
        }
        auto updates = std::make_shared<std::vector<EncodedPageUpdate>>(std::move(completed.updates));
        const QFuture<std::vector<AssetTexts>> encodingLeftovers = engine::runInWorker<std::vector<AssetTexts>>(
            [leftovers = std::move(completed.leftovers)] { return encodeLeftovers(leftovers); });
        onDone(encodingLeftovers, [this, job, done, updates](QFuture<std::vector<AssetTexts>> finished) {
            std::vector<AssetTexts> texts;
            try {
                texts = engine::takeResult(finished);
            } catch (...) {
                done(std::current_exception());
                return;
            }
            for (std::size_t i = 0; i < updates->size(); ++i) {
                for (auto& asset : texts[i])
                    (*updates)[i].assetTexts.push_back(std::move(asset));
            }
            writePageSave(job, std::move(*updates), done);
        });
    });
}

void Library::writePageSave(const std::shared_ptr<PageSave>& job, std::vector<EncodedPageUpdate> updates, Done done) {
    onDone(store_->savePageUpdates(job->id, std::move(updates), job->updated),
           [this, job, done](QFuture<PageUpdateOutcome> written) {
               PageUpdateOutcome outcome;
               try {
                   outcome = engine::takeResult(written);
               } catch (...) {
                   done(std::current_exception());
                   return;
               }
               if (outcome == PageUpdateOutcome::NeedsFullSave) {
                   job->needsFullSave = true;
                   done(nullptr);
                   return;
               }
               // The base now knows the pages' images.
               const auto stored = pageBases_.find(job->id);
               if (stored != pageBases_.end()) {
                   for (std::size_t i = 0; i < job->snapshots.size(); ++i)
                       stored->assets.insert(job->snapshots[i].pageId, job->current[i]);
               }
               done(nullptr);
           });
}

void Library::finishPageSave(const std::shared_ptr<PageSave>& job, std::exception_ptr error) {
    if (error) {
        finishOperation(job->promise, false, kSaveFailed);
        return;
    }
    if (job->needsFullSave) {
        // The notebook file is not the one the page base describes (another window
        // replaced it) or its page updates cannot be added to: write the whole notebook.
        onDone(save(job->notebook), [job](QFuture<bool> saved) {
            engine::finishWith(job->promise, !engine::failureOf(saved) && saved.result());
        });
        return;
    }
    error_.reset();
    postChange(job->id);
    finishOperation(job->promise, true);
}

}  // namespace notes
