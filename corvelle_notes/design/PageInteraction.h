#pragma once

// The align, fixed-size box and stack of the page canvas. They differ from an ordinary
// align, sized box and stack only in hit testing: none of them checks whether a point lies
// inside its own size, so controls, handles and objects that hang over a page's edge (and
// content shown beyond the page box while zoomed) are reached where they are drawn.
//
// - `PageInteractionAlign` places its one child by an alignment inside its area; it is hit
//   only when the child is, and then joins the pointer's path.
// - `PageInteractionBox` is exactly its width and height and hands the hit test straight
//   to its child; it never joins the path itself, and without a hit child it is not hit,
//   even inside its size.
// - `PageInteractionStack` tests its children from the top-most down and joins the path
//   when one is hit.
// Both the align and the stack lay out left to right whatever the text direction.
//
// The canvas nests them as zoom view -> align (the page's alignment) -> box (the page's
// size on screen) -> stack (paper, ink, objects, controls).
//
// `PageInteractionStackWidget` is the same stack for real child widgets. Qt clips a
// child's hits to its parent's rectangle; this widget therefore grows over every child that
// hangs beyond its box and masks itself to its children, so that a point outside the box
// reaches a child drawn there, and a point on no child reaches what lies beneath.

#include "corvelle_ui/canvas/CanvasNode.h"

#include <QPointer>
#include <QRect>
#include <QSizeF>
#include <QWidget>

namespace notes {

class PageInteractionBox;

class PageInteractionAlign : public series::CanvasNode {
public:
    // `alignment` from (-1, -1) (top-left) over (0, 0) (centred) to (1, 1) (bottom-right).
    explicit PageInteractionAlign(QPointF alignment = {});

    void setAlignment(QPointF alignment);
    QPointF alignment() const { return alignment_; }
    // The area the child is aligned in (the canvas).
    void setAreaSize(QSizeF size);
    QSizeF areaSize() const { return area_; }

    // The one child; the align owns it. Placing it again follows its size.
    PageInteractionBox* setChild(std::unique_ptr<PageInteractionBox> box);
    PageInteractionBox* child() const { return child_; }
    // Lays the child out again (after its size changed).
    void layOut();
    // Where the child's top-left corner lies in the area.
    QPointF childOffset() const;

private:
    QPointF alignment_;
    QSizeF area_;
    PageInteractionBox* child_ = nullptr;
};

class PageInteractionBox : public series::CanvasNode {
public:
    explicit PageInteractionBox(QSizeF size = {});

    void setSize(QSizeF size);
    QSizeF size() const { return bounds().size(); }
};

class PageInteractionStack : public series::CanvasNode {
public:
    PageInteractionStack();
};

class PageInteractionStackWidget : public QWidget {
    Q_OBJECT
public:
    explicit PageInteractionStackWidget(QWidget* parent = nullptr);

    // The box in the parent's coordinates.
    void setBoxGeometry(const QRect& box);
    QRect boxGeometry() const { return box_; }
    // Adds a child at a position relative to the box's top-left corner (it may lie outside
    // the box); a child added later lies above. Children keep their own size.
    void addChild(QWidget* child, QPoint position);
    void setChildPosition(QWidget* child, QPoint position);
    QPoint childPosition(QWidget* child) const;

    // Places the widget and its children again (after a child changed its size or
    // visibility, which the widget also notices by itself).
    void relayout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> widget;
        QPoint position;
    };
    QRect box_;
    QList<Entry> entries_;
    bool relayingOut_ = false;
};

}  // namespace notes
