#pragma once

// The recording and playback session of one open editor. This platform has no recorder
// (its recording channel is not answered), so a session here never records: it is never
// "recording", has no elapsed time, records no page visits and has nothing to commit.

#include "model/Ink.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace notes {

class Library;

class RecordingSession : public QObject {
    Q_OBJECT
public:
    RecordingSession(NotebookPtr notebook, Library* library, QObject* parent = nullptr);
    ~RecordingSession() override;

    // Set by the editor: the current page id, and a move to the page of an id.
    std::function<QString()> currentPageId;
    std::function<void(const QString& pageId)> movePage;

    // The first live session of the process that holds the notebook and is recording.
    static RecordingSession* activeFor(const QString& notebookId);

    const NotebookPtr& notebook() const { return notebook_; }
    bool recording() const { return recordingId_.has_value(); }
    const std::optional<QString>& recordingId() const { return recordingId_; }
    // Milliseconds since the running recording started; none when not recording.
    std::optional<qint64> elapsedMs() const;
    // The pages visited while recording, in order.
    const QStringList& visits() const { return visits_; }

    // While recording, notes the page unless it is the last one noted.
    void visitPage(const QString& pageId);
    // Plays the stroke's recording from its time; nothing for a stroke without one.
    void playInk(const Ink& ink);
    // Waits for a start in progress, stops a running recording and commits it; true when
    // nothing is left unsaved.
    QFuture<bool> finish();
    // Releases the session; it is no longer found by activeFor.
    void dispose();
    bool disposed() const { return disposed_; }

Q_SIGNALS:
    void changed();

private:
    NotebookPtr notebook_;
    Library* library_;
    std::optional<QString> recordingId_;
    qint64 startedAtMs_ = 0;
    QStringList visits_;
    bool disposed_ = false;
};

}  // namespace notes
