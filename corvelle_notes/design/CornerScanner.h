#pragma once

// The document scanner: a full screen that straightens a photographed sheet. The user
// drags four handles onto the sheet's corners; "補正して追加" maps that quadrilateral onto
// an upright rectangle in a background worker (optionally stretching brightness and
// contrast) and closes with the JPEG, "元の画像で追加" closes with the photo unchanged,
// and the back button closes with nothing.
//
// The photo is shown from a bounded decode (its header is checked first and at most 2048
// pixels on the longer side are decoded), upright as the correction sees it, so that the
// corners on screen are the corners the correction uses.

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;

namespace notes {

class CornerScannerArea;

class CornerScanner : public QWidget {
    Q_OBJECT
public:
    static const QString kDecodeFailed;   // "画像を読み込めませんでした"
    static const QString kCornerOrder;    // "四隅を順番に指定してください（交差不可）"
    static const QString kUnreadable;     // "画像を読み込めません"
    // The longest side decoded for display.
    static constexpr int kDisplayMaxSide = 2048;
    static constexpr int kImageMargin = 32;
    static constexpr int kHandleTarget = 44;

    using Corners = std::array<QPointF, 4>;
    static Corners initialCorners();

    explicit CornerScanner(QByteArray bytes, QWidget* parent = nullptr);
    ~CornerScanner() override;

    const QByteArray& bytes() const { return bytes_; }
    const Corners& corners() const { return corners_; }
    bool enhance() const { return enhance_; }
    bool busy() const { return busy_; }
    std::optional<QString> error() const { return error_; }
    // Width / height of the decoded photo; none until it is decoded (or when it failed).
    std::optional<double> aspect() const { return aspect_; }
    bool decoded() const { return !display_.isNull(); }
    bool decoding() const { return decoding_; }
    const QImage& displayImage() const { return display_; }

    // Moves corner i by a pointer movement in pixels of the image area; each coordinate
    // stays within 0..1.
    void dragCorner(int index, QPointF delta);
    void setCorner(int index, QPointF normalised);
    void setEnhance(bool enhance);
    void reset();
    // "元の画像で追加": closes with the bytes as given.
    void skip();
    // "補正して追加": runs the correction.
    void apply();

    // The displayed photo's rectangle in the image area (fitted with the margin).
    QRectF imageRect() const;
    CornerScannerArea* area() const { return area_; }
    QWidget* handle(int index) const;
    QAbstractButton* skipButton() const;
    QAbstractButton* applyButton() const;
    QAbstractButton* resetButton() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void startDecode();
    void refresh();

    QByteArray bytes_;
    Corners corners_;
    bool enhance_ = true;
    bool busy_ = false;
    bool decoding_ = true;
    std::optional<QString> error_;
    std::optional<double> aspect_;
    QImage display_;
    CornerScannerArea* area_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QCheckBox* enhanceSwitch_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* reset_ = nullptr;
    std::shared_ptr<bool> alive_;
};

// The image area: the photo fitted at its aspect ratio, the dimmed outside of the corners'
// quadrilateral with its outline, and the four handles.
class CornerScannerArea : public QWidget {
    Q_OBJECT
public:
    explicit CornerScannerArea(CornerScanner* scanner, QWidget* parent = nullptr);
    QRectF imageRect() const;
    QWidget* handle(int index) const { return handles_[index]; }
    void placeHandles();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CornerScanner* scanner_;
    std::array<QWidget*, 4> handles_{};
};

// Pushes the scanner as a full-screen page over the context; the future ends with the
// image bytes it closed with, or nothing when the user went back.
QFuture<std::optional<QByteArray>> showCornerScanner(QWidget* context, const QByteArray& bytes);

}  // namespace notes
