/*
 * Holds the notebooks of a library in memory and keeps them in step with a store. load() reads the
 * manual order, folders and notebooks in turn, then handles the trash and preloads recent
 * notebooks. Notebook writes go through one chain of steps, run one at a time in the order they
 * were queued, so an older text cannot overwrite a newer one. A notebook may be present as a
 * summary; ensureLoaded() fetches its content before it is saved. Callers that ask for the same
 * load or trash pass while it runs share one wait.
 */
#include "model/Library.h"

#include "model/FormatError.h"
#include "model/LibraryActivity.h"
#include "model/LibrarySaveSnapshot.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"
#include "model/WelcomeNotebook.h"

#include "engine/Futures.h"

#include <QPointer>
#include <QPromise>

#include <boost/json/parse.hpp>

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <vector>

namespace notes {

namespace json = boost::json;

const QString Library::kSomeNotesUnreadable = QStringLiteral("一部のノートを読み込めませんでした。元データは保持しています。");
const QString Library::kStoreUnreadable = QStringLiteral("保存領域を読み込めませんでした。再起動してください。");
const QString Library::kNoteUnreadableKept = QStringLiteral("ノートを読み込めませんでした。元データは保持しています。");
const QString Library::kSaveFailed = QStringLiteral("保存できませんでした。空き容量を確認し、ノートを書き出してください。");
const QString Library::kImportFailed = QStringLiteral("取り込みを保存できませんでした。空き容量を確認してください。");
const QString Library::kPurgeFailed = QStringLiteral("削除を保存できませんでした。");
const QString Library::kInvalidFolderTitle = QStringLiteral("使用できるフォルダ名を入力してください（80文字以内）。");
const QString Library::kParentNotFound = QStringLiteral("作成先のフォルダが見つかりません。");
const QString Library::kFolderSaveFailed = QStringLiteral("フォルダを保存できませんでした。");
const QString Library::kFolderChangeFailed = QStringLiteral("フォルダの変更を保存できませんでした。");
const QString Library::kNoteUnreadable = QStringLiteral("ノートを読み込めませんでした。");
const QString Library::kRenameFailed = QStringLiteral("名前変更を保存できませんでした。");
const QString Library::kFolderDeleteFailed = QStringLiteral("フォルダを削除できませんでした。");
const QString Library::kFolderOrderFailed = QStringLiteral("並び順を保存できませんでした");
const QString Library::kOrderFailed = QStringLiteral("並び順を保存できませんでした。");

namespace {

// A static inside a function is made on first use, so the source can be set or read whatever the
// order of static initialisation. While it is empty there is no default.
std::function<std::optional<bool>()>& defaultAutoSaveSource() {
    static std::function<std::optional<bool>()> source;
    return source;
}

using engine::finishWith;
using engine::startedPromise;

// True for an operation that answered true.
bool succeeded(const QFuture<bool>& done) {
    // Taking the result throws when the operation failed, so an exception and a false answer both
    // come out as false.
    try {
        return engine::takeResult(done);
    } catch (...) {
        return false;
    }
}

struct DecodedNotebooks {
    bool failed = false;
    QList<NotebookPtr> notes;
};

// Each text as a notebook; a text that is not a readable notebook is left out.
DecodedNotebooks decodeNotebooks(const QList<QByteArray>& texts) {
    // Each text has its own try block: one bad notebook sets the flag and the others are still
    // returned.
    DecodedNotebooks decoded;
    for (const QByteArray& text : texts) {
        try {
            decoded.notes.append(Notebook::fromJsonText(text));
        } catch (...) {
            decoded.failed = true;
        }
    }
    return decoded;
}

// An order file's texts, first occurrences only.
QStringList decodeOrder(const QString& text) {
    // Text that is not JSON throws here, and load() then goes on without a manual order. Entries
    // other than strings are skipped; ["a","b","a"] gives a, b.
    const QByteArray bytes = text.toUtf8();
    const json::value root = json::parse(json::string_view(bytes.constData(), std::size_t(bytes.size())));
    QStringList order;
    QSet<QString> seen;
    for (const json::value& entry : root.as_array()) {
        if (!entry.is_string())
            continue;
        const QString value = QString::fromUtf8(entry.get_string().data(), qsizetype(entry.get_string().size()));
        if (!seen.contains(value)) {
            seen.insert(value);
            order.append(value);
        }
    }
    return order;
}

// The folders whose parent link must go, so that every folder's chain of parents ends at
// the top level. The keys are checked in their order, each walking up its chain: a walk
// that meets a key not in the list or a key it has already passed cuts the link of the
// folder it started from, and that folder is at the top level for the walks after it.
//
// The walks are not made one by one (a long chain would cost its length for every key):
// a walk from a key succeeds exactly when it meets a key checked before it (which by then
// reaches the top level) or a folder without a parent. So a key's link is cut when its
// chain ends badly (at a missing key or in a circle) and every other key on that chain
// comes later in the list. One pass over each chain gives every key the smallest list
// position found above it and how its chain ends.
QSet<QString> foldersLeavingTheTree(const QStringList& keys, const QHash<QString, json::object>& records) {
    const qsizetype count = keys.size();
    QHash<QString, qsizetype> position;
    position.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        position.insert(keys[i], i);

    constexpr qsizetype kTop = -1;      // no parent
    constexpr qsizetype kMissing = -2;  // a parent that is not a folder
    std::vector<qsizetype> parent(std::size_t(count), kTop);
    for (qsizetype i = 0; i < count; ++i) {
        // A folder listed by name alone has no record and counts as being at the top level, as
        // does one whose parent is missing, empty or not a string.
        const auto record = records.constFind(keys[i]);
        if (record == records.constEnd())
            continue;
        const json::value* link = record->if_contains("parent");
        if (!link || !link->is_string() || link->get_string().empty())
            continue;
        const QString key = QString::fromUtf8(link->get_string().data(), qsizetype(link->get_string().size()));
        // From here on the work is done on list positions, and a name not in the list becomes
        // kMissing.
        parent[std::size_t(i)] = position.value(key, kMissing);
    }

    constexpr qsizetype kNone = std::numeric_limits<qsizetype>::max();
    enum class State : unsigned char { Unseen, OnPath, Done };
    std::vector<State> state(std::size_t(count), State::Unseen);
    std::vector<bool> endsBadly(std::size_t(count), false);
    std::vector<qsizetype> lowest(std::size_t(count), kNone);  // the smallest position on the chain from the key
    std::vector<qsizetype> above(std::size_t(count), kNone);   // the same, the key itself left out
    std::vector<qsizetype> path;
    // Keys settled by an earlier walk are skipped, so every key is put on a path once and the work
    // grows with the number of folders, not with the length of their chains.
    for (qsizetype start = 0; start < count; ++start) {
        if (state[std::size_t(start)] != State::Unseen)
            continue;
        path.clear();
        qsizetype at = start;
        // The sign is tested first because kTop and kMissing are negative and must not be used as
        // an index.
        while (at >= 0 && state[std::size_t(at)] == State::Unseen) {
            state[std::size_t(at)] = State::OnPath;
            path.push_back(at);
            at = parent[std::size_t(at)];
        }
        // `end` is how many keys of the path hang below where the chain ends.
        std::size_t end = path.size();
        // The chain ran out at its last key, which has nothing above it: `above` stays kNone. If
        // its parent is missing, the final test therefore always cuts its link. When the walk
        // instead stopped at a key that is already done, neither branch applies and the whole path
        // hangs below that key.
        if (at == kTop || at == kMissing) {
            const qsizetype last = path.back();
            endsBadly[std::size_t(last)] = at == kMissing;
            lowest[std::size_t(last)] = last;
            end = path.size() - 1;
        } else if (state[std::size_t(at)] == State::OnPath) {
            // A circle: the keys from `at` to the end of the path.
            const std::size_t first = std::size_t(std::find(path.begin(), path.end(), at) - path.begin());
            // Every key in a circle has all the others above it, so the smallest position above it
            // is the circle's smallest, or the second smallest for the smallest key itself. A
            // folder that is its own parent has no second and keeps kNone, so its link is cut.
            qsizetype least = kNone;
            qsizetype second = kNone;
            for (std::size_t i = first; i < path.size(); ++i) {
                if (path[i] < least) {
                    second = least;
                    least = path[i];
                } else if (path[i] < second) {
                    second = path[i];
                }
            }
            for (std::size_t i = first; i < path.size(); ++i) {
                const qsizetype key = path[i];
                endsBadly[std::size_t(key)] = true;
                lowest[std::size_t(key)] = least;
                above[std::size_t(key)] = key == least ? second : least;
                state[std::size_t(key)] = State::Done;
            }
            // Keys before the circle lead into it without being part of it, and take their values
            // from it below.
            end = first;
        }
        // Goes from the end of the chain downwards, because each key needs the finished values of
        // its parent.
        for (std::size_t i = end; i-- > 0;) {
            const qsizetype key = path[i];
            const qsizetype next = parent[std::size_t(key)];
            endsBadly[std::size_t(key)] = endsBadly[std::size_t(next)];
            above[std::size_t(key)] = lowest[std::size_t(next)];
            lowest[std::size_t(key)] = std::min(key, above[std::size_t(key)]);
            state[std::size_t(key)] = State::Done;
        }
        // The last key of a chain that simply ran out was settled outside the loop and still has
        // to be marked.
        if (end < path.size())
            state[std::size_t(path.back())] = State::Done;
    }

    QSet<QString> leaving;
    for (qsizetype i = 0; i < count; ++i) {
        // Let x be inside y, and y inside a missing folder. Listed as y, x, only y is cut and x
        // stays in it, since y was repaired first. Listed as x, y, both are cut. In a circle of
        // two, the one listed first moves to the top level and the other stays inside it.
        if (endsBadly[std::size_t(i)] && i < above[std::size_t(i)])
            leaving.insert(keys[i]);
    }
    return leaving;
}

}  // namespace

// Shared by all libraries of the process. A library whose options bring their own source does not
// ask this one.
void Library::setDefaultAutoSaveSource(std::function<std::optional<bool>()> source) {
    defaultAutoSaveSource() = std::move(source);
}

// Waits for work in progress. A later caller subscribes to the wait found here instead of starting
// the same work again.
struct Library::SharedWaits {
    std::optional<engine::SharedWait<void>> load;
    std::optional<engine::SharedWait<void>> trashPass;
    QHash<QString, engine::SharedWait<void>> contentLoads;  // by notebook id
};

namespace {

QList<Library*>& liveCatalogues() {
    static QList<Library*> catalogues;
    return catalogues;
}

}  // namespace

Library::Library(LibraryOptions options, QObject* parent)
    : QObject(parent),
      store_(options.store ? options.store : std::make_shared<LocalStore>()),
      options_(std::move(options)),
      waits_(std::make_unique<SharedWaits>()) {
    // Every library is in this list from construction to destruction. The list holds plain
    // pointers and keeps none of them alive.
    liveCatalogues().append(this);
}

Library::~Library() { liveCatalogues().removeAll(this); }

QList<Library*> Library::live() { return liveCatalogues(); }

// Made on first use, either by the factory in the options or as a plain LibraryActivity on the
// same store.
LibraryActivity& Library::activity() {
    if (!activity_)
        activity_ = options_.activity ? options_.activity(store_) : std::make_unique<LibraryActivity>(store_);
    return *activity_;
}

// The pointer leads into the hash, so use it before page bases are next added or removed. It is
// null for a notebook without a recorded base.
const PageBase* Library::pageBase(const QString& id) const {
    const auto it = pageBases_.constFind(id);
    return it == pageBases_.constEnd() ? nullptr : &*it;
}

LocalDateTime Library::now() const { return options_.clock ? options_.clock() : LocalDateTime::now(); }

// Sent from the event loop, so receivers do not run inside the code that made the change. If the
// library is destroyed first, the queued signal goes with it.
void Library::postChange(const QString& id) {
    QMetaObject::invokeMethod(this, [this, id] { Q_EMIT notebookChanged(id); }, Qt::QueuedConnection);
}

NotebookPtr Library::findNotebook(const QString& id) const {
    for (const NotebookPtr& notebook : notebooks_) {
        if (notebook->id() == id)
            return notebook;
    }
    return nullptr;
}

// The write chain ----------------------------------------------------------------------

void Library::enqueue(Step step, Done after) {
    steps_.push_back(PendingStep{std::move(step), std::move(after)});
    // On an idle chain the step starts within this call. Otherwise it waits until runNextStep
    // reaches it.
    if (!stepRunning_)
        runNextStep();
}

QFuture<void> Library::whenIdle() {
    if (steps_.empty() && !stepRunning_)
        return engine::readyFuture();
    auto promise = startedPromise<void>();
    // A marker at the end of the chain: when it runs every earlier write has ended; the
    // wait goes on while writes queued meanwhile remain.
    QPointer<Library> guard(this);
    // The marker has already left the queue when its follow-up runs, so a queue that is not empty
    // means writes arrived behind it. In that case whenIdle() is called again and places a new
    // marker after them.
    enqueue([](Done done) { done(nullptr); },
            [this, guard, promise](std::exception_ptr) {
                if (!guard || steps_.empty()) {
                    promise->finish();
                    return;
                }
                engine::whenDone(whenIdle(), [promise](QFuture<void>) { promise->finish(); });
            });
    return promise->future();
}

// stepRunning_ stays true from the first step until the queue is found empty, also in the gap
// between two steps. A write queued in that gap therefore waits its turn and does not start a
// second chain.
void Library::runNextStep() {
    if (steps_.empty()) {
        stepRunning_ = false;
        return;
    }
    stepRunning_ = true;
    // Taken off the queue before it runs, since the step or its follow-up may queue more.
    PendingStep pending = std::move(steps_.front());
    steps_.pop_front();
    // The first report of a step counts. A step that calls done and then throws would otherwise
    // run its follow-up twice and start two next steps.
    auto finished = std::make_shared<bool>(false);
    Done after = std::move(pending.after);
    QPointer<Library> guard(this);
    Done done = [this, guard, finished, after](std::exception_ptr error) {
        if (*finished || !guard)
            return;
        *finished = true;
        // The follow-up runs before the next step is scheduled, so it sees the state this step
        // left behind.
        if (after)
            after(error);
        // The next step starts from the event loop, never inside this one's call stack.
        QMetaObject::invokeMethod(this, [this] { runNextStep(); }, Qt::QueuedConnection);
    };
    try {
        pending.step(done);
    } catch (...) {
        // A step that throws is reported as failed, like one that passes an error to done. Either
        // way the chain moves on to the next step.
        done(std::current_exception());
    }
}

// Runs the writes one after the other and reports -1 when the end is reached, or else the index of
// the write that stopped it. Failures at indexes below passOverFailuresBefore are ignored. With
// three writes and a value of 1, a failure of write 0 is passed over, while a failure of write 1
// is reported as 1 and write 2 is not started.
void Library::runWrites(std::shared_ptr<std::vector<std::function<QFuture<void>()>>> writes, std::size_t index,
                        std::function<void(int, std::exception_ptr)> done, std::size_t passOverFailuresBefore) {
    if (index >= writes->size()) {
        done(-1, nullptr);
        return;
    }
    QFuture<void> write;
    try {
        write = (*writes)[index]();
    } catch (...) {
        // A write that throws while it is being started is treated like one whose future fails.
        if (index < passOverFailuresBefore)
            runWrites(writes, index + 1, done, passOverFailuresBefore);
        else
            done(int(index), std::current_exception());
        return;
    }
    onDone(write, [this, writes, index, done, passOverFailuresBefore](QFuture<void> finished) {
        if (std::exception_ptr error = engine::failureOf(finished); error && index >= passOverFailuresBefore) {
            done(int(index), error);
            return;
        }
        runWrites(writes, index + 1, done, passOverFailuresBefore);
    });
}

// Loading ----------------------------------------------------------------------------

QFuture<void> Library::load() {
    if (loaded_)
        return engine::readyFuture();
    if (waits_->load)
        return waits_->load->subscribe();
    auto promise = startedPromise<void>();
    // Registered before the first read, so a second load() made while the reads are under way
    // joins this one.
    waits_->load.emplace(promise->future());

    // Manual order, then folders, then the notebooks.
    onDone(store_->readLibraryOrder(), [this, promise](QFuture<std::optional<QString>> read) {
        try {
            // The manual order is not essential: if it cannot be read, it is left empty and
            // loading continues.
            if (const std::optional<QString> text = engine::takeResult(read))
                order_ = decodeOrder(*text);
        } catch (...) {
            order_.clear();
        }
        onDone(store_->readLibraryFolders(), [this, promise](QFuture<std::optional<QString>> read) {
            try {
                if (const std::optional<QString> text = engine::takeResult(read)) {
                    const QByteArray bytes = text->toUtf8();
                    const json::value root =
                        json::parse(json::string_view(bytes.constData(), std::size_t(bytes.size())));
                    QSet<QString> seen;
                    for (const json::value& element : root.as_array()) {
                        // An entry is either a bare name or an object with a name and further
                        // fields. {"name":"A","parent":"B"} gives the key A and the record
                        // {"parent":"B"}; objects without a text name are skipped.
                        if (element.is_string()) {
                            const QString key =
                                QString::fromUtf8(element.get_string().data(), qsizetype(element.get_string().size()));
                            if (!seen.contains(key)) {
                                seen.insert(key);
                                folderKeys_.append(key);
                            }
                        } else if (const json::object* object = element.if_object()) {
                            const json::value* name = object->if_contains("name");
                            if (!name || !name->is_string())
                                continue;
                            const QString key =
                                QString::fromUtf8(name->get_string().data(), qsizetype(name->get_string().size()));
                            if (!seen.contains(key)) {
                                seen.insert(key);
                                folderKeys_.append(key);
                            }
                            // Also done for a name seen before: the folder keeps its first place
                            // in the list, and the last record read for it counts.
                            json::object record = *object;
                            record.erase("name");
                            folderRecords_.insert(key, std::move(record));
                        }
                    }
                    // Parent links that leave the tree or go round in a circle: the
                    // folder moves to the top level.
                    for (const QString& key : foldersLeavingTheTree(folderKeys_, folderRecords_))
                        folderRecords_[key].erase("parent");
                }
            } catch (...) {
                // What was read so far stays.
            }
            // Reached with or without readable folders, so damaged folder data does not keep the
            // notebooks from loading.
            loadNotebooks([this, promise] {
                finishLoad([promise] { promise->finish(); });
            });
        });
    });
    return waits_->load->subscribe();
}

// Every path ends in next(), failures included, so load() always gets to its last stage. What went
// wrong is left in error_.
void Library::loadNotebooks(std::function<void()> next) {
    onDone(store_->readLibrary(), [this, next](QFuture<QList<QByteArray>> read) {
        QList<QByteArray> texts;
        try {
            texts = engine::takeResult(read);
        } catch (...) {
            // The error also keeps finishLoad from taking the empty list for a new library and
            // saving a welcome notebook into a store that could not be read.
            error_ = kStoreUnreadable;
            next();
            return;
        }
        // Counted in UTF-16 units, not bytes: a Japanese character usually takes three bytes in
        // UTF-8 but counts as one here.
        qint64 characters = 0;
        for (const QByteArray& text : texts)
            characters += QString::fromUtf8(text).size();
        // Decoding may happen in a worker, but this part changes the library's own state and is
        // kept out of the worker function.
        auto take = [this, next](const DecodedNotebooks& decoded) {
            for (const NotebookPtr& notebook : decoded.notes) {
                notebooks_.append(notebook);
                if (notebook->summaryOnly()) {
                    // The loader is stored in the notebook itself. A strong pointer would make the
                    // notebook own itself, and it would not be freed.
                    std::weak_ptr<Notebook> weak = notebook;
                    QPointer<Library> guard(this);
                    notebook->contentLoader = [this, guard, weak]() -> QFuture<void> {
                        const NotebookPtr held = weak.lock();
                        if (!guard || !held)
                            return engine::failedFuture<void>(StateError(QStringLiteral("Notebook content is not loaded")));
                        return ensureLoaded(held);
                    };
                }
            }
            if (decoded.failed)
                error_ = kSomeNotesUnreadable;
            // A page base is taken from full content. For a summary, ensureLoaded records it once
            // the content has arrived.
            if (store_->isBaseKind()) {
                for (const NotebookPtr& notebook : decoded.notes) {
                    if (!notebook->summaryOnly())
                        pageBases_.insert(notebook->id(), PageBase::of(*notebook));
                }
            }
            next();
        };
        if (characters < kBackgroundDecodeChars) {
            take(decodeNotebooks(texts));
            return;
        }
        // The list is captured by value, so the worker has its own hold on the texts after this
        // function has returned.
        QFuture<DecodedNotebooks> decoding = engine::runInWorker<DecodedNotebooks>([texts] { return decodeNotebooks(texts); });
        onDone(decoding, [this, take, next](QFuture<DecodedNotebooks> finished) {
            try {
                take(engine::takeResult(finished));
            } catch (...) {
                error_ = kStoreUnreadable;
                next();
            }
        });
    });
}

// The activity is loaded before the trash pass and the preload, because preload() asks it for the
// recent notebooks. A failure in one of these stages does not stop the next; their futures are not
// examined.
void Library::finishLoad(std::function<void()> next) {
    auto afterWelcome = [this, next] {
        onDone(activity().load(), [this, next](QFuture<void>) {
            onDone(expireTrash(), [this, next](QFuture<void>) {
                auto preloadDone = std::make_shared<QPromise<void>>();
                preloadDone->start();
                // Obtained before preload() starts, so it makes no difference whether the preload
                // ends at once or later.
                QFuture<void> preloading = preloadDone->future();
                preload([preloadDone] { preloadDone->finish(); });
                // Set while the preload may still be running: from here a new load() returns at
                // once, whereas callers who joined the first load wait for the preload too.
                loaded_ = true;
                notify();
                onDone(preloading, [next](QFuture<void>) { next(); });
            });
        });
    };
    // Empty and without an error means a new library. If some notebooks were unreadable, error_ is
    // set and no welcome notebook is added.
    if (notebooks_.isEmpty() && !error_) {
        const NotebookPtr welcome = options_.welcomeNotebook ? options_.welcomeNotebook() : welcomeNotebook();
        onDone(save(welcome), [afterWelcome](QFuture<bool>) { afterWelcome(); });
        return;
    }
    afterWelcome();
}

void Library::preload(std::function<void()> done) {
    QSet<QString> recent;
    const QStringList opened = activity().openedNotes();
    const QStringList edited = activity().editedNotes();
    // Up to four opened and four edited notebooks, merged in a set, so one that is in both lists
    // counts once and at most eight remain.
    for (int i = 0; i < std::min<qsizetype>(4, opened.size()); ++i)
        recent.insert(opened[i]);
    for (int i = 0; i < std::min<qsizetype>(4, edited.size()); ++i)
        recent.insert(edited[i]);
    QList<NotebookPtr> wanted;
    // Candidates are taken in library order, not by how recent they are. Hidden, deleted and
    // already loaded ones are left out.
    for (const NotebookPtr& notebook : std::as_const(notebooks_)) {
        if (wanted.size() >= 8)
            break;
        if (recent.contains(notebook->id()) && !notebook->hidden && !notebook->deleted && notebook->summaryOnly())
            wanted.append(notebook);
    }
    // The function holds a shared pointer to itself so that it outlives the wait between two
    // loads. The cycle is broken when the last stage is done.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [this, wanted, step, done](int index) {
        if (index >= wanted.size()) {
            onDone(activity().synchronize(notebooks_), [done, step](QFuture<void>) {
                done();
                *step = nullptr;  // breaks the self-reference
            });
            return;
        }
        // Somebody may have opened this notebook since the list was made.
        if (!wanted[index]->summaryOnly()) {
            (*step)(index + 1);
            return;
        }
        // One at a time, and a failed load is passed over: the notebook stays a summary and can be
        // loaded when it is needed.
        onDone(ensureLoaded(wanted[index]), [step, index](QFuture<void>) { (*step)(index + 1); });
    };
    (*step)(0);
}

