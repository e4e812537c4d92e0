#pragma once

// Counts the calendar days on which the library was opened and, at most once per
// installation, asks the platform for its store-review prompt after two consecutive days.
// The request is made on iOS and Android only; elsewhere the days are counted and
// `requested` is stored, and no prompt is shown.
//
// The usage file "notes_review_usage.json" holds one object: `lastDay` (the last counted
// day at midnight, local time, ISO 8601), `streak` (consecutive days ending there) and
// `requested` (present once true). Keys it does not know are written back unchanged.

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

namespace notes {

class LocalStore;

class NotesReviewRequest {
public:
    static constexpr const char* kChannel = "corvelle.notes/review";

    // The one instance of the process, created on first use.
    static NotesReviewRequest& instance();

    // supportFolder: where the usage file lives; empty: the application-support folder,
    // looked up on every visit.
    explicit NotesReviewRequest(const QString& supportFolder = {});
    ~NotesReviewRequest();
    NotesReviewRequest(const NotesReviewRequest&) = delete;
    NotesReviewRequest& operator=(const NotesReviewRequest&) = delete;

    // Counts a visit at `now` (local time). `eligible` tells whether the prompt may be
    // asked for now; it is called before the write and again before the request. Visits
    // run one after another in call order; the future never fails.
    QFuture<void> visit(const QDateTime& now, std::function<bool()> eligible);

    // Whether this platform shows a store-review prompt (iOS and Android).
    static bool platformRequests();

private:
    struct Visit;
    void run(const std::shared_ptr<Visit>& visit);

    std::unique_ptr<LocalStore> store_;
    QFuture<void> chain_;
};

}  // namespace notes
