#pragma once

// The QR scanner of a signed-in device: reads a new device's login code and shows the
// approval page for it. Over both a 72-px header with "戻る" (and, with a ticket, the title
// "ログインを確認"); in preview mode while scanning, "実験で読み込む" takes a demo ticket and
// the approval answers from a demo reply, so that nothing is sent.
//
// Codes come in batches from a code source. This desktop build registers no camera
// scanner: the page shows its dark scanning area with the frame and reads nothing until a
// source is installed (tests install one).

#include "account/DeviceLoginApproval.h"
#include "account/NotesProfileApi.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace notes {

class SeriesDeviceLoginApproval;

// Where the scanner's codes come from: each batch is the raw texts of the codes seen in
// one frame. `start` and `stop` switch the source on and off.
class DeviceLoginCodeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() {}
    virtual void stop() {}

Q_SIGNALS:
    void batch(const QStringList& codes);
};

struct NotesDeviceLoginScannerOptions {
    bool preview = false;
    // Only with preview: start with the demo ticket already accepted.
    bool demo = false;
};

class NotesDeviceLoginScanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 72;
    static constexpr int kFadeMs = 200;
    static inline const QString kNotALoginCode =
        QStringLiteral("ログイン用の二次元コードではありません。もう一度読み取ってください。");

    // Makes the code source of each new scanner; none by default (no camera here).
    using CodeSourceFactory = std::function<DeviceLoginCodeSource*(QObject* parent)>;
    static void setCodeSourceFactory(CodeSourceFactory factory);

    static SeriesDeviceLoginTicket demoTicket();
    static boost::json::object demoReply();

    explicit NotesDeviceLoginScanner(NotesDeviceLoginScannerOptions options = {}, QWidget* parent = nullptr);
    ~NotesDeviceLoginScanner() override;

    // One batch of codes, as the source reports them.
    void detect(const QStringList& codes);
    // The header's back button.
    void back();

    const std::optional<SeriesDeviceLoginTicket>& ticket() const { return ticket_; }
    const std::optional<QString>& message() const { return message_; }
    bool sourceRunning() const { return sourceRunning_; }
    SeriesDeviceLoginApproval* approvalPage() const { return approval_; }
    // The scan window in the page's coordinates.
    QRectF scanWindow() const;
    // 0 while scanning, 1 with the approval shown; in between while cross-fading.
    double fade() const { return fade_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void accept(const SeriesDeviceLoginTicket& ticket);
    void showApproval(bool shown);
    void place();
    void refresh();
    void stopSource();
    void dropApproval();

    NotesDeviceLoginScannerOptions options_;
    NotesProfileApi api_;
    DeviceLoginCodeSource* source_ = nullptr;
    bool sourceRunning_ = false;
    std::optional<SeriesDeviceLoginTicket> ticket_;
    bool handled_ = false;
    std::optional<QString> message_;
    std::optional<QString> lastRejected_;
    QPointer<SeriesDeviceLoginApproval> approval_;
    QWidget* header_ = nullptr;
    QWidget* back_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* demoButton_ = nullptr;
    QLabel* messageLabel_ = nullptr;
    QVariantAnimation* fader_ = nullptr;
    double fade_ = 0;
};

}  // namespace notes