// Saving -----------------------------------------------------------------------------

QFuture<bool> Library::save(const NotebookPtr& notebook) { return saveFull(notebook, true); }

// A summary lacks the content, so it is loaded first; writing it as it stands would replace the
// full notebook in the store.
QFuture<bool> Library::saveFull(const NotebookPtr& notebook, bool updateTimestamp) {
    if (!notebook->summaryOnly())
        return saveLoaded(notebook, updateTimestamp);
    auto promise = startedPromise<bool>();
    onDone(ensureLoaded(notebook), [this, promise, notebook, updateTimestamp](QFuture<void> loading) {
        // Nothing is written unless the content is really there, so a failed read leaves the
        // stored notebook as it was.
        if (engine::failureOf(loading) || notebook->summaryOnly()) {
            finishOperation(promise, false, kNoteUnreadableKept);
            return;
        }
        onDone(saveLoaded(notebook, updateTimestamp),
               [promise](QFuture<bool> saved) { finishWith(promise, succeeded(saved)); });
    });
    return promise->future();
}

QFuture<bool> Library::saveLoaded(const NotebookPtr& notebook, bool updateTimestamp) {
    if (updateTimestamp)
        notebook->updated = now();
    // A notebook saved for the first time joins the list before its write has ended. If the write
    // fails it stays listed, except through createNotebook, which takes it out again.
    if (!findNotebook(notebook->id())) {
        // The library's own source comes before the one for the process. When the source answers
        // with nothing, the notebook keeps its setting.
        const auto& source = options_.defaultAutoSave ? options_.defaultAutoSave : defaultAutoSaveSource();
        if (source) {
            if (const std::optional<bool> autoSave = source())
                notebook->autoSave = *autoSave;
        }
        notebooks_.append(notebook);
    }
    activity().synchronize(notebooks_);
    // Taken at the same moment as the snapshot below, so it describes the text that will be
    // written even if the user goes on editing. It is recorded once the store has accepted that
    // text.
    std::optional<PageBase> base;
    if (store_->supportsPageUpdates())
        base = PageBase::of(*notebook);

    // The text of the notebook as it is now, not as it will be when the step runs; a
    // value the reader would refuse (a number that is not finite) is never written, and
    // the save fails like a failed write.
    QFuture<QByteArray> encoding;
    try {
        // The copy is made here, before returning, and turned into text in a worker while earlier
        // writes may still be running.
        auto snapshot = std::make_shared<const NotebookSnapshot>(*notebook);
        encoding = engine::runInWorker<QByteArray>([snapshot] { return snapshot->text(); });
    } catch (...) {
        encoding = engine::failedFuture<QByteArray>(std::current_exception());
    }

    auto promise = startedPromise<bool>();
    const QString id = notebook->id();
    auto written = std::make_shared<bool>(false);
    // The step waits for its own encoding while it holds its place in the chain. A short later
    // save may finish encoding first but is still written second.
    enqueue(
        [this, encoding, id, base, written](Done done) {
            onDone(encoding, [this, id, base, done, written](QFuture<QByteArray> encoded) {
                QByteArray text;
                try {
                    text = engine::takeResult(encoded);
                } catch (...) {
                    done(std::current_exception());
                    return;
                }
                onDone(store_->save(id, text), [this, id, base, done, written](QFuture<void> saved) {
                    if (std::exception_ptr error = engine::failureOf(saved)) {
                        done(error);
                        return;
                    }
                    if (base)
                        pageBases_.insert(id, *base);
                    *written = true;
                    done(nullptr);
                });
            });
        },
        [this, promise, id](std::exception_ptr error) {
            if (error) {
                finishOperation(promise, false, kSaveFailed);
                return;
            }
            // A successful write clears an earlier message, whichever operation left it.
            error_.reset();
            postChange(id);
            finishOperation(promise, true);
        });
    // The new time and list entry are announced straight away; notebookChanged follows once the
    // write has succeeded.
    notify();
    return promise->future();
}

