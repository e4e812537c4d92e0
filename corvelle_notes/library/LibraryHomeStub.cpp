// Stand-ins for the view's operations until the home view exists: the screen shows its
// empty surface, and the menus do not open.

#include "library/LibraryScreenState.h"

#include "engine/Futures.h"

namespace notes {

void LibraryScreenState::build() {}

QWidget* LibraryScreenState::nav(const QString&, bool, bool) { return nullptr; }

void LibraryScreenState::chooseSortMode() {}

QFuture<void> LibraryScreenState::saveSortMode(const QString&) { return engine::readyFuture(); }

void LibraryScreenState::createMenu(bool) {}

QStringList LibraryScreenState::shownItems() const { return {}; }

}  // namespace notes
