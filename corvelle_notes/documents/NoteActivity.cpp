/*
 * Records openings and edits in the recent lists and keeps the notebooks by id for publication.
 * record updates the opened or edited list and then calls persist; announce hands both lists,
 * together with notebooks_, to the configured publisher or to NotesShortcuts. synchronize rebuilds
 * notebooks_ before calling the base class, so that an announcement made from there sees the new
 * set.
 */
#include "documents/NoteActivity.h"

#include "documents/NotesShortcuts.h"

#include "engine/Futures.h"

namespace notes {

NoteActivity::NoteActivity(std::shared_ptr<LocalStore> store, NoteActivityOptions options)
    : LibraryActivity(std::move(store)), options_(std::move(options)) {}

NoteActivity::~NoteActivity() = default;

std::function<std::unique_ptr<LibraryActivity>(std::shared_ptr<LocalStore>)> NoteActivity::factory(
    NoteActivityOptions options) {
    return [options](std::shared_ptr<LocalStore> store) -> std::unique_ptr<LibraryActivity> {
        return std::make_unique<NoteActivity>(std::move(store), options);
    };
}

QFuture<void> NoteActivity::record(const NotebookPtr& notebook, const NotePagePtr& page, bool edit) {
    notebooks_.insert(notebook->id(), notebook);
    const bool pageChanged = !edit && setLastPage(notebook->id(), page->id);
    if (!listable(*notebook)) {
        const auto ofNotebook = [&](const RecentLocation& entry) { return entry.note == notebook->id(); };
        // The two removals are added and not joined with a logical or, which would skip edited_
        // once opened_ had lost an entry.
        const bool removed = (opened_.removeIf(ofNotebook) + edited_.removeIf(ofNotebook)) > 0;
        if (!removed && !pageChanged)
            return engine::readyFuture();
        return persist();
    }
    const RecentLocation entry{
        .note = notebook->id(),
        .page = page->id,
        .title = notebook->title,
        .number = notebook->pages.indexOf(page) + 1,
        .at = options_.clock ? options_.clock() : LocalDateTime::now(),
    };
    QList<RecentLocation>& target = edit ? edited_ : opened_;
    // An opening replaces the notebook's earlier opening whatever its page, while an edit replaces
    // only the entry of the same page, so a notebook can appear several times in edited_.
    target.removeIf([&](const RecentLocation& old) {
        return old.note == entry.note && (!edit || old.page == entry.page);
    });
    target.prepend(entry);
    if (target.size() > kMaxEntries)
        target.resize(kMaxEntries);
    return persist();
}

int NoteActivity::pageFor(const Notebook& notebook) const {
    std::optional<QString> pageId = lastPage(notebook.id());
    if (!pageId) {
        for (const RecentLocation& entry : opened_) {
            if (entry.note == notebook.id()) {
                pageId = entry.page;
                break;
            }
        }
    }
    if (!pageId)
        return 0;
    // A remembered page may have been deleted since; then no id matches and the notebook opens at
    // its first page.
    for (qsizetype i = 0; i < notebook.pages.size(); ++i) {
        if (notebook.pages[i]->id == *pageId)
            return int(i);
    }
    return 0;
}

QFuture<void> NoteActivity::synchronize(const QList<NotebookPtr>& notebooks) {
    notebooks_.clear();
    for (const NotebookPtr& notebook : notebooks)
        notebooks_.insert(notebook->id(), notebook);
    return LibraryActivity::synchronize(notebooks);
}

QFuture<void> NoteActivity::announce(const QList<RecentLocation>& opened, const QList<RecentLocation>& edited) {
    if (options_.publish)
        return options_.publish(opened, edited, notebooks_);
    return NotesShortcuts::instance().publish(opened, edited, notebooks_);
}

}  // namespace notes
