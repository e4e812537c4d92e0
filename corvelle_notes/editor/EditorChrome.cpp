// The chrome family of the editor state, as far as the shared operations need it: reading
// mode, the audio review, the page action buttons and the eyedropper.

#include "editor/EditorScreenState.h"

#include "shell/NotesAppearance.h"

namespace notes {

void EditorScreenState::closePageActions() {
    for (const QPointer<QWidget>& button : std::as_const(pageActionKeys))
        if (button)
            button->hide();
}

void EditorScreenState::closeAudioReview() { audioReview = false; }

void EditorScreenState::recordingChanged() {
    if (mounted())
        setState();
}

void EditorScreenState::finishEyedropper() {
    if (eyedropperRequest) {
        eyedropperRequest->addResult(eyedropperColor);
        eyedropperRequest->finish();
        eyedropperRequest.reset();
    }
    eyedropperImage = QImage();
    eyedropperPixels.clear();
}

bool EditorScreenState::leftWritingHand() const { return NotesAppearance::instance().leftHanded(); }

QWidget* EditorScreenState::chrome(QWidget*, const series::SeriesMedia&, std::optional<double>) { return nullptr; }

}  // namespace notes
