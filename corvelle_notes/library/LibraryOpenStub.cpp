// Stand-ins for opening until the opening operations exist: nothing opens, and no
// shortcut link is taken over.

#include "library/LibraryScreenState.h"

#include "engine/Futures.h"

namespace notes {

QFuture<void> LibraryScreenState::open(const NotebookPtr&, bool, std::optional<int>) {
    return engine::readyFuture();
}

QFuture<void> LibraryScreenState::receiveShortcut() { return engine::readyFuture(); }

}  // namespace notes
