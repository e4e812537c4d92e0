#include "ink/Highlighter.h"

#include "ink/PointMath.h"
#include "ink/RasterLayer.h"

#include <QColor>
#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace notes {

namespace {

QRectF pointBounds(std::span<const QPointF> points, qsizetype from, qsizetype last) {
    double left = points[size_t(from)].x();
    double right = left;
    double top = points[size_t(from)].y();
    double bottom = top;
    for (qsizetype i = from + 1; i <= last; ++i) {
        const QPointF p = points[size_t(i)];
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The band of one range, drawn at full strength on a painter.
class Band {
public:
    Band(QPainter& painter, std::span<const QPointF> points, const QColor& color, double width, qsizetype from,
         qsizetype last, const QRectF& bounds)
        : painter_(painter), points_(points), color_(color), width_(width), from_(from), last_(last),
          bounds_(bounds) {}

    void paint() {
        painter_.save();
        // The path range reaches past a cut so that the joins next to it are drawn as
        // in the neighbouring piece.
        const qsizetype start = from_ > 0 ? from_ - 1 : from_;
        const qsizetype end = last_ < count() - 1 ? std::min(last_ + 2, count() - 1) : last_;
        const qsizetype pathStart = from_ > 0 && cut(from_, true, start, end) ? start : from_;
        const qsizetype pathEnd = last_ < count() - 1 && cut(last_, false, start, end) ? end : last_;
        painter_.setRenderHint(QPainter::Antialiasing, true);

        QPainterPath path;
        path.moveTo(at(pathStart));
        bool longEnough = false;
        for (qsizetype i = pathStart + 1; i <= pathEnd; ++i) {
            path.lineTo(at(i));
            const QPointF d = at(i) - at(i - 1);
            if (pointDot(d, d) > 0.000001)
                longEnough = true;
        }
        if (longEnough) {
            QPen band(color_, width_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter_.strokePath(path, band);
            if (from_ == 0)
                squareCap(0, 1);
            if (last_ == count() - 1)
                squareCap(last_, -1);
        } else {
            const QPointF c = at(from_);
            painter_.fillRect(QRectF(c.x() - width_ / 2, c.y() - width_ / 2, width_, width_), color_);
        }
        painter_.restore();
    }

private:
    qsizetype count() const { return qsizetype(points_.size()); }
    QPointF at(qsizetype i) const { return points_[size_t(i)]; }

    // Clips to the half-plane on the range's side of the midpoint of segment k..k+1. No
    // cut when the segment is too short or the range folds back across the cut line.
    //
    // The clip is a region of whole device pixels: a pixel belongs to the side its centre
    // lies on, a centre exactly on the line to the piece after the cut. Both pieces test
    // the same line with opposite signs, so they meet exactly, without antialiased
    // seams (QPainter's clip paths are antialiased).
    bool cut(qsizetype k, bool forward, qsizetype start, qsizetype end) {
        if (k < 0 || k + 1 >= count())
            return false;
        const QPointF step = at(k + 1) - at(k);
        const double length = pointLength(step);
        if (!(length >= 0.001) || !std::isfinite(length))
            return false;
        const QPointF u = forward ? step / length : -step / length;
        const QPointF m = (at(k) + at(k + 1)) / 2.0;
        for (qsizetype i = from_ + 2; i < last_; ++i) {
            if (pointDot(at(i) - m, u) < -0.001)
                return false;
        }
        // On a picture recording, which may be replayed enlarged, the clip's pixels are
        // half units.
        const QPaintDevice* device = painter_.device();
        const bool recording = device != nullptr && device->devType() == QInternal::Picture;
        const double fine = recording ? 2.0 : 1.0;
        const QTransform toDevice = painter_.deviceTransform() * QTransform::fromScale(fine, fine);
        if (!toDevice.isInvertible())
            return false;
        // Where the piece can paint: its path range, its width around it.
        QRectF reach = pointBounds(points_, start, end);
        reach.adjust(-width_ - 2, -width_ - 2, width_ + 2, width_ + 2);
        QRectF area = toDevice.mapRect(reach);
        if (painter_.hasClipping())
            area &= toDevice.mapRect(painter_.clipBoundingRect());
        if (!recording && device != nullptr && device->width() > 0) {
            const double ratio = std::max(1.0, device->devicePixelRatioF());
            area &= QRectF(0, 0, device->width() * ratio, device->height() * ratio);
        }
        area &= QRectF(-(1 << 24), -(1 << 24), 1 << 25, 1 << 25);
        const QRect pixels = area.isValid() ? area.toAlignedRect() : QRect();
        if (pixels.height() > (1 << 16))
            return false;  // beyond any real device: painted uncut

        const QPointF mid = toDevice.map(m);
        const QPointF along = toDevice.map(at(k + 1)) - toDevice.map(at(k));
        const QPointF direction = forward ? along : -along;
        const auto inside = [&](int x, int y) {
            const double side = (x + 0.5 - mid.x()) * direction.x() + (y + 0.5 - mid.y()) * direction.y();
            return forward ? side >= 0 : side > 0;
        };
        QList<QRect> rows;
        for (int y = pixels.top(); y <= pixels.bottom() && !pixels.isEmpty(); ++y) {
            // The inside of a row is one run: find its ends by walking in from the
            // estimate of the crossing, testing pixels one by one.
            int left = pixels.left();
            int right = pixels.right();
            if (direction.x() != 0) {
                const double crossing =
                    mid.x() - (y + 0.5 - mid.y()) * direction.y() / direction.x() - 0.5;
                const int guess = int(std::clamp(std::floor(crossing), double(left) - 1, double(right) + 1));
                if (direction.x() > 0) {
                    left = std::max(left, guess - 1);
                    while (left <= right && !inside(left, y))
                        ++left;
                    while (left > pixels.left() && inside(left - 1, y))
                        --left;
                } else {
                    right = std::min(right, guess + 2);
                    while (right >= left && !inside(right, y))
                        --right;
                    while (right < pixels.right() && inside(right + 1, y))
                        ++right;
                }
            } else if (!inside(left, y)) {
                continue;
            }
            if (left <= right)
                rows.append(QRect(left, y, right - left + 1, 1));
        }
        QRegion region;
        region.setRects(rows.constData(), int(rows.size()));
        const QTransform world = painter_.worldTransform();
        painter_.setWorldTransform(toDevice.inverted() * world);
        painter_.setClipRegion(region, Qt::IntersectClip);
        painter_.setWorldTransform(world);
        return true;
    }

    // Squares the end at point k: steps from k by `step` to the first point apart from
    // it and covers the round cap with a square reaching half a width beyond k.
    void squareCap(qsizetype k, int step) {
        qsizetype j = k + step;
        while (j >= 0 && j < count() && pointLength(at(j) - at(k)) <= 0.001)
            j += step;
        if (j < 0 || j >= count())
            return;
        const QPointF d = at(k) - at(j);
        const QPointF u = d / pointLength(d);
        const QPointF nn = QPointF(-u.y(), u.x()) * (width_ / 2);
        const QPointF uu = u * (width_ / 2);
        QPainterPath cap;
        cap.moveTo(at(k) + nn);
        cap.lineTo(at(k) - nn);
        cap.lineTo(at(k) - nn + uu);
        cap.lineTo(at(k) + nn + uu);
        cap.closeSubpath();
        painter_.fillPath(cap, color_);
    }

    QPainter& painter_;
    std::span<const QPointF> points_;
    QColor color_;
    double width_;
    qsizetype from_;
    qsizetype last_;
    QRectF bounds_;
};

}  // namespace

void paintHighlighter(QPainter& canvas, std::span<const QPointF> points, const QColor& color, double width,
                      qsizetype from, std::optional<qsizetype> to) {
    const qsizetype count = qsizetype(points.size());
    if (count == 0 || !(width > 0) || !std::isfinite(width))
        return;
    from = std::max<qsizetype>(from, 0);
    const qsizetype last = std::min(to.value_or(count - 1), count - 1);
    if (last < from)
        return;
    const QRectF bounds = pointBounds(points, from, last);
    QColor full = color;
    full.setAlpha(255);
    if (color.alpha() >= 255) {
        Band(canvas, points, full, width, from, last, bounds).paint();
        return;
    }
    const double margin = 2 * width + 2;
    RasterLayer layer(canvas, bounds.adjusted(-margin, -margin, margin, margin));
    if (layer.isEmpty())
        return;
    Band(layer.painter(), points, full, width, from, last, bounds).paint();
    layer.drawOnto(canvas, color.alphaF());
}

}  // namespace notes
