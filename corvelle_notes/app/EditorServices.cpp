// The services the editor reaches through its injection points: the recording session
// of the audio layer.

#include "app/EditorServices.h"

#include "audio/RecordingSession.h"
#include "editor/EditorRecording.h"

#include "engine/Futures.h"

namespace notes {

namespace {

// The editor's view of an audio-layer session.
class EditorRecordingSession final : public EditorRecording {
public:
    EditorRecordingSession(const NotebookPtr& notebook, Library* library, Callbacks callbacks)
        : session_(notebook, library) {
        session_.currentPageId = std::move(callbacks.currentPageId);
        session_.openPage = std::move(callbacks.movePage);
        connect(&session_, &RecordingSession::changed, this, &EditorRecording::changed);
    }

    // What the editor stamps and notes goes to the capturing session: the one recording
    // this notebook (perhaps in another pane), else its own.
    bool recording() const override { return capturing().recording(); }
    std::optional<QString> recordingId() const override { return capturing().recordingId(); }
    std::optional<qint64> elapsedMs() const override { return capturing().elapsedMs(); }
    bool bookmark() override { return capturing().bookmark(); }
    void visitPage(const QString& pageId) override { capturing().visitPage(pageId); }
    void playInk(const Ink& ink) override { engine::startDetached(session_.playInk(ink)); }
    void playReference(const QString& audioId, qint64 milliseconds) override {
        engine::startDetached(session_.playReference(audioId, milliseconds));
    }
    QFuture<bool> finish() override { return session_.finish(); }
    void dispose() override { session_.dispose(); }

private:
    RecordingSession& capturing() {
        RecordingSession* active = RecordingSession::activeFor(*session_.notebook());
        return active ? *active : session_;
    }
    const RecordingSession& capturing() const {
        const RecordingSession* active = RecordingSession::activeFor(*session_.notebook());
        return active ? *active : session_;
    }

    RecordingSession session_;
};

}  // namespace

void installEditorServices() {
    EditorRecording::setFactory([](const NotebookPtr& notebook, Library* library, EditorRecording::Callbacks callbacks) {
        return std::make_unique<EditorRecordingSession>(notebook, library, std::move(callbacks));
    });
}

}  // namespace notes
