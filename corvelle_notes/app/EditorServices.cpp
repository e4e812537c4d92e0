// The services the editor reaches through its injection points: the recording session
// of the audio layer and the page creation sheet of the library.

#include "app/EditorServices.h"

#include "audio/RecordingSession.h"
#include "editor/EditorRecording.h"
#include "editor/EditorScreenState.h"
#include "library/CreateLibraryCard.h"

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
    // "新しいページを追加" and the page rail's add open the create card in its pages mode.
    EditorScreenState::pageCreationSheet = [](QWidget* context, NotePagePtr anchor) {
        CreateLibraryCardInputs inputs;
        inputs.pagesOnly = true;
        inputs.templatePage = std::move(anchor);
        auto promise = engine::startedPromise<std::optional<PageCreationResult>>();
        engine::whenDone(showCreateLibraryCard(context, inputs),
                         [promise](QFuture<std::optional<CreateLibraryCardResult>> done) {
                             std::optional<PageCreationResult> pages;
                             if (!engine::failureOf(done) && done.result())
                                 pages = done.result()->pages;
                             engine::finishWith(promise, pages);
                         });
        return promise->future();
    };
}

}  // namespace notes
