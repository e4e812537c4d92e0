/*
 * Connects the device-login pages to the rest of the app: a ticket from a link leads to the
 * approval page, and the scanner opens as a page of its own. The approval is a coroutine that
 * waits for a login when there is no token, then builds the API client and waits for the page to
 * close.
 */
#include "account_ui/DeviceLoginOpeners.h"

#include "account/DeviceLoginApproval.h"
#include "account/NotesAccount.h"
#include "account/NotesDeviceLoginLinkGate.h"
#include "account/NotesProfileApi.h"
#include "account_ui/LoginScreen.h"
#include "account_ui/NotesDeviceLoginScanner.h"
#include "account_ui/SeriesDeviceLoginApproval.h"
#include "design/NotesFormSheetScope.h"
#include "engine/AsyncTask.h"
#include "shell/SettingsFlow.h"

#include <QPointer>
#include <QWidget>

namespace notes {

namespace {

AsyncTask<void> approve(QPointer<QWidget> context, SeriesDeviceLoginTicket ticket) {
    if (!context)
        co_return;
    // The login's answer is not used; the token is read again below, which also covers a session
    // that began some other way.
    if (!NotesAccount::token()) {
        const QFuture<std::optional<bool>> login = showNotesLogin(context.data());
        co_await login;
    }
    // Still signed out: the login was closed without one, and the ticket is dropped.
    if (!context || !NotesAccount::token())
        co_return;
    // Made after the wait, so that the requests carry the token of the account that is signed in
    // now.
    const NotesProfileApi api(NotesAccount::token());
    const QFuture<QVariant> page = showNotesSettingsPage(
        context.data(),
        [ticket, api, context] {
            SeriesDeviceLoginApprovalOptions options;
            options.ticket = ticket;
            options.request = DeviceLoginApproval::serviceRequest(api);
            options.background = notesFormSheetColor(context.data());
            options.showHeader = true;
            return new SeriesDeviceLoginApproval(std::move(options));
        },
        NotesSettingsPageOptions{.fullPage = true});
    co_await page;
}

}  // namespace

QFuture<void> openDeviceLoginApproval(QWidget* context, SeriesDeviceLoginTicket ticket) {
    // Held as a guarded pointer because the widget can be destroyed while the login is open.
    return approve(QPointer<QWidget>(context), std::move(ticket));
}

void installDeviceLoginLinkOpener() {
    NotesDeviceLoginLinkGate::setApprovalOpener(
        [](QWidget* gate, const SeriesDeviceLoginTicket& ticket) { return openDeviceLoginApproval(gate, ticket); });
}

QFuture<QVariant> showDeviceLoginScanner(QWidget* context, bool preview, bool demo) {
    return showNotesSettingsPage(
        context,
        [preview, demo] {
            return new NotesDeviceLoginScanner(NotesDeviceLoginScannerOptions{.preview = preview, .demo = demo});
        },
        NotesSettingsPageOptions{.fullPage = true});
}

}  // namespace notes