QFuture<void> Library::ensureLoaded(const NotebookPtr& notebook) {
    if (!notebook->summaryOnly())
        return engine::readyFuture();
    const QString id = notebook->id();
    // Two views opening the same notebook share one read.
    if (const auto running = waits_->contentLoads.constFind(id); running != waits_->contentLoads.constEnd())
        return running->subscribe();
    auto promise = startedPromise<void>();
    const engine::SharedWait<void> loading(promise->future());
    waits_->contentLoads.insert(id, loading);
    onDone(store_->readNotebookModel(id), [this, promise, notebook, id](QFuture<NotebookPtr> read) {
        // Removed before the result is looked at, so that after a failure the next call reads
        // again instead of joining a finished wait.
        waits_->contentLoads.remove(id);
        try {
            const NotebookPtr full = engine::takeResult(read);
            // The body must exist, belong to this id and be complete. Anything else fails the
            // future and leaves the summary untouched.
            if (!full || full->id() != id || full->summaryOnly())
                throw FormatError(QStringLiteral("Invalid notebook body"));
            // The content moves into the existing object, so everyone who already holds this
            // notebook sees it filled.
            notebook->adoptContent(*full);
            if (store_->isBaseKind())
                pageBases_.insert(id, PageBase::of(*notebook));
            notify();
            promise->finish();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
        }
    });
    return loading.subscribe();
}

