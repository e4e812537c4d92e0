#pragma once

// The approving device's page for one device-login request: asks the service what the
// request is, shows which application and device want to sign in with the number the new
// device displays, and sends the decision once the user ticked that the numbers match.
// Nothing is approved without the inspect reply, the ticked box and the press.

#include "account/DeviceLoginApproval.h"

#include <QColor>
#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QScrollArea;

namespace notes {

class DeviceLoginButton;
class DeviceLoginSpinner;

struct SeriesDeviceLoginApprovalOptions {
    SeriesDeviceLoginTicket ticket;
    DeviceLoginApproval::Request request;
    std::optional<QColor> background;
    bool showHeader = true;
    // Called with the decision; without it the page closes its sheet with the decision.
    std::function<void(bool approved)> onDone;
};

class SeriesDeviceLoginApproval : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 72;
    static constexpr int kMaxWidth = 440;
    static inline const QString kConfirmLabel = QStringLiteral("自分の端末の番号と一致しています");

    explicit SeriesDeviceLoginApproval(SeriesDeviceLoginApprovalOptions options, QWidget* parent = nullptr);
    ~SeriesDeviceLoginApproval() override;

    DeviceLoginApproval* approval() const { return approval_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void leave();
    // Keeps the approval alive until a step under way has ended.
    void track(QFuture<void> step);

    SeriesDeviceLoginApprovalOptions options_;
    DeviceLoginApproval* approval_;
    QWidget* header_ = nullptr;
    QWidget* back_ = nullptr;
    QLabel* headerTitle_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* error_ = nullptr;
    DeviceLoginSpinner* spinner_ = nullptr;
    QWidget* details_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* device_ = nullptr;
    QLabel* code_ = nullptr;
    QCheckBox* confirm_ = nullptr;
    DeviceLoginButton* approve_ = nullptr;
    DeviceLoginButton* cancel_ = nullptr;
    QList<QFuture<void>> steps_;
};

}  // namespace notes
