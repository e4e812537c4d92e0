#pragma once

// The selection's frame in the page box (the stack of the selection controls): the
// frame over the selection rectangle ("selection-move", a border of one screen unit in
// the theme's primary colour, none while a control holds a pointer) and a handle at each
// corner ("selection-resize-" + dx + "-" + dy): a hit square of 44 screen units and a
// white mark of 9 with a border of 1 and corners of 2. Sizes keep to the screen at every
// zoom. The pointers themselves go to the selection's contacts through the router, which
// tests the same geometry (EditorSelection::controlAt).

#include "corvelle_ui/canvas/CanvasNode.h"

#include <QColor>
#include <QMetaObject>
#include <QRectF>
#include <QString>

namespace notes {

class EditorSelection;

class SelectionFrameNode : public series::CanvasNode {
public:
    static constexpr const char* kKey = "selection-controls";

    struct Handle {
        QString key;
        int dx = 0;
        int dy = 0;
        QRectF hit;   // page-box coordinates
        QRectF mark;
    };

    SelectionFrameNode();
    ~SelectionFrameNode() override;

    // The selection, the page scale and the frame colour of this build.
    void setSelection(const EditorSelection* selection, double pageScale, QColor primary);
    // Places the frame again for the current zoom.
    void refresh();

    // What the node shows now: the frame rectangle (page-box coordinates) and its handles.
    bool shown() const { return shown_; }
    bool borderShown() const;
    QRectF frame() const { return frame_; }
    const QList<Handle>& handles() const { return handles_; }
    double zoom() const;

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;

protected:
    void hostChanged() override;

private:
    const EditorSelection* selection_ = nullptr;
    double pageScale_ = 1;
    QColor primary_;
    bool shown_ = false;
    QRectF frame_;
    QList<Handle> handles_;
    QMetaObject::Connection viewConnection_;
};

}  // namespace notes
