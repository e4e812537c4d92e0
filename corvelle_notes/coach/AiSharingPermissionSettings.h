#pragma once

// The settings page "AIへの送信の同意": whether the owner of the moment it opened (the
// signed-in account, or the guest) has agreed to the current sharing policy, with the
// way to agree after reading what is sent, or to withdraw.

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace notes {

class AiSharingPermission;

class AiSharingPermissionSettings : public QWidget {
    Q_OBJECT
public:
    inline static const QString kCheckFailed = QStringLiteral("同意状況を確認できませんでした");
    inline static const QString kAllowFailed = QStringLiteral("同意を保存できませんでした。再試行してください。");
    inline static const QString kWithdrawFailed = QStringLiteral("同意を取り消せませんでした。再試行してください。");

    // Without a permission store the process's one is used.
    explicit AiSharingPermissionSettings(QWidget* parent = nullptr, AiSharingPermission* permission = nullptr);
    ~AiSharingPermissionSettings() override;

    QString owner() const { return owner_; }
    bool pending() const { return pending_; }
    bool failed() const { return failed_; }
    bool busy() const { return busy_; }
    // Consented: the answer is yes and its owner is still the current one.
    bool consented() const;

    // Asks the store again (the "再試行" button).
    void check();
    // The two buttons' actions.
    void accept();
    void withdraw();

Q_SIGNALS:
    void changed();

private:
    friend struct AiSharingSettingsFlow;
    void rebuild();

    AiSharingPermission* permission_;
    QString owner_;
    bool pending_ = true;
    bool failed_ = false;
    bool answer_ = false;
    bool busy_ = false;
    int serial_ = 0;
    QVBoxLayout* column_;
    QWidget* content_ = nullptr;
};

}  // namespace notes
