/*
 * Paints the QR card, the progress ring and the buttons of the device-login pages, and supplies
 * their label and text colours. The card splits its work: setText encodes the text and drops the
 * cached picture, and the next paint rebuilds that picture at the current size and pixel ratio,
 * with later paints only copying it. The ring turns on its own timer, which runs between show and
 * hide. The button takes fonts, colours and shape from the one style given at construction.
 */
#include "account_ui/DeviceLoginKit.h"

#include <QLabel>

#include "corvelle_ui/context/SeriesTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cmath>

namespace notes {

QRgb deviceLoginInkColor(const QWidget* context) { return AppPalette::of(context).dark ? 0xFFE7F0F1 : 0xFF14212C; }

QLabel* deviceLoginText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setDeviceLoginTextColor(QWidget* label, QRgb color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    palette.setColor(QPalette::Text, QColor::fromRgba(color));
    label->setPalette(palette);
}

QRgb deviceLoginSecondaryColor(const QWidget* context) {
    return series::SeriesTheme::of(context).colorScheme.onSurfaceVariant;
}

// --- QR card ------------------------------------------------------------------------------------

DeviceLoginQrCard::DeviceLoginQrCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("device-login-qr"));
    setAccessibleName(QStringLiteral("ログイン用の二次元コード"));
}

void DeviceLoginQrCard::setText(const QString& text) {
    // The same text is skipped only if it has a matrix; a text that failed to encode is tried
    // again on the next call and counted again.
    if (text == text_ && matrix_)
        return;
    text_ = text;
    matrix_ = QrCodeMatrix::encode(text);
    ++encodes_;
    modules_ = matrix_ ? matrix_->image() : QImage();
    // A null picture does not match the widget's size, which makes the next paintEvent build a new
    // one; without this the old code would stay on screen.
    picture_ = QImage();
    update();
}

QRect DeviceLoginQrCard::codeRect() const {
    if (!matrix_)
        return {};
    // In logical pixels at a device pixel ratio of 1.
    const int side = std::min(width(), height()) - 2 * kPadding;
    const int module = qrModulePixels(matrix_->size, side);
    const int extent = module * matrix_->size;
    return {(width() - extent) / 2, (height() - extent) / 2, extent, extent};
}

void DeviceLoginQrCard::paintEvent(QPaintEvent*) {
    // The card with its code is drawn once per text and size; a repaint while the page
    // polls only copies that picture.
    const qreal ratio = devicePixelRatioF();
    const QSize device(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (picture_.size() != device || pictureRatio_ != ratio) {
        picture_ = QImage(device, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
        pictureRatio_ = ratio;
        picture_.fill(Qt::transparent);
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing);
        const int side = std::min(width(), height());
        const QRectF card((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(card, kRadius, kRadius);
        // Null until a text has been encoded successfully; the card is then left blank white, and
        // matrix_ must not be read.
        if (!modules_.isNull()) {
            // Whole device pixels per module: the code is scaled by an integer, never
            // smoothed, and placed on the device pixel grid.
            painter.resetTransform();
            painter.setRenderHint(QPainter::Antialiasing, false);
            // The padding is taken off in logical pixels and the rest is floored to device pixels:
            // a 236 px side at ratio 1.5 leaves (236 - 36) * 1.5 = 300.
            const int sideDevice = int(std::floor((side - 2 * kPadding) * ratio));
            const int module = qrModulePixels(matrix_->size, sideDevice);
            const int extent = module * matrix_->size;
            const QImage scaled = modules_.scaled(extent, extent, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            const QPoint origin((device.width() - extent) / 2, (device.height() - extent) / 2);
            QImage raw = scaled;
            raw.setDevicePixelRatio(1);
            // The picture's own ratio scales the painter up, so this scales it back down and one
            // unit is one device pixel: at ratio 2, x = 40 becomes 20 and lands on pixel 40.
            painter.scale(1 / ratio, 1 / ratio);
            painter.drawImage(origin, raw);
        }
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), picture_);
}

// --- Spinner ------------------------------------------------------------------------------------

DeviceLoginSpinner::DeviceLoginSpinner(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setObjectName(QStringLiteral("device-login-progress"));
    setAccessibleName(QStringLiteral("読み込み中"));
    setFixedSize(36, 36);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, [this] {
        // 24 steps of 15 degrees make a full turn, which takes 1.2 s at 50 ms a step; paintEvent's
        // factor of 15 must change together with the 24.
        step_ = (step_ + 1) % 24;
        update();
    });
}

void DeviceLoginSpinner::showEvent(QShowEvent*) { timer_->start(); }
void DeviceLoginSpinner::hideEvent(QHideEvent*) { timer_->stop(); }

void DeviceLoginSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor::fromRgba(AppPalette::of(this).accent()), 3.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF ring = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt counts arc angles in sixteenths of a degree and counter-clockwise, so the minus sign
    // turns the ring clockwise; the span of 270 degrees leaves a quarter open.
    painter.drawArc(ring, -step_ * 15 * 16, 270 * 16);
}

// --- Buttons ------------------------------------------------------------------------------------

DeviceLoginButton::DeviceLoginButton(const QString& label, Style style, QWidget* parent)
    : AuthPressButton(style == Style::Filled, parent), style_(style) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    if (style == Style::Filled) {
        setFixedHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
}

QSize DeviceLoginButton::sizeHint() const {
    const QFontMetrics metrics(accountFont(this, style_ == Style::Filled ? 17 : 16, 600));
    const int textWidth = metrics.horizontalAdvance(text());
    return style_ == Style::Filled ? QSize(textWidth + 48, 48) : QSize(textWidth + 24, 44);
}

void DeviceLoginButton::paintFace(QPainter& painter) {
    const AppPalette palette = AppPalette::of(this);
    const QRectF box(rect());
    if (style_ == Style::Filled) {
        QColor fill = QColor::fromRgba(palette.primary);
        if (!isEnabled())
            fill.setAlphaF(0.4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        QColor label = QColor::fromRgba(palette.onPrimary);
        if (!isEnabled())
            label.setAlphaF(0.7);
        painter.setPen(label);
        painter.setFont(accountFont(this, 17, 700));
    } else {
        QColor label = QColor::fromRgba(palette.accent());
        if (!isEnabled())
            label.setAlphaF(0.38);
        painter.setPen(label);
        painter.setFont(accountFont(this, 16, 600));
    }
    painter.drawText(box, Qt::AlignCenter, text());
}

QColor DeviceLoginButton::overlayBase() const {
    const AppPalette palette = AppPalette::of(this);
    return QColor::fromRgba(style_ == Style::Filled ? palette.onPrimary : palette.accent());
}

QPainterPath DeviceLoginButton::overlayShape() const {
    QPainterPath path;
    const QRectF box(rect());
    // Follows paintFace: at 48 px high the filled button has a radius of 24, while the text
    // button, which paints no box, uses 10.
    const double radius = style_ == Style::Filled ? box.height() / 2 : 10;
    path.addRoundedRect(box, radius, radius);
    return path;
}

}  // namespace notes
