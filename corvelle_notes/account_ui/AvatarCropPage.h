#pragma once

// The page that chooses the square part of a picture that becomes the account picture:
// the picture in a square view under a circular mask, panned by a drag and zoomed (1 to 8)
// by the wheel or a trackpad pinch about the pointer. "この範囲を使う" closes the page with
// the chosen square as a 512 x 512 PNG; going back closes it with nothing.
//
// Pictures are decoded bounded: the longer side at most kMaxDecodeSide pixels (scaled in
// the decoder where the format allows it), within the image readers' allocation limit.
// Only the relative square matters, so the result does not depend on that scale for
// ordinary photos.

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace notes {

class AvatarCropView;

class AvatarCropPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOutputSide = 512;
    static constexpr int kMaxDecodeSide = 4096;
    static constexpr double kMaxZoom = 8;
    static constexpr int kMaxViewSide = 420;
    static constexpr int kTopBarHeight = 72;
    static inline const QString kDecodeFailure = QStringLiteral("画像を開けませんでした。別の画像を選んでください。");
    static inline const QString kSaveFailure = QStringLiteral("切り抜きを保存できませんでした。");

    explicit AvatarCropPage(QByteArray bytes, QWidget* parent = nullptr);
    ~AvatarCropPage() override;

    // --- The model ---
    bool decoded() const { return !image_.isNull(); }
    // Ends when decoding has ended (either way).
    QFuture<void> decoding() const { return decoding_; }
    const QImage& image() const { return image_; }
    double zoom() const { return zoom_; }
    QPointF centre() const { return centre_; }
    double viewSide() const { return viewSide_; }
    bool saving() const { return saving_; }
    const std::optional<QString>& error() const { return error_; }
    // The chosen square in picture pixels.
    QRectF sourceSquare() const { return sourceSquareOf(image_.size(), zoom_, centre_); }

    // A gesture: remember the start, then each update carries the scale relative to the
    // start and the focal point in the view's coordinates.
    void beginGesture(QPointF focal);
    void updateGesture(double scale, QPointF focal);
    // Zooms by a factor keeping the picture point under `focal` (view coordinates) in place.
    void zoomAbout(double factor, QPointF focal);
    // Saves the square; ends when the page has its result or its error.
    QFuture<void> save();

    // --- The rules ---
    static QRectF sourceSquareOf(QSize picture, double zoom, QPointF centre);
    static QPointF constrained(QSize picture, double zoom, QPointF centre);
    // The view's side for the space below the top bar and above the button.
    static double viewSideFor(double availableWidth, double availableHeight);
    // The picture of file bytes, the longer side at most kMaxDecodeSide (a format that
    // decodes reduced, as JPEG does, is reduced by the first power of two that fits); null
    // when it does not decode.
    static QImage decodeBounded(const QByteArray& bytes);
    // Halved copies of a picture, each half the size of the one before, down to a shorter
    // side of about 256 pixels (the picture itself not included).
    static QList<QImage> reducedCopies(const QImage& picture);
    // What the view paints from for a square of `square` picture pixels shown `pixels`
    // wide: the smallest copy that still has a pixel for every pixel shown, with the square
    // in that copy's pixels.
    struct Drawable {
        const QImage* image;
        QRectF square;
    };
    Drawable drawableFor(const QRectF& square, double pixels) const { return drawableIn(image_, reduced_, square, pixels); }
    static Drawable drawableIn(const QImage& picture, const QList<QImage>& copies, const QRectF& square, double pixels);
    // The square drawn into kOutputSide x kOutputSide and encoded as PNG; empty on failure.
    static QByteArray renderSquare(const QImage& picture, const QRectF& square);

    AvatarCropView* view() const { return view_; }
    QAbstractButton* useButton() const { return use_; }

Q_SIGNALS:
    // The page's state changed (decoded, zoom, centre, saving, error).
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend struct AvatarCropSteps;
    void place();
    void refresh();

    QImage image_;
    QList<QImage> reduced_;
    QFuture<void> decoding_;
    double zoom_ = 1;
    QPointF centre_;
    double viewSide_ = 1;
    double startZoom_ = 1;
    QPointF startCentre_;
    QPointF startFocal_;
    bool saving_ = false;
    std::optional<QString> error_;
    std::optional<QString> decodeError_;

    QWidget* topBar_ = nullptr;
    AvatarCropView* view_ = nullptr;
    QWidget* status_ = nullptr;
    QWidget* errorLine_ = nullptr;
    QAbstractButton* use_ = nullptr;
};

// Paints the source square of the picture into the whole view, darkens what lies outside
// the inscribed circle and strokes a white ring inset 1 px from the edge.
struct AvatarCropPainter {
    static void paint(QPainter& painter, const QImage& picture, const QRectF& square, double side);
};

// The square view of the crop page, with its pointer handling.
class AvatarCropView : public QWidget {
    Q_OBJECT
public:
    explicit AvatarCropView(AvatarCropPage* page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    AvatarCropPage* page_;
    bool dragging_ = false;
};

// Pushes the crop page as a full page; ends with the PNG bytes, or nothing when the user
// went back.
QFuture<std::optional<QByteArray>> showAvatarCropPage(QWidget* context, QByteArray bytes);

}  // namespace notes
