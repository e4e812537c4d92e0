// Pointer routing of the canvas: nodes on the hit path first, then the canvas-wide
// listeners and recognisers.

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/canvas/CanvasNode.h"
#include "corvelle_ui/gestures/GestureRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/input/PointerEvent.h"

namespace series {

// --- node side ---

void CanvasNode::addRecognizer(GestureRecognizer* recognizer) {
    if (!recognizer || recognizers_.contains(recognizer))
        return;
    recognizers_.append(recognizer);
    // Positions in this node's coordinates.
    recognizer->setPositionMapper([this](QPointF windowPosition) {
        if (!host_ || !deviceTransform().isInvertible())
            return windowPosition;
        const QPointF inHost = host_->mapFrom(host_->window(), windowPosition);
        return deviceTransform().inverted().map(inHost);
    });
}

void CanvasNode::removeRecognizer(GestureRecognizer* recognizer) {
    if (recognizers_.removeAll(recognizer) > 0 && recognizer)
        recognizer->setPositionMapper({});
}

QList<GestureRecognizer*> CanvasNode::recognizers() const {
    QList<GestureRecognizer*> alive;
    for (const auto& recognizer : recognizers_)
        if (recognizer)
            alive.append(recognizer.data());
    return alive;
}

void CanvasNode::releaseRecognizers() {
    // The mappers point at this node.
    for (const auto& recognizer : std::as_const(recognizers_))
        if (recognizer)
            recognizer->setPositionMapper({});
    recognizers_.clear();
}

// --- host side ---

void CanvasHost::setupPointers() {
    area_ = PointerArea::attach(this);
    area_->addListener(allPointerPhases(), ListenerPhase::Bubble, [this](PointerEvent& event) { handlePointer(event); });
}

int CanvasHost::addCanvasListener(std::function<void(PointerEvent&)> listener) {
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void CanvasHost::removeCanvasListener(int id) {
    listeners_.erase(id);
}

void CanvasHost::addCanvasRecognizer(GestureRecognizer* recognizer) {
    if (!recognizer || recognizers_.contains(recognizer))
        return;
    recognizer->setWidget(this);
    recognizers_.append(recognizer);
}

void CanvasHost::removeCanvasRecognizer(GestureRecognizer* recognizer) {
    recognizers_.removeAll(recognizer);
}

void CanvasHost::setPointerBlocked(bool blocked) {
    pointerBlocked_ = blocked;
}

QList<CanvasNode*> CanvasHost::pointerPath(qint64 pointer) const {
    return paths_.value(pointer);
}

namespace {

// The event in a node's coordinates.
PointerEvent inNode(const PointerEvent& event, const CanvasNode& node) {
    PointerEvent local = event;
    const QTransform device = node.deviceTransform();
    if (!device.isInvertible())
        return local;
    const QTransform inverse = device.inverted();
    local.position = inverse.map(event.position);
    local.delta = QTransform(inverse.m11(), inverse.m12(), inverse.m21(), inverse.m22(), 0, 0).map(event.delta);
    return local;
}

}  // namespace

void CanvasHost::handlePointer(PointerEvent& event) {
    const bool joins = event.phase == PointerPhase::Down || event.phase == PointerPhase::PanZoomStart;
    if (joins) {
        // A pointer aimed at a child widget (an anchored control) skips the nodes.
        QList<CanvasNode*> path;
        if (!pointerBlocked_ && (event.target == this || event.target == nullptr))
            path = hitTest(event.position);
        paths_.insert(event.pointer, path);
    }

    // Nodes first, leaf to root: their handlers, then their recognisers join the arena.
    if (!pointerBlocked_) {
        // A copy: handlers may change the tree (removed nodes leave the stored path).
        const QList<CanvasNode*> path = paths_.value(event.pointer);
        for (CanvasNode* node : path) {
            if (!paths_.value(event.pointer).contains(node))
                continue;  // removed by an earlier handler
            PointerEvent local = inNode(event, *node);
            node->onPointer(local);
            if (joins && paths_.value(event.pointer).contains(node)) {
                for (GestureRecognizer* recognizer : node->recognizers())
                    recognizer->addPointer(event);
            }
        }
    }

    // Then the canvas-wide handlers, which see every pointer.
    std::vector<int> ids;
    ids.reserve(listeners_.size());
    for (const auto& [id, listener] : listeners_)
        ids.push_back(id);
    for (int id : ids) {
        const auto found = listeners_.find(id);
        if (found == listeners_.end())
            continue;
        PointerEvent copy = event;
        const auto listener = found->second;  // may remove itself while it runs
        listener(copy);
    }
    if (joins) {
        const QList<QPointer<GestureRecognizer>> recognizers = recognizers_;
        for (const auto& recognizer : recognizers)
            if (recognizer)
                recognizer->addPointer(event);
    }

    if (event.isEnd() || event.phase == PointerPhase::PanZoomEnd)
        paths_.remove(event.pointer);
}

}  // namespace series
