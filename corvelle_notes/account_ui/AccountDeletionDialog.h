#pragma once

// Deleting the signed-in Corvelle account on the service: the explanation, the password
// when the account can sign in by e-mail, the typed confirmation "削除する", and a local
// logout once the service has confirmed the deletion. Notebooks on the device stay.

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QAbstractButton;
class QLineEdit;

namespace notes {

class AccountColoredButton;
class CorvelleSession;
class ServiceHttpClient;

class AccountDeletionDialog : public QWidget {
    Q_OBJECT
public:
    enum class Requirement { Unknown, Required, NotRequired };

    static inline const QString kTitle = QStringLiteral("アカウントを削除");
    static inline const QString kConfirmWord = QStringLiteral("削除する");
    static inline const QString kChecking = QStringLiteral("ログイン方法を確認中…");
    static inline const QString kSocialOnly = QStringLiteral(
        "Google・Apple連携のみのアカウントなので、パスワードの入力は不要です。下の確認欄に「削除する」と入力してください。");
    static inline const QString kRequiredHint = QStringLiteral("メールログインも利用できるアカウントでは必要です。");
    static inline const QString kUnknownHint =
        QStringLiteral("Corvelleで設定済みの場合のみ入力。Google・Appleのパスワードは不要です。");
    static inline const QString kChanged = QStringLiteral("ログイン状態が変わりました。設定を開き直してください。");
    static inline const QString kPasswordMissing = QStringLiteral("Corvelleの現在のパスワードを入力してください。");
    static inline const QString kConfirmMissing = QStringLiteral("確認欄に「削除する」と入力してください。");
    static inline const QString kUnconfirmed = QStringLiteral("削除の完了を確認できませんでした。");
    static inline const QString kFailed =
        QStringLiteral("削除の完了を確認できませんでした。接続とログイン状態を確認してください。");

    // The explanation, paragraph by paragraph.
    static const QStringList& paragraphs();

    explicit AccountDeletionDialog(QWidget* parent = nullptr);
    ~AccountDeletionDialog() override;

    bool loading() const { return loading_; }
    bool submitting() const { return submitting_; }
    Requirement requirement() const { return requirement_; }
    const std::optional<QString>& error() const { return error_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* confirmationField() const { return confirmation_; }
    // The supporting text under the password field (empty when it is hidden).
    QString passwordHint() const;

    QAbstractButton* submitButton() const;
    QAbstractButton* cancelButton() const { return cancel_; }
    // The header's close button, disabled while submitting.
    void setCloseButton(QWidget* button);

    // The delete button; ends when the attempt has ended.
    QFuture<void> submit();
    // The close button and "キャンセル": nothing while submitting.
    void cancel();

Q_SIGNALS:
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend struct DeletionSteps;
    void refresh();
    void close(bool value);

    ServiceHttpClient* client_ = nullptr;
    std::unique_ptr<CorvelleSession> api_;
    std::optional<std::optional<QString>> owner_;
    bool loading_ = true;
    bool submitting_ = false;
    bool guarded_ = false;
    Requirement requirement_ = Requirement::Unknown;
    std::optional<QString> error_;
    QWidget* checking_ = nullptr;
    QWidget* social_ = nullptr;
    QWidget* passwordBox_ = nullptr;
    QLineEdit* password_ = nullptr;
    QWidget* hint_ = nullptr;
    QLineEdit* confirmation_ = nullptr;
    QWidget* errorText_ = nullptr;
    AccountColoredButton* submit_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QWidget* closeButton_ = nullptr;
};

// Opens the dialog as a settings page that a tap outside does not close; true only when
// the account was deleted.
QFuture<bool> showAccountDeletion(QWidget* context);

}  // namespace notes
