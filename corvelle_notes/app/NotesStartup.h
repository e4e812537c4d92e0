#pragma once

// The start-up steps of the application, in order: the fonts (the bundled ones loading in
// the background), then three tasks at once
// that each swallow their own errors (the account session restored from secure
// storage, the preferences read, the device-login link listener with the start link),
// then the font licences, the root view, and the push-notification set-up, which is
// not waited for.

#include <QFuture>
#include <QString>

namespace notes {

class AppRoot;

// Installs the pieces that lower layers reach through injection points: the first-run
// introduction of the launch screen with its writing-hand step, the chart painter of the
// page painter, the name-entry sheet behind askText, and the library screen's account and
// study services.
void installAppPieces();

// Runs the steps; `root` gets the root view when the three tasks have ended. The future
// ends once the root view is started and the bundled fonts have loaded.
QFuture<void> startNotes(AppRoot* root, const QString& assetsFolder);

// Before the toolkit goes away: waits for the work the start left running (the fonts).
void finishStartup();

}  // namespace notes