// Answers false without writing when the id is taken, so an existing notebook is not overwritten.
QFuture<bool> Library::createNotebook(const NotebookPtr& notebook) {
    if (findNotebook(notebook->id()))
        return engine::readyFuture(false);
    auto promise = startedPromise<bool>();
    onDone(save(notebook), [this, promise, notebook](QFuture<bool> saved) {
        const bool ok = succeeded(saved);
        if (!ok) {
            // save() listed the notebook before writing it, so a failed creation has to take it
            // back out.
            notebooks_.removeAll(notebook);
            notify();
        }
        finishWith(promise, ok);
    });
    return promise->future();
}

QFuture<bool> Library::importCopy(const NotebookPtr& notebook) {
    auto promise = startedPromise<bool>();
    enqueue(
        [this, notebook](Done done) {
            // Checked when the step runs, not when it is queued: if the same notebook is imported
            // twice in a row, the first import is already listed by the time the second gets here.
            if (findNotebook(notebook->id())) {
                done(std::make_exception_ptr(StateError(QStringLiteral("Duplicate import"))));
                return;
            }
            QByteArray text;
            try {
                text = notebook->toJsonText();
            } catch (...) {
                done(std::current_exception());
                return;
            }
            onDone(store_->save(notebook->id(), text), [this, notebook, done](QFuture<void> saved) {
                if (std::exception_ptr error = engine::failureOf(saved)) {
                    done(error);
                    return;
                }
                // Listed only after the store has it, unlike in save(), so a failed import leaves
                // no trace in the list. The notebook's update time is not touched.
                notebooks_.append(notebook);
                done(nullptr);
            });
        },
        [this, promise](std::exception_ptr error) {
            if (!error)
                error_.reset();
            finishOperation(promise, !error, error ? std::optional(kImportFailed) : std::nullopt);
        });
    return promise->future();
}

