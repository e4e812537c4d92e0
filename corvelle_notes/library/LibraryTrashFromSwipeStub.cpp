// Stand-in for the swipe to trash until it exists: nothing goes to the trash.

#include "library/LibraryScreenState.h"

#include "engine/Futures.h"

namespace notes {

QFuture<bool> LibraryScreenState::trashFromSwipe(const NotebookPtr&) { return engine::readyFuture(false); }

}  // namespace notes
