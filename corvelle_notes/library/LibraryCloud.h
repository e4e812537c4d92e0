#pragma once

// The cloud controllers of one library screen: iCloud and Google Drive. Neither service
// is offered on this platform, so both report no sync and their steps complete at once;
// the screen still calls them where it would elsewhere, and listens to their changes.

#include <QFuture>
#include <QObject>

#include <functional>

namespace notes {

class Library;

class NotesICloud : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A sync runs: the screen refuses create, open, swipe and bulk delete meanwhile.
    bool syncing() const { return false; }
    // Registers the controller for the library.
    QFuture<void> load(Library& library);
    QFuture<void> refreshAvailability();
    QFuture<void> sync(Library& library);

Q_SIGNALS:
    void changed();
};

class NotesDriveSync : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A Drive sync runs.
    bool running() const { return false; }
    // Whether Drive sync is switched on for this library.
    bool enabled() const { return false; }
    // The test consulted before each sync: a sync may start only while it answers true.
    void setCanSync(std::function<bool()> canSync) { canSync_ = std::move(canSync); }
    const std::function<bool()>& canSync() const { return canSync_; }
    // Registers the controller for the library.
    QFuture<void> load(Library& library);
    // Plans a sync (at once when `immediate`); nothing while Drive sync is off.
    void schedule(bool immediate);

Q_SIGNALS:
    void changed();

private:
    std::function<bool()> canSync_;
};

}  // namespace notes
