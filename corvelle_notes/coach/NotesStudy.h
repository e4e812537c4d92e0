#pragma once

#include <QFuture>
#include <QObject>
#include <boost/json/object.hpp>

namespace notes {

// The study timer model, one instance for the process. The account session asks it
// whether a study session is still running before it switches accounts, and has it
// reload after a switch.
//
// Only what the account session uses is here so far: the active-session record and the
// two waits. The study files, the study-room service and the timers come with the study
// tools; until then load and refresh have nothing to read and complete at once.
class NotesStudy : public QObject {
    Q_OBJECT
public:
    static NotesStudy* instance();

    // Reads the signed-in owner's study state.
    QFuture<void> load();
    // load, then synchronises with the study-room service for the signed-in owner.
    QFuture<void> refresh();

    // True while a study session is active (the active-session record is not empty).
    bool hasUnfinishedTimer() const { return !active_.empty(); }
    const boost::json::object& activeSession() const { return active_; }
    // Replaces the active-session record (emptied when the session is finished).
    void setActiveSession(boost::json::object record);

    // Starts following the study state for the library screen. Nothing to follow yet:
    // the study timers do not exist in this build.
    void watch() {}

Q_SIGNALS:
    void changed();

private:
    NotesStudy() = default;

    boost::json::object active_;
};

}  // namespace notes
