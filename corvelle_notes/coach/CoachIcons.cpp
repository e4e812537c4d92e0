/*
 * Paints the coach's pictures with free and static functions that take a painter, a square and a
 * colour, and wraps them in small widgets that hold the size, colour and state. The face and the
 * send glyph start from image files, tinted by tintedCoachAsset() at the device's pixel size,
 * while the camera and photo glyphs are pure paths. The face's own eyes are clipped away and drawn
 * anew, open or arched, as the greeting flag says; greet() sets that flag, and a timer or hiding
 * the widget clears it.
 */
#include "coach/CoachIcons.h"

#include "corvelle_ui/Theme.h"
#include "design/NotesIcon.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace notes {

// In a box of 100 x 100 the band covers x 34 to 65 and y 40 to 57. The eyes drawn by
// paintSagebloomFace() lie inside it, so moving either means checking the other.
QRectF sagebloomEyeBand(QSizeF box) {
    return QRectF(0.34 * box.width(), 0.40 * box.height(), 0.31 * box.width(), 0.17 * box.height());
}

QPainterPath sagebloomWithoutEyes(QSizeF box) {
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(0, 0), box));
    QPainterPath band;
    band.addRect(sagebloomEyeBand(box));
    return whole.subtracted(band);
}

double sagebloomDilation(double size) { return size < 32 ? 0.35 : 0.5; }

// Returns a null image when the file cannot be read or the size is empty; drawing that paints
// nothing. The cache has no lock, so calls must come from one thread.
QImage tintedCoachAsset(const QString& fileName, QSize pixels, const QColor& color) {
    static QHash<QString, QImage> sources;
    const QString path = NotesIcon::assetsFolder() + QStringLiteral("/icons/") + fileName;
    auto found = sources.find(path);
    // A failed load is stored too, as a null image, so the file is not tried again while the
    // program runs.
    if (found == sources.end())
        found = sources.insert(path, QImage(path));
    if (found->isNull() || pixels.isEmpty())
        return QImage();
    // The cache keeps the picture at full size, and each call scales from it, so repeated calls at
    // different sizes do not add up their blur. Keeping the aspect ratio can leave one side
    // shorter than asked.
    QImage image = found->scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&image);
    // SourceIn keeps the fill only where the picture has alpha, so the picture's own colours are
    // lost and its shape stays.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(image.rect(), color);
    return image;
}

void paintStickyNote(QPainter& painter, const QRectF& r) {
    QPainterPath path;
    path.moveTo(r.left() + 3, r.top() + 3);
    path.lineTo(r.right() - 3, r.top() + 3);
    path.lineTo(r.right() - 3, r.bottom() - 7);
    path.lineTo(r.right() - 7, r.bottom() - 3);
    path.lineTo(r.left() + 3, r.bottom() - 3);
    path.closeSubpath();
    // The second stroke folds the corner: in a 24 x 24 square the outline cuts from (21, 17) to
    // (17, 21), and this part joins those points through (17, 17).
    path.moveTo(r.right() - 3, r.bottom() - 7);
    path.lineTo(r.right() - 7, r.bottom() - 7);
    path.lineTo(r.right() - 7, r.bottom() - 3);
    painter.drawPath(path);
}

void paintSagebloomFace(QPainter& painter, const QRectF& square, const QColor& color, bool greeting) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up in device pixels, so that the picture is not enlarged on a dense screen: 40 at a
    // ratio of 1.5 asks for 60 pixels.
    const QSize pixels(int(std::ceil(square.width() * ratio)), int(std::ceil(square.height() * ratio)));
    const QImage face = tintedCoachAsset(QStringLiteral("sagebloom.png"), pixels, color);
    painter.translate(square.topLeft());
    // Set after the translation, because the clip path starts at (0, 0) of the square.
    painter.setClipPath(sagebloomWithoutEyes(square.size()));
    // The strokes thickened: the picture drawn again around a small circle.
    const double radius = sagebloomDilation(square.width());
    const QRectF target(QPointF(0, 0), square.size());
    for (int step = 0; step < 8; ++step) {
        // Eight copies, 45 degrees apart. At size 40 the radius is 0.5, so step 1 shifts the
        // picture by about 0.35 on both axes.
        const double angle = step * M_PI / 4;
        painter.drawImage(target.translated(radius * std::cos(angle), radius * std::sin(angle)), face);
    }
    painter.drawImage(target, face);
    // The eyes fall inside the band that the clip removes, so they would not appear with it still
    // on.
    painter.setClipping(false);
    // The eyes, in a 100 x 100 design square.
    painter.scale(square.width() / 100.0, square.height() / 100.0);
    for (const double x : {39.0, 60.0}) {
        if (greeting) {
            QPainterPath arch(QPointF(x - 3, 48));
            // The curve's control point is at y 42, so the arch itself peaks at 45, halfway up
            // from its ends at 48.
            arch.quadTo(QPointF(x, 42), QPointF(x + 3, 48));
            painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(arch);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            // For x = 39 this covers 34.75 to 43.25 across and 40.25 to 55.75 down.
            painter.drawRoundedRect(QRectF(x - 4.25, 48 - 7.75, 8.5, 15.5), 3, 3);
        }
    }
    painter.restore();
}

