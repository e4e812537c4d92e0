#pragma once

// The editor's viewport: the view matrix over the strip of pages, where each page lies in
// that strip, which pages are near enough to be drawn, the fling, settling on the page
// nearest the middle of the canvas, the zoom animation and the zoom indicator, and the
// visible page region handed to photos and retained ink.
//
// The strip: the current page's box is centred in the canvas before the view matrix; every
// other page lies with its centre moved by pageOffset from the current page's centre,
// 10 logical pixels apart at zoom 1 (one column), or in rows of two (two columns: even
// index left, odd index right, rows one tallest page plus 10 apart).
//
// While the view flings or zooms, the zoom indicator shows (or waits to hide), or the view
// may lie beyond the strip's ends (it moved, or the layout changed, since the last settle
// kept it within them), the viewport says so through its claim watch: a pointer needs the
// viewport, to stop what runs or keep the view within the strip, only then.
//
// The component reaches the editor only through the narrow view it is given; it owns the
// view matrix, the visible region, the arrangement of the strip (one or two columns), the
// scale and sizes of the last canvas layout, and every animation and timer of the viewport.
// The editor makes it with itself and holds it for its whole life; when the editor closes,
// dispose stops the viewport's animations and timers for good.
// Everything runs on the UI thread.

#include "editor/CanvasLayout.h"
#include "editor/EditorObservables.h"
#include "editor/PointerClaim.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <functional>
#include <optional>
#include <utility>

class QAbstractAnimation;
class QPauseAnimation;
class QVariantAnimation;

namespace series {
class CanvasNode;
}  // namespace series

namespace notes {

// The layout of the strip of pages at the last canvas build.
struct PageStrip {
    QList<QSizeF> sizes;  // every page of the notebook, in page units
    int index = 0;        // the current page (the page of the last build)
    bool twoColumns = false;
    double fitScale = 1;
    double maxPageWidth = 0;
    double maxPageHeight = 0;

    int count() const { return int(sizes.size()); }
    // One column: the vertical distance from the current page's centre to page i's centre
    // at zoom 1.
    double pageCenterOffset(int i) const;
    // Where page i's centre lies relative to the current page's centre at zoom 1.
    QPointF pageOffset(int i) const;
    // Page i's rectangle in the current page box's coordinates (the current page's laid-out
    // box, zoom 1; its own rectangle starts at the origin).
    QRectF pageRect(int i) const;
    // Where page i lies in the strip, in page units, for joining shapes drawn over pages.
    QPointF stripOrigin(int i) const;
    // Whether page i is in the first or the last row of the strip.
    bool firstRow(int i) const;
    bool lastRow(int i) const;
};

// What the viewport needs of the editor.
struct EditorViewportView {
    std::function<bool()> shown{};
    // The pages of the last build: every page's size in page units and the current index.
    std::function<std::pair<QList<QSizeF>, int>()> pages{};
    // The canvas box's size; empty while it is not laid out.
    std::function<QSizeF()> canvasSize{};
    // A text box is edited, a stroke is written or a stroke crosses pages: the viewport does
    // not settle on another page.
    std::function<bool()> holdsPage{};
    // The continuous switch to another page (nothing moves on screen).
    std::function<void(int index)> activatePage{};
    // The current page counts as opened (the recent activity), at the end of a fling.
    std::function<void()> recordVisit{};
    // One state change of the editor (an empty one rebuilds).
    std::function<void(const std::function<void()>&)> change{};
    // The range of nearby pages changed: the canvas lays out its neighbouring pages again.
    // Nothing else on screen depends on the range, so the rest of the editor is not built
    // again; without it the editor rebuilds.
    std::function<void()> nearbyChanged{};
    // The canvas's rectangle in the current page's units; none while not laid out or when
    // the page box cannot be mapped back.
    std::function<std::optional<QRectF>()> visiblePageRegion{};
};

class EditorViewport : public QObject {
    Q_OBJECT
public:
    static constexpr int kZoomAnimationMs = 360;
    static constexpr int kScrollAnimationMs = 2200;
    static constexpr int kZoomIndicatorMs = 300;
    static constexpr double kMinFlingSpeed = 120;
    static constexpr double kMaxFlingSpeed = 9000;
    static constexpr double kScrollLockZoom = 1.01;
    static constexpr double kFlingDecay = 3.2;
    static constexpr double kEdgePull = 100;
    static constexpr double kPhotoMargin = 256;

    explicit EditorViewport(EditorViewportView view, QObject* parent = nullptr);
    ~EditorViewport() override;

    // The editor closes: the zoom animation, the fling and the zoom indicator's wait stop,
    // and none of them starts again (the matrix still takes values).
    void dispose();
    bool disposed() const { return disposed_; }

    // The watch told whether the viewport holds anything a pointer changes (holds): a
    // fling, a zoom animation, the zoom indicator or its wait, a view not yet kept within
    // the strip's ends; now and at each change.
    void setClaimWatch(std::function<void(bool held)> watch);
    bool holds() const;

    // The view matrix (identity: the current page fitted and centred) and the visible
    // region of the current page in page units, grown by 256 (zero at first).
    ObservableTransform* viewTransform() const { return viewTransform_; }
    ObservableRect* photoViewport() const { return photoViewport_; }

