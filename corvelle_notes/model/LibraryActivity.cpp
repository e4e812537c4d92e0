/*
 * Reads the stored activity into memory, keeps its two lists in step with the notebooks and writes
 * the state back as one JSON text. A load replaces the last pages first and the lists after them,
 * while a synchronisation rebuilds the lists and then either saves or only announces. Saves go
 * through a queue of steps: a step announces, writes, then calls its done function, which starts
 * the next one. Because a step may run long after it was queued, it works on copies taken at that
 * moment and not on the members.
 */
#include "model/LibraryActivity.h"

#include "model/JsonWrite.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"

#include "engine/Futures.h"

#include <QPointer>

#include <limits>
#include <stdexcept>

#include <boost/json.hpp>

namespace notes {

namespace json = boost::json;

namespace {

QString fromJson(const json::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The text form of a stored last page: a text as it is, anything else as its JSON text
// (a number 12 is "12").
QString textForm(const json::value& value) {
    if (const json::string* text = value.if_string())
        return fromJson(*text);
    return QString::fromUtf8(jsonfield::writeText(value));
}

// Fills out and returns it, which lets readEntry pass the text straight on to the date parser.
const QString& requireText(const json::object& object, json::string_view key, QString& out) {
    out = fromJson(object.at(key).as_string());  // throws when absent or not a text
    return out;
}

// Turns one stored object into an entry or throws: a missing field, a wrong type or an unreadable
// time is an error, with no default put in its place. readEntries lets the exception pass, and it
// ends the load.
RecentLocation readEntry(const json::value& value) {
    const json::object& object = value.as_object();
    RecentLocation entry;
    requireText(object, "note", entry.note);
    requireText(object, "page", entry.page);
    requireText(object, "title", entry.title);
    const json::value& number = object.at("number");
    // An integer may be held as signed or unsigned, so both are taken, the unsigned one only when
    // it fits qint64. A stored 3.0 is held as a double and is refused.
    if (number.is_int64())
        entry.number = number.get_int64();
    else if (number.is_uint64() && number.get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        entry.number = qint64(number.get_uint64());
    else
        throw std::invalid_argument("number is not an integer");
    QString at;
    const std::optional<LocalDateTime> parsed = LocalDateTime::parse(requireText(object, "at", at));
    if (!parsed)
        throw std::invalid_argument("at is not a date and time");
    entry.at = *parsed;
    return entry;
}

// Clears the list, then reads at most the first 36 entries under the key; a failing
// entry ends the reading with the entries before it kept.
void readEntries(const json::object& file, json::string_view key, QList<RecentLocation>& entries) {
    entries.clear();
    const json::value* value = file.if_contains(key);
    if (!value || value->is_null())
        return;
    // as_array throws when the value is not an array; the list is already empty by then.
    for (const json::value& element : value->as_array()) {
        if (entries.size() >= LibraryActivity::kMaxEntries)
            break;
        entries.append(readEntry(element));
    }
}

json::array entriesJson(const QList<RecentLocation>& entries) {
    json::array array;
    array.reserve(std::size_t(entries.size()));
    for (const RecentLocation& entry : entries) {
        json::object object;
        object["note"] = jsonfield::toJsonString(entry.note);
        object["page"] = jsonfield::toJsonString(entry.page);
        object["title"] = jsonfield::toJsonString(entry.title);
        object["number"] = entry.number;
        object["at"] = jsonfield::toJsonString(entry.at.toIso8601());
        array.push_back(std::move(object));
    }
    return array;
}

QStringList noteIds(const QList<RecentLocation>& entries) {
    QStringList ids;
    ids.reserve(entries.size());
    for (const RecentLocation& entry : entries)
        ids.append(entry.note);
    return ids;
}

// Keeps the entries of visible notebooks whose page still exists, with the current
// title and page number. Returns whether anything changed.
bool synchronizeEntries(QList<RecentLocation>& entries, const QHash<QString, const Notebook*>& visible) {
    QList<RecentLocation> kept;
    kept.reserve(entries.size());
    bool changed = false;
    for (const RecentLocation& entry : std::as_const(entries)) {
        const Notebook* notebook = visible.value(entry.note);
        // 0 stands for not found, since real places start at 1: a page at index 2 gets number 3.
        qint64 number = 0;
        if (notebook) {
            for (qsizetype i = 0; i < notebook->pages.size(); ++i) {
                if (notebook->pages[i]->id == entry.page) {
                    number = i + 1;
                    break;
                }
            }
        }
        // Covers both a notebook that is not visible and a page that is gone, so notebook is not
        // null below this point.
        if (number == 0) {
            changed = true;
            continue;
        }
        if (entry.title != notebook->title || entry.number != number)
            changed = true;
        kept.append(RecentLocation{entry.note, entry.page, notebook->title, number, entry.at});
    }
    entries = std::move(kept);
    return changed;
}

}  // namespace

LibraryActivity::LibraryActivity(std::shared_ptr<LocalStore> store)
    : store_(std::move(store)) {}

LibraryActivity::~LibraryActivity() = default;

std::optional<QString> LibraryActivity::lastPage(const QString& note) const {
    const json::value* page = lastPages_.if_contains(note.toStdString());
    if (!page)
        return std::nullopt;
    // get_string does not check the type. It relies on load and setLastPage storing nothing but
    // texts, which is why load converts each value first.
    return fromJson(page->get_string());
}

QList<std::pair<QString, QString>> LibraryActivity::lastPages() const {
    QList<std::pair<QString, QString>> pages;
    pages.reserve(qsizetype(lastPages_.size()));
    for (const json::key_value_pair& member : lastPages_)
        pages.append({QString::fromUtf8(member.key().data(), qsizetype(member.key().size())),
                      fromJson(member.value().get_string())});
    return pages;
}

bool LibraryActivity::setLastPage(const QString& note, const QString& page) {
    const json::string id = jsonfield::toJsonString(page);
    // The index operator inserts a null for a notebook not seen before; a null is not a text, so a
    // first page counts as a difference. Nothing is saved or notified here, that is left to the
    // caller.
    json::value& stored = lastPages_[note.toStdString()];
    if (stored.is_string() && stored.get_string() == id)
        return false;
    stored = id;
    return true;
}

QStringList LibraryActivity::openedNotes() const { return noteIds(opened_); }
QStringList LibraryActivity::editedNotes() const { return noteIds(edited_); }

QFuture<void> LibraryActivity::load() {
    auto promise = engine::startedPromise<void>();
    QFuture<void> done = promise->future();
    QFuture<std::optional<QString>> read;
    // A throw from the call itself becomes a failed future, so both kinds of failure reach the
    // handler below, which notifies and finishes the promise.
    try {
        read = store_->readOrganization();
    } catch (...) {
        read = engine::failedFuture<std::optional<QString>>(std::current_exception());
    }
    engine::whenDone(read, QPointer<LibraryActivity>(this), [this, promise](QFuture<std::optional<QString>> result) {
        try {
            if (const std::optional<QString> text = engine::takeResult(result)) {
                const QByteArray bytes = text->toUtf8();
                const json::value root = json::parse(json::string_view(bytes.constData(), std::size_t(bytes.size())));
                const json::object& file = root.as_object();
                // Cleared only after the text was parsed and found to be an object, so a file that
                // cannot be parsed leaves the old state whole.
                lastPages_.clear();
                if (const json::value* pages = file.if_contains("lastPages"); pages && !pages->is_null()) {
                    for (const json::key_value_pair& member : pages->as_object())
                        lastPages_[member.key()] = jsonfield::toJsonString(textForm(member.value()));
                }
                readEntries(file, "opened", opened_);
                readEntries(file, "edited", edited_);
            }
        } catch (...) {
            // A missing, damaged or partly wrong file leaves what was read so far.
        }
        // Listeners are notified before the future completes, so code waiting for the load runs
        // after they were told.
        Q_EMIT changed();
        promise->finish();
    });
    return done;
}

QFuture<void> LibraryActivity::synchronize(const QList<NotebookPtr>& notebooks) {
    // The map holds plain pointers into the caller's list and must not outlive this call.
    QHash<QString, const Notebook*> visible;
    for (const NotebookPtr& notebook : notebooks) {
        if (listable(*notebook))
            visible.insert(notebook->id(), notebook.get());
    }
    bool changedLists = synchronizeEntries(opened_, visible);
    // The call stands before the || on purpose: the other way round, a change in the opened list
    // would skip the edited one.
    changedLists = synchronizeEntries(edited_, visible) || changedLists;
    if (changedLists)
        return persist();
    try {
        return announce(opened_, edited_);
    } catch (...) {
        return engine::failedFuture<void>(std::current_exception());
    }
}

QFuture<void> LibraryActivity::announce(const QList<RecentLocation>&, const QList<RecentLocation>&) {
    return engine::readyFuture();
}

QByteArray LibraryActivity::encode() const {
    json::object file;
    file["lastPages"] = lastPages_;
    file["opened"] = entriesJson(opened_);
    file["edited"] = entriesJson(edited_);
    return jsonfield::writeText(file);
}

QFuture<void> LibraryActivity::persist() {
    const QString text = QString::fromUtf8(encode());
    auto promise = engine::startedPromise<void>();
    // The step owns its text and lists by value, so later changes to the members do not leak into
    // this save. It must end in done, or the queue stops.
    enqueue([this, text, opened = opened_, edited = edited_, promise](std::function<void()> done) {
        const QPointer<LibraryActivity> guard(this);
        QFuture<void> announced;
        try {
            announced = announce(opened, edited);
        } catch (...) {
            announced = engine::failedFuture<void>(std::current_exception());
        }
        engine::whenDone(announced, guard, [this, guard, text, promise, done](QFuture<void> result) {
            // The file is written whatever became of the announcement.
            (void)engine::failureOf(result);
            QFuture<void> written;
            try {
                written = store_->writeOrganization(text);
            } catch (...) {
                written = engine::failedFuture<void>(std::current_exception());
            }
            engine::whenDone(written, guard, [promise, done](QFuture<void> outcome) {
                (void)engine::failureOf(outcome);
                // Finished before done, so this save completes before the next step begins.
                promise->finish();
                done();
            });
        });
    });
    // When the queue was idle, the step has already started by now, as enqueue runs it at once.
    Q_EMIT changed();
    return promise->future();
}

QFuture<void> LibraryActivity::whenIdle() {
    if (steps_.empty() && !stepRunning_)
        return engine::readyFuture();
    auto promise = engine::startedPromise<void>();
    // Queues a step that does no work; the queue's order alone makes it run after the earlier
    // saves. Saves queued later are not waited for.
    enqueue([promise](std::function<void()> done) {
        promise->finish();
        done();
    });
    return promise->future();
}

// Starts the step within this call when nothing is running; otherwise the done of the running step
// gets to it in turn.
void LibraryActivity::enqueue(std::function<void(std::function<void()>)> step) {
    steps_.push_back(std::move(step));
    if (!stepRunning_)
        runNextStep();
}

void LibraryActivity::runNextStep() {
    if (steps_.empty()) {
        stepRunning_ = false;
        return;
    }
    stepRunning_ = true;
    // The step is moved out and popped before it runs, because it may call done at once, which
    // re-enters this method and takes the next step from the front. A step must call done exactly
    // once: without it the queue stalls, and a second call would start a step too early.
    std::function<void(std::function<void()>)> step = std::move(steps_.front());
    steps_.pop_front();
    step([this] { runNextStep(); });
}

}  // namespace notes
