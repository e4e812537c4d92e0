/*
 * Shows one image that the user can zoom and move, and wraps it in a dialog or a sheet. Gestures
 * and the wheel end in zoomTo and panBy, which change the scale and the offset, clamp the offset,
 * then repaint and signal. The place of the image is not stored: imageRect works it out at each
 * paint from the fitted rectangle, the scale and the offset. The offset counts from the widget's
 * centre, so it is zero for a centred image.
 */
#include "design/NotesImageSheet.h"

#include "design/GlassDialog.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDialog.h"

#include "corvelle_ui/gestures/ScaleRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"

#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace notes {

NotesImageViewer::NotesImageViewer(QImage image, double minScale, double maxScale, QWidget* parent)
    : QWidget(parent), image_(std::move(image)), minScale_(std::min(minScale, maxScale)),
      maxScale_(std::max(minScale, maxScale)) {
    setObjectName(QStringLiteral("notes-image-viewer"));
    scale_ = std::clamp(1.0, minScale_, maxScale_);
    gesture_ = new series::ScaleRecognizer(this);
    connect(gesture_, &series::ScaleRecognizer::scaleStart, this,
            [this](const series::ScaleDetails&) { gestureStartScale_ = scale_; });
    connect(gesture_, &series::ScaleRecognizer::scaleUpdate, this, [this](const series::ScaleDetails& details) {
        // The move comes first, so the image point that was under the fingers lies under the new
        // focal point when zoomTo pins it there. The factor applies to the scale at the gesture's
        // start: from 2, a factor of 1.5 gives 3 however many updates arrive.
        panBy(details.focalDelta);
        zoomTo(gestureStartScale_ * details.scale, details.focalPoint);
    });
    series::PointerArea::attach(this)->addRecognizer(gesture_);
}

QSize NotesImageViewer::sizeHint() const { return image_.size().boundedTo(QSize(900, 800)); }

QRectF NotesImageViewer::fittedRect() const {
    // The whole image, as large as fits, centred.
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return QRectF();
    // A 1200 x 800 image in a 600 x 600 view becomes 600 x 400 at (0, 100).
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRectF NotesImageViewer::imageRect() const {
    const QRectF fitted = fittedRect();
    const QPointF centre = QRectF(rect()).center();
    // Scaled about the widget's centre, then moved by the offset.
    const QSizeF size = fitted.size() * scale_;
    QRectF shown(QPointF(), size);
    shown.moveCenter(centre + (fitted.center() - centre) * scale_ + offset_);
    return shown;
}

void NotesImageViewer::clampOffset() {
    // Along each axis the image either stays centred (smaller than the view) or covers
    // the view edge to edge.
    const QRectF fitted = fittedRect();
    const QSizeF size = fitted.size() * scale_;
    // A fitted size of 600 x 400 at scale 2 is 1200 x 800, which in a 600 x 600 view may move 300
    // sideways and 100 up or down. At scale 1 both limits are 0 and the image is centred again.
    const double spareX = std::max(0.0, (size.width() - width()) / 2);
    const double spareY = std::max(0.0, (size.height() - height()) / 2);
    offset_.setX(std::clamp(offset_.x(), -spareX, spareX));
    offset_.setY(std::clamp(offset_.y(), -spareY, spareY));
}

void NotesImageViewer::zoomTo(double scale, QPointF focal) {
    const double next = std::clamp(std::isfinite(scale) ? scale : scale_, minScale_, maxScale_);
    if (next == scale_)
        return;
    // The point under the focal point stays there: offset' = f - c - (f - c - offset) × s'/s.
    const QPointF centre = QRectF(rect()).center();
    const QPointF fromCentre = focal - centre;
    // With the centre at 300, a focal point at 450 and no offset, going from 1 to 2 gives 150 -
    // 150 x 2 = -150. This needs the old scale_, so that is replaced afterwards. The clamp can
    // still shift the point near an edge.
    offset_ = fromCentre - (fromCentre - offset_) * (next / scale_);
    scale_ = next;
    clampOffset();
    update();
    Q_EMIT transformChanged();
}

void NotesImageViewer::panBy(QPointF delta) {
    const QPointF before = offset_;
    offset_ += delta;
    clampOffset();
    if (offset_ != before) {
        update();
        Q_EMIT transformChanged();
    }
}

void NotesImageViewer::paintEvent(QPaintEvent*) {
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), image_);
}

void NotesImageViewer::wheelEvent(QWheelEvent* event) {
    // A usual wheel notch is 120 units, so one notch zooms by 1.2, two by 1.44, and a notch back
    // undoes one.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        event->ignore();
        return;
    }
    zoomTo(scale_ * std::pow(1.2, steps), event->position());
    event->accept();
}

void NotesImageViewer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    clampOffset();
}

GlassDialog* notesImageSheetDialog(QImage image, const QString& title, double maxScale, double minScale) {
    GlassDialogOptions options;
    options.title = title;
    options.content = new NotesImageViewer(std::move(image), minScale, maxScale);
    options.trailing = NotesSheetDialog::makeCloseButton(QStringLiteral("画像を閉じる"));
    options.showHeader = true;
    options.showHandle = true;
    // Both kinds of scrolling are off because the viewer pans by itself and uses the wheel to
    // zoom.
    options.sheetScroll = false;
    options.scrollable = false;
    options.maxWidth = 900;
    options.maxHeight = 850;
    options.fullScreenOnPhone = true;
    options.expand = true;
    options.plainBackground = true;
    options.padding = QMarginsF(0, 0, 0, 0);
    auto dialog = new GlassDialog(options);
    dialog->setObjectName(QStringLiteral("notes-image-sheet"));
    return dialog;
}

QFuture<QVariant> showNotesImageSheet(QWidget* context, QImage image, const QString& title, double maxScale,
                                      double minScale) {
    // The lambda is not mutable, so its image is const and each call passes on a copy that shares
    // the pixels; the builder can run more than once.
    return showNotesFormSheet(context, [image = std::move(image), title, maxScale, minScale] {
        return notesImageSheetDialog(image, title, maxScale, minScale);
    });
}

}  // namespace notes
