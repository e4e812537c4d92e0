#pragma once

#include "model/LibraryActivity.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace notes {

// The recently opened notebooks and edited pages offered to the operating system as
// shortcuts. This platform has no shortcuts, so a publication sends nothing and
// completes at once; the recent activity calls it after every save and every
// synchronisation all the same.
class NotesShortcuts {
public:
    // The one instance of the process.
    static NotesShortcuts& instance();

    // Sets the service up once; later calls do nothing.
    void initialize();
    bool initialized() const { return initialized_; }

    // Offers the lists (newest first) with the notebooks by id; completes when done.
    QFuture<void> publish(const QList<RecentLocation>& opened, const QList<RecentLocation>& edited,
                          const QHash<QString, NotebookPtr>& notebooks);

    // The link of the shortcut the user chose, asked of the platform ("next" on
    // "corvelle.notes/shortcuts"): none when there is none, when the answer is no valid
    // link or when the platform has no side for it; a platform error fails the future.
    QFuture<std::optional<QUrl>> next();

private:
    NotesShortcuts() = default;

    bool initialized_ = false;
};

}  // namespace notes
