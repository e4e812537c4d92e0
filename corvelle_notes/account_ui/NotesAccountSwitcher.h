#pragma once

// The two pages over the saved accounts of the device: the switcher (switch to another
// saved account, add one through the login screen, or sign in a device by its code) and
// the logout confirmation (choose which saved account to log out).

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <boost/json/object.hpp>

#include <optional>

class QAbstractButton;
class QLabel;

namespace notes {

class SettingsText;

class NotesAccountSwitcher : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 72;
    static inline const QString kTitle = QStringLiteral("アカウントを切り替え");
    static inline const QString kListFailed = QStringLiteral("アカウント一覧を取得できませんでした。開き直してください。");
    static inline const QString kSwitchFailed = QStringLiteral("切り替えできませんでした。通信状態を確認してください。");

    explicit NotesAccountSwitcher(QWidget* parent = nullptr);
    ~NotesAccountSwitcher() override;

    bool busy() const { return busy_; }
    bool loading() const { return loading_; }
    const std::optional<QString>& message() const { return message_; }
    const std::optional<QList<boost::json::object>>& accounts() const { return accounts_; }

    // A tap on a row (nothing for the signed-in account's row or while busy).
    QFuture<void> choose(const QString& publicId);
    // "アカウントを追加".
    QFuture<void> addAccount();
    // Starts loading the list (again).
    void load();

Q_SIGNALS:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend struct SwitcherSteps;
    void refresh();
    void setBusy(bool busy);
    void back();

    bool busy_ = false;
    bool loading_ = true;
    int loadSerial_ = 0;
    std::optional<QString> message_;
    std::optional<QList<boost::json::object>> accounts_;
    QWidget* header_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QWidget* bottom_ = nullptr;
    QAbstractButton* scan_ = nullptr;
    QAbstractButton* add_ = nullptr;
    QWidget* backButton_ = nullptr;
    QWidget* doneButton_ = nullptr;
};

class NotesLogoutCard : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("ログアウトしますか？");
    static inline const QString kFailed = QStringLiteral("ログアウトできませんでした。もう一度お試しください。");

    explicit NotesLogoutCard(QWidget* parent = nullptr);

    bool busy() const { return busy_; }
    const std::optional<QString>& selected() const { return selected_; }
    const std::optional<QString>& error() const { return error_; }
    // The rows shown: the loaded list, or the signed-in account alone.
    const QList<boost::json::object>& shownAccounts() const { return shown_; }

    QAbstractButton* logoutButton() const { return logout_; }
    QAbstractButton* cancelButton() const { return cancel_; }

    void select(const QString& publicId);
    // The button "ログアウト".
    QFuture<void> confirm();

Q_SIGNALS:
    void changed();

private:
    void refresh();
    void close(bool value);

    std::optional<QString> owner_;
    bool busy_ = false;
    std::optional<QString> selected_;
    std::optional<QString> error_;
    QList<boost::json::object> shown_;
    QWidget* list_ = nullptr;
    QLabel* errorText_ = nullptr;
    QAbstractButton* logout_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
};

// Opens the switcher as the next settings page (or a settings card outside the settings).
QFuture<void> showNotesAccountSwitcher(QWidget* context);
// Asks which saved account to log out; true only when the signed-in account was chosen
// (its logout is then the caller's). Any other chosen account is logged out here.
QFuture<bool> confirmNotesLogout(QWidget* context);

}  // namespace notes
