#pragma once

// The listener for device-login links: links the system hands the application while it
// runs, and the link that started it. Each accepted link becomes the pending ticket,
// which the link gate takes; `received` says for the rest of the process that one came.

#include "account/SeriesDeviceLoginTicket.h"

#include <QFuture>
#include <QObject>

#include <optional>

namespace notes {

class NotesLoginLinks : public QObject {
    Q_OBJECT
public:
    // The channel on which the platform delivers links while the application runs: calls
    // of the method "link" with the link as text. The application answers them.
    static constexpr const char* kLinkStreamChannel = "corvelle/app_links/events";
    // How long the start link is waited for.
    static constexpr int kInitialLinkWaitMs = 1000;

    static NotesLoginLinks* instance();

    // Once per process: listens to the link stream and asks for the start link, waiting
    // at most kInitialLinkWaitMs for it. Never fails; later calls end at once.
    QFuture<void> initialize();

    // Handles one link: a device-login link for this application becomes the pending
    // ticket unless it is the pending one already. Other links are ignored.
    void receive(const QString& link);

    // The pending ticket, which is cleared.
    std::optional<SeriesDeviceLoginTicket> take();
    const std::optional<SeriesDeviceLoginTicket>& pending() const { return pending_; }

    // True once a device-login ticket was accepted in this run; never cleared.
    bool received() const { return received_; }
    bool listening() const { return listening_; }

    // For tests: forget everything and stop listening; the start-link wait in ms.
    void resetForTesting();
    void setInitialLinkWaitForTesting(int ms) { initialLinkWaitMs_ = ms; }

Q_SIGNALS:
    void changed();
    // Every link that reaches the listener, whatever it is for (the browser sign-in waits
    // for its callback here).
    void linkArrived(const QString& link);

private:
    NotesLoginLinks() = default;

    std::optional<SeriesDeviceLoginTicket> pending_;
    bool received_ = false;
    bool listening_ = false;
    int initialLinkWaitMs_ = kInitialLinkWaitMs;
};

}  // namespace notes
