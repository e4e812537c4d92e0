#pragma once

// The editor's page colour sampler (the eyedropper): it captures what the page canvas shows
// (ink, photos, paper, a background PDF; none of the editor's chrome) once, at one pixel
// per logical pixel, and while a sample is pending the editor covers itself with the
// sampling layer, which hands every pointer position to pickPagePixel. Lifting takes the
// colour under the pointer; it is added to the saved palette colours and answered.
//
// Sampling reads one pixel of a byte copy of the capture and never renders the page
// again; the capture is released as soon as sampling ends.

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QPromise>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace notes {

class NotesAppearance;

class ColorSampler : public QObject {
    Q_OBJECT
public:
    static inline const QString kStartFailed = QStringLiteral("スポイトを開始できませんでした。");
    static inline const QString kSaveFailed = QStringLiteral("ペン設定を保存できませんでした。");
    static constexpr double kLoupeSize = 88;
    static constexpr int kLoupePixels = 22;

    // What the sampler needs of its editor.
    struct Port {
        // The editor widget (the sampling layer and the loupe use its coordinates).
        std::function<QWidget*()> editor;
        // The canvas host that holds the pages without the chrome.
        std::function<QWidget*()> boundary;
        // Whether the editor is still shown.
        std::function<bool()> shown;
        // A state change of the editor (shows or removes the sampling layer).
        std::function<void()> rebuild;
        // The editor's top notice and the bottom snack bar of the pen settings.
        std::function<void(const QString&)> notice;
        std::function<void(const QString&)> saveFailed;
        // The preferences; none: the process's store.
        NotesAppearance* store = nullptr;
    };

    explicit ColorSampler(Port port, QObject* parent = nullptr);
    ~ColorSampler() override;

    // Picks a colour on the page: the colour (opaque) or nothing (cancelled or failed).
    QFuture<std::optional<quint32>> samplePageColor();
    // Samples the captured canvas under a global point.
    void pickPagePixel(QPointF globalPoint);
    // Ends sampling and answers the pending request.
    void finishColorSample(std::optional<quint32> color);

    // The state the sampling layer shows.
    bool sampling() const { return bool(colorSampleRequest_); }
    const QImage& sampleImage() const { return sampleImage_; }
    std::optional<QPointF> samplePoint() const { return samplePoint_; }
    std::optional<QPointF> loupePosition() const { return loupePosition_; }
    std::optional<quint32> sampledColor() const { return sampledColor_; }

    // Where the loupe stands for a finger at `position` in a window of `size`: above the
    // finger, its left between 8 and width - 96, its top between safeTop + 8 and
    // height - 96.
    static QRectF loupeRect(QPointF position, QSizeF size, double safeTop);
    // The loupe's picture: the 22 x 22 pixels around the point as sharp blocks, a ring in
    // the colour and the centre mark.
    static void paintLoupe(QPainter& painter, const QRectF& loupe, const QImage& image, QPointF point,
                           quint32 color);

    // Renders the boundary into an image of its logical size at pixel ratio 1.
    static QImage capture(QWidget* boundary);

    // Tests: starts sampling over a given picture of the boundary.
    QFuture<std::optional<quint32>> sampleImageForTesting(QImage image);

private:
    QFuture<std::optional<quint32>> startSampling(QImage image,
                                                  std::shared_ptr<QPromise<std::optional<quint32>>> answer);
    void answerWithColor(const std::shared_ptr<QPromise<std::optional<quint32>>>& answer,
                         std::optional<quint32> color);
    void release();

    Port port_;
    std::shared_ptr<QPromise<std::optional<quint32>>> colorSampleRequest_;
    // The caller's answer of the running sample.
    std::shared_ptr<QPromise<std::optional<quint32>>> answer_;
    QImage sampleImage_;
    QByteArray sampleBytes_;
    std::optional<QPointF> samplePoint_;
    std::optional<QPointF> loupePosition_;
    std::optional<quint32> sampledColor_;
};

}  // namespace notes
