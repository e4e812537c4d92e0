/*
 * Shows a login request to the signed-in user and sends back the answer. load fills info_ from the
 * inspect reply or sets error_, and decide works only once info_ is there, because it returns the
 * display code found in it. busy_ spans the wait for a decision and locks both the checkbox and a
 * second decision. Views read the state again on each changed signal.
 */
#include "account/DeviceLoginApproval.h"

#include "engine/AsyncTask.h"
#include "account/NotesProfileApi.h"
#include "account/ServiceJson.h"

#include <QPointer>

namespace notes {

const QString DeviceLoginApproval::kInspectFailed =
    QStringLiteral("このコードは使えません。ログイン先で表示し直してください。");
const QString DeviceLoginApproval::kDecisionFailed =
    QStringLiteral("許可できませんでした。ログイン先で新しいコードを表示してください。");

namespace {

// Builds the members shared by inspect, approve and deny; decide adds the display code.
boost::json::object ticketBody(const char* action, const SeriesDeviceLoginTicket& ticket) {
    boost::json::object body;
    body["action"] = action;
    body["request_id"] = servicejson::string(ticket.requestId);
    body["scan_token"] = servicejson::string(ticket.scanToken);
    return body;
}

}  // namespace

struct ApprovalSteps {
    static AsyncTask<void> load(DeviceLoginApproval* self) {
        try {
            const QFuture<boost::json::object> inspecting = self->request_(ticketBody("inspect", self->ticket_));
            self->info_ = co_await inspecting;
        } catch (...) {
            self->error_ = DeviceLoginApproval::kInspectFailed;
        }
        Q_EMIT self->changed();
    }

    static AsyncTask<void> decide(DeviceLoginApproval* self, bool approve) {
        // A call that does not qualify ends quietly without a request. With confirmed_ false,
        // approve returns here while deny goes on.
        if (self->busy_ || !self->info_ || (approve && !self->confirmed_))
            co_return;
        self->busy_ = true;
        Q_EMIT self->changed();
        try {
            boost::json::object body = ticketBody(approve ? "approve" : "deny", self->ticket_);
            body["display_code"] =
                servicejson::string(servicejson::memberAsText(*self->info_, "display_code").value_or(QString()));
            const QFuture<boost::json::object> deciding = self->request_(body);
            co_await deciding;
            // After close the decision has still reached the service; just the hand-over is
            // skipped, and busy_ is cleared below as usual.
            if (self->shown_) {
                // The handler or a slot of closed may delete this object, so the members below are
                // touched only while the pointer is still set.
                const QPointer<DeviceLoginApproval> alive(self);
                if (self->onDone_)
                    self->onDone_(approve);
                else
                    Q_EMIT self->closed(approve);
                if (!alive)
                    co_return;
            }
        } catch (...) {
            self->error_ = DeviceLoginApproval::kDecisionFailed;
        }
        self->busy_ = false;
        Q_EMIT self->changed();
    }
};

DeviceLoginApproval::DeviceLoginApproval(SeriesDeviceLoginTicket ticket, Request request,
                                         std::function<void(bool)> onDone, QObject* parent)
    : QObject(parent), ticket_(std::move(ticket)), request_(std::move(request)), onDone_(std::move(onDone)) {}

DeviceLoginApproval::~DeviceLoginApproval() = default;

// The function keeps its own copy of the api, so the caller's object may go away before a request
// is sent.
DeviceLoginApproval::Request DeviceLoginApproval::serviceRequest(const NotesProfileApi& api) {
    return [api](const boost::json::object& body) { return api.request(QStringLiteral("device-login.php"), body); };
}

QFuture<void> DeviceLoginApproval::load() { return ApprovalSteps::load(this); }

void DeviceLoginApproval::setConfirmed(bool confirmed) {
    // Refusing changes while busy keeps the checkbox as it was when the decision was sent.
    if (busy_ || confirmed_ == confirmed)
        return;
    confirmed_ = confirmed;
    Q_EMIT changed();
}

QFuture<void> DeviceLoginApproval::decide(bool approve) { return ApprovalSteps::decide(this, approve); }

void DeviceLoginApproval::close() { shown_ = false; }

QString DeviceLoginApproval::title() const {
    // A reply without "client" compares unequal, so it gets the general title, as does the time
    // before the inspect reply.
    const bool notes = info_ && servicejson::memberAsText(*info_, "client") == QStringLiteral("notes");
    return notes ? QStringLiteral("Quillvaneにログイン") : QStringLiteral("Corvelleにログイン");
}

QString DeviceLoginApproval::deviceName() const {
    return info_ ? servicejson::memberAsText(*info_, "device_name").value_or(QString()) : QString();
}

QString DeviceLoginApproval::displayCode() const {
    return info_ ? servicejson::memberAsText(*info_, "display_code").value_or(QString()) : QString();
}

}  // namespace notes
