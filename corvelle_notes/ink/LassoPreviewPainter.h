#pragma once

// Paints the lasso over the page box: solid while it is drawn, dashed and closed around
// the selection afterwards, nothing while a selection control holds a pointer. The points
// are the editor's own lasso list, read at every paint through the editor's cache, so a
// paint adds only the new points; the dashed closing segment is the only part built anew
// each time.

#include "ink/LassoPathCache.h"

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <functional>

class QPainter;

namespace notes {

class LassoPreviewPainter {
public:
    LassoPreviewPainter(const QList<QPointF>* points, LassoPathCache* cache, double pageWidth,
                        std::function<bool()> isSolid, std::function<bool()> isHidden);

    // Paints on a canvas of the page box's size (page units scaled to its width).
    void paint(QPainter& painter, QSizeF size);
    bool shouldRepaint() const { return true; }

private:
    const QList<QPointF>* points_;
    LassoPathCache* cache_;
    double pageWidth_;
    std::function<bool()> isSolid_;
    std::function<bool()> isHidden_;
};

}  // namespace notes
