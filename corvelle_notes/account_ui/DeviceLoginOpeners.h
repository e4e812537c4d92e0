#pragma once

// The ways into the device-login pages: the approval page for a ticket that a link
// brought (login first when signed out), and the QR scanner of the account switcher and
// of the experiments screen.

#include "account/SeriesDeviceLoginTicket.h"

#include <QFuture>
#include <QVariant>

class QWidget;

namespace notes {

// Signed out, shows the login screen first; then, when an account is signed in, the
// approval page for the ticket as a full settings page over `context`, on the token
// current at that moment. A ticket whose login was closed without signing in is dropped.
QFuture<void> openDeviceLoginApproval(QWidget* context, SeriesDeviceLoginTicket ticket);

// Makes the link gate open received device-login links with openDeviceLoginApproval.
void installDeviceLoginLinkOpener();

// The QR scanner as a full settings page ("二次元コードを読み取る"; in preview from the
// experiments screen, with or without the demo ticket). Ends with the decision, if any.
QFuture<QVariant> showDeviceLoginScanner(QWidget* context, bool preview = false, bool demo = false);

}  // namespace notes
