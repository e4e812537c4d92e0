#pragma once

// The wrapper at the root of the application that turns a received device-login link
// into the approval page. It always shows its child (the launch screen). After each
// frame in which a ticket is pending it takes the ticket and hands it to the approval
// opener (login first when signed out, then the approval page), one at a time; a
// ticket whose request id was opened before is dropped. Until an opener is installed,
// tickets stay pending.

#include "account/SeriesDeviceLoginTicket.h"
#include "shell/ChildWrapper.h"

#include <QFuture>

#include <functional>
#include <optional>

namespace notes {

class NotesDeviceLoginLinkGate : public ChildWrapper {
    Q_OBJECT
public:
    // Shows the login (when signed out) and the approval page for the ticket over the
    // gate; the future ends when they have closed.
    using ApprovalOpener = std::function<QFuture<void>(QWidget* gate, const SeriesDeviceLoginTicket& ticket)>;
    static void setApprovalOpener(ApprovalOpener opener);

    explicit NotesDeviceLoginLinkGate(QWidget* child, QWidget* parent = nullptr);
    ~NotesDeviceLoginLinkGate() override;

    bool busy() const { return busy_; }
    const std::optional<QString>& lastOpenedRequest() const { return lastOpened_; }

private:
    void scheduleOpening();
    void open();

    bool busy_ = false;
    bool scheduled_ = false;
    std::optional<QString> lastOpened_;
};

}  // namespace notes
