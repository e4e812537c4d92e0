#pragma once

// The login screen: the one way to sign in to a Corvelle account or to register one.
// E-mail and password, Google and Apple through the system browser, a passkey (not on
// this desktop), and a code approved by another device. Every way ends in the same
// completion steps (finishLogin): the reply becomes the account session, the profile is
// fetched and completed when it is not, the study timer refreshes and the sheet closes
// with true. Before anything is sent, a running study session must be finished: its
// records belong to the account that started it.

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QWidget>

#include "account_ui/SeriesDeviceLoginPage.h"
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace notes {

class AuthPressButton;
class LicensedPostIcon;

class SeriesProviderButton;
class TopNotification;

struct LoginScreenOptions {
    // Starts in registration mode.
    bool registering = false;
    // Experiment mode: nothing is sent, no account changes, the sheet may be dismissed.
    bool preview = false;
    // Opens the device-login page after the first frame (not in preview).
    bool openDeviceLogin = false;
};

// Opens the login screen in the authentication sheet. Ends with true after a completed
// login, with nothing when the sheet was closed without one.
QFuture<std::optional<bool>> showNotesLogin(QWidget* context, LoginScreenOptions screen = {});

// The profile step of a login whose account has no complete profile yet: shows the
// profile setup page for the new access token and answers whether it was completed. The
// profile pages install it; without one the step is left out and the login completes,
// the profile then being asked for by the account completion gate.
using LoginProfileSetup = std::function<QFuture<bool>(QWidget* context, QString accessToken)>;
void setLoginProfileSetup(LoginProfileSetup setup);
bool hasLoginProfileSetup();

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kGenericFailure = QStringLiteral("処理できませんでした。もう一度お試しください。");
    static inline const QString kDeviceLoginFailed = QStringLiteral("ログインを完了できませんでした。もう一度お試しください。");
    static inline const QString kPreviewNotice = QStringLiteral("実験環境です。ログインやアカウントの変更は行いません。");
    static inline const QString kPreviewSend = QStringLiteral("実験環境では送信しません。");
    static constexpr qint64 kRequestTimeoutMs = 20'000;
    static constexpr int kNotificationMs = 4000;
    static constexpr int kTabletShortestSide = 600;

    explicit LoginScreen(LoginScreenOptions options = {}, QWidget* parent = nullptr);
    ~LoginScreen() override;

    // --- Actions (each ends when its outcome is in the state) ---
    QFuture<void> login();
    QFuture<void> registerAccount();
    QFuture<void> emailAction(QString endpoint);
    QFuture<void> socialLogin(QString provider);
    QFuture<void> passkeyLogin();
    // Device login: the code page over the login page until another device approves, then
    // the code exchange. closeDeviceLogin ends the page's wait with `approval`, or with
    // nothing (the back button, Escape).
    QFuture<void> deviceLogin();
    void closeDeviceLogin(std::optional<boost::json::object> approval = std::nullopt);
    bool deviceLoginOpen() const { return bool(pendingDeviceLogin_); }
    SeriesDeviceLoginPage* deviceLoginPage() const { return deviceLoginPage_; }
    void switchMode();
    QFuture<bool> timerAllowsLogin();
    bool validEmail() const;
    // The screen's own unauthenticated POST of a JSON body to an endpoint.
    QFuture<boost::json::object> request(QString endpoint, boost::json::object body);
    // The completion steps shared by every way in.
    QFuture<void> finishLogin(boost::json::object reply);
    // Shows the current message in the top notification when it is new.
    void presentAuthMessage();
    // Closes the sheet without a login, when that is allowed now.
    bool closeWithoutLogin();
    bool canLeave() const;

    // --- State ---
    const LoginScreenOptions& options() const { return options_; }
    bool registering() const { return registering_; }
    bool agreed() const { return agreed_; }
    void setAgreed(bool agreed);
    bool busy() const { return busy_; }
    bool waitingForBrowser() const { return browserWait_; }
    bool unverifiedEmail() const { return unverifiedEmail_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QString>& notice() const { return notice_; }
    const std::optional<QString>& presentedMessage() const { return presentedMessage_; }
    bool hidePassword() const { return hidePassword_; }
    bool hideConfirmation() const { return hideConfirmation_; }
    // The notification on screen, if any.
    TopNotification* notification() const { return notification_; }

    QLineEdit* emailField() const { return email_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* confirmationField() const { return confirmation_; }

    // --- Layout ---
    bool tabletLayout() const;
    // The content width of the tablet layout for an available size.
    static double tabletContentWidth(QSizeF available);
    // The submit button's height at a text scale.
    static double submitHeight(double textScale);

    QSize sizeHint() const override;

    // The transport of the device-login page ("device-login.php" without authorization);
    // pictures of the screen that must not reach the service give their own.
    using DeviceLoginTransport = std::function<QFuture<boost::json::object>(const boost::json::object& body)>;
    static void setDeviceLoginTransportForTesting(DeviceLoginTransport transport);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct LoginSteps;

    void build();
    void refresh();
    void layoutPage();
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    void setNotice(std::optional<QString> notice);
    void closeNotification();
    void showNotification(const QString& message);
    QWidget* buildField(QLineEdit*& field, const QString& hint, QWidget* leading, bool obscured, QWidget* trailing);
    AuthPressButton* makeEyeButton(bool confirmation);
    QString trimmedEmail() const;
    QFuture<std::optional<bool>> askSheet(const QString& title, const QString& text, const QString& cancel,
                                          const QString& confirm, const QString& key);

    LoginScreenOptions options_;
    bool registering_ = false;
    bool agreed_ = false;
    bool unverifiedEmail_ = false;
    bool busy_ = false;
    bool browserWait_ = false;
    bool hidePassword_ = true;
    bool hideConfirmation_ = true;
    std::optional<QString> notice_;
    std::optional<QString> error_;
    std::optional<QString> presentedMessage_;
    QPointer<TopNotification> notification_;
    QTimer* notificationTimer_ = nullptr;
    bool guarded_ = false;
    bool deviceLoginAsked_ = false;

    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* header_ = nullptr;
    QWidget* authBlock_ = nullptr;
    QWidget* modeSwitch_ = nullptr;
    QWidget* closeButton_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
    QWidget* confirmationRow_ = nullptr;
    QWidget* agreementRow_ = nullptr;
    AuthPressButton* submit_ = nullptr;
    AuthPressButton* forgot_ = nullptr;
    AuthPressButton* modeButton_ = nullptr;
    QWidget* modeText_ = nullptr;
    AuthPressButton* passwordEye_ = nullptr;
    AuthPressButton* confirmationEye_ = nullptr;
    SeriesProviderButton* google_ = nullptr;
    SeriesProviderButton* apple_ = nullptr;
    SeriesProviderButton* passkey_ = nullptr;
    SeriesProviderButton* qr_ = nullptr;
    QWidget* agreementBox_ = nullptr;
    QList<QWidget*> gaps_;

    // The device-login page and its wait, while open.
    std::shared_ptr<QPromise<std::optional<boost::json::object>>> pendingDeviceLogin_;
    QPointer<QWidget> deviceLayer_;
    QPointer<SeriesDeviceLoginPage> deviceLoginPage_;
    void openDeviceLoginPage();
    void placeDeviceLogin();
};

// The notification at the top of the window: a card with a bell, the message and a close
// mark; it slides in from above over 260 ms and closes on a tap.
class TopNotification : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 260;
    TopNotification(const QString& message, std::function<void()> onClose, QWidget* overlay);
    QString message() const { return message_; }
    // Where the card rests and how far it has slid in (0..1).
    double slide() const { return slide_; }
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int cardHeight(int width) const;
    QString message_;
    std::function<void()> onClose_;
    double slide_ = 0;
};

}  // namespace notes
