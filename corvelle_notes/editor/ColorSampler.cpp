/*
 * Lets the user pick a colour from a snapshot of the page. samplePageColor() captures the boundary
 * widget, startSampling() keeps the image and its bytes, pickPagePixel() follows the pointer, and
 * finishColorSample() ends the sampling with a colour or none. Two promises are involved:
 * colorSampleRequest_ is open while sampling lasts and bars a second sampling, and answer_ is the
 * caller's, completed once a picked colour has gone through the palette and its save.
 */
#include "editor/ColorSampler.h"

#include "engine/Async.h"
#include "shell/NotesAppearance.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

using Answer = std::shared_ptr<QPromise<std::optional<quint32>>>;

void complete(const Answer& answer, std::optional<quint32> color) {
    // Makes a second completion harmless. The destructor relies on this, since answer_ is still
    // held after it has been answered.
    if (!answer || answer->future().isFinished())
        return;
    answer->addResult(color);
    answer->finish();
}

Answer newAnswer() {
    auto answer = std::make_shared<QPromise<std::optional<quint32>>>();
    answer->start();
    return answer;
}

}  // namespace

ColorSampler::ColorSampler(Port port, QObject* parent) : QObject(parent), port_(std::move(port)) {}

ColorSampler::~ColorSampler() {
    release();
    // Both promises are completed here, so a caller still waiting gets "no colour" even if the
    // continuation of the request no longer runs.
    complete(colorSampleRequest_, std::nullopt);
    complete(answer_, std::nullopt);
}

