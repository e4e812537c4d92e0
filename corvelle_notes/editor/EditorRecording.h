#pragma once

// What the editor uses of the recording service: one session per open editor. The audio
// layer provides the sessions; the application installs its factory here, since the
// editor does not reach the audio layer itself. Without a factory an editor has no
// session and records nothing.

#include "model/Ink.h"
#include "model/Notebook.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class Library;

class EditorRecording : public QObject {
    Q_OBJECT
public:
    // The two callbacks the editor sets on its session: the current page id, and a move
    // to the page of the given id.
    struct Callbacks {
        std::function<QString()> currentPageId;
        std::function<void(const QString& pageId)> movePage;
    };
    using Factory = std::function<std::unique_ptr<EditorRecording>(const NotebookPtr&, Library*, Callbacks)>;

    using QObject::QObject;
    ~EditorRecording() override = default;

    // The installed factory (none by default) and a session from it, or none.
    static void setFactory(Factory factory);
    static std::unique_ptr<EditorRecording> create(const NotebookPtr& notebook, Library* library,
                                                   Callbacks callbacks);

    virtual bool recording() const = 0;
    // A start, stop, save retry, discard, delete or transcription is in progress.
    virtual bool busy() const { return false; }
    // The live transcript text of the running recording (empty when none arrived).
    virtual QString liveText() const { return {}; }
    // The "created" text of the recording this session saved last; empty before.
    virtual QString lastCreated() const { return {}; }
    // The number of the notebook's recordings.
    virtual int recordingCount() const { return 0; }
    // Opens the recordings panel at the anchor (beside it when `side`); ends when the
    // panel and any detail dialog it opened are closed.
    virtual QFuture<void> showRecordings(QWidget* context, QWidget* anchor, bool side);
    // The transcript view of the notebook's recording at `index`, or null.
    virtual QWidget* transcriptView(qsizetype index, QWidget* parent) {
        Q_UNUSED(index);
        Q_UNUSED(parent);
        return nullptr;
    }
    // The running recording's id and elapsed milliseconds; none when not recording.
    virtual std::optional<QString> recordingId() const = 0;
    virtual std::optional<qint64> elapsedMs() const = 0;
    // While recording and below the bookmark limit, a bookmark "ここ重要" at the current
    // page and moment; true only when one was added.
    virtual bool bookmark() { return false; }
    virtual void visitPage(const QString& pageId) = 0;
    virtual void playInk(const Ink& ink) = 0;
    virtual void playReference(const QString& audioId, qint64 milliseconds) = 0;
    // Stops and commits a running recording; true when nothing is left unsaved.
    virtual QFuture<bool> finish() = 0;
    // Releases timers, recorder, player and temporary audio.
    virtual void dispose() = 0;

Q_SIGNALS:
    void changed();
};

}  // namespace notes
