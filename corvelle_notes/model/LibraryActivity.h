#pragma once

#include "model/Notebook.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <boost/json/object.hpp>

#include <memory>

namespace notes {

class LocalStore;

// The recent activity of one library as the catalogue uses it: the recently opened and
// recently edited notebooks (newest first, at most 36 entries each) kept in
// "notes_activity.json", loaded once after the notebooks and kept in step with the
// catalogue's list. The recording of openings and edits is a feature of its own that
// builds on this (a derived kind).
class LibraryActivity : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxEntries = 36;

    explicit LibraryActivity(std::shared_ptr<LocalStore> store);
    ~LibraryActivity() override;

    // Notebook ids of the entries, newest first.
    QStringList openedNotes() const;
    QStringList editedNotes() const;

    // Reads the activity file when it exists and takes its lists (at most 36 entries
    // each) and last pages. Never fails; notifies at the end.
    virtual QFuture<void> load();

    // Drops entries whose notebook is missing, hidden, in the trash or purged, or whose
    // page no longer exists; refreshes the titles and page numbers of the others; writes
    // the file when something changed. Never fails.
    virtual QFuture<void> synchronize(const QList<NotebookPtr>& notebooks);

Q_SIGNALS:
    void changed();

protected:
    std::shared_ptr<LocalStore> store_;
    boost::json::object lastPages_;
    boost::json::array opened_;
    boost::json::array edited_;
};

}  // namespace notes
