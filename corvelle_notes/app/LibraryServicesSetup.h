#pragma once

// What the library screen reaches of the account and the study tools, installed at
// start (LibraryServices).

#include "library/LibraryServices.h"

namespace notes {

// The services of this application: the study watch, the avatar refresh and the
// signed-in test. Push messages have no source on this platform, and Drive sync is not
// offered, so those entries stay empty; the editor page is installed with the editor.
LibraryServices applicationLibraryServices();
void installLibraryServices();

}  // namespace notes
