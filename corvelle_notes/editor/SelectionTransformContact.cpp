/*
 * Carries one drag of a selection control from press to end, with the selection doing the actual
 * transforms. Move and resize work from the step between samples, rotation from the pointer's
 * point itself. begin() has to come first, since it claims the pointer, takes the checkpoint
 * before anything changes and sets the point the first step is measured from.
 */
#include "editor/SelectionTransformContact.h"

#include "ink/WritingGeometry.h"

#include <cmath>

namespace notes {

SelectionTransformContact::SelectionTransformContact(SelectionTransformContactView view, SelectionControl control,
                                                     qint64 pointer)
    : view_(std::move(view)), control_(control), pointer_(pointer) {}

void SelectionTransformContact::begin(const ContactStart& start) {
    view_.selection.beginSelectionDrag(pointer_);
    view_.selection.checkpoint();
    last_ = start.point;
    if (control_.kind == SelectionControl::Kind::rotate)
        view_.selection.beginRotation(start.point);
}

void SelectionTransformContact::move(const PointerSample& sample) {
    const QPointF point = sample.point;
    if (ended_ || !last_)
        return;
    // Each move carries the pointer's step since the one before, applied or not.
    const QPointF d = point - *last_;
    // Updated before the two-touch check, so travel made with two fingers down is dropped and does
    // not arrive as one jump later.
    last_ = point;
    if (view_.twoTouches && view_.twoTouches())
        return;
    const std::optional<QRectF> rect = view_.selection.selectionRect();
    switch (control_.kind) {
    case SelectionControl::Kind::move:
        if (rect) {
            // Steps add up on the unsnapped frame, so a snap cannot swallow slow movement: from x
            // 100, two steps of 3 try 103 and then 106, even if 103 was pulled back to 100.
            unsnapped_ = (unsnapped_ ? *unsnapped_ : *rect).translated(d);
            view_.selection.transformSelection(snapped(*unsnapped_));
        }
        break;
    case SelectionControl::Kind::resize:
        if (rect)
            view_.selection.transformSelection(EditorSelection::resizedRect(*rect, control_.dx, control_.dy, d));
        break;
    case SelectionControl::Kind::rotate:
        view_.selection.rotateToward(point);
        break;
    }
}

QRectF SelectionTransformContact::snapped(const QRectF& frame) const {
    if (!view_.snap)
        return frame;
    // The least pull in each direction over the corners and the centre.
    const QList<QPointF> points{frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight(),
                                frame.center()};
    return frame.translated(leastSnapPull(points, view_.snap(points)));
}

void SelectionTransformContact::up(const PointerSample&) { end(); }

void SelectionTransformContact::cancel() { end(); }

void SelectionTransformContact::end() {
    // A lift and a cancel may both arrive; only the first ends the drag and saves.
    if (ended_)
        return;
    ended_ = true;
    view_.selection.endSelectionDrag(pointer_);
    view_.selection.persist();
}

}  // namespace notes
