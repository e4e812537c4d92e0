#pragma once

#include "model/LocalDateTime.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <boost/json/object.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace notes {

class LocalStore;

// One entry of a recent list: a page of a notebook, the notebook's title and the page's
// 1-based place when the entry was made or last synchronised (0 when the page was not
// in the list), and when the opening or edit happened.
struct RecentLocation {
    QString note;
    QString page;
    QString title;
    qint64 number = 0;
    LocalDateTime at;

    friend bool operator==(const RecentLocation&, const RecentLocation&) = default;
};

// The recent activity of one library as the catalogue uses it: the page last opened per
// notebook and the recently opened notebooks and edited pages (newest first, at most 36
// entries each), kept in "notes_activity.json", loaded once after the notebooks and kept
// in step with the catalogue's list. The recording of openings and edits and the
// publication of the lists are a feature of their own that builds on this (a derived
// kind overriding announce).
//
// The file is one compact JSON object {"lastPages": {id: page id}, "opened": [entry],
// "edited": [entry]}, an entry being {"note", "page", "title", "number", "at"} with "at"
// as local ISO 8601 text. Saves run one after another in the order they were queued,
// each writing the text encoded when it was queued. Used on the UI thread only.
class LibraryActivity : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 36;

    explicit LibraryActivity(std::shared_ptr<LocalStore> store);
    ~LibraryActivity() override;

    const QList<RecentLocation>& opened() const { return opened_; }
    const QList<RecentLocation>& edited() const { return edited_; }
    // The page last opened in the notebook, when one was recorded.
    std::optional<QString> lastPage(const QString& note) const;
    // Every notebook's last page, in the order the notebooks were first recorded.
    QList<std::pair<QString, QString>> lastPages() const;

    // Notebook ids of the entries, newest first.
    QStringList openedNotes() const;
    QStringList editedNotes() const;

    // Replaces the last pages and both lists with the file's content: every last page as
    // its text form, at most the first 36 entries of each list. Nothing changes when
    // there is no file; a read, decode or type failure stops the load where it happens
    // (what was replaced before stays replaced) and is swallowed. Notifies at the end in
    // every case. Never fails.
    virtual QFuture<void> load();

    // Drops entries whose notebook is missing, hidden, in the trash or purged, or whose
    // page is no longer among the notebook's pages, and gives the others the notebook's
    // current title and page number. When that changed something the state is saved
    // (persist); otherwise the lists are only announced. Never fails.
    virtual QFuture<void> synchronize(const QList<NotebookPtr>& notebooks);

    // Completes once every save queued before the call has run.
    QFuture<void> whenIdle();

Q_SIGNALS:
    void changed();

protected:
    // Queues a save of the current state after every earlier one and notifies at once.
    // The step announces copies of the lists as they are now, then writes the text
    // encoded now, whatever the announcement's outcome; a failure ends the step silently.
    // The future completes when the step has run.
    QFuture<void> persist();

    // What a derived kind does with the lists before each save and after a
    // synchronisation that changed nothing; here nothing.
    virtual QFuture<void> announce(const QList<RecentLocation>& opened, const QList<RecentLocation>& edited);

    // Sets the notebook's last page; true when it differed.
    bool setLastPage(const QString& note, const QString& page);

    // Whether the notebook's entries may stand in the lists: not hidden, in the trash
    // or purged.
    static bool listable(const Notebook& notebook) {
        return !notebook.hidden && !notebook.deleted && !notebook.purged;
    }

    std::shared_ptr<LocalStore> store_;
    QList<RecentLocation> opened_;
    QList<RecentLocation> edited_;

private:
    QByteArray encode() const;
    void enqueue(std::function<void(std::function<void()> done)> step);
    void runNextStep();

    boost::json::object lastPages_;  // notebook id -> page id, in insertion order
    std::deque<std::function<void(std::function<void()>)>> steps_;
    bool stepRunning_ = false;
};

}  // namespace notes
