#pragma once

// A canvas box that shifts its one child so that the child stays inside the visible
// screen: the editing controls of text and object boxes.
//
// The viewport comes from the media of the surrounding widgets (screen size W x H, safe-area
// padding, keyboard inset K): left 12, top padding.top + 12, right W - 12, bottom
// H - padding.bottom - K - 12, in the coordinates of the widget that carries the media.
//
// The shift maps the box's rectangle to the screen (its bounding rectangle R) and moves it
// in: right when R starts left of the viewport, else left when it ends right of it; then
// down or up the same way (the top first). The screen-space move is taken back into the
// box's own coordinates through the inverse transform, so it is right under zoom and
// rotation. There is no shift without a size, without a child, or when the transform to
// the screen cannot be inverted. The child is painted and hit at its place plus the shift,
// and its transform includes the shift, so conversions of the child's coordinates see where
// it is drawn.

#include "corvelle_ui/canvas/CanvasNode.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

namespace series {
struct SeriesMedia;
}

namespace notes {

class ViewportClampedControls : public series::CanvasNode {
public:
    static constexpr double kMargin = 12;

    // `size` is the box's size (the controls' size); the box's rectangle is (0, 0, size).
    explicit ViewportClampedControls(QSizeF size = {});
    ~ViewportClampedControls() override;

    void setSize(QSizeF size);
    QSizeF size() const { return bounds().size(); }

    // The one child; the box owns it.
    template <class T>
    T* setChild(std::unique_ptr<T> child) {
        T* raw = child.get();
        placeChild(std::unique_ptr<series::CanvasNode>(std::move(child)));
        return raw;
    }
    series::CanvasNode* child() const { return child_; }

    // The viewport of a media in the coordinates of the widget that carries it.
    static QRectF viewportFor(const series::SeriesMedia& media);
    // The viewport in the host's coordinates (the widget's own coordinates are the
    // carrier's, shifted by where the host lies in it). Empty before the box is on a host.
    QRectF viewport() const;
    // The move (screen space) that brings `screenRect` inside `viewport`; zero when it fits.
    // Controls wider than the viewport keep their left edge (top edge) on it.
    static QPointF screenShift(const QRectF& screenRect, const QRectF& viewport);
    // The shift in local coordinates for a box rectangle under a transform to the screen;
    // zero when the transform cannot be inverted or the rectangle is empty.
    static QPointF localShift(const QRectF& local, const QTransform& toScreen, const QRectF& viewport);
    // The current shift (local coordinates), as computed at the last update.
    QPointF shift() const { return shift_; }
    // Computes the shift again from the current transforms and viewport and moves the
    // child when it changed. The box does this itself when the view, the host's size or
    // the media change; call it after changing a transform above the box.
    void updateShift();

protected:
    void hostChanged() override;

private:
    void placeChild(std::unique_ptr<series::CanvasNode> child);
    QPointF computeShift() const;

    series::CanvasNode* child_ = nullptr;
    QPointF shift_;
    // Connections to the host and the media carrier live as long as this object.
    std::unique_ptr<QObject> watch_;
};

}  // namespace notes
