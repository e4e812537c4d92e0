// The catalogue's folder tree and manual order: queries, and the operations that write
// the folder file "notes_folders.json", the order file "notes_library_order.json" and
// the notebooks a folder change moves. Memory changes only after the files were written;
// an operation writing several files puts back what it wrote when a later write fails.

#include "model/Library.h"

#include "model/FolderDesign.h"
#include "model/JsonWrite.h"
#include "model/LocalStore.h"
#include "model/LocalStoreFiles.h"
#include "model/LocalStorePaths.h"
#include "model/RevisionToken.h"

#include "engine/Futures.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace notes {

namespace json = boost::json;

namespace {

// Titles that validFolderTitle refuses for a folder; the comparison is exact.
const QStringList kReservedTitles = {QStringLiteral("すべてのノート"), QStringLiteral("お気に入り"),
                                     QStringLiteral("非表示"), QStringLiteral("ゴミ箱")};

// Marks a folder in the manual order, where folders and notebooks share one list: a folder stands
// as this prefix plus its key, a notebook as its bare id.
const QString kFolderEntry = QStringLiteral("folder:");

std::string utf8(const QString& text) { return text.toStdString(); }

// A missing value and one that is not a text both give an empty string, which parentOf passes on
// as "no parent".
QString textOf(const json::value* value) {
    if (!value || !value->is_string())
        return {};
    return QString::fromUtf8(value->get_string().data(), qsizetype(value->get_string().size()));
}

// decodeURIComponent: none for a broken escape or bytes that are not UTF-8.
std::optional<QString> percentDecoded(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%')
            continue;
        // The escapes are checked by hand because fromPercentEncoding reports no error. In "a%2"
        // the sign is at 1 and 1 + 2 reaches the size 3, so there is no result; in "%41" 0 + 2 is
        // still inside and the text decodes to "A".
        if (i + 2 >= bytes.size() || !isxdigit(uchar(bytes[i + 1])) || !isxdigit(uchar(bytes[i + 2])))
            return std::nullopt;
        i += 2;
    }
    const QByteArray decoded = QByteArray::fromPercentEncoding(bytes);
    if (!store_files::isValidUtf8(decoded))
        return std::nullopt;
    return QString::fromUtf8(decoded);
}

QString orderText(const QStringList& order) {
    json::array array;
    for (const QString& entry : order)
        array.push_back(json::string(utf8(entry)));
    return QString::fromUtf8(jsonfield::writeText(array));
}

// The sort number of a folder record, 0 when the record or a whole number in it is missing.
// Unsigned values beyond the signed range are cut to its maximum, so they sort last instead of
// turning negative.
std::int64_t recordOrder(const json::object* record) {
    if (!record)
        return 0;
    const json::value* order = record->if_contains("order");
    if (order && order->is_int64())
        return order->get_int64();
    if (order && order->is_uint64())
        return std::int64_t(std::min<std::uint64_t>(order->get_uint64(), INT64_MAX));
    return 0;
}

// A notebook's text with another folder, its update time unchanged.
QByteArray withFolder(const Notebook& notebook, const QString& folder) {
    // Works on the JSON form and leaves the notebook object alone; its folder member changes only
    // once the files are written.
    json::object map = notebook.toJson();
    map["folder"] = utf8(folder);
    return jsonfield::writeText(map);
}

using WriteList = std::vector<std::function<QFuture<void>()>>;

// The writes of a folder change that moves notebooks, in their order: every affected
// notebook with its new folder (its present text kept in `kept` for putting back), then
// the order file, then the folder file. Throws when a notebook cannot be encoded.
std::shared_ptr<WriteList> folderChangeWrites(const std::shared_ptr<LocalStore>& store,
                                              const QList<NotebookPtr>& affected, const QString& folder,
                                              const QString& orderFile, const QString& folderFile,
                                              QList<QByteArray>& kept) {
    auto writes = std::make_shared<WriteList>();
    for (const NotebookPtr& notebook : affected) {
        // kept grows in step with affected, so kept[i] is the old text of affected[i];
        // notebookPutBacks relies on that. The texts are encoded here and captured by value, so
        // running the writes later encodes nothing.
        kept.append(notebook->toJsonText());
        const QByteArray text = withFolder(*notebook, folder);
        const QString id = notebook->id();
        writes->push_back([store, id, text] { return store->save(id, text); });
    }
    // The position in this list tells the callers how far a failed run came: with 3 notebooks,
    // indexes 0 to 2 are notebooks, 3 is the order file and 4 the folder file.
    writes->push_back([store, orderFile] { return store->writeLibraryOrder(orderFile); });
    writes->push_back([store, folderFile] { return store->writeLibraryFolders(folderFile); });
    return writes;
}

