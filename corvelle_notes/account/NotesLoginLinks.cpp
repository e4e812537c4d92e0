/*
 * Turns links delivered over the application's messenger into at most one pending device-login
 * ticket. initialize() subscribes to the link stream and asks for the start link, and both routes
 * feed receive(). There linkArrived goes out for the raw link first; a link that parses as a
 * ticket then fills the pending slot and changed() follows. take() empties the slot for the
 * consumer.
 */
#include "account/NotesLoginLinks.h"

#include "engine/Futures.h"
#include "engine/Messenger.h"
#include "engine/MethodChannel.h"

#include <QTimer>

namespace notes {

NotesLoginLinks* NotesLoginLinks::instance() {
    static NotesLoginLinks* links = new NotesLoginLinks();
    return links;
}

QFuture<void> NotesLoginLinks::initialize() {
    if (listening_)
        return engine::readyFuture();
    // listening_ is set only once a messenger exists, so a call made too early ends at once and a
    // later call can still subscribe.
    engine::Messenger* messenger = engine::Messenger::current();
    if (messenger == nullptr)
        return engine::readyFuture();
    listening_ = true;

    // Links that arrive while running. The answer only acknowledges the delivery.
    messenger->setMethodHandler(
        QString::fromLatin1(kLinkStreamChannel), [this](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            if (call.method == QLatin1String("link"))
                receive(call.arguments.toString());
            reply(engine::MethodResult::success());
        });

    // The start link, waited for at most the set time; whichever comes first ends the
    // wait, and a late answer is dropped.
    auto promise = engine::startedPromise<void>();
    auto done = std::make_shared<bool>(false);
    auto finish = [promise, done] {
        if (*done)
            return;
        *done = true;
        promise->finish();
    };
    QTimer::singleShot(initialLinkWaitMs_, this, finish);
    // The timer is tied to this object as its context; the messenger's callback is not, so it
    // checks the object through a QPointer.
    const QPointer<NotesLoginLinks> self(this);
    messenger->invokeMethod(QString::fromLatin1(engine::channels::kAppLinks), engine::MethodCall{QStringLiteral("getInitialLink"), {}},
                            [self, done, finish](engine::MethodResult result) {
                                if (*done || !self)
                                    return;
                                // receive() runs before finish(), so a ticket from the start link
                                // is already pending when the future ends.
                                if (result.isSuccess() && result.value().isString())
                                    self->receive(result.value().toString());
                                finish();
                            });
    return promise->future();
}

void NotesLoginLinks::receive(const QString& link) {
    Q_EMIT linkArrived(link);
    const auto ticket = notesDeviceLoginTicket(link);
    if (!ticket)
        return;
    // Only the ticket still pending is compared: after take(), the same link is accepted again.
    if (pending_ && *pending_ == *ticket)
        return;
    received_ = true;
    pending_ = ticket;
    Q_EMIT changed();
}

std::optional<SeriesDeviceLoginTicket> NotesLoginLinks::take() {
    // Moving from an optional leaves it engaged with a moved-from ticket, so the reset is what
    // makes pending() empty.
    auto ticket = std::move(pending_);
    pending_.reset();
    return ticket;
}

void NotesLoginLinks::resetForTesting() {
    if (listening_) {
        if (engine::Messenger* messenger = engine::Messenger::current())
            messenger->setMethodHandler(QString::fromLatin1(kLinkStreamChannel), {});
    }
    pending_.reset();
    received_ = false;
    listening_ = false;
    initialLinkWaitMs_ = kInitialLinkWaitMs;
}

}  // namespace notes