// Accepts only a notebook that is in the trash and not yet purged, and answers false for others.
QFuture<bool> Library::purge(const NotebookPtr& notebook) {
    if (!notebook->deleted || notebook->purged)
        return engine::readyFuture(false);
    // An empty notebook with the same id is written over the old one, so the id stays known as
    // purged while the content is gone.
    const NotebookPtr tombstone =
        std::make_shared<Notebook>(QString(), NotebookOptions{.id = notebook->id(), .deleted = true, .purged = true});
    QByteArray text;
    try {
        text = tombstone->toJsonText();
    } catch (...) {
        error_ = kPurgeFailed;
        notify();
        return engine::readyFuture(false);
    }
    auto promise = startedPromise<bool>();
    const QString id = notebook->id();
    enqueue(
        [this, id, text](Done done) {
            onDone(store_->save(id, text), [done](QFuture<void> saved) { done(engine::failureOf(saved)); });
        },
        [this, promise, notebook, tombstone, id](std::exception_ptr error) {
            if (error) {
                finishOperation(promise, false, kPurgeFailed);
                return;
            }
            // Looked up now because the list may have changed while the write waited. The
            // tombstone takes the same place, and orderedNotes leaves it out.
            const qsizetype at = notebooks_.indexOf(notebook);
            if (at >= 0)
                notebooks_[at] = tombstone;
            pageBases_.remove(id);
            // The library card's preview goes with the notebook (best effort).
            store_->removeLibraryPreview(id);
            error_.reset();
            postChange(id);
            finishOperation(promise, true);
        });
    return promise->future();
}

