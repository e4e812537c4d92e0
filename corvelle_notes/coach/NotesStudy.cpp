#include "coach/NotesStudy.h"

#include <QPromise>

namespace notes {

namespace {

QFuture<void> completed() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

}  // namespace

NotesStudy* NotesStudy::instance() {
    static NotesStudy* study = new NotesStudy();
    return study;
}

QFuture<void> NotesStudy::load() { return completed(); }

QFuture<void> NotesStudy::refresh() { return completed(); }

void NotesStudy::setActiveSession(boost::json::object record) {
    active_ = std::move(record);
    Q_EMIT changed();
}

}  // namespace notes
