#pragma once

// The study-coach conversations of one owner on this device: threads of messages, one
// thread per question started on a note, newest first, in "notes_coach_<owner>.json" of
// the application-support folder. Writes of one owner run one after another across every
// history of the process, in call order; a load waits for the owner's write in progress.

#include <QFuture>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>

#include <memory>

namespace notes {

class LocalStore;

class StudyCoachHistory {
public:
    static constexpr int kMaxThreads = 30;
    static constexpr int kMaxMessages = 40;

    // `owner`: the signed-in account's public id, or "guest". Without a store the
    // application's own is used.
    explicit StudyCoachHistory(QString owner, std::shared_ptr<LocalStore> store = {});

    const QString& owner() const { return owner_; }
    QList<boost::json::object>& threads() { return threads_; }
    const QList<boost::json::object>& threads() const { return threads_; }

    // Fills the threads from the file (unchanged when there is none). A file that holds
    // no JSON array fails with a FormatError and is kept aside as
    // "notes_coach_<owner>.unreadable.json", so the next load starts with no threads;
    // entries that are not objects are skipped.
    QFuture<void> load();
    // Writes the first 30 threads as they are now, after the owner's write in progress;
    // fails when the write fails (the queue goes on).
    QFuture<void> save();

    // The owner's write in progress, or a finished future.
    static QFuture<void> pendingWrite(const QString& owner);

private:
    QString owner_;
    std::shared_ptr<LocalStore> store_;
    QList<boost::json::object> threads_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace notes
