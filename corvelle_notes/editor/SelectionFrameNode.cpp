/*
 * Caches the selection's rectangle as a frame with four corner handles, in page-box coordinates,
 * and paints them. refresh() works out the geometry from the selection, the page scale and the
 * host's zoom, and runs again on a new selection or a view change. paint() draws the cached
 * rectangles but asks the selection afresh whether the border shows.
 */
#include "editor/SelectionFrameNode.h"

#include "editor/EditorSelection.h"

#include "corvelle_ui/canvas/CanvasHost.h"

#include <QPainter>

namespace notes {

SelectionFrameNode::SelectionFrameNode() { setPointerPolicy(series::PointerPolicy::Ignore); }

// The lambda connected in hostChanged() captures `this` without a context object, so the
// connection has to be cut before the node goes.
SelectionFrameNode::~SelectionFrameNode() { QObject::disconnect(viewConnection_); }

void SelectionFrameNode::hostChanged() {
    QObject::disconnect(viewConnection_);
    viewConnection_ = {};
    if (host())
        viewConnection_ = QObject::connect(host(), &series::CanvasHost::viewTransformChanged, [this] { refresh(); });
}

// The sizes are divided by the result, so no host or a zoom of zero or less gives 1.
double SelectionFrameNode::zoom() const { return host() && host()->zoom() > 0 ? host()->zoom() : 1.0; }

bool SelectionFrameNode::borderShown() const { return shown_ && selection_ && !selection_->movingSelection(); }

void SelectionFrameNode::setSelection(const EditorSelection* selection, double pageScale, QColor primary) {
    selection_ = selection;
    pageScale_ = pageScale;
    primary_ = primary;
    refresh();
}

void SelectionFrameNode::refresh() {
    shown_ = selection_ && selection_->controlsShown();
    handles_.clear();
    if (!shown_) {
        frame_ = QRectF();
        setBounds(QRectF());
        markNeedsPaint();
        return;
    }
    const double z = zoom();
    // Dividing by the zoom cancels the view's scaling: at zoom 2 a hit side of 44 becomes 22
    // page-box units.
    const double a = EditorSelection::kHandleHit / z;
    const double m = EditorSelection::kHandleMark / z;
    // Needs a selection rectangle whenever controlsShown() is true.
    const QRectF r = *selection_->selectionRect();
    frame_ = QRectF(r.topLeft() * pageScale_, r.size() * pageScale_);
    static const int corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (const auto& corner : corners) {
        const QPointF at(corner[0] >= 0 ? frame_.right() : frame_.left(),
                         corner[1] >= 0 ? frame_.bottom() : frame_.top());
        handles_.append(Handle{EditorSelection::resizeKey(corner[0], corner[1]), corner[0], corner[1],
                               QRectF(at.x() - a / 2, at.y() - a / 2, a, a),
                               QRectF(at.x() - m / 2, at.y() - m / 2, m, m)});
    }
    // The hit squares are centred on the corners, so half of each side reaches outside the frame.
    setBounds(frame_.adjusted(-a / 2, -a / 2, a / 2, a / 2));
    markNeedsPaint();
}

void SelectionFrameNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    if (!shown_)
        return;
    const double z = zoom();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (borderShown()) {
        painter.setPen(QPen(primary_, 1 / z));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame_);
    }
    painter.setPen(QPen(primary_, 1 / z));
    painter.setBrush(Qt::white);
    for (const Handle& handle : std::as_const(handles_))
        painter.drawRoundedRect(handle.mark, 2 / z, 2 / z);
    painter.restore();
}

}  // namespace notes
