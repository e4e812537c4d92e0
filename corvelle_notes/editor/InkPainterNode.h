#pragma once

#include "corvelle_ui/canvas/CanvasNode.h"
#include "ink/InkPainter.h"

#include <QMetaObject>
#include <memory>

namespace notes {

class RepaintCounter;

// A node of the page canvas that paints a page's content through the ink engine's page
// painter, in page units over the page's size. With a repaint observable it repaints
// (itself alone) at every tick; otherwise only when its paint revision changes.
class InkPainterNode : public series::CanvasNode {
public:
    InkPainterNode(std::shared_ptr<const NotePage> page, InkPainterOptions options, RepaintCounter* repaint = nullptr);
    ~InkPainterNode() override;

    const InkPainter& painter() const { return *painter_; }
    // A painter for other content; the node repaints unless told that the new painter
    // draws the same.
    void setPainter(std::shared_ptr<const NotePage> page, InkPainterOptions options, bool repaint = true);
    void setRepaint(RepaintCounter* repaint);
    // A white sheet beneath the painted content (the page surface's fill).
    void setWhiteSheet(bool sheet) { sheet_ = sheet; }

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    std::unique_ptr<InkPainter> painter_;
    QSizeF size_;
    bool sheet_ = false;
    QMetaObject::Connection connection_;
    quint64 generation_ = 0;
};

}  // namespace notes
