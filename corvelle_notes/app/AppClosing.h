#pragma once

// What the program does before it ends: every open workspace saves its panes and leaves
// (asking where a notebook does not save on its own), then the writes still running land.

#include <QFuture>

namespace notes {

// Closes every open workspace in the order they opened (closeAll: its panes save in
// order), then saves any editor outside a workspace; the first that does not save keeps
// the program open (false). When all agree, waits until the write
// chains of every catalogue (background encodes included), their recent-activity writes
// and the preference writes have ended, then answers true.
QFuture<bool> prepareApplicationClose();

// Makes prepareApplicationClose the running engine's close hook.
void installApplicationClosing();

}  // namespace notes
