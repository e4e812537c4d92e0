#pragma once

// The new device's device-login page: opens a login request, shows its link as a QR code
// with the eight-character number, and polls until the other device approves or denies.
// The approval code with its PKCE verifier goes to `onApproved`; the caller exchanges
// them for tokens. Closing (destroying) the page cancels the request at the service.
//
// Three blocks in a column 440 wide: the title and the hint at the bottom of a block
// 148 + codeOffset high; the code area (256 high unless a message is shown); the number
// and "有効期限は3分です" in a block 148 - codeOffset high.

#include "account/DeviceLoginRequest.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace notes {

class DeviceLoginButton;
class DeviceLoginQrCard;
class DeviceLoginSpinner;

struct SeriesDeviceLoginPageOptions {
    DeviceLoginRequest::Request request{};
    QString client = QStringLiteral("notes");
    QString deviceName{};
    double codeOffset = 0;
    DeviceLoginRequest::Approved onApproved{};
    std::optional<QColor> background{};
};

class SeriesDeviceLoginPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 440;
    static constexpr int kSidePadding = 28;
    static constexpr int kSlot = 148;  // the kit's fixed slot height
    static constexpr int kCodeHeight = 256;
    static inline const QString kRefresh = QStringLiteral("新しいコードを表示");

    explicit SeriesDeviceLoginPage(SeriesDeviceLoginPageOptions options, QWidget* parent = nullptr);
    ~SeriesDeviceLoginPage() override;

    DeviceLoginRequest* flow() const { return request_; }
    DeviceLoginQrCard* qrCard() const { return qr_; }
    void setCodeOffset(double offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void place();
    void followWindow();

    SeriesDeviceLoginPageOptions options_;
    DeviceLoginRequest* request_;
    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QWidget* top_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* codeArea_ = nullptr;
    DeviceLoginSpinner* spinner_ = nullptr;
    QLabel* message_ = nullptr;
    DeviceLoginButton* refresh_ = nullptr;
    DeviceLoginQrCard* qr_ = nullptr;
    QWidget* bottom_ = nullptr;
    QLabel* code_ = nullptr;
    QLabel* expiry_ = nullptr;
    QPointer<QWidget> watchedWindow_;
};

}  // namespace notes
