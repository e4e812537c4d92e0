#include "library/LibraryCloud.h"

#include "engine/Futures.h"

namespace notes {

QFuture<void> NotesICloud::load(Library&) { return engine::readyFuture(); }
QFuture<void> NotesICloud::refreshAvailability() { return engine::readyFuture(); }
QFuture<void> NotesICloud::sync(Library&) { return engine::readyFuture(); }

QFuture<void> NotesDriveSync::load(Library&) { return engine::readyFuture(); }

// Drive sync cannot be switched on here, so there is never a sync to plan.
void NotesDriveSync::schedule(bool) {}

}  // namespace notes
