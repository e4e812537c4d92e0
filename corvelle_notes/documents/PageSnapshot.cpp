// The page copies that renders work on: the bounded copy of a whiteboard and the frozen
// copy of a page whose render waits in a queue.

#include "documents/RenderNotePage.h"

#include "documents/CoveringSquare.h"

#include <QRectF>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// Grows the bounds to include the rectangle (bounds start as none).
void include(std::optional<QRectF>& bounds, const QRectF& square) {
    if (!bounds) {
        bounds = square;
        return;
    }
    // Worked out by minimum and maximum, so a square of no size still counts: the point of a
    // zero-width stroke gives a 0 by 0 rectangle, which QRectF::united would treat as null and
    // leave out.
    const double left = std::min(bounds->left(), square.left());
    const double top = std::min(bounds->top(), square.top());
    const double right = std::max(bounds->right(), square.right());
    const double bottom = std::max(bounds->bottom(), square.bottom());
    bounds = QRectF(QPointF(left, top), QPointF(right, bottom));
}

}  // namespace

// The side is the diagonal of the object's box, so the square holds the box at whatever angle it
// is turned about its centre. A 30 by 40 box at (0, 0) has its centre at (15, 20) and gives a
// square of side 50 from (-10, -5).
QRectF coveringSquare(const NoteText& object) {
    const double side = std::hypot(object.width, object.height);
    const QPointF centre(object.x + object.width / 2, object.y + object.height / 2);
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

// A null page or one that is no whiteboard comes back as the same pointer, not a copy. A
// whiteboard becomes a new page of fixed size, with its visible content moved to the origin and
// scaled down if it is large.
std::shared_ptr<const NotePage> boardSnapshot(std::shared_ptr<const NotePage> page) {
    if (!page || !page->whiteboard)
        return page;
    std::optional<QRectF> bounds;
    for (const InkPtr& stroke : page->ink) {
        if (!page->isVisible(*stroke))
            continue;
        const double side = 2 * stroke->width();
        for (const QPointF& point : stroke->points)
            include(bounds, QRectF(point.x() - side / 2, point.y() - side / 2, side, side));
    }
    for (const NoteTextPtr& object : page->texts) {
        if (page->isVisible(*object))
            include(bounds, coveringSquare(*object));
    }
    // The margin makes both sides at least 80, so the division is never by zero. A board with
    // nothing visible becomes 880 by 680 with d = 1; content 3920 wide becomes 4000 with its
    // margins, so d = 0.5.
    const QRectF b = (bounds ? *bounds : QRectF(0, 0, 800, 600)).adjusted(-40, -40, 40, 40);
    const double d = std::min(1.0, 2000 / std::max(b.width(), b.height()));

    NotePagePtr copy = page->copyWithoutInk();
    copy->whiteboard = false;
    copy->width = std::max(1.0, b.width() * d);
    copy->height = std::max(1.0, b.height() * d);
    copy->ruleSpacing = std::max(8.0, page->ruleSpacing * d);
    copy->ruleWidth = page->ruleWidth * d;

    const QPointF origin = b.topLeft();
    copy->ink.reserve(page->ink.size());
    // Hidden strokes are copied too and keep their layer, though they did not count for the bounds
    // and may lie outside the page. Points and width are scaled; pressures and nibs pass through
    // as they are.
    for (const InkPtr& stroke : page->ink) {
        QList<QPointF> points;
        points.reserve(stroke->points.size());
        for (const QPointF& point : stroke->points)
            points.append((point - origin) * d);
        copy->ink.append(std::make_shared<Ink>(std::move(points), stroke->color(), stroke->width() * d,
                                               InkOptions{.z = stroke->z(),
                                                          .layerId = stroke->layerId(),
                                                          .penStyle = stroke->penStyle(),
                                                          .smooth = stroke->smooth(),
                                                          .linePattern = stroke->linePattern(),
                                                          .pressures = stroke->pressures.items(),
                                                          .nibs = stroke->nibs.items(),
                                                          .marker = stroke->marker(),
                                                          .cover = stroke->cover(),
                                                          .revealed = stroke->revealed()}));
    }
    // These objects are changed in place, which relies on copyWithoutInk giving the copy text
    // objects of its own.
    for (const NoteTextPtr& object : copy->texts) {
        object->x = (object->x - origin.x()) * d;
        object->y = (object->y - origin.y()) * d;
        object->width *= d;
        object->height *= d;
        object->fontSize *= d;
        object->strokeWidth *= d;
    }
    return copy;
}

NotePagePtr previewPageSnapshot(const NotePage& page) {
    NotePagePtr copy = page.copyWithoutInk();
    // The same stroke objects in a list of the copy's own.
    copy->ink = QList<InkPtr>(page.ink.cbegin(), page.ink.cend());
    return copy;
}

}  // namespace notes
