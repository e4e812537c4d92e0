#include "audio/RecordingSession.h"

#include <QDateTime>

namespace notes {

namespace {
QList<RecordingSession*>& liveSessions() {
    static QList<RecordingSession*> sessions;
    return sessions;
}
}  // namespace

RecordingSession::RecordingSession(NotebookPtr notebook, Library* library, QObject* parent)
    : QObject(parent), notebook_(std::move(notebook)), library_(library) {
    liveSessions().append(this);
}

RecordingSession::~RecordingSession() { dispose(); }

RecordingSession* RecordingSession::activeFor(const QString& notebookId) {
    for (RecordingSession* session : std::as_const(liveSessions()))
        if (session->notebook_ && session->notebook_->id() == notebookId && session->recording())
            return session;
    return nullptr;
}

std::optional<qint64> RecordingSession::elapsedMs() const {
    if (!recording())
        return std::nullopt;
    return QDateTime::currentMSecsSinceEpoch() - startedAtMs_;
}

void RecordingSession::visitPage(const QString& pageId) {
    if (!recording() || (!visits_.isEmpty() && visits_.last() == pageId))
        return;
    visits_.append(pageId);
}

void RecordingSession::playInk(const Ink& ink) {
    // Nothing plays without a recording of the stroke; this platform has no player for
    // the notebook's recordings yet.
    if (!ink.audioId())
        return;
}

QFuture<bool> RecordingSession::finish() {
    // Nothing is recording, so nothing is left unsaved.
    return QtFuture::makeReadyFuture(true);
}

void RecordingSession::dispose() {
    if (disposed_)
        return;
    disposed_ = true;
    recordingId_.reset();
    liveSessions().removeAll(this);
}

}  // namespace notes
