#pragma once

#include <QString>

namespace notes {

// The folder of the application's assets: the running engine's (data/assets beside the
// program), or the one set for tests and the gallery.
QString notesAssetsFolder();
void setNotesAssetsFolder(const QString& folder);

}  // namespace notes
