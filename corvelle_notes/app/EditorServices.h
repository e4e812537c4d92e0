#pragma once

namespace notes {

// Gives the editor the services of the layers beside it (the audio recording session).
void installEditorServices();

}  // namespace notes
