#include "documents/NotesShortcuts.h"

#include "engine/Futures.h"

namespace notes {

NotesShortcuts& NotesShortcuts::instance() {
    static NotesShortcuts shortcuts;
    return shortcuts;
}

void NotesShortcuts::initialize() {
    initialized_ = true;
}

QFuture<void> NotesShortcuts::publish(const QList<RecentLocation>&, const QList<RecentLocation>&,
                                      const QHash<QString, NotebookPtr>&) {
    return engine::readyFuture();
}

QFuture<std::optional<QUrl>> NotesShortcuts::next() {
    return engine::readyFuture(std::optional<QUrl>());
}

}  // namespace notes
