#pragma once

// The two steps a library operation takes to save a notebook it changed: load it first
// when only its summary is in memory (so the save writes its pages), then save it. Both
// answer false instead of failing.

#include "engine/AsyncTask.h"
#include "model/Notebook.h"

namespace notes {

class LibraryScreenState;

AsyncTask<bool> loadForSave(LibraryScreenState* state, NotebookPtr notebook);
AsyncTask<bool> saveQuietly(LibraryScreenState* state, NotebookPtr notebook);

}  // namespace notes