QFuture<void> Library::expireTrash() {
    if (waits_->trashPass)
        return waits_->trashPass->subscribe();
    auto promise = startedPromise<void>();
    const engine::SharedWait<void> pass(promise->future());
    // Registered before the pass starts, since a pass with nothing to do ends within expirePass
    // and resets this entry. The local copy is still there to subscribe to.
    waits_->trashPass = pass;
    // A copy of the list, because purging replaces entries in notebooks_ while the pass is going
    // on.
    auto list = std::make_shared<QList<NotebookPtr>>(notebooks_);
    expirePass(list, 0, now(), [this, promise] {
        waits_->trashPass.reset();
        promise->finish();
    });
    return pass.subscribe();
}

// Walks over notebooks that need nothing in a plain loop. For one that needs a write it returns,
// and the write's callback goes on at the next index. The first failure ends the pass, and what is
// left waits for the next one.
void Library::expirePass(std::shared_ptr<QList<NotebookPtr>> list, int index, const LocalDateTime& stamp,
                         std::function<void()> done) {
    for (; index < list->size(); ++index) {
        const NotebookPtr notebook = (*list)[index];
        if (!notebook->deleted || notebook->purged)
            continue;
        // A deleted notebook without a trash date starts its time in the trash now. It is saved
        // without a new update time, so its place by last change stays the same.
        if (!notebook->trashedAt) {
            notebook->trashedAt = stamp;
            onDone(saveFull(notebook, false), [this, list, index, stamp, done, notebook](QFuture<bool> saved) {
                if (!succeeded(saved)) {
                    // Undone so that memory agrees with the store; the next pass tries again.
                    notebook->trashedAt.reset();
                    done();
                    return;
                }
                expirePass(list, index + 1, stamp, done);
            });
            return;
        }
        // The period is given in seconds and converted to microseconds. A notebook whose time is
        // up exactly at the stamp is purged too.
        if (notebook->trashedAt->addMicroseconds(kTrashSeconds * 1000000).toEpochMicroseconds() <=
            stamp.toEpochMicroseconds()) {
            onDone(purge(notebook), [this, list, index, stamp, done](QFuture<bool> purged) {
                if (!succeeded(purged)) {
                    done();
                    return;
                }
                expirePass(list, index + 1, stamp, done);
            });
            return;
        }
    }
    done();
}

