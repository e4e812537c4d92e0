#pragma once

// The drafting aids over the page box ("drafting-aids"): one retained node per aid of the
// aid stack, bottom first, each painting its WritingAidPainter over the aid's bounds. A
// node repaints only when its painter's fields differ from the last ones. The layer takes
// no pointers: the editor's pointer handling grabs aids.

#include "corvelle_ui/canvas/CanvasNode.h"
#include "ink/WritingAidPainter.h"

#include <QColor>
#include <QList>
#include <QSizeF>

namespace notes {

class DraftingAidNode : public series::CanvasNode {
public:
    explicit DraftingAidNode(const WritingAidPainter& painter);

    // Takes the painter; repaints when it differs from the one held.
    void setPainter(const WritingAidPainter& painter);
    const WritingAidPainter& painter() const { return painter_; }

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    void place();

    WritingAidPainter painter_;
};

class DraftingAidLayer : public series::CanvasNode {
public:
    static constexpr const char* kKey = "drafting-aids";

    DraftingAidLayer();

    // The aids in drawing order, the page size, the display scale (page units to page box
    // units) and the theme's primary colour. Nodes are kept by position and repaint only
    // when their aid or the scale changed.
    void setAids(const QList<DraftingAid>& stack, QSizeF pageSize, double scale, const QColor& color);
    QList<DraftingAidNode*> aidNodes() const;
};

}  // namespace notes
