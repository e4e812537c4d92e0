#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class AppTimer;

// The new device's side of device login: opens a login request at the service with a
// PKCE proof (S256), polls it while the application is in front until the other device
// approves or denies or the code expires, and hands the approval code with its verifier
// to the caller, which exchanges them for tokens. The page that shows the code drives
// one of these; closing the page closes it, which cancels the request at the service.
//
// Every outcome is one fixed sentence in `message`; nothing is thrown to the view.
class DeviceLoginRequest : public QObject {
    Q_OBJECT
public:
    // Sends one message to "device-login.php" and gives the reply object; any failure
    // (network, refusal) fails the future.
    using Request = std::function<QFuture<boost::json::object>(const boost::json::object& body)>;
    using Approved = std::function<void(const boost::json::object& approval)>;

    static const QString kCreateFailed;  // "コードを表示できませんでした。…"
    static const QString kExpired;       // "コードの有効期限が切れました。"
    static const QString kDenied;        // "ログインがキャンセルされました。"

    static constexpr int kMinIntervalSeconds = 3;
    static constexpr int kMaxIntervalSeconds = 10;
    static constexpr int kMaxSlowedIntervalSeconds = 15;
    static constexpr int kMaxExpirySeconds = 180;

    // `onApproved` is called once with {"code", "code_verifier"}. Call `create` to open
    // the first request.
    DeviceLoginRequest(Request request, QString deviceName, Approved onApproved, QObject* parent = nullptr);
    ~DeviceLoginRequest() override;

    // The login screen's transport: "device-login.php" without authorization.
    static Request serviceRequest();

    // Opens a fresh request (at the start and from "新しいコードを表示"); the previous one is
    // cancelled first. Does nothing while a request is being opened.
    void create();
    // The page closes: no further poll, and unless approved the request is cancelled at
    // the service (also one whose reply is still on its way).
    void close();

    bool isShown() const { return shown_; }
    bool isCreating() const { return creating_; }
    bool isPolling() const { return polling_; }
    bool isFinished() const { return finished_; }
    bool inForeground() const { return foreground_ && windowShown_; }
    // Whether the page's window is on screen (not minimised or hidden). On the desktop a
    // shown window counts as in front even while another window has the focus: the user
    // approves on another device while this one waits.
    void setWindowShown(bool shown) { windowShown_ = shown; }
    const std::optional<boost::json::object>& flow() const { return flow_; }
    const std::optional<QString>& message() const { return message_; }
    const QString& codeVerifier() const { return codeVerifier_; }
    int intervalSeconds() const { return intervalSeconds_; }
    // The monotonic reading of the application clock at which the code expires.
    const std::optional<qint64>& expiryMs() const { return expiryMs_; }
    int generation() const { return generation_; }
    // The link the QR code shows ("verification_uri" of the flow) and the number.
    QString verificationUri() const;
    QString displayCode() const;

    // 32 secure random bytes in URL-safe base64 without padding (43 characters).
    static QString makeVerifier();
    // URL-safe base64 without padding of the SHA-256 of the verifier's ASCII bytes.
    static QString challengeFor(const QString& verifier);

Q_SIGNALS:
    void changed();

private:
    friend struct DeviceLoginSteps;
    void schedule();
    void poll();
    void onLifecycle(bool resumed);

    Request request_;
    QString deviceName_;
    Approved onApproved_;

    std::optional<boost::json::object> flow_;
    std::optional<QString> message_;
    QString codeVerifier_;
    bool creating_ = false;
    bool polling_ = false;
    bool finished_ = false;
    bool foreground_ = true;
    bool windowShown_ = true;
    bool shown_ = true;
    int generation_ = 0;
    int intervalSeconds_ = kMinIntervalSeconds;
    std::optional<qint64> expiryMs_;
    std::unique_ptr<AppTimer> timer_;
};

}  // namespace notes