QList<NotebookPtr> Library::orderedNotes() const {
    // Each notebook's keys are read once, local update times through one zone object for
    // the whole sort: the C library's local-time conversion reads the zone file again on
    // every call, too slow for a large library.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Known instants are good for one time zone only, so a change of zone drops them. They are
    // also dropped when edits have left many old times behind: for 100 notebooks, beyond 264
    // entries.
    if (zone.id() != localInstantsZone_ || localInstants_.size() > 2 * notebooks_.size() + 64) {
        localInstants_.clear();
        localInstantsZone_ = zone.id();
    }
    auto instant = [this, &zone](const LocalDateTime& time) -> qint64 {
        if (time.isUtc() || !zone.isValid())
            return time.toEpochMicroseconds();
        if (const auto known = localInstants_.constFind(time.wallMicroseconds()); known != localInstants_.cend())
            return known.value();
        const QDateTime local(QDate(time.year(), time.month(), time.day()),
                              QTime(time.hour(), time.minute(), time.second(), time.microsecond() / 1000), zone);
        // QTime holds milliseconds, so the rest is added back: of 123456 microseconds, 123 ms go
        // through QTime and 456 are added here. A local time that Qt finds invalid falls back to
        // the notebook's own conversion.
        const qint64 at = local.isValid() ? local.toMSecsSinceEpoch() * 1000 + time.microsecond() % 1000
                                          : time.toEpochMicroseconds();
        localInstants_.insert(time.wallMicroseconds(), at);
        return at;
    };
    struct Keyed {
        qint64 order;
        qint64 updated;
        NotebookPtr notebook;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(notebooks_.size()));
    for (const NotebookPtr& notebook : notebooks_) {
        // Notebooks without a manual place get -1 and so come before those numbered from 0 up.
        // Purged ones are left out.
        if (!notebook->purged)
            keyed.push_back({notebook->sortOrder.value_or(-1), instant(notebook->updated), notebook});
    }
    // The newest comes first among equal places, and stability keeps full ties in library order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.order != b.order)
            return a.order < b.order;
        return a.updated > b.updated;
    });
    QList<NotebookPtr> list;
    list.reserve(qsizetype(keyed.size()));
    for (Keyed& each : keyed)
        list.append(std::move(each.notebook));
    return list;
}

// Keyed by the view, so several views can hold the same note, and a view that takes another note
// lets go of its former one.
QString Library::holdCloudNote(const QString& id, const void* view) {
    heldCloudNotes_.insert(view, id);
    return id;
}

// Looks through the values because the entries are keyed by view; the note is held as long as one
// view is left.
bool Library::cloudNoteHeld(const QString& id) const {
    for (auto it = heldCloudNotes_.cbegin(); it != heldCloudNotes_.cend(); ++it)
        if (*it == id)
            return true;
    return false;
}

void Library::releaseCloudNote(const void* view) {
    const auto it = heldCloudNotes_.find(view);
    if (it == heldCloudNotes_.end())
        return;
    // Copied before the entry is erased, because the iterator is no longer usable afterwards. The
    // change signal then lets listeners look again at a note this view no longer holds.
    const QString id = *it;
    heldCloudNotes_.erase(it);
    postChange(id);
}

}  // namespace notes
