#pragma once

#include "model/GeometryClip.h"

#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace notes {

// The outline of a shape object in its box, painted filled or stroked in the object's
// colour and stroke width, cut by the object's clip polygons (fractions of the box).
// Immutable once built.
//
// Shape kinds: "ellipse", "rectangle", "rounded", "heart", "rightTriangle",
// "trapezoid", "parallelogram", "cross", "doubleArrow", "chevron", "speech", "cloud",
// "cylinder", "document", "arrow", the regular polygons "triangle", "diamond",
// "pentagon", "hexagon", "heptagon", "octagon", and the stars "star4", "star6", "star".
// Any other kind is a regular decagon (a five-pointed star when it begins with "star").
class NoteShapePainter {
public:
    NoteShapePainter(QString shape, QList<GeometryClip> clips, bool filled, double strokeWidth, quint32 color);

    const QString& shape() const { return shape_; }
    const QList<GeometryClip>& clips() const { return clips_; }
    bool filled() const { return filled_; }
    double strokeWidth() const { return strokeWidth_; }
    quint32 color() const { return color_; }

    // The margin between the box and the rectangle every outline is drawn in.
    static double inset(double strokeWidth);
    // The rectangle every outline of a box of this size is drawn in.
    QRectF outlineRect(QSizeF size) const;
    // The closed outline in a box of this size, origin at the box's top-left corner.
    QPainterPath outline(QSizeF size) const;
    // The top ellipse of a cylinder, drawn in addition to its outline.
    QRectF cylinderTop(QSizeF size) const;

    void paint(QPainter& canvas, QSizeF size) const;

    // Every clip allows the point (box units) for this box size.
    bool allows(QPointF point, QSizeF size) const;

    // Vertex count of the regular polygon or star of a kind; 0 for the kinds drawn
    // otherwise.
    static int polygonVertices(const QString& shape);

private:
    QString shape_;
    QList<GeometryClip> clips_;
    bool filled_;
    double strokeWidth_;
    quint32 color_;
};

}  // namespace notes
