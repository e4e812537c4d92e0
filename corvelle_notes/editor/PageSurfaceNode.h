#pragma once

#include "editor/InkPainterNode.h"

#include "ink/PaperShadow.h"
#include "model/NotePage.h"

namespace notes {

// A hash of what the paper of a page shows: pattern, rules, whiteboard, background image
// and PDF page. The page surface repaints only when it changes.
quint64 paperHash(const NotePage& page);

// The page surface: a white sheet with the page's paper (a background photo or a PDF page
// lies in nodes of their own right above it), keyed "page-canvas", kept as a repaint
// boundary whose revision is the paper hash. It takes the pointers that no layer above it
// takes (the page-level handlers of the canvas), anywhere within its bounds (the page).
class PageSurfaceNode : public InkPainterNode {
public:
    static constexpr const char* kKey = "page-canvas";

    explicit PageSurfaceNode(const NotePagePtr& page);

    // The page of this build, in page units; draws again only when its paper changed
    // (or another page object came with the same paper, which draws the same).
    void setPage(const NotePagePtr& page);
    quint64 paperRevision() const { return paperHash_; }

    // The background photo's largest decode on its longer side.
    static constexpr int kMaxPhotoSide = 4096;

private:
    static InkPainterOptions paperOptions();
    quint64 paperHash_ = 0;
};

// The soft shadow under the page box, in page-box pixels; ignores pointers.
class PaperShadowNode : public series::CanvasNode {
public:
    PaperShadowNode();
    void setBox(const QRectF& box);
    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

private:
    QRectF box_;
    PaperShadow shadow_;
};

}  // namespace notes
