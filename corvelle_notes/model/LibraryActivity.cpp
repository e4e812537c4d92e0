#include "model/LibraryActivity.h"

#include "model/JsonWrite.h"
#include "model/LocalStore.h"
#include "model/NotePage.h"

#include "engine/Futures.h"

#include <QPointer>
#include <QPromise>

#include <boost/json/parse.hpp>

namespace notes {

namespace json = boost::json;

namespace {

// Entry objects with a text "note" and "page", at most the maximum.
json::array takeEntries(const json::value* value) {
    json::array entries;
    if (!value || !value->is_array())
        return entries;
    for (const json::value& entry : value->get_array()) {
        if (entries.size() >= std::size_t(LibraryActivity::kMaxEntries))
            break;
        const json::object* object = entry.if_object();
        if (!object)
            continue;
        const json::value* note = object->if_contains("note");
        const json::value* page = object->if_contains("page");
        if (note && note->is_string() && page && page->is_string())
            entries.push_back(*object);
    }
    return entries;
}

QStringList noteIds(const json::array& entries) {
    QStringList ids;
    for (const json::value& entry : entries) {
        const json::string& note = entry.get_object().at("note").get_string();
        ids.append(QString::fromUtf8(note.data(), qsizetype(note.size())));
    }
    return ids;
}

// Keeps the entries of visible notebooks whose page still exists, with the current
// title and page number. Returns whether anything changed.
bool synchronizeEntries(json::array& entries, const QHash<QString, NotebookPtr>& byId) {
    json::array kept;
    bool changed = false;
    for (const json::value& value : entries) {
        json::object entry = value.get_object();
        const json::string& noteText = entry.at("note").get_string();
        const json::string& pageText = entry.at("page").get_string();
        const NotebookPtr notebook = byId.value(QString::fromUtf8(noteText.data(), qsizetype(noteText.size())));
        if (!notebook || notebook->hidden || notebook->deleted || notebook->purged) {
            changed = true;
            continue;
        }
        int number = 0;
        if (!notebook->summaryOnly()) {
            const QString pageId = QString::fromUtf8(pageText.data(), qsizetype(pageText.size()));
            for (int i = 0; i < notebook->pages.size(); ++i) {
                if (notebook->pages[i]->id == pageId) {
                    number = i + 1;
                    break;
                }
            }
            if (number == 0) {
                changed = true;
                continue;
            }
        }
        const std::string title = notebook->title.toStdString();
        const json::value* oldTitle = entry.if_contains("title");
        if (!oldTitle || !oldTitle->is_string() || oldTitle->get_string() != title) {
            entry["title"] = title;
            changed = true;
        }
        if (number > 0) {
            const json::value* oldNumber = entry.if_contains("number");
            if (!oldNumber || !oldNumber->is_int64() || oldNumber->get_int64() != number) {
                entry["number"] = number;
                changed = true;
            }
        }
        kept.push_back(std::move(entry));
    }
    entries = std::move(kept);
    return changed;
}

}  // namespace

LibraryActivity::LibraryActivity(std::shared_ptr<LocalStore> store)
    : store_(std::move(store)) {}

LibraryActivity::~LibraryActivity() = default;

QStringList LibraryActivity::openedNotes() const { return noteIds(opened_); }
QStringList LibraryActivity::editedNotes() const { return noteIds(edited_); }

QFuture<void> LibraryActivity::load() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    engine::whenDone(store_->readOrganization(), QPointer<LibraryActivity>(this),
                     [this, promise](QFuture<std::optional<QString>> read) {
                         try {
                             const std::optional<QString> text = read.result();
                             if (text) {
                                 const QByteArray bytes = text->toUtf8();
                                 const json::value root =
                                     json::parse(json::string_view(bytes.constData(), std::size_t(bytes.size())));
                                 if (const json::object* object = root.if_object()) {
                                     const json::value* pages = object->if_contains("lastPages");
                                     lastPages_ = pages && pages->is_object() ? pages->get_object() : json::object();
                                     opened_ = takeEntries(object->if_contains("opened"));
                                     edited_ = takeEntries(object->if_contains("edited"));
                                 }
                             }
                         } catch (...) {
                             // An unreadable activity file leaves the lists as they were.
                         }
                         Q_EMIT changed();
                         promise->finish();
                     });
    return done;
}

QFuture<void> LibraryActivity::synchronize(const QList<NotebookPtr>& notebooks) {
    QHash<QString, NotebookPtr> byId;
    for (const NotebookPtr& notebook : notebooks)
        byId.insert(notebook->id(), notebook);
    bool changedLists = synchronizeEntries(opened_, byId);
    changedLists = synchronizeEntries(edited_, byId) || changedLists;
    if (!changedLists)
        return engine::readyFuture();
    Q_EMIT changed();
    json::object file;
    file["lastPages"] = lastPages_;
    file["opened"] = opened_;
    file["edited"] = edited_;
    QString text;
    try {
        text = QString::fromUtf8(jsonfield::writeText(file));
    } catch (...) {
        return engine::readyFuture();
    }
    // The store writes the file's texts in call order; a failed write is forgotten (the
    // next change writes again).
    auto promise = engine::startedPromise<void>();
    engine::whenDone(store_->writeOrganization(text), [promise](QFuture<void>) { promise->finish(); });
    return promise->future();
}

}  // namespace notes
