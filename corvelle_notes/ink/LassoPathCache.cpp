/*
 * Turns a growing list of lasso points into a short open path, recorded pictures of the older
 * segments, and one image of those pictures. An update continues from the last consumed point, or
 * starts over when the list no longer fits what was built. The raster step then adds the pictures
 * it has not drawn yet, so it shows the state of the latest update. The dash phase carries the
 * pattern across segments and pictures.
 */
#include "ink/LassoPathCache.h"

#include <QLineF>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace notes {

// Flat caps keep a full dash at 5 units: Qt's default square cap would add 0.75 at both ends and
// shrink the gap from 5 to 3.5.
QPen LassoPathCache::pen() {
    QPen pen(QColor::fromRgba(kColor), kWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void LassoPathCache::startOver(const QList<QPointF>& points) {
    dispose();
    path_ = QPainterPath();
    consumed_ = 0;
    dashPhase_ = 0;
    firstPoint_ = points.isEmpty() ? std::nullopt : std::optional<QPointF>(points.first());
    lastPoint_.reset();
}

void LassoPathCache::update(const QList<QPointF>& points, bool solid) {
    // The order of the tests matters: emptiness and length are checked before first() and
    // points[consumed_ - 1] are read, so neither reads outside the list.
    const bool restart = solid != solid_ || points.isEmpty() || points.size() < consumed_ ||
                         (firstPoint_ && points.first() != *firstPoint_) || (!firstPoint_ && consumed_ > 0) ||
                         (consumed_ > 0 && (!lastPoint_ || points[consumed_ - 1] != *lastPoint_));
    if (restart)
        startOver(points);
    solid_ = solid;
    if (points.isEmpty())
        return;
    if (consumed_ == 0) {
        firstPoint_ = lastPoint_ = points.first();
        consumed_ = 1;
    }
    while (consumed_ < points.size()) {
        const QPointF p = points[consumed_];
        if (solid_) {
            // A path just started or just frozen has no current point, so the line resumes at the
            // last consumed point and meets the previous picture without a gap.
            if (segments_ == 0)
                path_.moveTo(*lastPoint_);
            path_.lineTo(p);
        } else {
            dashPhase_ = dash(path_, *lastPoint_, p, dashPhase_);
        }
        lastPoint_ = p;
        // List segments are counted, not dashes: 257 points fill the first picture and leave the
        // path empty.
        if (++segments_ == kPictureSegments) {
            QPicture picture;
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(pen());
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path_);
            painter.end();
            pictures_.append(picture);
            path_ = QPainterPath();
            segments_ = 0;
        }
        ++consumed_;
    }
}

// Walks the segment in steps that end at a dash boundary or at the segment's end. With phase 3 and
// length 10 it draws 0 to 2, skips 2 to 7, draws 7 to 10 and returns 3.
double LassoPathCache::dash(QPainterPath& path, QPointF from, QPointF to, double phase) {
    const double length = QLineF(from, to).length();
    if (length == 0 || !std::isfinite(length))
        return phase;
    const QPointF unit = (to - from) / length;
    double t = 0;
    while (t < length) {
        const bool on = phase < kDashOn - 1e-8;
        const double rest = (on ? kDashOn : kDashPeriod) - phase;
        // Rounding can leave the phase a hair below 10; it then snaps to the start of a dash
        // instead of stepping by a sliver.
        if (rest < 1e-8) {
            phase = 0;
            continue;
        }
        const double step = std::min(rest, length - t);
        if (on) {
            path.moveTo(from + unit * t);
            path.lineTo(from + unit * (t + step));
        }
        phase = std::fmod(phase + step, kDashPeriod);
        t += step;
    }
    return phase;
}

void LassoPathCache::dispose() {
    pictures_.clear();
    pictures_.squeeze();
    raster_ = QImage();
    rasterRect_ = QRectF();
    rasterScale_ = 0;
    rasterPictures_ = 0;
    segments_ = 0;
}

const QImage& LassoPathCache::finishedRaster(const QTransform& device, QRectF* covered) {
    // Half the line and a pixel of antialiasing beyond each picture's own bounds.
    constexpr double kInk = kWidth / 2 + 1;
    auto boundsOf = [](const QPicture& picture) {
        return QRectF(picture.boundingRect()).adjusted(-kInk, -kInk, kInk, kInk);
    };
    auto nothing = [&]() -> const QImage& {
        raster_ = QImage();
        rasterRect_ = QRectF();
        rasterPictures_ = 0;
        if (covered)
            *covered = QRectF();
        return raster_;
    };
    // Page units map to device pixels by a scale and a shift; the image's pixels must fall
    // on the device's, so the fraction of the shift is part of what the raster was made for.
    const double scale = device.m11();
    // floor keeps the fraction from 0 up to 1 for negative shifts too: -0.25 gives 0.75. Scrolling
    // by whole pixels leaves it unchanged, so the raster is reused.
    const QPointF phase(device.dx() - std::floor(device.dx()), device.dy() - std::floor(device.dy()));
    if (pictures_.isEmpty() || !(scale > 0) || !std::isfinite(scale) || device.m22() != scale || device.m12() != 0 ||
        device.m21() != 0 || !std::isfinite(phase.x()) || !std::isfinite(phase.y()))
        return nothing();
    bool redraw = scale != rasterScale_ || phase != rasterPhase_ || raster_.isNull() ||
                  rasterPictures_ > pictures_.size();
    // Pictures already in the raster fit it, so only the new ones are tested for reaching outside.
    for (qsizetype i = rasterPictures_; !redraw && i < pictures_.size(); ++i)
        redraw = !rasterRect_.contains(boundsOf(pictures_[i]));
    qsizetype from = rasterPictures_;
    if (redraw) {
        QRectF united;
        for (const QPicture& picture : std::as_const(pictures_))
            united |= boundsOf(picture);
        // Room for the lasso to go on growing: a quarter of the size on each side.
        const double grow = std::max(united.width(), united.height()) / 4;
        united.adjust(-grow, -grow, grow, grow);
        // Whole device pixels, the first one on the device's pixel grid.
        const double left = (std::floor(scale * united.left() + phase.x()) - phase.x()) / scale;
        // With scale 2, phase 0.3 and an edge at 10.2, floor(20.7) = 20 gives an origin of 9.85,
        // which maps back to 20 plus whole pixels.
        const double top = (std::floor(scale * united.top() + phase.y()) - phase.y()) / scale;
        const QSize pixels(int(std::ceil((united.right() - left) * scale)), int(std::ceil((united.bottom() - top) * scale)));
        // A deep zoom would ask for a huge image: past the cap the pictures are replayed.
        if (double(pixels.width()) * double(pixels.height()) > kMaxRasterPixels)
            return nothing();
        raster_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        if (raster_.isNull())
            return nothing();
        raster_.fill(Qt::transparent);
        rasterRect_ = QRectF(left, top, pixels.width() / scale, pixels.height() / scale);
        rasterScale_ = scale;
        rasterPhase_ = phase;
        from = 0;
    }
    if (from < pictures_.size()) {
        QPainter painter(&raster_);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.scale(scale, scale);
        // Applied to the points before the scale, so the rectangle's corner lands on pixel (0, 0).
        painter.translate(-rasterRect_.topLeft());
        for (qsizetype i = from; i < pictures_.size(); ++i)
            painter.drawPicture(0, 0, pictures_[i]);
    }
    rasterPictures_ = pictures_.size();
    if (covered)
        *covered = rasterRect_;
    return raster_;
}

}  // namespace notes
