#include "editor/SelectionTransformContact.h"

#include "ink/WritingGeometry.h"

#include <cmath>

namespace notes {

SelectionTransformContact::SelectionTransformContact(EditorSelection& selection, SelectionControl control,
                                                     qint64 pointer, std::function<bool()> twoTouches,
                                                     Snap snap)
    : selection_(selection),
      control_(control),
      pointer_(pointer),
      twoTouches_(std::move(twoTouches)),
      snap_(std::move(snap)) {}

void SelectionTransformContact::begin(const ContactStart& start) {
    selection_.beginSelectionDrag(pointer_);
    selection_.checkpoint();
    last_ = start.point;
    if (control_.kind == SelectionControl::Kind::rotate)
        selection_.beginRotation(start.point);
}

void SelectionTransformContact::move(const PointerSample& sample) {
    const QPointF point = sample.point;
    if (ended_ || !last_)
        return;
    // Each move carries the pointer's step since the one before, applied or not.
    const QPointF d = point - *last_;
    last_ = point;
    if (twoTouches_ && twoTouches_())
        return;
    const std::optional<QRectF> rect = selection_.selectionRect();
    switch (control_.kind) {
    case SelectionControl::Kind::move:
        if (rect) {
            unsnapped_ = (unsnapped_ ? *unsnapped_ : *rect).translated(d);
            selection_.transformSelection(snapped(*unsnapped_));
        }
        break;
    case SelectionControl::Kind::resize:
        if (rect)
            selection_.transformSelection(EditorSelection::resizedRect(*rect, control_.dx, control_.dy, d));
        break;
    case SelectionControl::Kind::rotate:
        selection_.rotateToward(point);
        break;
    }
}

QRectF SelectionTransformContact::snapped(const QRectF& frame) const {
    if (!snap_)
        return frame;
    // The least pull in each direction over the corners and the centre.
    const QList<QPointF> points{frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight(),
                                frame.center()};
    return frame.translated(leastSnapPull(points, snap_(points)));
}

void SelectionTransformContact::up(const PointerSample&) { end(); }

void SelectionTransformContact::cancel() { end(); }

void SelectionTransformContact::end() {
    if (ended_)
        return;
    ended_ = true;
    selection_.endSelectionDrag(pointer_);
    selection_.persist();
}

}  // namespace notes
