// Saving only the changed pages of a notebook beside its file (the page-update folder),
// as long as the notebook still matches the page base of its last full save or load.

#include "model/Library.h"

#include "model/FormatError.h"
#include "model/LocalStore.h"
#include "model/LocalStoreWorker.h"
#include "model/NotePage.h"

#include <QPromise>

#include <algorithm>
#include <QtConcurrent/QtConcurrentRun>

namespace notes {

QFuture<bool> Library::savePages(const NotebookPtr& notebook, const QSet<QString>& changedPageIds) {
    const QString id = notebook->id();
    const auto baseIt = pageBases_.constFind(id);
    bool incremental = store_->supportsPageUpdates() && baseIt != pageBases_.constEnd() &&
                       !changedPageIds.isEmpty() && !notebook->summaryOnly() && baseIt->compatible(*notebook);
    QList<NotePagePtr> pages;
    if (incremental) {
        for (const NotePagePtr& page : notebook->pages) {
            if (changedPageIds.contains(page->id))
                pages.append(page);
        }
        incremental = pages.size() == changedPageIds.size();
    }
    if (!incremental)
        return save(notebook, true);

    notebook->updated = now();
    const QString updated = notebook->updated.toIso8601();
    const PageBase firstBase = *baseIt;
    std::vector<PageUpdateSnapshot> snapshots;
    std::vector<AssetMap> current;
    snapshots.reserve(std::size_t(pages.size()));
    for (const NotePagePtr& page : pages) {
        current.push_back(pageAssets(*page));
        snapshots.emplace_back(*page, firstBase.assets.value(page->id));
    }
    QFuture<std::vector<EncodedPageUpdate>> encoding =
        QtConcurrent::run([snapshots] { return encodePageUpdates(snapshots); });

    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto needsFullSave = std::make_shared<bool>(false);
    enqueue(
        [this, id, encoding, snapshots = std::move(snapshots), current, firstBase, updated,
         needsFullSave](Done done) {
            // The write of the finished updates; after it, the base knows the images.
            auto write = [=, this](std::vector<EncodedPageUpdate> updates) {
                onDone(store_->savePageUpdates(id, std::move(updates), updated),
                       [=, this](QFuture<PageUpdateOutcome> written) {
                           PageUpdateOutcome outcome;
                           try {
                               outcome = written.result();
                           } catch (...) {
                               done(std::current_exception());
                               return;
                           }
                           if (outcome == PageUpdateOutcome::NeedsFullSave) {
                               *needsFullSave = true;
                               done(nullptr);
                               return;
                           }
                           const auto stored = pageBases_.find(id);
                           if (stored != pageBases_.end()) {
                               for (std::size_t i = 0; i < snapshots.size(); ++i)
                                   stored->assets.insert(snapshots[i].pageId, current[i]);
                           }
                           done(nullptr);
                       });
            };
            onDone(encoding, [=, this](QFuture<std::vector<EncodedPageUpdate>> encoded) {
                std::vector<EncodedPageUpdate> updates;
                // Images that differ from the base as it is now but were not encoded with
                // the snapshot (a full save in between replaced the base), per page.
                std::vector<AssetMap> leftovers;
                try {
                    const std::vector<EncodedPageUpdate> pageTexts = encoded.result();
                    // A full save may have run in between and replaced the base.
                    const PageBase* base = pageBase(id);
                    if (!base)
                        base = &firstBase;
                    for (std::size_t i = 0; i < pageTexts.size(); ++i) {
                        const PageUpdateSnapshot& snapshot = snapshots[i];
                        const auto baseAssets = base->assets.constFind(snapshot.pageId);
                        if (baseAssets == base->assets.constEnd())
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
                            bool encodedAlready = false;
                            for (const auto& [changedKey, text] : pageTexts[i].assetTexts) {
                                if (changedKey == key) {
                                    update.assetTexts.emplace_back(key, text);
                                    encodedAlready = true;
                                    break;
                                }
                            }
                            if (!encodedAlready)
                                toEncode.emplace_back(key, value);
                        }
                        updates.push_back(std::move(update));
                        leftovers.push_back(std::move(toEncode));
                    }
                } catch (...) {
                    done(std::current_exception());
                    return;
                }
                const bool anyLeft = std::any_of(leftovers.begin(), leftovers.end(),
                                                 [](const AssetMap& assets) { return !assets.empty(); });
                if (!anyLeft) {
                    write(std::move(updates));
                    return;
                }
                using AssetTexts = std::vector<std::pair<QString, std::optional<QByteArray>>>;
                QFuture<std::vector<AssetTexts>> encodingLeft = QtConcurrent::run([leftovers] {
                    std::vector<AssetTexts> texts;
                    for (const AssetMap& assets : leftovers)
                        texts.push_back(encodeAssetUpdates(assets));
                    return texts;
                });
                onDone(encodingLeft, [=](QFuture<std::vector<AssetTexts>> finished) mutable {
                    std::vector<AssetTexts> texts;
                    try {
                        texts = finished.result();
                    } catch (...) {
                        done(std::current_exception());
                        return;
                    }
                    for (std::size_t i = 0; i < updates.size(); ++i) {
                        for (auto& asset : texts[i])
                            updates[i].assetTexts.push_back(std::move(asset));
                    }
                    write(std::move(updates));
                });
            });
        },
        [this, promise, notebook, id, needsFullSave](std::exception_ptr error) {
            if (error) {
                error_ = kSaveFailed;
                notify();
                promise->addResult(false);
                promise->finish();
                return;
            }
            if (*needsFullSave) {
                // The notebook file is not the one the page base describes (another
                // window replaced it) or its page updates cannot be added to: write the
                // whole notebook instead.
                onDone(save(notebook, true), [promise](QFuture<bool> saved) {
                    bool ok = false;
                    try {
                        ok = saved.result();
                    } catch (...) {
                    }
                    promise->addResult(ok);
                    promise->finish();
                });
                return;
            }
            error_.reset();
            postChange(id);
            notify();
            promise->addResult(true);
            promise->finish();
        });
    return promise->future();
}

}  // namespace notes
