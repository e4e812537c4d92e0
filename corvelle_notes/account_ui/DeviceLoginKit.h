#pragma once

// The small views the device-login pages share: the QR code on its white card, a
// progress ring, and the filled and text buttons of the pages.

#include "account_ui/AccountKit.h"
#include "account_ui/QrCode.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QTimer;

class QLabel;

namespace notes {

// The QR code of a text on a white card (corner radius 22, 18 px of padding). The code is
// encoded once per text and drawn with whole-pixel modules, without smoothing.
class DeviceLoginQrCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 22;
    static constexpr int kPadding = 18;

    explicit DeviceLoginQrCard(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    const std::optional<QrCodeMatrix>& matrix() const { return matrix_; }
    // How many times a text was encoded (a repaint never encodes).
    int encodeCount() const { return encodes_; }
    // The rectangle of the modules inside the card.
    QRect codeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    std::optional<QrCodeMatrix> matrix_;
    QImage modules_;
    QImage picture_;
    qreal pictureRatio_ = 0;
    int encodes_ = 0;
};

// An indeterminate progress ring in the accent colour.
class DeviceLoginSpinner : public QWidget {
    Q_OBJECT
public:
    explicit DeviceLoginSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* timer_;
    int step_ = 0;
};

// A full-width rounded button in the primary colour (48 px high), or a text button in
// the accent colour.
class DeviceLoginButton : public AuthPressButton {
    Q_OBJECT
public:
    enum class Style { Filled, Text };
    DeviceLoginButton(const QString& label, Style style, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintFace(QPainter& painter) override;
    QColor overlayBase() const override;
    QPainterPath overlayShape() const override;

private:
    Style style_;
};

// The secondary text colour of the pages.
QRgb deviceLoginSecondaryColor(const QWidget* context);
QRgb deviceLoginInkColor(const QWidget* context);

// A centred, wrapping plain-text label of the pages.
QLabel* deviceLoginText(const QString& text, QWidget* parent);
// Sets the label's text colour (window text and text roles).
void setDeviceLoginTextColor(QWidget* label, QRgb color);

}  // namespace notes
