#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace quillvane {

namespace {

constexpr const char* kCameraChannel = "corvelle/camera";
// A camera that never becomes ready, or a capture that never ends, counts as a cancel.
constexpr int kCaptureTimeoutMs = 20'000;

// One photo from the default video input (V4L2 through the FFmpeg backend), as JPEG.
class CameraShot : public QObject {
public:
    CameraShot(const QCameraDevice& device, engine::MethodResultCallback reply)
        : reply_(std::move(reply)), camera_(new QCamera(device, this)), capture_(new QImageCapture(this)) {
        session_.setCamera(camera_);
        session_.setImageCapture(capture_);
        connect(camera_, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
            answer(engine::MethodResult::error(QStringLiteral("camera"), text));
        });
        connect(capture_, &QImageCapture::readyForCaptureChanged, this, [this](bool ready) {
            if (ready && !asked_) {
                asked_ = true;
                capture_->capture();
            }
        });
        connect(capture_, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            if (image.isNull() || !image.save(&buffer, "JPEG", 92))
                answer(engine::MethodResult::error(QStringLiteral("camera"), QStringLiteral("The photo could not be encoded")));
            else
                answer(engine::MethodResult::success(jpeg));
        });
        connect(capture_, &QImageCapture::errorOccurred, this, [this](int, QImageCapture::Error, const QString& text) {
            answer(engine::MethodResult::error(QStringLiteral("camera"), text));
        });
        QTimer::singleShot(kCaptureTimeoutMs, this, [this] { answer(engine::MethodResult::success(QCborValue(nullptr))); });
        camera_->start();
    }

private:
    void answer(engine::MethodResult result) {
        if (!reply_)
            return;
        auto reply = std::move(reply_);
        reply_ = nullptr;
        camera_->stop();
        reply(std::move(result));
        deleteLater();
    }

    engine::MethodResultCallback reply_;
    QMediaCaptureSession session_;
    QCamera* camera_;
    QImageCapture* capture_;
    bool asked_ = false;
};

}  // namespace

// "capture": one photo of the default camera as JPEG bytes; null when the shot was not
// taken in time; the error "no_camera" without a video input.
void RegisterCameraPlugin(engine::PluginRegistrar* registrar) {
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(kCameraChannel), [](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            if (call.method != QLatin1String("capture")) {
                reply(engine::MethodResult::notImplemented());
                return;
            }
            const QCameraDevice device = QMediaDevices::defaultVideoInput();
            if (device.isNull()) {
                // Said, not taken for a cancel: the control that asked tells the user.
                reply(engine::MethodResult::error(QStringLiteral("no_camera"), QStringLiteral("No video input")));
                return;
            }
            new CameraShot(device, std::move(reply));
        });
}

}  // namespace quillvane