    // One column of pages or two (even index left, odd index right).
    bool twoColumns() const { return twoColumns_; }
    void setTwoColumns(bool value);
    // What the last canvas layout found: the scale of every page at zoom 1 (fitScale), the
    // current page's logical pixels per page unit (pageScale), the largest page's width and
    // height in page units, the canvas's size, and the node of the current page's box
    // (none before the first layout).
    void takeLayout(const CanvasLayout& layout, series::CanvasNode* pageBox);
    double fitScale() const { return fitScale_; }
    double pageScale() const { return pageScale_; }
    double maxPageWidth() const { return maxPageWidth_; }
    double maxPageHeight() const { return maxPageHeight_; }
    QSizeF canvasSize() const { return canvasSize_; }
    series::CanvasNode* pageBoxNode() const { return pageBoxNode_; }
    // The largest scale factor of the view matrix (kept at each change of the matrix).
    double zoom() const { return zoom_; }
    static double zoomOf(const QTransform& matrix);
    // Page units to screen pixels: pageScale times the zoom of the view matrix.
    double viewScale() const { return viewScale_; }

    // Geometry of the strip at the last build: the view's pages in this arrangement and
    // layout.
    PageStrip strip() const;
    QPointF pageOffset(int i) const;
    double pageCenterOffset(int i) const;
    // The pages near enough to the visible part of the canvas to be drawn, the current one
    // included, in index order; before the canvas is laid out, the current page and its two
    // neighbours (indexes outside the notebook included: the canvas skips them).
    QList<int> nearbyPages() const;
    // The page under a point of the current page box (after the view matrix is undone) and
    // the point in that page's units: the current page first, then the nearby pages, each
    // inside the notebook and tried once. None when no page holds the point.
    std::optional<std::pair<int, QPointF>> dropPageAt(QPointF pageBoxPoint) const;

    // Zoom: the 360 ms animation toward a matrix (ease in and out), and the indicator shown
    // while the zoom changes and 300 ms after its last change.
    void animateZoom(const QTransform& target, int durationMs = kZoomAnimationMs);
    void stopZoom();
    bool zooming() const;
    const std::optional<std::pair<QTransform, QTransform>>& zoomTween() const { return zoomTween_; }
    void zoomChanged();
    void hideZoom();
    bool zoomIndicatorShown() const { return zoomIndicatorShown_; }
    double lastZoom() const { return lastZoom_; }

    // Scrolling. A pan or fling vector as the view may use it: only its vertical part
    // while the view is zoomed to at most 1.01 times (about fitted).
    QPointF navigationDelta(QPointF delta) const;
    // A fling at the velocity (logical pixels per second), or a settle when it is slower
    // than 120; faster than 9000 is capped.
    void flingViewport(QPointF velocity);
    // One tick of the fling at the animation value t (0..1).
    void scrollFrame(double t);
    // Stops a running fling; the page it stopped on counts as opened.
    void stopScroll();
    bool flinging() const;
    QPointF flingVelocity() const { return flingVelocity_; }
    // Makes the page nearest the middle of the canvas current and keeps the view within the
    // strip's ends (a drag may go 100 beyond them); true when the page changed. Without
    // `choosePage` only the ends are kept.
    bool settleContinuousPage(bool choosePage = true);

    // A continuous switch to page i happened: the matrix moves by the page's offset at the
    // old layout so that the screen shows what it showed (vertically only in two columns).
    void shiftForSwitch(QPointF offset);
    // Back to the fitted view of the current page.
    void resetView();

    // The once-per-frame update after a change of the matrix: the nearby range (the
    // neighbouring pages laid out again when it changed) and the visible region.
    void scheduleViewportUpdate();
    void updateViewport();
    std::optional<std::pair<int, int>> nearbyRange() const { return nearbyRange_; }
    // How often the nearby range changed and the neighbouring pages were laid out again.
    int rangeRebuilds() const { return rangeRebuilds_; }

    // Where the pull-to-add-page indicator goes: 20 below the bottom of the page box (60 %
    // of the screen's height when it is not laid out), kept between the top inset + 110 and
    // max(top inset + 110, screen height - 220).
    static double pullIndicatorTop(std::optional<double> pageBottom, double screenHeight, double topInset);

private:
    void setTranslationY(double ty);
    // Whether the view lies within the strip's ends, as a settle keeps them (a drag may go
    // 100 beyond them); always while the canvas has no height.
    bool withinEnds() const;
    void setEndsKept(bool kept);
    // Tells the watch after a change of what the viewport holds.
    void claimChanged();

    EditorViewportView view_;
    ObservableTransform* viewTransform_;
    ObservableRect* photoViewport_;
    bool twoColumns_ = false;
    double fitScale_ = 1;
    double pageScale_ = 1;
    double zoom_ = 1;
    double viewScale_ = 1;
    double maxPageWidth_ = 800;
    double maxPageHeight_ = 1132;
    QSizeF canvasSize_;
    series::CanvasNode* pageBoxNode_ = nullptr;
    QVariantAnimation* zoomAnimation_;
    std::optional<std::pair<QTransform, QTransform>> zoomTween_;
    QVariantAnimation* scrollAnimation_;
    QPauseAnimation* zoomIndicatorTimer_;
    QPointF flingVelocity_;
    double flingProgress_ = 0;
    bool zoomIndicatorShown_ = false;
    double lastZoom_ = 1.0;
    std::optional<std::pair<int, int>> nearbyRange_;
    bool updateScheduled_ = false;
    int rangeRebuilds_ = 0;
    bool disposed_ = false;
    bool endsKept_ = false;
    ClaimWatch claimWatch_;
    bool held_ = false;  // what the watch was last told
};

}  // namespace notes
