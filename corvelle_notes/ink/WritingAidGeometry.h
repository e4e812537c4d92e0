#pragma once

#include "model/DraftingAid.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace notes {

// Where a stroke segment first meets an aid's edge.
struct AidCrossing {
    int edge = 0;
    QPointF point;  // page point
    double t = 0;   // fraction along the segment
};

// The shape of one drafting aid in page units: hit tests, nearest edge points and
// crossings. Built from an aid's kind, reference point, length and angle.
//
// The aid frame has its origin at `center`, x along `angle`, y a quarter turn clockwise
// from it; a positive angle turns clockwise on screen because the page's y points down.
// Ruler: measuring edge (0, 0) -> (length, 0), body below it. Protractor: half disc of
// radius length above the base line. Compass: needle at the origin, pencil point at
// (length, 0). Set squares: right angle at the origin, legs along +x and -y.
class WritingAidGeometry {
public:
    // The scale length of the ruler as designed: 150 mm at 96 units per inch.
    static constexpr double kRulerDesignLength = 566.9291338582677;
    static constexpr double kBoundsGrowth = 32;

    WritingAidGeometry(QString kind, QPointF center, double length, double angle);
    static WritingAidGeometry of(const DraftingAid& aid);

    const QString& kind() const { return kind_; }
    QPointF center() const { return center_; }
    double length() const { return length_; }
    double angle() const { return angle_; }
    bool isSetSquare() const;

    QPointF global(QPointF local) const;
    QPointF local(QPointF page) const;

    // Multiple of the design size of the ruler body.
    double rulerScale() const { return length_ / kRulerDesignLength; }
    double rulerHeight() const { return 64 * rulerScale(); }
    // The ruler body in the aid frame, overhanging the scale at both ends.
    QRectF rulerRect() const;
    // The set square's corners in the aid frame: right angle, horizontal end, vertical end.
    QList<QPointF> triangle() const;
    // 1 / sqrt 3 for the 30/60 set square, else 1: the vertical leg's share of the length.
    double triangleRatio() const;
    // The page rectangle holding the aid, grown by kBoundsGrowth on every side.
    QRectF bounds() const;
    // The numbered straight edges in the aid frame (none for a compass).
    QList<QLineF> straightEdges() const;
    // Number of edges that onEdge and closestEdge know.
    int edgeCount() const;

    QPointF onEdge(QPointF page, int edge) const;
    int closestEdge(QPointF page) const;
    // The nearest point of the aid's outline.
    QPointF edge(QPointF page) const;
    bool contains(QPointF page, double slop) const;
    std::optional<AidCrossing> crossing(QPointF from, QPointF to) const;

    // The compass's hinge in the aid frame.
    QPointF compassHinge() const { return {0.46 * length_, -0.8 * length_}; }

    friend bool operator==(const WritingAidGeometry&, const WritingAidGeometry&) = default;

private:
    QPointF onEdgeLocal(QPointF q, int edge) const;

    QString kind_;
    QPointF center_;
    double length_;
    double angle_;
    double cos_;
    double sin_;
};

}  // namespace notes
