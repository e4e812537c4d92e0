#pragma once

#include "account/SeriesDeviceLoginTicket.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <boost/json/object.hpp>

#include <functional>
#include <optional>

namespace notes {

class NotesProfileApi;

// The signed-in device's side of device login: asks the service what a ticket's request
// is (which application, which device, which number), and sends the user's decision
// once they confirmed that the numbers match. The approval page drives one of these.
class DeviceLoginApproval : public QObject {
    Q_OBJECT
public:
    // Sends one message to "device-login.php" with the signed-in account's token.
    using Request = std::function<QFuture<boost::json::object>(const boost::json::object& body)>;

    static const QString kInspectFailed;   // "このコードは使えません。…"
    static const QString kDecisionFailed;  // "許可できませんでした。…"

    // Without `onDone`, a decision ends in `closed` (the page closes itself with it).
    DeviceLoginApproval(SeriesDeviceLoginTicket ticket, Request request,
                        std::function<void(bool approved)> onDone = {}, QObject* parent = nullptr);
    ~DeviceLoginApproval() override;

    // "device-login.php" through a client bound to the api's token: the requests fail
    // with "session_changed" once another account is signed in.
    static Request serviceRequest(const NotesProfileApi& api);

    // Sends "inspect" (when the page opens).
    QFuture<void> load();
    // The checkbox "自分の端末の番号と一致しています"; changes only while not busy.
    void setConfirmed(bool confirmed);
    // "ログインを許可" (true) or "キャンセル" (false). Approving needs the confirmation;
    // both need the inspect reply and nothing else under way.
    QFuture<void> decide(bool approve);
    // The page is no longer shown: a decision that comes back is not handed on.
    void close();

    bool canApprove() const { return confirmed_ && !busy_ && info_.has_value(); }
    bool canDeny() const { return !busy_; }

    const SeriesDeviceLoginTicket& ticket() const { return ticket_; }
    const std::optional<boost::json::object>& info() const { return info_; }
    const std::optional<QString>& error() const { return error_; }
    bool confirmed() const { return confirmed_; }
    bool busy() const { return busy_; }
    bool isShown() const { return shown_; }

    // "Quillvaneにログイン" for the client "notes", "Corvelleにログイン" otherwise.
    QString title() const;
    QString deviceName() const;
    QString displayCode() const;

Q_SIGNALS:
    void changed();
    // The decision, when no onDone was given.
    void closed(bool approved);

private:
    friend struct ApprovalSteps;

    SeriesDeviceLoginTicket ticket_;
    Request request_;
    std::function<void(bool)> onDone_;
    std::optional<boost::json::object> info_;
    std::optional<QString> error_;
    bool confirmed_ = false;
    bool busy_ = false;
    bool shown_ = true;
};

}  // namespace notes
