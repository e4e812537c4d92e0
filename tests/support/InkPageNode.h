#pragma once

// A canvas node that paints a note page through the ink layer's painter, at the page's
// own size, for benchmarks and gallery scenes of the canvas host.

#include "corvelle_ui/canvas/CanvasNode.h"
#include "ink/InkPainter.h"
#include "model/NotePage.h"

#include <QPainter>

#include <memory>

namespace testing_support {

class InkPageNode : public series::CanvasNode {
public:
    // `whiteSheet`: a white sheet beneath the paper, when the options draw the paper.
    InkPageNode(std::shared_ptr<const notes::NotePage> page, notes::InkPainterOptions options,
                bool whiteSheet = false)
        : size_(page->width, page->height),
          sheet_(whiteSheet && options.drawPaper),
          painter_(std::move(page), std::move(options)) {
        setBounds(QRectF(QPointF(), size_));
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override {
        if (sheet_)
            painter.fillRect(bounds(), Qt::white);
        painter_.paint(painter, size_);
    }

private:
    QSizeF size_;
    bool sheet_;
    notes::InkPainter painter_;
};

}  // namespace testing_support
