#include "editor/LassoPreviewNode.h"

#include "editor/EditorObservables.h"
#include "editor/EditorSelection.h"
#include "ink/LassoPreviewPainter.h"

namespace notes {

LassoPreviewNode::LassoPreviewNode() {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setRetained(true);
    setLive(true);
}

LassoPreviewNode::~LassoPreviewNode() { QObject::disconnect(connection_); }

void LassoPreviewNode::setLasso(EditorSelection* selection, QSizeF boxSize, double pageWidth,
                                std::function<bool()> isSolid, RepaintCounter* repaint) {
    selection_ = selection;
    boxSize_ = boxSize;
    pageWidth_ = pageWidth;
    isSolid_ = std::move(isSolid);
    if (repaint != repaint_) {
        QObject::disconnect(connection_);
        repaint_ = repaint;
        if (repaint_)
            connection_ = QObject::connect(repaint_, &RepaintCounter::changed, [this] {
                // Only a lasso being drawn grows with the live layer's ticks.
                if (selection_ && !selection_->lassoPath().isEmpty() && isSolid_ && isSolid_())
                    setPaintRevision(paintRevision() + 1);
            });
    }
    // A margin: the outline may run a little past the page's edge.
    setBounds(QRectF(QPointF(), boxSize).adjusted(-kMargin, -kMargin, kMargin, kMargin));
    // Every build may have changed the lasso or its style: the raster is painted anew while
    // a lasso is shown, and once more when it goes. Builds without one repaint nothing.
    const bool shows = selection_ && selection_->lassoPath().size() > 1;
    if (shows || showed_)
        setPaintRevision(paintRevision() + 1);
    showed_ = shows;
}

void LassoPreviewNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    if (!selection_)
        return;
    const EditorSelection* selection = selection_;
    LassoPreviewPainter preview(&selection_->lassoPath(), &selection_->lassoPathCache(), pageWidth_, isSolid_,
                                [selection] { return selection->movingSelection(); });
    preview.paint(painter, boxSize_);
}

}  // namespace notes
