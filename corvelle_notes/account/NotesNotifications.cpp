/*
 * Keeps a status text for push notifications and answers each account-flow call with a future that
 * is already complete. Only enable() changes the status, through setStatus(); the access tokens
 * are ignored.
 */
#include "account/NotesNotifications.h"

#include "engine/AsyncTask.h"

namespace notes {

NotesNotifications* NotesNotifications::instance() {
    static NotesNotifications* notifications = new NotesNotifications();
    return notifications;
}

void NotesNotifications::setStatus(const QString& status) {
    // An unchanged text emits nothing, so repeated enable() calls signal statusChanged() at most
    // once.
    if (status == status_)
        return;
    status_ = status;
    Q_EMIT statusChanged();
}

QFuture<void> NotesNotifications::initialize() { return readyFuture(); }

QFuture<bool> NotesNotifications::prepareAccountChange() { return readyFuture(false); }

QFuture<void> NotesNotifications::enable(const QString& accessToken) {
    Q_UNUSED(accessToken);
    // Push is never set up on this platform.
    setStatus(QStringLiteral("通知はiOS・Android版で利用できます"));
    return readyFuture();
}

QFuture<void> NotesNotifications::disconnect(const QString& accessToken) {
    Q_UNUSED(accessToken);
    return readyFuture();
}

}  // namespace notes
