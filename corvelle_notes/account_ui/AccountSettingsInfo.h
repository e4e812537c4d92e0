#pragma once

// The account information page ("アカウント情報": the display name and handle, the e-mail
// address, a password reset) and the edit page of the first two, shown as sections of the
// settings.

#include "account_ui/NotesAccountSettingsEditor.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLineEdit;

namespace notes {

class AccountRing;
class SettingsRow;
class SettingsText;

class AccountSettingsInfo : public QWidget {
    Q_OBJECT
public:
    static inline const QString kResetSent =
        QStringLiteral("登録メールアドレスへパスワード再設定メールを送信しました。");

    // `edit` takes "profile" or "email"; `message` is the host's notice of the last edit.
    AccountSettingsInfo(std::function<void(const QString&)> edit, std::optional<QString> message,
                        QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    // The text shown under the rows (the page's own message wins over the host's).
    std::optional<QString> shownMessage() const { return ownMessage_ ? ownMessage_ : hostMessage_; }
    AccountRing* resetRing() const { return ring_; }

    // The row "パスワードを変更"; nothing while a reset runs.
    QFuture<void> resetPassword();

Q_SIGNALS:
    void changed();

private:
    friend struct InfoSteps;
    void refresh();

    std::function<void(const QString&)> edit_;
    std::optional<QString> hostMessage_;
    std::optional<QString> ownMessage_;
    std::unique_ptr<NotesAccountSettingsEditor> editor_;
    bool busy_ = false;
    QList<SettingsRow*> rows_;
    AccountRing* ring_ = nullptr;
    SettingsText* message_ = nullptr;
};

class AccountEditForm;

class AccountSettingsEditPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kGenericFailure = QStringLiteral("変更できませんでした。もう一度お試しください。");

    // mode "profile" or "email"; `done` is called with true after a save, `busy` with
    // true when a save starts and false when it ends.
    AccountSettingsEditPage(QString mode, std::function<void(bool)> done, std::function<void(bool)> busy,
                            int topInset = 88, QWidget* parent = nullptr);
    ~AccountSettingsEditPage() override;

    QString mode() const { return mode_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* handleField() const { return handle_; }
    QLineEdit* emailField() const { return email_; }
    QLineEdit* passwordField() const { return password_; }
    QAbstractButton* saveButton() const;
    bool busy() const;
    std::optional<QString> error() const;

    // The action button; ends when the save has ended.
    QFuture<void> save();

private:
    QString mode_;
    QLineEdit* name_ = nullptr;
    QLineEdit* handle_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* password_ = nullptr;
    AccountEditForm* form_ = nullptr;
};

}  // namespace notes
