#pragma once

// The paper reveal: a single-child view that unrolls its child from the edge that faces
// the anchor. The child keeps its size (the view takes the child's size); at progress p
// the visible part is the top p of the child (below the anchor) or its bottom p (above
// it, `upward`), and the child slides up to 24 pixels into place from the anchor's side.
// Only the visible part is painted and reaches the child's input; at 0 nothing does,
// from 0.999 on the child is shown whole, unclipped and unshifted.
//
// Qt paints and hit-tests a widget only inside its mask, and the reveal is an
// axis-aligned rectangle, so the mask gives the exact clip and the exact hit test.

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace series {

class SeriesPaperReveal : public QWidget {
    Q_OBJECT
public:
    // From here on the child is shown whole.
    static constexpr double kWhole = 0.999;
    // The longest slide, and its share of the child's height.
    static constexpr double kMaxTravel = 24;
    static constexpr double kTravelShare = 0.12;

    // Takes the child. `progress` is kept as given (setProgress clamps); `upward` is asked
    // at each paint and hit test (false when unset).
    explicit SeriesPaperReveal(QWidget* child, double progress = 1, std::function<bool()> upward = {},
                               QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    double progress() const { return progress_; }
    // Clamps to 0..1; repaints and refreshes accessibility data, without a new layout.
    void setProgress(double progress);
    void setUpward(std::function<bool()> upward);
    bool upward() const;

    // The child's vertical shift: s x min(0.12 h, 24) x (1 - progress), s = +1 upward, else -1.
    double travel() const;
    // The visible part, in this view's coordinates.
    QRectF revealRect() const;
    // Whether a position (this view's coordinates) reaches the child: inside the visible
    // part (left and top edges in, right and bottom out), never at progress 0.
    bool reachesChild(const QPointF& position) const;
    // Whether the child is painted at all, and whether it is shown whole.
    bool paintsChild() const { return progress_ > 0; }
    bool whole() const { return progress_ >= kWhole; }

    // Applies the current progress and direction to the child's place and the mask
    // (called by setProgress and on resize; the owner calls it when `upward` may have
    // changed).
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // The child became whole, or stopped being whole. What the child draws outside its
    // box (a shadow painted by a host beneath) is cut off by the reveal's clip until then.
    void wholeChanged(bool whole);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPointer<QWidget> child_;
    double progress_;
    std::function<bool()> upward_;
};

}  // namespace series