AnimatedSagebloomIcon::AnimatedSagebloomIcon(double size, std::optional<QColor> color, QWidget* parent)
    : QWidget(parent), size_(size), color_(color), greetingTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("sagebloom-face"));
    // A fractional size is rounded up for the widget, while painting keeps the exact size_.
    setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
    greetingTimer_->setSingleShot(true);
    greetingTimer_->setInterval(kGreetingMs);
    greetingTimer_->setTimerType(Qt::PreciseTimer);
    connect(greetingTimer_, &QTimer::timeout, this, [this] {
        greeting_ = false;
        update();
    });
    setAccessibleName(QStringLiteral("Sagebloom"));
}

AnimatedSagebloomIcon::~AnimatedSagebloomIcon() { greetingTimer_->stop(); }

bool AnimatedSagebloomIcon::greetingTimerRunning() const { return greetingTimer_->isActive(); }

// Restarts the full time on each call, so a second press at 800 ms keeps the arched eyes until
// 1900 ms.
void AnimatedSagebloomIcon::greet() {
    greetingTimer_->stop();
    greeting_ = true;
    greetingTimer_->start();
    update();
}

// Without a colour of its own the face reads the theme at each call, so the next paint uses the
// theme's current colour.
QColor AnimatedSagebloomIcon::color() const {
    return color_.value_or(QColor::fromRgba(series::Theme::of(this).colorScheme.onSurface));
}

QSize AnimatedSagebloomIcon::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void AnimatedSagebloomIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSagebloomFace(painter, QRectF(0, 0, size_, size_), color(), greeting_);
}

void AnimatedSagebloomIcon::mousePressEvent(QMouseEvent* event) {
    greet();
    event->ignore();  // the press goes on to what lies below
}

// The flag is cleared along with the timer; with the timer stopped, nothing else would bring back
// the open eyes when the widget is shown again.
void AnimatedSagebloomIcon::hideEvent(QHideEvent* event) {
    greetingTimer_->stop();
    greeting_ = false;
    QWidget::hideEvent(event);
}

MediaPickerIcon::MediaPickerIcon(bool camera, QWidget* parent) : QWidget(parent), camera_(camera) {
    setFixedSize(kSize, kSize);
    // Presses pass through to the widget beneath, such as a button that holds the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MediaPickerIcon::setColor(const QColor& color) {
    color_ = color;
    update();
}

void MediaPickerIcon::paintGlyph(QPainter& painter, const QRectF& square, bool camera, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    // Both axes scale by the width, so the area must be square. At kSize 22 the 24-unit design
    // shrinks by 0.917 and the 1.8 pen draws about 1.65 wide.
    painter.scale(square.width() / 24.0, square.width() / 24.0);
    painter.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (camera) {
        QPainterPath body(QPointF(5, 7));
        body.lineTo(8, 7);
        body.lineTo(9.5, 4);
        body.lineTo(14.5, 4);
        body.lineTo(16, 7);
        body.lineTo(19, 7);
        body.quadTo(22, 7, 22, 10);
        body.lineTo(22, 18);
        body.quadTo(22, 21, 19, 21);
        body.lineTo(5, 21);
        body.quadTo(2, 21, 2, 18);
        body.lineTo(2, 10);
        body.quadTo(2, 7, 5, 7);
        body.closeSubpath();
        painter.drawPath(body);
        painter.drawEllipse(QPointF(12, 13.5), 4, 4);
    } else {
        painter.drawRoundedRect(QRectF(QPointF(3, 4), QPointF(21, 21)), 3, 3);
        painter.drawEllipse(QPointF(8, 9), 1.5, 1.5);
        QPainterPath hills(QPointF(4, 18));
        hills.lineTo(10, 12);
        hills.lineTo(14, 16);
        hills.lineTo(17, 13);
        hills.lineTo(21, 17);
        painter.drawPath(hills);
    }
    painter.restore();
}

void MediaPickerIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The palette's text colour serves until setColor() gives one.
    paintGlyph(painter, QRectF(0, 0, kSize, kSize), camera_,
               color_.value_or(palette().color(QPalette::WindowText)));
}

SendIcon::SendIcon(double size, QWidget* parent) : QWidget(parent), size_(size) {
    // size_ is already set by the initializer list, which sizeHint() relies on here.
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SendIcon::sizeHint() const { return QSize(int(std::ceil(size_)), int(std::ceil(size_))); }

void SendIcon::setColor(const QColor& color) {
    color_ = color;
    update();
}

void SendIcon::paintGlyph(QPainter& painter, const QRectF& square, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double scale = square.width() / 24.0;
    // The inset is 12 % of the side: at 24 the picture gets 18.24, and at a ratio of 2 it is
    // rendered with 37 pixels.
    const QRectF inner = square.adjusted(2.88 * scale, 2.88 * scale, -2.88 * scale, -2.88 * scale);
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage plane = tintedCoachAsset(
        QStringLiteral("send_plane.png"),
        QSize(int(std::ceil(inner.width() * ratio)), int(std::ceil(inner.height() * ratio))), color);
    // The origin moves to the centre first, so that the picture turns in place; a negative angle
    // turns it counter-clockwise.
    painter.translate(inner.center());
    painter.rotate(-45);
    painter.drawImage(QRectF(-inner.width() / 2, -inner.height() / 2, inner.width(), inner.height()), plane);
    painter.restore();
}

void SendIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlyph(painter, QRectF(0, 0, size_, size_), color_.value_or(palette().color(QPalette::WindowText)));
}

}  // namespace notes
