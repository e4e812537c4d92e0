#pragma once

// The account section of the settings ("アカウントとプライバシー"): the account header
// (picture, name, identifier) and the rows that lead to the account pages, the legal
// pages and the credits, logging out and deleting the account; and the asset credits
// page ("素材クレジット").

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace notes {

class AccountPictureCircle;
class SettingsText;

// The header: the picture in a circle of radius 48 with an edit badge while signed in,
// the name and the identifier. It follows the session and its picture by itself.
class AccountSettingsIdentity : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDiameter = 96;
    static constexpr int kBadge = 32;
    static constexpr int kBadgeTouch = 44;
    static constexpr int kBadgeOverhang = 7;

    explicit AccountSettingsIdentity(QWidget* parent = nullptr);

    // What the header shows for the session as it is now.
    static QString nameText();
    static QString identifierText();

    AccountPictureCircle* picture() const { return picture_; }
    QWidget* badge() const { return badge_; }

private:
    void refresh();

    AccountPictureCircle* picture_ = nullptr;
    QWidget* badge_ = nullptr;
    SettingsText* name_ = nullptr;
    SettingsText* identifier_ = nullptr;
};

struct AccountSettingsActions {
    std::function<void()> openInfo;
    // Empty: the consent row is not offered.
    std::function<void()> openConsent;
    std::function<void()> openCredits;
};

class AccountSettingsContent : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kDestructive = 0xFFF05B52;
    static constexpr int kSnackMs = 4000;
    static inline const QString kDisconnectFailed =
        QStringLiteral("通知の解除を確認できませんでした。通信状態を確認して再試行してください。");

    explicit AccountSettingsContent(AccountSettingsActions actions, QWidget* parent = nullptr);

    // The login button and the logout row: signed out the login screen, signed in the
    // logout flow. The wait ends when the flow has ended.
    QFuture<void> authenticate();
    // The delete row.
    QFuture<void> deleteAccount();

    // How push notifications are taken down before a logout (tests hold it open).
    using Disconnect = std::function<QFuture<void>(const QString& token)>;
    static void setDisconnectForTesting(Disconnect disconnect);

private:
    void rebuild();

    AccountSettingsActions actions_;
    QWidget* rows_ = nullptr;
};

// The asset credits page.
class NotesCreditsContent : public QWidget {
    Q_OBJECT
public:
    explicit NotesCreditsContent(QWidget* parent = nullptr);

    static QUrl iconSetPage();
    static QUrl licencePage();
    static QUrl driveBrandingPage();
};

// Opens an address in the system browser; the launch's result is not used.
void openAccountLink(const QUrl& url);

}  // namespace notes