QImage ColorSampler::capture(QWidget* boundary) {
    if (!boundary || boundary->width() <= 0 || boundary->height() <= 0)
        return {};
    QImage image(boundary->size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // One image pixel per logical pixel of the widget, so that pickPagePixel() can use widget
    // coordinates as pixel positions.
    image.setDevicePixelRatio(1);
    image.fill(Qt::white);
    boundary->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QFuture<std::optional<quint32>> ColorSampler::samplePageColor() {
    Answer answer = newAnswer();
    QFuture<std::optional<quint32>> future = answer->future();
    if (colorSampleRequest_) {
        // One sample at a time: the sampling layer takes every pointer meanwhile.
        complete(answer, std::nullopt);
        return future;
    }
    // After the current frame, so that the canvas shows what the user sees.
    QTimer::singleShot(0, this, [this, answer] {
        if (!port_.shown || !port_.shown()) {
            complete(answer, std::nullopt);
            return;
        }
        QImage image = capture(port_.boundary ? port_.boundary() : nullptr);
        // Rendering runs the paint code of other widgets, so the view is checked again; if it has
        // gone, the caller gets no colour and no notice appears.
        if (!port_.shown()) {
            complete(answer, std::nullopt);
            return;
        }
        if (image.isNull()) {
            if (port_.notice)
                port_.notice(kStartFailed);
            complete(answer, std::nullopt);
            return;
        }
        startSampling(std::move(image), answer);
    });
    return future;
}

QFuture<std::optional<quint32>> ColorSampler::sampleImageForTesting(QImage image) {
    return startSampling(std::move(image), newAnswer());
}

QFuture<std::optional<quint32>> ColorSampler::startSampling(QImage image, Answer answer) {
    // This format fixes the byte order as red, green, blue, alpha on every machine, which
    // pickPagePixel() depends on.
    const QImage bytes = image.convertToFormat(QImage::Format_RGBA8888);
    // Two calls of samplePageColor() can both pass its check before either timer fires; the later
    // one is refused here, without the failure notice.
    if (bytes.isNull() || colorSampleRequest_) {
        if (port_.notice && !colorSampleRequest_)
            port_.notice(kStartFailed);
        complete(answer, std::nullopt);
        return answer->future();
    }
    sampleImage_ = std::move(image);
    sampleBytes_ = QByteArray(reinterpret_cast<const char*>(bytes.constBits()), bytes.sizeInBytes());
    if (bytes.bytesPerLine() != bytes.width() * 4) {
        // Rows padded: keep them packed, 4 bytes a pixel.
        sampleBytes_.clear();
        for (int y = 0; y < bytes.height(); ++y)
            sampleBytes_.append(reinterpret_cast<const char*>(bytes.constScanLine(y)), bytes.width() * 4);
    }
    auto request = newAnswer();
    colorSampleRequest_ = request;
    answer_ = answer;
    if (port_.rebuild)
        port_.rebuild();
    QPointer<ColorSampler> self(this);
    engine::whenDone(request->future(), self, [self, answer](QFuture<std::optional<quint32>> done) {
        const std::optional<quint32> color =
            done.isValid() && done.resultCount() > 0 ? done.result() : std::optional<quint32>();
        self->answerWithColor(answer, color);
    });
    return answer->future();
}

void ColorSampler::answerWithColor(const Answer& answer, std::optional<quint32> color) {
    if (!color) {
        complete(answer, std::nullopt);
        return;
    }
    // Palette colours are stored opaque: 0x80336699 becomes 0xFF336699.
    const quint32 opaque = *color | 0xFF000000u;
    NotesAppearance* store = port_.store ? port_.store : &NotesAppearance::instance();
    // Both lists are changed before the save is known to work. These flags record what this call
    // added, so that a failed save removes that and leaves a colour that was there before.
    const bool added = !store->paletteColors.contains(opaque);
    const bool imported = !store->importedPaletteColors.contains(qint64(opaque));
    if (added)
        store->paletteColors.append(opaque);
    if (imported)
        store->importedPaletteColors.append(qint64(opaque));
    QPointer<NotesAppearance> storeRef(store);
    QPointer<ColorSampler> self(this);
    engine::whenDone(store->update(false), self, [self, storeRef, answer, opaque, added, imported](QFuture<bool> written) {
        const bool ok = written.isValid() && written.resultCount() > 0 && written.result();
        if (!ok) {
            // The colour was picked all the same: answer it, and take the addition back.
            if (storeRef && added)
                storeRef->paletteColors.removeAll(opaque);
            if (storeRef && imported)
                storeRef->importedPaletteColors.removeAll(qint64(opaque));
            if (self->port_.saveFailed)
                self->port_.saveFailed(kSaveFailed);
        }
        complete(answer, opaque);
    });
}

void ColorSampler::pickPagePixel(QPointF globalPoint) {
    if (sampleImage_.isNull())
        return;
    QWidget* boundary = port_.boundary ? port_.boundary() : nullptr;
    const QPointF local = boundary ? QPointF(boundary->mapFromGlobal(globalPoint)) : globalPoint;
    const double x = local.x();
    const double y = local.y();
    const int w = sampleImage_.width();
    const int h = sampleImage_.height();
    // A point outside the image keeps the last sample. The limits exclude w and h themselves, so
    // rounding down below gives a valid pixel.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    if ((port_.shown && !port_.shown()) || sampleBytes_.size() < qsizetype(w) * h * 4)
        return;
    // In an image 100 wide, the point (3.7, 2.2) lies in pixel 3 of row 2, at byte 4 * (200 + 3) =
    // 812. This needs rows without padding, as startSampling() stores them.
    const qsizetype offset = 4 * (qsizetype(w) * qsizetype(std::floor(y)) + qsizetype(std::floor(x)));
    const auto* bytes = reinterpret_cast<const uchar*>(sampleBytes_.constData()) + offset;
    samplePoint_ = QPointF(x, y);
    QWidget* editor = port_.editor ? port_.editor() : nullptr;
    // The loupe is placed in the editor's coordinates, while samplePoint_ stays in those of the
    // captured image.
    loupePosition_ = editor ? QPointF(editor->mapFromGlobal(globalPoint)) : globalPoint;
    sampledColor_ = qRgba(bytes[0], bytes[1], bytes[2], 0xFF);
    if (port_.rebuild)
        port_.rebuild();
}

void ColorSampler::finishColorSample(std::optional<quint32> color) {
    // The request leaves its member and the image is freed before the promise is completed, so
    // whatever runs in answer to it finds the sampler idle and may start a new sampling.
    Answer request = std::move(colorSampleRequest_);
    colorSampleRequest_.reset();
    release();
    complete(request, color);
    if (port_.rebuild && (!port_.shown || port_.shown()))
        port_.rebuild();
}

void ColorSampler::release() {
    // The promises are left to the caller of this method. A null image also makes pickPagePixel()
    // ignore points that arrive late.
    sampleImage_ = QImage();
    sampleBytes_.clear();
    sampleBytes_.squeeze();
    loupePosition_.reset();
    samplePoint_.reset();
    sampledColor_.reset();
}

QRectF ColorSampler::loupeRect(QPointF position, QSizeF size, double safeTop) {
    // Sits above the finger and is held inside the editor: at (200, 300) in 400 x 800 the corner
    // is (156, 188), at (10, 50) it is (8, 8) with no safe area. The inner max keeps the upper
    // limit from falling below the lower one in a small editor, which std::clamp does not allow.
    const double left = std::clamp(position.x() - 44, 8.0, std::max(8.0, size.width() - 96));
    const double top = std::clamp(position.y() - 112, safeTop + 8, std::max(safeTop + 8, size.height() - 96));
    return QRectF(left, top, kLoupeSize, kLoupeSize);
}

void ColorSampler::paintLoupe(QPainter& painter, const QRectF& loupe, const QImage& image, QPointF point,
                              quint32 color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow, then the white disc.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 46));
    painter.drawEllipse(loupe.translated(0, 4).adjusted(-2, -2, 2, 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(loupe);
    QPainterPath clip;
    clip.addEllipse(loupe);
    // Set after the shadow, which reaches beyond the disc and would be cut off by it.
    painter.setClipPath(clip);
    if (!image.isNull()) {
        // The 22 x 22 pixels around the point, each a sharp block.
        const int px = int(std::floor(point.x())) - kLoupePixels / 2;
        const int py = int(std::floor(point.y())) - kLoupePixels / 2;
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // For the point (100.6, 50.2) the block starts at (89, 39). Where it reaches past the
        // image's edge, the white disc shows.
        painter.drawImage(loupe, image, QRectF(px, py, kLoupePixels, kLoupePixels));
    }
    const QPointF c = loupe.center();
    const double s = loupe.width();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(color), 8));
    // A pen 8 wide is centred on its path, so a radius 4 short of the edge puts the whole ring
    // inside the clip.
    painter.drawEllipse(c, s / 2 - 4, s / 2 - 4);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawEllipse(c, 4, 4);
    painter.setPen(QPen(Qt::black, 1));
    // The thin black ring covers the outer rim of the white one, so the mark stands out on light
    // and dark pixels alike.
    painter.drawEllipse(c, 5, 5);
    painter.restore();
}

}  // namespace notes
