#pragma once

// The asynchronous steps of NotesStudy, as coroutines that belong to the model.

#include "engine/AsyncTask.h"

#include <QString>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace notes {

class NotesStudy;

struct StudySteps {
    // The signed-in account's public id; none while signed out.
    static std::optional<QString> signedInOwner();
    // The elapsed milliseconds of a session record at `nowMs`.
    static qint64 elapsedOf(const boost::json::object& record, qint64 nowMs);
    // The study date "yyyy-MM-dd": the local date of `ms` shifted back by the day's reset
    // minute.
    static QString studyDay(qint64 ms, qint64 resetMinute);
    // The local time zone's offset from UTC in whole minutes.
    static int tzOffsetMinutes();

    static AsyncTask<void> load(NotesStudy* study);
    static AsyncTask<void> refresh(NotesStudy* study);
    static AsyncTask<void> start(NotesStudy* study, std::optional<boost::json::object> category,
                                 std::optional<boost::json::object> material, std::optional<qint64> targetSeconds);
    static AsyncTask<void> pauseResume(NotesStudy* study);
    static AsyncTask<void> finish(NotesStudy* study, bool startRest);
    static AsyncTask<void> discard(NotesStudy* study);
    static AsyncTask<void> poll(NotesStudy* study);
    static AsyncTask<void> sync(NotesStudy* study);
    // Writes the study file; when that fails, `undo` puts the model back as it was and the
    // failure is passed on.
    static AsyncTask<void> persistOrUndo(NotesStudy* study, std::function<void()> undo);
    // Takes a record the service accepted out of the queue and writes the study file; when
    // the write fails the record goes back into the queue and the failure is passed on.
    static AsyncTask<void> dropSent(NotesStudy* study, boost::json::object record);
    static AsyncTask<void> remoteControl(NotesStudy* study, QString command, bool timedCompletion);
    static AsyncTask<void> adopt(NotesStudy* study, boost::json::object timer, qint64 requestMs);
};

}  // namespace notes
