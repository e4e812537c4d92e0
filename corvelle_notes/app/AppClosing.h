#pragma once

// What the program does before it ends: every open editor saves (asking where its
// notebook does not save on its own), then the writes still running land.

#include <QFuture>

namespace notes {

// Runs prepareToClose on every open editor in the order they opened; the first that
// answers false keeps the program open (false). When all agree, waits until the write
// chains of every catalogue (background encodes included), their recent-activity writes
// and the preference writes have ended, then answers true.
QFuture<bool> prepareApplicationClose();

// Makes prepareApplicationClose the running engine's close hook.
void installApplicationClosing();

}  // namespace notes
