/*
 * Turns each change to a node into a repaint request, so the host and the retained rasters above
 * the node stay in step with the tree. Setters that alter what is drawn go through
 * markNeedsPaint(), which walks up the parents, invalidates retained layers and hands the host a
 * mapped rectangle. Changes of place or size mark twice, before and after, to cover both areas.
 * Without a host nothing is marked, so a subtree can be built detached and painted once
 * insertChild() passes the host down.
 */
#include "corvelle_ui/canvas/CanvasNode.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/canvas/RetainedLayer.h"

#include <QPainterPathStroker>
#include <atomic>

namespace series {

namespace {

quint64 nextSerial() {
    // Relaxed order is enough because only the uniqueness of the number matters, not its order
    // against other memory.
    static std::atomic<quint64> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

CanvasNode::CanvasNode() : serial_(nextSerial()) {}

CanvasNode::~CanvasNode() {
    // Children first, so that each one leaves the host's pointer paths on its own.
    children_.clear();
    // The recognisers' position mappers capture this node and must not outlive it.
    releaseRecognizers();
    if (host_)
        host_->nodeDetached(this);
}

void CanvasNode::insertChild(std::unique_ptr<CanvasNode> child, int index) {
    Q_ASSERT(child && !child->parent_);
    CanvasNode* raw = child.get();
    raw->parent_ = this;
    if (index < 0 || index > int(children_.size()))
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
    // The host is set before marking, since markNeedsPaint() returns early without one.
    raw->setHost(host_);
    if (host_) {
        raw->markNeedsPaint();
        host_->nodeGeometryChanged();
    }
}

std::unique_ptr<CanvasNode> CanvasNode::takeChild(CanvasNode* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() != child)
            continue;
        // Marked while still linked, because the parent chain supplies both the mapping to the
        // host and the retained ancestors to invalidate.
        if (host_)
            child->markNeedsPaint();
        std::unique_ptr<CanvasNode> taken = std::move(*it);
        children_.erase(it);
        taken->parent_ = nullptr;
        taken->setHost(nullptr);
        if (host_)
            host_->nodeGeometryChanged();
        return taken;
    }
    return nullptr;
}

void CanvasNode::clearChildren() {
    if (children_.empty())
        return;
    markNeedsPaint();
    children_.clear();
    if (host_)
        host_->nodeGeometryChanged();
}

void CanvasNode::setHost(CanvasHost* host) {
    if (host_ == host)
        return;
    if (host_)
        host_->nodeDetached(this);
    host_ = host;
    if (host)
        host->splitChanged();
    if (layer_)
        layer_->setBudget(host ? &host->retainedBudget() : nullptr);
    // Descendants switch before hostChanged() runs here, so the hook sees the whole subtree on the
    // new host.
    for (const auto& child : children_)
        child->setHost(host);
    hostChanged();
}

void CanvasNode::setTransform(const QTransform& transform) {
    if (transform == transform_)
        return;
    // The old and the new place are repainted; a retained node keeps its own raster
    // (under a pure translation it is only blitted elsewhere).
    const bool wasRetained = retained_;
    // With the flag off, markNeedsPaint() skips this node's own layer but still invalidates
    // retained ancestors, whose rasters do hold the old position.
    retained_ = false;
    markNeedsPaint();
    transform_ = transform;
    markNeedsPaint();
    retained_ = wasRetained;
    if (host_)
        host_->nodeGeometryChanged();
}

void CanvasNode::setBounds(const QRectF& bounds) {
    if (bounds == bounds_)
        return;
    markNeedsPaint();
    bounds_ = bounds;
    markNeedsPaint();
}

// Hidden children and empty subtrees add nothing. Bounds of 10 by 10 at the origin with a 5 by 5
// child moved right by 20 give 25 by 10.
QRectF CanvasNode::subtreeBounds() const {
    QRectF united = bounds_;
    for (const auto& child : children_) {
        if (!child->visible_)
            continue;
        const QRectF inner = child->subtreeBounds();
        if (!inner.isEmpty())
            united = united.isEmpty() ? child->transform_.mapRect(inner) : united.united(child->transform_.mapRect(inner));
    }
    return united;
}

QTransform CanvasNode::deviceTransform() const {
    QTransform result = transform_;
    // The left factor applies first: x = 3 in a node moved by 10 under a view scale of 2 lands at
    // 26.
    for (const CanvasNode* n = parent_; n; n = n->parent_)
        result = result * n->transform_;
    if (host_)
        result = result * host_->viewTransform();
    return result;
}

void CanvasNode::setVisible(bool visible) {
    if (visible == visible_)
        return;
    if (!visible)
        markNeedsPaint();
    visible_ = visible;
    if (host_)
        host_->splitChanged();
    if (visible)
        markNeedsPaint();
}

void CanvasNode::setLive(bool live) {
    if (live == live_)
        return;
    live_ = live;
    if (host_)
        host_->splitChanged();
}

void CanvasNode::paint(QPainter&, const CanvasPaintContext&) {}

void CanvasNode::paintNow(QPainter& painter, const CanvasPaintContext& context) {
    ++paintCount_;
    paint(painter, context);
}

void CanvasNode::markNeedsPaint(const QRectF& local) {
    if (!host_)
        return;
    const QRectF area = local.isEmpty() ? subtreeBounds() : local;
    // Every repaint boundary on the way up holds this part in its raster.
    QTransform toNode;
    bool live = false;
    for (CanvasNode* n = this; n; n = n->parent_) {
        // One live node anywhere on the way up keeps this repaint from counting as a backdrop
        // change.
        live = live || n->live_;
        if (n->retained_ && n->layer_)
            n->layer_->invalidate(n == this && local.isEmpty() ? QRectF() : toNode.mapRect(area));
        // Multiplied after the layer check, so each layer receives the area in its own node's
        // coordinates.
        toNode = toNode * n->transform_;
    }
    if (area.isEmpty())
        return;
    host_->requestPaint(deviceTransform().mapRect(area), !live);
}

void CanvasNode::setRetained(bool retained) {
    if (retained == retained_)
        return;
    retained_ = retained;
    if (host_)
        host_->splitChanged();
    if (retained)
        layer_ = std::make_unique<RetainedLayer>(host_ ? &host_->retainedBudget() : nullptr);
    else
        layer_.reset();
    markNeedsPaint();
}

void CanvasNode::setPaintRevision(quint64 revision) {
    if (revision == revision_)
        return;
    revision_ = revision;
    // An unretained node repaints just its own bounds, unless they are empty, which
    // markNeedsPaint() takes as the whole subtree.
    markNeedsPaint(retained_ ? QRectF() : bounds_);
}

void CanvasNode::setHitShape(const QPainterPath& shape, bool outline, qreal strokeWidth) {
    hitShape_ = shape;
    hitOutline_ = outline;
    hitStrokeWidth_ = strokeWidth;
}

bool CanvasNode::hitTest(const QPointF& local) const {
    if (hitShape_.isEmpty())
        return bounds_.contains(local);
    if (!hitOutline_)
        return hitShape_.contains(local);
    // Within a slop of screen pixels, converted to local units, plus half the stroke.
    const qreal scale = transformScale(deviceTransform());
    QPainterPathStroker stroker;
    // The slop applies on both sides, hence the doubling. At scale 2 with a stroke of 3 the width
    // is 2 * 3.5 + 3 = 10 local units, reaching 5 from the path.
    stroker.setWidth(2 * (kOutlineSlop / (scale > 0 ? scale : 1)) + hitStrokeWidth_);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(hitShape_).contains(local);
}

void CanvasNode::onPointer(PointerEvent& event) {
    if (handler_)
        handler_(event);
}

}  // namespace series
