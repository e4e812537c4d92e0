#pragma once

#include "ink/NoteShapePainter.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

namespace notes {

// The hit test of the region wrapped around a page object's content: for a shape it
// lets a pointer through to the content only near the painted outline (within
// `tolerance` + half the stroke width), so that a tap inside a shape's box but away
// from its line falls through to whatever lies below; the fill plays no part. Without a
// painter it is the ordinary test of a box with one child.
//
// The outline is sampled every 2 units along each contour and kept until the box size,
// shape kind or stroke width changes; a new painter or tolerance keeps the samples.
class ShapeOutlineHitBox {
public:
    ShapeOutlineHitBox(std::optional<NoteShapePainter> painter, double tolerance);

    const std::optional<NoteShapePainter>& painter() const { return painter_; }
    void setPainter(std::optional<NoteShapePainter> painter) { painter_ = std::move(painter); }
    double tolerance() const { return tolerance_; }
    void setTolerance(double tolerance) { tolerance_ = tolerance; }

    // `childHit` is asked only when the position lies inside the box and, with a
    // painter, near the outline and allowed by every clip.
    bool hitTest(QPointF position, QSizeF size, const std::function<bool(QPointF)>& childHit);

    // How often the samples were built (for callers watching the cost).
    int sampleBuilds() const { return sampleBuilds_; }
    const QList<QList<QPointF>>& samples() const { return samples_; }

private:
    bool boxHit(QPointF position, QSizeF size, const std::function<bool(QPointF)>& childHit) const;
    void buildSamples(QSizeF size);

    std::optional<NoteShapePainter> painter_;
    double tolerance_;
    QList<QList<QPointF>> samples_;
    std::optional<QSizeF> sampledSize_;
    QString sampledShape_;
    double sampledStrokeWidth_ = 0;
    int sampleBuilds_ = 0;
};

}  // namespace notes
