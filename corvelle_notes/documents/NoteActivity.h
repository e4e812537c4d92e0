#pragma once

#include "model/LibraryActivity.h"
#include "model/LocalDateTime.h"
#include "model/NotePage.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace notes {

class LocalStore;

// Hands the recent lists and the notebooks by id on, as NotesShortcuts::publish does.
using RecentPublication = std::function<QFuture<void>(
    const QList<RecentLocation>& opened, const QList<RecentLocation>& edited, const QHash<QString, NotebookPtr>& notebooks)>;

// The named values of a recent-activity record.
struct NoteActivityOptions {
    // Where the lists go after every save and unchanged synchronisation; none:
    // NotesShortcuts::instance().publish.
    RecentPublication publish{};
    // The current local time of an opening or edit; none: the clock.
    std::function<LocalDateTime()> clock{};
};

// Where the user has been: the catalogue's recent activity (LibraryActivity) with the
// recording of openings and edits, the page to start a notebook at, and the publication
// of the lists as the system's shortcuts. One exists per library (install it with
// factory() in the library's options); the editor records a page when it becomes the
// current page (an opening) and when it saves a changed page (an edit).
class NoteActivity : public LibraryActivity {
    Q_OBJECT
public:
    explicit NoteActivity(std::shared_ptr<LocalStore> store, NoteActivityOptions options = {});
    ~NoteActivity() override;

    // Makes a NoteActivity on the library's store (LibraryOptions::activity).
    static std::function<std::unique_ptr<LibraryActivity>(std::shared_ptr<LocalStore>)> factory(
        NoteActivityOptions options = {});

    // Records an opening of the page (edit false) or an edit of it (edit true) and
    // queues a save; completes when the save has run, at once when nothing changed.
    // An opening always sets the notebook's last page. A notebook that is hidden, in the
    // trash or purged gets no entry and loses the ones it had.
    QFuture<void> record(const NotebookPtr& notebook, const NotePagePtr& page, bool edit = false);

    // The index of the page to open the notebook at: its last page, else the page of its
    // newest opened entry, when the notebook still has that page; else 0.
    int pageFor(const Notebook& notebook) const;

    QFuture<void> synchronize(const QList<NotebookPtr>& notebooks) override;

    // The notebooks last handed in by synchronize or record, by id.
    const QHash<QString, NotebookPtr>& notebooks() const { return notebooks_; }

protected:
    QFuture<void> announce(const QList<RecentLocation>& opened, const QList<RecentLocation>& edited) override;

private:
    NoteActivityOptions options_;
    QHash<QString, NotebookPtr> notebooks_;
};

}  // namespace notes
