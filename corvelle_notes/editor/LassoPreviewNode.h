#pragma once

// The lasso over the page box ("lasso-preview"): a retained node of its own that paints
// the editor's lasso through LassoPreviewPainter, again at every live tick (the lasso
// growing) and every build, never taking pointers.

#include "corvelle_ui/canvas/CanvasNode.h"

#include <QMetaObject>
#include <QSizeF>

#include <functional>

namespace notes {

class EditorSelection;
class RepaintCounter;

class LassoPreviewNode : public series::CanvasNode {
public:
    static constexpr const char* kKey = "lasso-preview";
    static constexpr double kMargin = 64;

    LassoPreviewNode();
    ~LassoPreviewNode() override;

    // The selection whose lasso it paints, the page box's size, the page's width in page
    // units, whether the lasso is being drawn, and the tick of the live layer.
    void setLasso(EditorSelection* selection, QSizeF boxSize, double pageWidth, std::function<bool()> isSolid,
                  RepaintCounter* repaint);

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    EditorSelection* selection_ = nullptr;
    QSizeF boxSize_;
    double pageWidth_ = 0;
    std::function<bool()> isSolid_;
    RepaintCounter* repaint_ = nullptr;
    QMetaObject::Connection connection_;
    // The last build drew a lasso.
    bool showed_ = false;
};

}  // namespace notes
