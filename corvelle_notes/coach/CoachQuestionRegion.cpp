/*
 * Works out which part of a page a lasso question shows, at what scale, and builds the reduced
 * page to draw it from. The functions share no state: a region can be widened to a square, and the
 * square's side gives the render scale.
 */
#include "coach/CoachQuestionRegion.h"

#include <QPolygonF>
#include <boost/json/object.hpp>

#include <algorithm>
#include <cmath>

namespace notes {

QRectF coachQuestionRegion(const NotePage& page, const QList<QPointF>& lasso, const QRectF& selection) {
    QRectF area;
    // The comparisons are strict, so a selection of zero width or height falls back to the lasso.
    if (selection.left() < selection.right() && selection.top() < selection.bottom())
        area = selection;
    else if (lasso.size() < 3)
        return QRectF();
    else
        area = QPolygonF(lasso).boundingRect();
    const QRectF cut = area.intersected(QRectF(0, 0, page.width, page.height));
    // An area wholly off the page leaves nothing after the cut and gives the zero rectangle.
    return cut.isValid() ? cut : QRectF();
}

QRectF coachQuestionSquare(const QRectF& region) {
    const double side = std::max(region.width(), region.height());
    const QPointF centre = region.center();
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

double coachQuestionPixelRatio(const QRectF& square) {
    const double side = std::max(square.width(), square.height());
    // Written as a negation so that a NaN side also ends here.
    if (!(side > 0))
        return 2;
    // A side of 500 gives 4; 1600 would give 1.25 and is raised to 2; 100 would give 20 and is
    // lowered to 8.
    return std::clamp(2000 / side, 2.0, 8.0);
}

std::shared_ptr<NotePage> coachQuestionPage(const NotePage& page, const QList<int>& strokeIndices,
                                            const QSet<NoteTextPtr>& objects) {
    QList<InkPtr> ink;
    ink.reserve(strokeIndices.size());
    for (const int index : strokeIndices) {
        if (index >= 0 && index < page.ink.size())
            ink.append(page.ink[index]);
    }
    QList<NoteTextPtr> texts;
    // Walks the page's list because a QSet has no order of its own.
    for (const NoteTextPtr& object : page.texts) {
        if (objects.contains(object))
            texts.append(object);
    }
    QList<DrawingLayer> layers;
    layers.reserve(page.drawingLayers.size());
    for (const DrawingLayer& layer : page.drawingLayers)
        layers.append(DrawingLayer::fromJson(layer.toJson()));
    return std::make_shared<NotePage>(NotePageOptions{
        .id = page.id,
        .paper = page.paper,
        .ruleSpacing = page.ruleSpacing,
        .ruleWidth = page.ruleWidth,
        .ruleColor = page.ruleColor,
        .width = page.width,
        .height = page.height,
        .image = page.image,
        .pdfPage = page.pdfPage,
        .ink = std::move(ink),
        .texts = std::move(texts),
        .drawingLayers = std::move(layers),
    });
}

}  // namespace notes
