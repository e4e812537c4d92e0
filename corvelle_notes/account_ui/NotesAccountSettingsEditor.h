#pragma once

#include "account/NotesProfileApi.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <boost/json/object.hpp>

#include <functional>

namespace notes {

// The profile client of the account settings pages: password reset, e-mail change,
// display name and handle, and the account picture. Bound to the access token current
// when it is made (every request fails with the session-changed sentence once another
// account is signed in); each operation fails with an AuthException whose message is the
// sentence to show. A returned profile is stored in the session.
class NotesAccountSettingsEditor {
public:
    static constexpr int kMaxDisplayName = 50;
    static constexpr int kMaxEmail = 254;
    static constexpr qsizetype kMaxAvatarBytes = 3 * 1024 * 1024;

    static inline const QString kEmailInvalid = QStringLiteral("メールアドレスを確認してください。");
    static inline const QString kPasswordMissing = QStringLiteral("現在のパスワードを入力してください。");
    static inline const QString kNameInvalid = QStringLiteral("表示名は1〜50文字で入力してください。");
    static inline const QString kHandleInvalid =
        QStringLiteral("ハンドルネームは半角英小文字・数字・_・.で3〜30文字にしてください。");
    static inline const QString kProfileUnconfirmed = QStringLiteral("保存結果を確認できませんでした。");
    static inline const QString kAvatarTooLarge = QStringLiteral("画像サイズは3MB以下にしてください。");
    static inline const QString kAvatarUnconfirmed = QStringLiteral("画像の保存結果を確認できませんでした。");

    using Store = std::function<QFuture<void>(boost::json::object reply)>;

    // Bound to the session's access token as it is now; stores through NotesAccount::remember.
    NotesAccountSettingsEditor();
    explicit NotesAccountSettingsEditor(NotesProfileApi api, Store store = {});

    const NotesProfileApi& api() const { return api_; }

    QFuture<void> resetPassword() const;
    QFuture<void> changeEmail(QString address, QString password) const;
    QFuture<void> saveProfile(QString displayName, QString handle) const;
    QFuture<void> saveAvatar(QByteArray png) const;

    // The local checks, none when the input passes.
    static std::optional<QString> emailError(const QString& address);
    static std::optional<QString> displayNameError(const QString& name);
    static std::optional<QString> handleError(const QString& handle);

private:
    NotesProfileApi api_;
    Store store_;
};

}  // namespace notes
