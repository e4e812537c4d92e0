#pragma once

#include "corvelle_ui/canvas/CanvasPaintContext.h"

#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QTransform>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace series {

class CanvasHost;
class GestureRecognizer;
class RetainedLayer;
struct PointerEvent;

// How a node takes part in hit testing.
enum class PointerPolicy {
    // Neither the node nor anything below it takes pointers.
    Ignore,
    // Hit when its children or its own hit shape are hit; hides lower siblings.
    Opaque,
    // Joins the path when its own shape is hit, but lower siblings are tested too.
    Translucent,
    // Hit only through its children (a plain container); then it joins the path too.
    Deferred,
};

// A painted element of a CanvasHost. Nodes form a tree owned by the host's root; each
// has a transform relative to its parent and local paint bounds that may lie beyond its
// parent's (nothing clips a node to its container, and hit tests do not check container
// bounds). Children are kept in z-order, bottom first.
class CanvasNode {
public:
    CanvasNode();
    virtual ~CanvasNode();
    CanvasNode(const CanvasNode&) = delete;
    CanvasNode& operator=(const CanvasNode&) = delete;

    // Tree. addChild takes ownership and returns the node; index -1 puts it on top.
    template <class T>
    T* addChild(std::unique_ptr<T> child, int index = -1) {
        T* raw = child.get();
        insertChild(std::unique_ptr<CanvasNode>(std::move(child)), index);
        return raw;
    }
    std::unique_ptr<CanvasNode> takeChild(CanvasNode* child);
    void clearChildren();
    CanvasNode* parent() const { return parent_; }
    const std::vector<std::unique_ptr<CanvasNode>>& children() const { return children_; }
    CanvasHost* host() const { return host_; }

    // Geometry.
    void setTransform(const QTransform& transform);
    const QTransform& transform() const { return transform_; }
    void setBounds(const QRectF& bounds);
    const QRectF& bounds() const { return bounds_; }
    // Own bounds united with every child's, in local coordinates.
    QRectF subtreeBounds() const;
    // Local coordinates to the host widget's logical pixels (view transform included).
    QTransform deviceTransform() const;
    void setVisible(bool visible);
    bool isVisible() const { return visible_; }

    // Painting. paint draws the node's own content in local coordinates; children are
    // painted after it by the host.
    virtual void paint(QPainter& painter, const CanvasPaintContext& context);
    // Repaint this part (local coordinates) at the next frame; an empty rectangle means
    // the whole subtree.
    void markNeedsPaint(const QRectF& local = QRectF());
    // A retained node is a repaint boundary: its subtree is kept as a raster and blitted
    // until its revision changes or a part of it is marked.
    void setRetained(bool retained);
    bool isRetained() const { return retained_; }
    RetainedLayer* retainedLayer() const { return layer_.get(); }
    // A revision of what the node paints; a new value repaints the whole node.
    void setPaintRevision(quint64 revision);
    quint64 paintRevision() const { return revision_; }
    // Live content (the stroke being written) is left out of backdrops for glass.
    void setLive(bool live);
    bool isLive() const { return live_; }
    // How often paint ran (on screen or into a raster).
    int paintCount() const { return paintCount_; }
    // A number no other node of this process had or will have, unlike an address, which
    // the allocator hands to the next node once this one is gone.
    quint64 serial() const { return serial_; }

    // Pointers.
    void setPointerPolicy(PointerPolicy policy) { policy_ = policy; }
    PointerPolicy pointerPolicy() const { return policy_; }
    // A node that passes hits on without taking pointers itself (a sizing box) does not
    // join the path of a pointer whose hit went through it.
    void setJoinsPath(bool joins) { joinsPath_ = joins; }
    bool joinsPath() const { return joinsPath_; }
    // The hit shape in local coordinates; empty means the bounds. An outline shape is hit
    // within outlineSlop screen pixels plus half the stroke width of the path.
    void setHitShape(const QPainterPath& shape, bool outline = false, qreal strokeWidth = 0);
    virtual bool hitTest(const QPointF& local) const;
    // Every pointer event of a pointer whose path holds this node, with positions in
    // local coordinates. The default calls the handler.
    virtual void onPointer(PointerEvent& event);
    void setPointerHandler(std::function<void(PointerEvent&)> handler) { handler_ = std::move(handler); }
    // Recognisers join the arena of every pointer that goes down on this node. The node
    // does not own them; one that is destroyed leaves the node.
    void addRecognizer(GestureRecognizer* recognizer);
    void removeRecognizer(GestureRecognizer* recognizer);
    QList<GestureRecognizer*> recognizers() const;

    static constexpr qreal kOutlineSlop = 7;

protected:
    // Called when the node joins or leaves a host.
    virtual void hostChanged() {}

private:
    friend class CanvasHost;
    void insertChild(std::unique_ptr<CanvasNode> child, int index);
    void setHost(CanvasHost* host);
    void paintNow(QPainter& painter, const CanvasPaintContext& context);
    void releaseRecognizers();

    const quint64 serial_;
    CanvasNode* parent_ = nullptr;
    CanvasHost* host_ = nullptr;
    std::vector<std::unique_ptr<CanvasNode>> children_;
    QTransform transform_;
    QRectF bounds_;
    bool visible_ = true;
    bool retained_ = false;
    bool live_ = false;
    quint64 revision_ = 0;
    int paintCount_ = 0;
    std::unique_ptr<RetainedLayer> layer_;
    PointerPolicy policy_ = PointerPolicy::Deferred;
    bool joinsPath_ = true;
    QPainterPath hitShape_;
    bool hitOutline_ = false;
    qreal hitStrokeWidth_ = 0;
    std::function<void(PointerEvent&)> handler_;
    QList<QPointer<GestureRecognizer>> recognizers_;
};

}  // namespace series
