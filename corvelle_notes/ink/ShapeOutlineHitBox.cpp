/*
 * Decides whether a pointer position reaches the content of a page object. With a painter, the
 * position must pass the painter's own check, then lie near the sampled outline, and finally pass
 * the box and child test. The samples are cached between calls and rebuilt inside the hit test
 * when their key no longer matches.
 */
#include "ink/ShapeOutlineHitBox.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace notes {
namespace {

constexpr double kSampleStep = 2;

double segmentDistance(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // Repeated points give a segment of no length, which would make the division below fail.
    if (length2 == 0) return QLineF(p, a).length();
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
    return QLineF(p, a + ab * t).length();
}

// Points every kSampleStep along the polyline, then its end.
QList<QPointF> sampleContour(const QPolygonF& contour) {
    QList<QPointF> samples;
    if (contour.isEmpty()) return samples;
    double total = 0;
    for (qsizetype i = 1; i < contour.size(); ++i) total += QLineF(contour[i - 1], contour[i]).length();
    qsizetype segment = 1;
    double segmentStart = 0;  // arc length at contour[segment - 1]
    for (double at = 0; at < total; at += kSampleStep) {
        // Moves on to the segment that holds this arc length. A contour of length 5 is sampled at
        // 0, 2 and 4, then at its end. A single point has no length, so the loop never runs and no
        // second point is read.
        while (segment < contour.size() - 1 &&
               segmentStart + QLineF(contour[segment - 1], contour[segment]).length() < at) {
            segmentStart += QLineF(contour[segment - 1], contour[segment]).length();
            ++segment;
        }
        const QLineF line(contour[segment - 1], contour[segment]);
        const double length = line.length();
        samples.append(length > 0 ? line.pointAt(std::clamp((at - segmentStart) / length, 0.0, 1.0)) : line.p1());
    }
    samples.append(contour.last());
    return samples;
}

}  // namespace

ShapeOutlineHitBox::ShapeOutlineHitBox(std::optional<NoteShapePainter> painter, double tolerance)
    : painter_(std::move(painter)), tolerance_(tolerance) {}

bool ShapeOutlineHitBox::boxHit(QPointF position, QSizeF size, const std::function<bool(QPointF)>& childHit) const {
    // The left and top edges belong to the box, the right and bottom edges do not. Without a child
    // callback, being inside is enough.
    const bool inside = position.x() >= 0 && position.y() >= 0 && position.x() < size.width() &&
                        position.y() < size.height();
    return inside && (!childHit || childHit(position));
}

// Needs a painter, which the hit test has checked. The size, shape and stroke width stored here
// are the key that the next hit test compares.
void ShapeOutlineHitBox::buildSamples(QSizeF size) {
    QPainterPath path = painter_->outline(size);
    // The cylinder's top ellipse is added as a further contour, so its whole rim can be hit.
    if (painter_->shape() == QLatin1String("cylinder")) path.addEllipse(painter_->cylinderTop(size));
    samples_.clear();
    for (const QPolygonF& contour : path.toSubpathPolygons()) samples_.append(sampleContour(contour));
    sampledSize_ = size;
    sampledShape_ = painter_->shape();
    sampledStrokeWidth_ = painter_->strokeWidth();
    ++sampleBuilds_;
}

bool ShapeOutlineHitBox::hitTest(QPointF position, QSizeF size, const std::function<bool(QPointF)>& childHit) {
    if (!painter_) return boxHit(position, size, childHit);
    if (!painter_->allows(position, size)) return false;
    if (!sampledSize_ || *sampledSize_ != size || sampledShape_ != painter_->shape() ||
        sampledStrokeWidth_ != painter_->strokeWidth()) {
        buildSamples(size);
    }
    const double reach = tolerance_ + painter_->strokeWidth() / 2;
    for (const QList<QPointF>& contour : samples_) {
        for (qsizetype i = 1; i < contour.size(); ++i) {
            // The first segment in reach settles the answer: a position near the line but outside
            // the box is still refused.
            if (segmentDistance(position, contour[i - 1], contour[i]) <= reach) return boxHit(position, size, childHit);
        }
    }
    return false;
}

}  // namespace notes
