#pragma once

#include "corvelle_ui/canvas/CanvasNode.h"
#include "corvelle_ui/canvas/RetainedLayer.h"
#include "corvelle_ui/glass/BackdropProvider.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

namespace series {

class CanvasAnchoredWidget;
class CanvasTextEditor;
class GestureRecognizer;
class PointerArea;
struct PointerEvent;

// One widget that paints a tree of canvas nodes under a view transform (pan and zoom),
// keeps repaint boundaries as retained rasters, and routes pointers to nodes before its
// canvas-wide handlers.
//
// Pointers: on a pointer-down aimed at the host itself (not at a child widget) the nodes
// are hit-tested top-down and the path of hit nodes, leaf first, is fixed for that
// pointer; every event of the pointer goes to those nodes (their handlers, then their
// recognisers join the pointer's arena) and then to the canvas-wide listeners and
// recognisers of the host. Pointers aimed at a child widget (an anchored control) and
// every pointer while the nodes are blocked reach only the canvas-wide handlers.
//
// Nodes that follow a model which several events may change before the next frame (the
// strokes of a page) are brought up to date once, in updateNodes(): scheduleNodeUpdate()
// asks for it, and it runs ahead of the next frame (posted at a higher priority than the
// window's update request, which it passes in the queue when both wait for the same turn
// of the event loop), and before anything reads the nodes first: a paint, a backdrop, a
// hit test (a pointer-down's too) or ensureNodesUpdated().
//
// Glass above the canvas gets its backdrop from the retained rasters (BackdropProvider),
// without live nodes, and the backdrop generation moves on at most once per turn of the
// event loop, never for a change of a live node.
class CanvasHost : public QWidget, public BackdropProvider {
    Q_OBJECT
public:
    explicit CanvasHost(QWidget* parent = nullptr);
    ~CanvasHost() override;

    CanvasNode* root() const { return root_.get(); }

    // The view transform is applied over the root's own transform.
    void setViewTransform(const QTransform& transform);
    const QTransform& viewTransform() const { return view_; }
    // The largest scale factor of the view transform.
    qreal zoom() const;
    // While the view moves (a zoom animation, a pinch), retained rasters of a nearby scale
    // are drawn scaled instead of being drawn again; setting it back redraws them sharp.
    void setViewMoving(bool moving);
    bool isViewMoving() const { return viewMoving_; }

    void setBackground(const QColor& color);
    QColor background() const { return background_; }

    // Pointers.
    void setPointerBlocked(bool blocked);
    bool isPointerBlocked() const { return pointerBlocked_; }
    int addCanvasListener(std::function<void(PointerEvent&)> listener);
    void removeCanvasListener(int id);
    // The host does not own the recogniser; it joins every pointer's arena after the nodes.
    void addCanvasRecognizer(GestureRecognizer* recognizer);
    void removeCanvasRecognizer(GestureRecognizer* recognizer);
    // The nodes under a point of the host, leaf first (brought up to date first).
    QList<CanvasNode*> hitTest(const QPointF& position);
    // The path fixed for a pointer that is down.
    QList<CanvasNode*> pointerPath(qint64 pointer) const;
    PointerArea* pointerArea() const { return area_; }

    // Anchored controls are kept inside the host's rectangle less these insets (safe
    // area, on-screen keyboard) and a margin of 12.
    void setControlInsets(const QMarginsF& insets);
    QRectF controlViewport() const;
    void layoutAnchoredWidgets();

    // Asks for updateNodes() before the nodes are next painted or read; several asks
    // before then run it once.
    void scheduleNodeUpdate();
    // Runs updateNodes() now if it was asked for.
    void ensureNodesUpdated();
    // The nodes were brought up to date another way (a full build): an update asked for
    // before has nothing left to do.
    void nodesUpdated() { nodeUpdateDue_ = false; }
    bool nodeUpdateDue() const { return nodeUpdateDue_; }

    // Retained rasters of all nodes share one byte budget.
    RetainedBudget& retainedBudget() { return budget_; }

    // Draws the host's content without live nodes into a painter whose transform maps
    // the host's logical pixels (for glass above the canvas). The rectangle is in host
    // coordinates.
    void paintBackdrop(QPainter& painter, const QRectF& rect) override;
    // Changes whenever the content under glass changes (view, commits), never for live
    // nodes.
    quint64 backdropGeneration() const override { return backdropGeneration_; }

