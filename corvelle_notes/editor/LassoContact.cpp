/*
 * Draws a lasso while the pointer moves and turns it into a selection at the lift. The constructor
 * and move() keep the path and its bounding rectangle in the shared EditorSelection; up() reads
 * that path back, tests the current page's strokes and objects against it, and replaces the
 * lasso's rectangle with the bounds of what was selected.
 */
#include "editor/LassoContact.h"

#include "editor/EditorDocument.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTools.h"
#include "ink/InkHitTest.h"
#include "ink/InkRenderBounds.h"
#include "model/NoteText.h"

#include <QPolygonF>

#include <algorithm>

namespace notes {

LassoContact::LassoContact(LassoContactView view, const ContactStart& start) : view_(view) {
    EditorSelection& selection = view_.selection;
    selection.clear();
    selection.setLassoPath({start.point});
    selection.setSelectionRect(QRectF(start.point, QSizeF(0, 0)));
}

void LassoContact::move(const PointerSample& sample) {
    const QPointF p = sample.point;
    EditorSelection& selection = view_.selection;
    selection.addLassoPoint(p);
    const QRectF rect = selection.selectionRect().value_or(QRectF(p, QSizeF(0, 0)));
    // Grown by hand because QRectF::united ignores a null rectangle, and the first one has zero
    // size: the start point would be lost. From (10, 10), a move to (4, 20) gives (4, 10) to (10,
    // 20).
    selection.setSelectionRect(QRectF(QPointF(std::min(rect.left(), p.x()), std::min(rect.top(), p.y())),
                                      QPointF(std::max(rect.right(), p.x()), std::max(rect.bottom(), p.y()))));
}

void LassoContact::up(const PointerSample&) {
    EditorSelection& selection = view_.selection;
    // The lasso selects what it encloses or touches.
    const QList<QPointF> lassoPath = selection.lassoPath();
    if (lassoPath.size() < 2)
        return;
    const NotePagePtr current = view_.document.page();
    const QPolygonF polygon(lassoPath);
    // The touch tests get a closed outline, so the edge from the last point back to the first
    // counts too.
    QList<QPointF> outline = lassoPath;
    outline.append(lassoPath.first());
    // A perfectly straight lasso has bounds without width or height, which intersect nothing; the
    // small margin keeps it usable.
    const QRectF area = polygon.boundingRect().adjusted(-0.01, -0.01, 0.01, 0.01);
    QSet<int> inks;
    QSet<NoteTextPtr> texts;
    if (selection.lassoFilter().contains(QStringLiteral("ink")) && current->canWrite()) {
        for (qsizetype i = 0; i < current->ink.size(); ++i) {
            const InkPtr& ink = current->ink[i];
            if (ink->layerId() != current->activeLayerId)
                continue;
            // Half the stroke's width plus 4 units of slack: a stroke 6 wide grows by 7 on each
            // side. This cheap test spares distant strokes the point-by-point one.
            const double grow = ink->width() / 2 + 4;
            if (!inkSampleBounds(ink).adjusted(-grow, -grow, grow, grow).intersects(area))
                continue;
            const bool inside = std::all_of(ink->points.begin(), ink->points.end(),
                                            [&](QPointF p) { return polygon.containsPoint(p, Qt::OddEvenFill); });
            if (inside || lassoTouchesInk(outline, ink))
                inks.insert(int(i));
        }
    }
    for (const NoteTextPtr& object : current->texts) {
        if (!selection.lassoFilter().contains(EditorSelection::kindOf(*object)) || !current->canEdit(*object))
            continue;
        // An object counts as enclosed by its centre alone, whereas a stroke needs all its points
        // inside.
        if (polygon.containsPoint(object->visibleCenter(), Qt::OddEvenFill) || lassoTouchesText(outline, *object))
            texts.insert(object);
    }
    // The rectangle is read after the group step, so it covers whatever that step adds. With
    // nothing selected it falls back to the lasso's own bounds, and the hand is chosen all the
    // same.
    selection.select(std::move(inks), std::move(texts));
    selection.expandWritingGroup();
    selection.setSelectionRect(selection.selectedBounds().value_or(polygon.boundingRect()));
    selection.setSelectionAngle(0);
    view_.tools.setTool(Tool::hand);
}

}  // namespace notes
