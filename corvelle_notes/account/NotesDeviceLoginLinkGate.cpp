#include "account/NotesDeviceLoginLinkGate.h"

#include "account/NotesLoginLinks.h"
#include "engine/Async.h"
#include "shell/NextFrame.h"

namespace notes {

namespace {

NotesDeviceLoginLinkGate::ApprovalOpener& approvalOpener() {
    static NotesDeviceLoginLinkGate::ApprovalOpener opener;
    return opener;
}

}  // namespace

void NotesDeviceLoginLinkGate::setApprovalOpener(ApprovalOpener opener) { approvalOpener() = std::move(opener); }

NotesDeviceLoginLinkGate::NotesDeviceLoginLinkGate(QWidget* child, QWidget* parent) : ChildWrapper(child, parent) {
    connect(NotesLoginLinks::instance(), &NotesLoginLinks::changed, this, &NotesDeviceLoginLinkGate::scheduleOpening);
    scheduleOpening();
}

NotesDeviceLoginLinkGate::~NotesDeviceLoginLinkGate() = default;

void NotesDeviceLoginLinkGate::scheduleOpening() {
    if (scheduled_)
        return;
    scheduled_ = true;
    afterNextFrame(this, [this] {
        scheduled_ = false;
        open();
    });
}

void NotesDeviceLoginLinkGate::open() {
    if (busy_)
        return;
    // Without the approval page the ticket waits where it is.
    const ApprovalOpener opener = approvalOpener();
    if (!opener)
        return;
    NotesLoginLinks* links = NotesLoginLinks::instance();
    const auto ticket = links->take();
    if (!ticket || (lastOpened_ && *lastOpened_ == ticket->requestId))
        return;
    busy_ = true;
    lastOpened_ = ticket->requestId;
    engine::whenDone(opener(this, *ticket), QPointer<NotesDeviceLoginLinkGate>(this), [this](QFuture<void>) {
        busy_ = false;
        if (NotesLoginLinks::instance()->pending())
            scheduleOpening();
    });
}

}  // namespace notes