    // While the frame is held (a card dragged across the canvas repaints it every step)
    // the canvas keeps what it painted and repaints from that; a change of its own
    // content (a node, the view, the background, the size) is painted anew where it
    // changed. Letting go drops what was kept.
    void holdFrame(bool hold);
    bool frameHeld() const { return held_; }

    // Every update rectangle asked for by nodes since the last clear (for tests).
    void setRecordUpdates(bool record) { recordUpdates_ = record; }
    const QList<QRect>& recordedUpdates() const { return recordedUpdates_; }
    void clearRecordedUpdates() { recordedUpdates_.clear(); }

    // The text editor that has the keyboard: the host takes the focus and hands it the
    // keys and the input method's events and queries. The input method is on for the
    // host only while an editor is set, so that it does not swallow shortcut keys.
    void setTextEditor(CanvasTextEditor* editor);
    CanvasTextEditor* textEditor() const;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

Q_SIGNALS:
    void viewTransformChanged();
    void backdropChanged();

protected:
    // Brings the nodes up to date with what changed since scheduleNodeUpdate() was asked.
    virtual void updateNodes() {}

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    friend class CanvasNode;
    friend class CanvasAnchoredWidget;

    // Which nodes a pass paints: all of them, those before the first live node in paint
    // order (into the underlay), or that node and everything after it.
    enum class Stage { All, Below, Above };
    struct PaintPass {
        QPainter* painter;
        QTransform base;    // painter coordinates of the host's logical pixels
        QRectF clip;        // in the coordinates of the transform being passed down
        bool useLayers;
        bool backdrop;
        Stage stage = Stage::All;
        const CanvasNode* boundary = nullptr;
        bool* crossed = nullptr;  // the pass reached the boundary
    };
    // The first visible live node in paint order that no retained node holds, or null.
    // Kept until a node joins or leaves the tree or turns live, visible or retained, so
    // that a pen sample does not walk every node of the page to find it.
    const CanvasNode* liveBoundary() const;
    void splitChanged() { liveBoundaryKnown_ = false; }
    // Draws the stale part of the underlay within the region; false when there is no
    // live node to split the tree at.
    bool refreshUnderlay(const QRegion& region, const CanvasNode* boundary);
    void invalidateUnderlay();
    // Paints the content within the region (the underlay, then what lies above it).
    void paintContent(QPainter& painter, const QRegion& region);
    void paintTree(const PaintPass& pass, CanvasNode* node, const QTransform& toPainter, const QTransform& toHost);
    void requestPaint(const QRectF& hostRect, bool backdropChange);
    void scheduleBackdropChange();
    void nodeDetached(CanvasNode* node);
    void nodeGeometryChanged();
    void setupPointers();
    void handlePointer(PointerEvent& event);
    bool hitTestNode(CanvasNode* node, const QPointF& inParent, QList<CanvasNode*>& path) const;
    void anchoredAdded(CanvasAnchoredWidget* anchored);
    void anchoredRemoved(CanvasAnchoredWidget* anchored);
    void bumpBackdrop();

    RetainedBudget budget_;
    // Everything below the first live node, composed once: a pen sample repaints the
    // underlay's pixels and the live nodes, whatever the number of nodes below.
    QPixmap underlay_;
    QRegion underlayStale_;
    const CanvasNode* underlayBoundary_ = nullptr;
    mutable const CanvasNode* liveBoundary_ = nullptr;
    mutable bool liveBoundaryKnown_ = false;
    // What was painted while the frame is held, and where it no longer holds.
    bool held_ = false;
    QPixmap heldFrame_;
    QRegion heldStale_;
    std::unique_ptr<CanvasNode> root_;
    QTransform view_;
    bool viewMoving_ = false;
    QColor background_;
    QPointer<CanvasTextEditor> textEditor_;
    QMetaObject::Connection textEditorCursor_;
    bool pointerBlocked_ = false;
    PointerArea* area_ = nullptr;
    std::map<int, std::function<void(PointerEvent&)>> listeners_;
    int nextListener_ = 1;
    QList<QPointer<GestureRecognizer>> recognizers_;
    QHash<qint64, QList<CanvasNode*>> paths_;
    QList<CanvasAnchoredWidget*> anchored_;
    QMarginsF controlInsets_;
    quint64 backdropGeneration_ = 1;
    bool recordUpdates_ = false;
    QList<QRect> recordedUpdates_;
    bool painting_ = false;
    bool backdropPending_ = false;
    bool nodeUpdateDue_ = false;
    bool nodeUpdatePosted_ = false;
};

}  // namespace series
