#include "ink/LassoPathCache.h"

#include <QLineF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace notes {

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
            if (segments_ == 0)
                path_.moveTo(*lastPoint_);
            path_.lineTo(p);
        } else {
            dashPhase_ = dash(path_, *lastPoint_, p, dashPhase_);
        }
        lastPoint_ = p;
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

double LassoPathCache::dash(QPainterPath& path, QPointF from, QPointF to, double phase) {
    const double length = QLineF(from, to).length();
    if (length == 0 || !std::isfinite(length))
        return phase;
    const QPointF unit = (to - from) / length;
    double t = 0;
    while (t < length) {
        const bool on = phase < kDashOn - 1e-8;
        const double rest = (on ? kDashOn : kDashPeriod) - phase;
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
    segments_ = 0;
}

}  // namespace notes