// Writes the first `count` notebooks back as they were kept, the last one first.
std::shared_ptr<WriteList> notebookPutBacks(const std::shared_ptr<LocalStore>& store,
                                            const QList<NotebookPtr>& affected, const QList<QByteArray>& kept,
                                            int count) {
    auto undo = std::make_shared<WriteList>();
    for (int i = count - 1; i >= 0; --i) {
        const QString id = affected[i]->id();
        const QByteArray text = kept[i];
        undo->push_back([store, id, text] { return store->save(id, text); });
    }
    return undo;
}

}  // namespace

// Queries ----------------------------------------------------------------------------

QStringList Library::folders() const {
    // One pass over the notebooks: membership through a set, not a scan of the list.
    QSet<QString> seen(folderKeys_.begin(), folderKeys_.end());
    // A folder exists when it has a key of its own or when a notebook that is not hidden names it.
    // A folder named by hidden notebooks alone is therefore not listed, and code that picks a new
    // key has to look at the notebooks as well.
    for (const NotebookPtr& notebook : notebooks_) {
        if (!notebook->hidden && !notebook->folder.isEmpty())
            seen.insert(notebook->folder);
    }
    seen.remove(QString());
    QStringList keys(seen.begin(), seen.end());
    // A set has no dependable order, so the keys are sorted to give the same list each time.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Answers for one key what folders() answers for the whole list, without building it. Both must
// apply the same rule about hidden notebooks and the empty key.
bool Library::hasFolder(const QString& key) const {
    if (key.isEmpty())
        return false;
    if (folderKeys_.contains(key))
        return true;
    return std::any_of(notebooks_.begin(), notebooks_.end(), [&key](const NotebookPtr& notebook) {
        return !notebook->hidden && notebook->folder == key;
    });
}

// Takes the title from the record when it holds one. Otherwise a key made by createFolderWithId is
// decoded, so "@folder-5:A%20B" shows as "A B". Any other key, or one whose escapes are broken, is
// its own title.
QString Library::folderTitle(const QString& key) const {
    const auto it = folderRecords_.constFind(key);
    if (it != folderRecords_.constEnd()) {
        if (const json::value* title = it->if_contains("title"); title && title->is_string())
            return textOf(title);
    }
    static const QRegularExpression duplicate(QStringLiteral("^@folder-\\d+:(.+)$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = duplicate.match(key);
    if (match.hasMatch())
        return percentDecoded(match.captured(1)).value_or(key);
    return key;
}

// Reads both integer forms, since a number may be held as signed or unsigned. A missing record or
// a colour that is not an integer gives the default.
quint32 Library::folderColor(const QString& key) const {
    const auto it = folderRecords_.constFind(key);
    if (it != folderRecords_.constEnd()) {
        const json::value* color = it->if_contains("color");
        if (color && color->is_int64())
            return quint32(color->get_int64());
        if (color && color->is_uint64())
            return quint32(color->get_uint64());
    }
    return kDefaultFolderColor;
}

// No value means that no cover text is stored; an empty text that is stored comes back as an empty
// text.
std::optional<QString> Library::folderCover(const QString& key) const {
    const auto it = folderRecords_.constFind(key);
    if (it == folderRecords_.constEnd())
        return std::nullopt;
    const json::value* cover = it->if_contains("cover");
    if (!cover || !cover->is_string())
        return std::nullopt;
    return textOf(cover);
}

bool Library::folderFavorite(const QString& key) const {
    const auto it = folderRecords_.constFind(key);
    if (it == folderRecords_.constEnd())
        return false;
    const json::value* favorite = it->if_contains("favorite");
    return favorite && favorite->is_bool() && favorite->get_bool();
}

QString Library::parentOf(const QString& key) const {
    const auto it = folderRecords_.constFind(key);
    if (it == folderRecords_.constEnd())
        return {};
    return textOf(it->if_contains("parent"));
}

// Sorts by stored number, then title, then key. Folders without a number count as 0, so they stand
// beside the one numbered 0 and are told apart by title. The key decides last, because two folders
// may share a title but not a key.
QStringList Library::sortFolders(const QStringList& keys) const {
    struct Item {
        std::int64_t order;
        QString title;
        QString key;
    };
    std::vector<Item> items;
    for (const QString& key : keys) {
        const auto it = folderRecords_.constFind(key);
        // The title is worked out once per folder here, not at each comparison of the sort.
        items.push_back({recordOrder(it == folderRecords_.constEnd() ? nullptr : &*it), folderTitle(key), key});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order)
            return a.order < b.order;
        if (a.title != b.title)
            return a.title < b.title;
        return a.key < b.key;
    });
    QStringList sorted;
    for (const Item& item : items)
        sorted.append(item.key);
    return sorted;
}

// An empty key gives the top-level folders, as parentOf is empty for a folder without a record or
// without a parent.
QStringList Library::childrenOf(const QString& key) const {
    QStringList children;
    for (const QString& folder : folders()) {
        if (parentOf(folder) == key)
            children.append(folder);
    }
    return sortFolders(children);
}

// Refuses unknown folders, a move to the present parent, and a move that would put a folder inside
// itself. An empty newParent means the top level.
bool Library::canMoveFolder(const QString& key, const QString& newParent) const {
    if (!hasFolder(key) || (!newParent.isEmpty() && !hasFolder(newParent)))
        return false;
    if (parentOf(key) == newParent)
        return false;
    QSet<QString> visited;
    QString walk = newParent;
    // Climbs from the new parent to the top. With C in B and B in A, moving A into C visits C and
    // B and then meets A, so the move is refused. The visited set ends the climb when stored
    // parents already form a ring.
    while (!walk.isEmpty()) {
        if (walk == key || visited.contains(walk))
            return false;
        visited.insert(walk);
        walk = parentOf(walk);
    }
    return true;
}

// Builds the folder file's text: one object per key, in the order of keys. A folder known only
// from its notebooks has no record and is written with its name alone; a record whose key is not
// in keys is left out.
QString Library::folderData(const QStringList& keys, const QHash<QString, json::object>& records) {
    json::array array;
    for (const QString& key : keys) {
        json::object object;
        object["name"] = utf8(key);
        const auto it = records.constFind(key);
        if (it != records.constEnd()) {
            for (const json::key_value_pair& member : *it) {
                // The key has already been written as the name, and a "name" member inside the
                // record must not replace it.
                if (member.key() != "name")
                    object[member.key()] = member.value();
            }
        }
        array.push_back(std::move(object));
    }
    return QString::fromUtf8(jsonfield::writeText(array));
}

// The length counts UTF-16 units, so a character outside the basic plane uses two of the 80.
// Blanks are not trimmed here; the create and rename operations do that before they ask.
bool Library::validFolderTitle(const QString& title) {
    return !title.isEmpty() && title.size() <= 80 && !kReservedTitles.contains(title);
}

QStringList Library::orderedItems(const QStringList& entries) const {
    std::vector<std::pair<qsizetype, QString>> ranked;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const qsizetype at = order_.indexOf(entries[i]);
        // Entries missing from the manual order rank behind those in it and keep their given
        // sequence. With order_ [b, a] and entries [x, a, b], the ranks are x 2, a 1 and b 0,
        // which gives b, a, x.
        ranked.emplace_back(at >= 0 ? at : order_.size() + i, entries[i]);
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList sorted;
    for (const auto& item : ranked)
        sorted.append(item.second);
    return sorted;
}

// Folder operations ----------------------------------------------------------------------

void Library::loadAll(QList<NotebookPtr> notebooks, int index, std::function<void(bool)> done) {
    for (; index < notebooks.size(); ++index) {
        if (!notebooks[index]->summaryOnly())
            continue;
        onDone(ensureLoaded(notebooks[index]), [this, notebooks, index, done](QFuture<void> loaded) {
            if (engine::failureOf(loaded)) {
                done(false);
                return;
            }
            // Goes on behind the notebook just loaded; the list travels by value, so changes to
            // notebooks_ in the meantime do not shift the index.
            loadAll(notebooks, index + 1, done);
        });
        return;
    }
    done(true);
}

QFuture<std::optional<QString>> Library::createFolderWithId(const QString& rawTitle, quint32 color,
                                                             const QString& parent) {
    const QString title = rawTitle.trimmed();
    auto promise = engine::startedPromise<std::optional<QString>>();
    auto result = std::make_shared<std::optional<QString>>();
    auto record = std::make_shared<json::object>();
    // The checks run inside the queued step, so they see the folders as earlier operations left
    // them. The step reports no exception even when it refuses: it sets error_ and leaves result
    // empty, and the finishing function reads success from result.
    enqueue(
        [this, title, color, parent, result, record](Done done) {
            const QStringList known = folders();
            if (!validFolderTitle(title)) {
                error_ = kInvalidFolderTitle;
                done(nullptr);
                return;
            }
            if (!parent.isEmpty() && !known.contains(parent)) {
                error_ = kParentNotFound;
                done(nullptr);
                return;
            }
            // folders() leaves out hidden notebooks, so these are searched too. Otherwise a new
            // folder could take a key that a hidden notebook still names and would gain that
            // notebook.
            auto taken = [&](const QString& key) {
                if (known.contains(key))
                    return true;
                for (const NotebookPtr& notebook : notebooks_) {
                    if (notebook->folder == key)
                        return true;
                }
                return false;
            };
            QString key = title;
            // The plain title serves as key while it is free. Otherwise the key is built from the
            // clock and the encoded title, and the loop tries again with a newer time while that
            // is taken as well.
            while (taken(key)) {
                key = QStringLiteral("@folder-") + QString::number(revision_token::currentEpochMicros()) +
                      QLatin1Char(':') + store_paths::encodeOwnerComponent(title);
            }
            (*record)["parent"] = utf8(parent);
            // Stored only when the key differs, since folderTitle falls back to the key itself.
            if (key != title)
                (*record)["title"] = utf8(title);
            (*record)["color"] = std::int64_t(color);
            (*record)["design"] = utf8(validFolderDesign(QStringLiteral("plain")));
            // The file is written from copies, so a failed write leaves folderKeys_ and
            // folderRecords_ as they were.
            QStringList keys = known;
            keys.append(key);
            QHash<QString, json::object> records = folderRecords_;
            records.insert(key, *record);
            onDone(store_->writeLibraryFolders(folderData(keys, records)),
                   [this, key, result, done](QFuture<void> written) {
                       if (std::exception_ptr error = engine::failureOf(written)) {
                           error_ = kFolderSaveFailed;
                           done(nullptr);
                           return;
                       }
                       *result = key;
                       done(nullptr);
                   });
        },
        [this, promise, result, record](std::exception_ptr) {
            if (*result) {
                // The key may only be added once, so the list is asked again before appending.
                if (!folderKeys_.contains(**result))
                    folderKeys_.append(**result);
                folderRecords_.insert(**result, *record);
                error_.reset();
            }
            finishOperation(promise, *result);
        });
    return promise->future();
}

// Changes only the parts that the update sets. Unknown folders and impossible moves are refused at
// once, without queueing and without touching error_. The title is taken as given;
// renameFolderWithId checks it before it calls.
QFuture<bool> Library::updateFolder(const QString& key, const FolderUpdate& update) {
    if (!hasFolder(key) || (update.parent && !canMoveFolder(key, *update.parent)))
        return engine::readyFuture(false);
    auto promise = engine::startedPromise<bool>();
    auto records = std::make_shared<QHash<QString, json::object>>();
    enqueue(
        [this, key, update, records](Done done) {
            // The records as they are when the step runs, so that a folder change queued
            // before this one is not undone by it.
            *records = folderRecords_;
            // Creates an empty record for a folder that so far was known only through its
            // notebooks.
            json::object& record = (*records)[key];
            if (update.parent)
                record["parent"] = utf8(*update.parent);
            if (update.color)
                record["color"] = std::int64_t(*update.color);
            if (update.design)
                record["design"] = utf8(storedFolderDesign(*update.design));
            if (update.favorite)
                record["favorite"] = *update.favorite;
            if (update.title)
                record["title"] = utf8(*update.title);
            if (update.clearCover)
                record.erase("cover");
            onDone(store_->writeLibraryFolders(folderData(folders(), *records)),
                   [done](QFuture<void> written) { done(engine::failureOf(written)); });
        },
        [this, promise, records](std::exception_ptr error) {
            if (!error)
                folderRecords_ = *records;
            finishOperation(promise, !error, error ? std::optional(kFolderChangeFailed) : std::nullopt);
        });
    return promise->future();
}

// Renames in one of two ways. Where the title can serve as the key, the folder moves to a new key,
// which means rewriting its notebooks, the order and the folder file. Otherwise the key stays and
// only the record's title changes. The returned id is the key that is valid afterwards.
QFuture<std::optional<QString>> Library::renameFolderWithId(const QString& key, const QString& rawTitle,
                                                            const FolderRename& change) {
    const QString title = rawTitle.trimmed();
    const QStringList known = folders();
    if (!known.contains(key) || !validFolderTitle(title)) {
        error_ = kInvalidFolderTitle;
        notify();
        return engine::readyFuture<std::optional<QString>>(std::nullopt);
    }
    const auto recordIt = folderRecords_.constFind(key);
    // True when the key still is the title. A folder "Work" may then move to the key "Jobs", while
    // "@folder-5:Work", whose title is "Work", keeps its key.
    const bool ownTitle = folderTitle(key) == key && !key.startsWith(QStringLiteral("@folder-"));
    bool usedByNotebook = false;
    for (const NotebookPtr& notebook : notebooks_)
        usedByNotebook = usedByNotebook || notebook->folder == title;
    // A title that is already a key, or that some notebook names as its folder, cannot become the
    // new key, since two folders would merge; hidden notebooks count here too. An unchanged title
    // also comes this way, so that colour, design or cover can change alone.
    if (!ownTitle || title == key || known.contains(title) || usedByNotebook) {
        Q_UNUSED(recordIt);
        auto promise = engine::startedPromise<std::optional<QString>>();
        FolderUpdate update;
        update.title = title;
        update.color = change.color;
        update.design = change.design;
        update.clearCover = change.clearCover;
        onDone(updateFolder(key, update), [promise, key](QFuture<bool> updated) {
            const bool ok = !engine::failureOf(updated) && updated.result();
            engine::finishWith(promise, ok ? std::optional<QString>(key) : std::nullopt);
        });
        return promise->future();
    }

    // The folder moves to the key of its new title.
    const QString keptFolders = folderData(known, folderRecords_);
    const QString keptOrder = orderText(order_);
    QStringList newKeys = known;
    newKeys.removeAll(key);
    newKeys.append(title);
    QHash<QString, json::object> newRecords = folderRecords_;
    // take gives an empty object when the folder had no record, so the members set below are
    // enough to make one.
    json::object moved = newRecords.take(key);
    moved["title"] = utf8(title);
    if (change.color)
        moved["color"] = std::int64_t(*change.color);
    if (change.design)
        moved["design"] = utf8(storedFolderDesign(*change.design));
    if (change.clearCover)
        moved.erase("cover");
    newRecords.insert(title, moved);
    // Parents are stored as keys, so the direct subfolders have to follow the new key; folders
    // further down name their own parent and stay as they are.
    for (json::object& record : newRecords) {
        if (textOf(record.if_contains("parent")) == key && record.contains("parent"))
            record["parent"] = utf8(title);
    }
    // Hidden notebooks are included, because they too would otherwise keep naming a key that is
    // gone.
    QList<NotebookPtr> affected;
    for (const NotebookPtr& notebook : notebooks_) {
        if (notebook->folder == key)
            affected.append(notebook);
    }
    // The entry is replaced where it stands, so the folder keeps its place in the manual order.
    QStringList newOrder = order_;
    for (QString& entry : newOrder) {
        if (entry == kFolderEntry + key)
            entry = kFolderEntry + title;
    }

    auto promise = engine::startedPromise<std::optional<QString>>();
    loadAll(affected, 0, [=, this](bool loaded) {
        if (!loaded) {
            finishOperation(promise, std::nullopt, kNoteUnreadable);
            return;
        }
        auto kept = std::make_shared<QList<QByteArray>>();
        std::shared_ptr<WriteList> writes;
        // All texts are encoded before the operation is queued, so a notebook that cannot be
        // encoded ends the rename with no file written.
        try {
            writes = folderChangeWrites(store_, affected, title, orderText(newOrder), folderData(newKeys, newRecords),
                                        *kept);
        } catch (...) {
            finishOperation(promise, std::nullopt, kRenameFailed);
            return;
        }
        const int notebookCount = int(affected.size());
        enqueue(
            [=, this](Done done) {
                runWrites(writes, 0, [=, this](int failed, std::exception_ptr error) {
                    if (!error) {
                        done(nullptr);
                        return;
                    }
                    // Put back what was written, the last notebook first; failures here
                    // are ignored and the first error is the one reported.
                    auto undo = notebookPutBacks(store_, affected, *kept, std::min(failed, notebookCount));
                    // failed is the index of the write that failed. With 2 notebooks, a failure at
                    // 1 puts back notebook 0 alone, a failure at 2 puts back both notebooks and
                    // the order, and a failure at 3 adds the folder file.
                    if (failed >= notebookCount)
                        undo->push_back([this, keptOrder] { return store_->writeLibraryOrder(keptOrder); });
                    if (failed >= notebookCount + 1)
                        undo->push_back([this, keptFolders] { return store_->writeLibraryFolders(keptFolders); });
                    runWrites(
                        undo, 0, [done, error](int, std::exception_ptr) { done(error); }, undo->size());
                });
            },
            [=, this](std::exception_ptr error) {
                if (error) {
                    finishOperation(promise, std::nullopt, kRenameFailed);
                    return;
                }
                // Reached only when all files were written; the keys, notebooks, order and records
                // change together, so queries do not meet a half-renamed folder.
                folderKeys_ = newKeys;
                for (const NotebookPtr& notebook : affected)
                    notebook->folder = title;
                order_ = newOrder;
                folderRecords_ = newRecords;
                error_.reset();
                finishOperation(promise, title);
            });
    });
    return promise->future();
}

// Removes the folder but not its content: its notebooks and direct subfolders move up to its
// parent. With C in B and B in A, deleting B puts C into A. For a top-level folder the parent is
// empty, so its notebooks end up in no folder.
QFuture<bool> Library::deleteFolder(const QString& key) {
    const QStringList known = folders();
    if (!known.contains(key))
        return engine::readyFuture(false);
    const QString parent = parentOf(key);
    const QString keptFolders = folderData(known, folderRecords_);
    const QString keptOrder = orderText(order_);
    // Built from folders() and not from folderKeys_, so folders known only through notebooks gain
    // a key of their own in the new list.
    QStringList newKeys = known;
    newKeys.removeAll(key);
    QHash<QString, json::object> newRecords = folderRecords_;
    newRecords.remove(key);
    for (json::object& record : newRecords) {
        if (record.contains("parent") && textOf(record.if_contains("parent")) == key)
            record["parent"] = utf8(parent);
    }
    QList<NotebookPtr> affected;
    for (const NotebookPtr& notebook : notebooks_) {
        if (notebook->folder == key)
            affected.append(notebook);
    }
    QStringList newOrder = order_;
    // The notebooks' own entries stay in the order; only the folder's entry goes.
    newOrder.removeAll(kFolderEntry + key);

    auto promise = engine::startedPromise<bool>();
    loadAll(affected, 0, [=, this](bool loaded) {
        if (!loaded) {
            finishOperation(promise, false, kNoteUnreadable);
            return;
        }
        auto kept = std::make_shared<QList<QByteArray>>();
        std::shared_ptr<WriteList> writes;
        try {
            writes = folderChangeWrites(store_, affected, parent, orderText(newOrder), folderData(newKeys, newRecords),
                                        *kept);
        } catch (...) {
            finishOperation(promise, false, kFolderDeleteFailed);
            return;
        }
        const int notebookCount = int(affected.size());
        enqueue(
            [=, this](Done done) {
                runWrites(writes, 0, [=, this](int failed, std::exception_ptr error) {
                    if (!error) {
                        done(nullptr);
                        return;
                    }
                    auto undo = notebookPutBacks(store_, affected, *kept, std::min(failed, notebookCount));
                    // Counted before the two files are added, because runWrites is given the
                    // number of notebook put-backs only. Unlike in a rename, the order and folder
                    // files join the list whichever write failed, after the notebooks.
                    const std::size_t notebookUndos = undo->size();
                    undo->push_back([this, keptOrder] { return store_->writeLibraryOrder(keptOrder); });
                    undo->push_back([this, keptFolders] { return store_->writeLibraryFolders(keptFolders); });
                    // The order and folder files stop at the first that fails.
                    runWrites(
                        undo, 0, [done, error](int, std::exception_ptr) { done(error); }, notebookUndos);
                });
            },
            [=, this](std::exception_ptr error) {
                if (error) {
                    finishOperation(promise, false, kFolderDeleteFailed);
                    return;
                }
                // Memory follows the files only now; on an error the folder, its subfolders and
                // its notebooks are still in place for the queries.
                folderKeys_ = newKeys;
                folderRecords_ = newRecords;
                order_ = newOrder;
                for (const NotebookPtr& notebook : affected)
                    notebook->folder = parent;
                error_.reset();
                finishOperation(promise, true);
            });
    });
    return promise->future();
}

// Gives the folder the place that target has now and renumbers all folders from 0. The numbers run
// across the whole tree, but childrenOf compares siblings by them, so each parent's list keeps the
// same relative sequence.
QFuture<bool> Library::moveFolderOrder(const QString& folder, const QString& target) {
    const QStringList known = folders();
    if (folder == target || !known.contains(folder) || !known.contains(target))
        return engine::readyFuture(false);
    QStringList sorted = sortFolders(known);
    // The target's place is taken before the removal. In [a, b, c], moving a to c finds 2 and
    // gives [b, c, a]; moving c to a finds 0 and gives [c, a, b]. The place stays a valid insert
    // position in the shortened list.
    const qsizetype at = sorted.indexOf(target);
    sorted.removeAll(folder);
    sorted.insert(at, folder);
    auto promise = engine::startedPromise<bool>();
    auto records = std::make_shared<QHash<QString, json::object>>();
    enqueue(
        [this, sorted, records](Done done) {
            *records = folderRecords_;
            // The places were computed at the call, but they are put into the records as they are
            // when the step runs, so other members changed by an earlier operation survive. A
            // folder without a record gets one.
            for (qsizetype i = 0; i < sorted.size(); ++i)
                (*records)[sorted[i]]["order"] = std::int64_t(i);
            onDone(store_->writeLibraryFolders(folderData(folders(), *records)),
                   [done](QFuture<void> written) { done(engine::failureOf(written)); });
        },
        [this, promise, records](std::exception_ptr error) {
            if (!error)
                folderRecords_ = *records;
            finishOperation(promise, !error, error ? std::optional(kFolderOrderFailed) : std::nullopt);
        });
    return promise->future();
}

// Rearranges some items of the manual order among the places they hold already, while the others
// stay where they are. entries may mix folder entries and notebook ids; a duplicate or an unknown
// entry refuses the whole request.
QFuture<bool> Library::reorderItems(const QStringList& entries) {
    if (QSet<QString>(entries.begin(), entries.end()).size() != entries.size())
        return engine::readyFuture(false);
    QStringList full;
    for (const QString& key : sortFolders(folders()))
        full.append(kFolderEntry + key);
    for (const NotebookPtr& notebook : orderedNotes())
        full.append(notebook->id());
    // Puts folders and notebooks into the present manual order; items not in it yet follow at the
    // end, folders before notebooks.
    full = orderedItems(full);
    for (const QString& entry : entries) {
        if (!full.contains(entry))
            return engine::readyFuture(false);
    }
    const QSet<QString> given(entries.begin(), entries.end());
    QStringList newOrder = full;
    int next = 0;
    // Each place held by a given entry receives the next one from entries. With full [a, b, c, d]
    // and entries [d, b], places 1 and 3 are refilled and the result is [a, d, c, b]. The checks
    // above keep next inside the list.
    for (QString& entry : newOrder) {
        if (given.contains(entry))
            entry = entries[next++];
    }
    auto promise = engine::startedPromise<bool>();
    const QString text = orderText(newOrder);
    enqueue(
        [this, text](Done done) {
            onDone(store_->writeLibraryOrder(text), [done](QFuture<void> written) { done(engine::failureOf(written)); });
        },
        [this, promise, newOrder](std::exception_ptr error) {
            if (!error) {
                // The order in memory changes only after the file was written, and it is the same
                // list whose text went into the file.
                order_ = newOrder;
                error_.reset();
            }
            finishOperation(promise, !error, error ? std::optional(kOrderFailed) : std::nullopt);
        });
    return promise->future();
}

}  // namespace notes
