#pragma once

#include "editor/CommentPlacement.h"

#include "corvelle_ui/canvas/CanvasNode.h"

#include <QColor>
#include <QList>
#include <QPainterPath>

namespace notes {

// The lines from what each placed comment points at to its card in the margin: out of the
// target horizontally to 8 pixels beyond the page edge, along the margin, and into the card;
// each line is 1.2 px wide in the comment colour at 65 % opacity, with a dot of radius 3 in the colour
// itself at the page end. One node over the whole page box, in its pixels (the placed
// rectangles already times the page scale), so the sizes follow the zoom but not the page
// scale. Takes no pointers.
class CommentConnectors : public series::CanvasNode {
public:
    static constexpr double kLineWidth = 1.2;
    static constexpr double kBend = 8;
    static constexpr double kDotRadius = 3;
    static constexpr double kLineOpacity = 0.65;

    CommentConnectors();

    // The placed comments in page-box pixels and the page's width and height in them.
    void setComments(QList<PlacedComment> comments, QSizeF pageSize);
    const QList<PlacedComment>& comments() const { return comments_; }

    // The line of one placed comment (start at the page end) and its two colours.
    static QPainterPath connectorPath(const PlacedComment& placed, double pageWidth);
    static QPointF connectorStart(const PlacedComment& placed);
    static QColor lineColor(quint32 argb);
    static QColor dotColor(quint32 argb);

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    QList<PlacedComment> comments_;
    QList<quint32> colors_;
    QSizeF pageSize_;
};

}  // namespace notes
