#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

namespace notes {

// The clip that hides the parts of a page object lying outside its page: the page's
// rectangle expressed in the object's own unrotated frame (origin at the top-left corner
// of its box) at a layout scale, so that it cuts along the page edge whatever the
// object's angle.
struct PageObjectClipper {
    QSizeF pageSize;
    QPointF position;  // the object's x, y
    QSizeF size;       // the object's width and height
    double angle = 0;  // radians
    double scale = 1;  // layout pixels per page unit

    QPainterPath getClip() const;
    // Whether the clip differs from the one an older clipper made.
    bool shouldReclip(const PageObjectClipper& old) const;
};

}  // namespace notes
