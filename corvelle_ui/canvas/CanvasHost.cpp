#include "corvelle_ui/canvas/CanvasHost.h"

#include "corvelle_ui/canvas/CanvasAnchoredWidget.h"
#include "corvelle_ui/canvas/CanvasTextEditor.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/paint/RowBands.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

#include <functional>
#include <utility>

namespace series {

namespace {

// The root stands for the page box; it takes pointers only through its children.
class RootNode : public CanvasNode {};

// The posted node update.
QEvent::Type nodeUpdateEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

}  // namespace

CanvasHost::CanvasHost(QWidget* parent) : QWidget(parent), root_(std::make_unique<RootNode>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Anchored controls (the selection action bars) cast their shadows on the canvas,
    // beneath them and over the page.
    ShadowRegistration::markHost(this);
    background_ = palette().color(QPalette::Window);
    root_->setHost(this);
    setupPointers();
}

CanvasHost::~CanvasHost() {
    // Nodes go first: their rasters give their bytes back to the budget.
    std::unique_ptr<CanvasNode> root = std::move(root_);
    root.reset();
    for (CanvasAnchoredWidget* anchored : std::as_const(anchored_))
        anchored->host_ = nullptr;
}

// --- view ---

qreal CanvasHost::zoom() const {
    return transformScale(view_);
}

void CanvasHost::setViewTransform(const QTransform& transform) {
    if (transform == view_)
        return;
    view_ = transform;
    // Controls follow the view here, never inside a paint event.
    layoutAnchoredWidgets();
    invalidateUnderlay();
    update();
    scheduleBackdropChange();
    // While text is edited the candidate window follows the moved caret.
    if (textEditor_)
        Q_EMIT textEditor_->cursorRectChanged();
    Q_EMIT viewTransformChanged();
}

void CanvasHost::setViewMoving(bool moving) {
    if (moving == viewMoving_)
        return;
    viewMoving_ = moving;
    // Settled: rasters drawn scaled while moving are drawn again at the new scale.
    if (!moving) {
        invalidateUnderlay();
        update();
    }
}

void CanvasHost::setBackground(const QColor& color) {
    background_ = color;
    invalidateUnderlay();
    update();
    scheduleBackdropChange();
}

void CanvasHost::bumpBackdrop() {
    ++backdropGeneration_;
    BackdropProvider::notifyChanged(this);
    Q_EMIT backdropChanged();
}

void CanvasHost::scheduleBackdropChange() {
    if (backdropPending_)
        return;
    // Coalesced: at most one new generation per turn of the event loop.
    backdropPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            backdropPending_ = false;
            bumpBackdrop();
        },
        Qt::QueuedConnection);
}

// --- node updates ---

void CanvasHost::scheduleNodeUpdate() {
    nodeUpdateDue_ = true;
    if (nodeUpdatePosted_)
        return;
    // High priority: ahead of the update request that paints the frame (posted at low
    // priority), so that what the update changes is painted in that frame. Should the frame
    // come first after all, its paint runs the update (paintEvent).
    nodeUpdatePosted_ = true;
    QCoreApplication::postEvent(this, new QEvent(nodeUpdateEvent()), Qt::HighEventPriority);
}

void CanvasHost::ensureNodesUpdated() {
    if (std::exchange(nodeUpdateDue_, false))
        updateNodes();
}

bool CanvasHost::event(QEvent* event) {
    if (event->type() == nodeUpdateEvent()) {
        nodeUpdatePosted_ = false;
        ensureNodesUpdated();
        return true;
    }
    return QWidget::event(event);
}

// --- painting ---

void CanvasHost::requestPaint(const QRectF& hostRect, bool backdropChange) {
    const QRect rect = hostRect.toAlignedRect().intersected(this->rect());
    if (rect.isEmpty())
        return;
    if (recordUpdates_)
        recordedUpdates_.append(rect);
    // A live node draws over the underlay; every other change is composed into it again.
    if (backdropChange)
        underlayStale_ += rect;
    if (held_)
        heldStale_ += rect;
    update(rect);
    if (backdropChange)
        scheduleBackdropChange();
}

void CanvasHost::paintEvent(QPaintEvent* event) {
    painting_ = true;
    // A paint that comes before the posted update (a grab, an expose) updates the nodes
    // first (the anchored controls stay where they are inside it).
    ensureNodesUpdated();
    budget_.beginFrame();
    if (held_) {
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // Over an opaque background the frame has no alpha, and drawing it is a copy.
        const QColor ground = background_.alpha() == 255 ? background_ : QColor(Qt::transparent);
        if (heldFrame_.size() != pixels || heldFrame_.devicePixelRatio() != ratio ||
            heldFrame_.hasAlphaChannel() != (ground.alpha() != 255)) {
            heldFrame_ = QPixmap(pixels);
            heldFrame_.setDevicePixelRatio(ratio);
            heldFrame_.fill(ground);
            heldStale_ = QRegion(rect());
        }
        const QRegion stale = heldStale_ & event->region();
        if (!stale.isEmpty()) {
            QPainter frame(&heldFrame_);
            frame.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect& rect : stale)
                frame.fillRect(rect, ground);
            frame.setCompositionMode(QPainter::CompositionMode_SourceOver);
            paintContent(frame, stale);
            heldStale_ -= stale;
        }
        QPainter painter(this);
        painter.setClipRegion(event->region());
        for (const QRect& rect : event->region()) {
            const QRectF source(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio);
            RowBands::paint(painter, RowBands::area(painter, QRectF(rect)),
                            [&] { painter.drawPixmap(QRectF(rect), heldFrame_, source); });
        }
    } else {
        QPainter painter(this);
        paintContent(painter, event->region());
    }
    budget_.trim();
    painting_ = false;
}

void CanvasHost::paintContent(QPainter& painter, const QRegion& region) {
    const CanvasNode* boundary = liveBoundary();
    painter.setClipRegion(region);
    if (refreshUnderlay(region, boundary)) {
        const qreal ratio = underlay_.devicePixelRatio();
        for (const QRect& rect : region) {
            const QRectF source(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio);
            RowBands::paint(painter, RowBands::area(painter, QRectF(rect)),
                            [&] { painter.drawPixmap(QRectF(rect), underlay_, source); });
        }
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        bool crossed = false;
        const PaintPass pass{&painter, QTransform(), QRectF(region.boundingRect()), true, false,
                             Stage::Above, boundary, &crossed};
        paintTree(pass, root_.get(), root_->transform() * view_, root_->transform() * view_);
    } else {
        painter.fillRect(region.boundingRect(), background_);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const PaintPass pass{&painter, QTransform(), QRectF(region.boundingRect()), true, false};
        paintTree(pass, root_.get(), root_->transform() * view_, root_->transform() * view_);
    }
}

void CanvasHost::holdFrame(bool hold) {
    if (hold == held_)
        return;
    held_ = hold;
    heldFrame_ = QPixmap();
    heldStale_ = QRegion();
}

const CanvasNode* CanvasHost::liveBoundary() const {
    if (liveBoundaryKnown_)
        return liveBoundary_;
    // Pre-order, as the nodes are painted. A retained node's subtree is drawn as one
    // raster, so a retained node that holds a live node is the boundary itself.
    const auto find = [](const auto& self, const CanvasNode* node, bool insideRetained) -> const CanvasNode* {
        if (!node->visible_)
            return nullptr;
        if (node->live_)
            return node;
        for (const auto& child : node->children_)
            if (const CanvasNode* found = self(self, child.get(), insideRetained || node->retained_))
                return insideRetained || !node->retained_ ? found : node;
        return nullptr;
    };
    liveBoundary_ = find(find, root_.get(), false);
    liveBoundaryKnown_ = true;
    return liveBoundary_;
}

void CanvasHost::invalidateUnderlay() {
    underlayStale_ = QRegion(rect());
    if (held_)
        heldStale_ = QRegion(rect());
}

bool CanvasHost::refreshUnderlay(const QRegion& region, const CanvasNode* boundary) {
    if (boundary != underlayBoundary_) {
        // Another split of the tree: what lies below it changed.
        underlayBoundary_ = boundary;
        invalidateUnderlay();
    }
    if (!boundary) {
        underlay_ = QPixmap();
        return false;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (underlay_.size() != pixels || underlay_.devicePixelRatio() != ratio) {
        underlay_ = QPixmap(pixels);
        underlay_.setDevicePixelRatio(ratio);
        invalidateUnderlay();
    }
    const QRegion stale = underlayStale_ & region;
    if (stale.isEmpty())
        return true;
    QPainter painter(&underlay_);
    painter.setClipRegion(stale);
    painter.fillRect(stale.boundingRect(), background_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    bool crossed = false;
    const PaintPass pass{&painter, QTransform(), QRectF(stale.boundingRect()), true, false,
                         Stage::Below, boundary, &crossed};
    paintTree(pass, root_.get(), root_->transform() * view_, root_->transform() * view_);
    painter.end();
    underlayStale_ -= stale;
    return true;
}

void CanvasHost::paintBackdrop(QPainter& painter, const QRectF& rect) {
    {
        // Inside the glass's paint: the anchored controls stay where they are.
        const bool painting = std::exchange(painting_, true);
        ensureNodesUpdated();
        painting_ = painting;
    }
    painter.save();
    const QTransform base = painter.worldTransform();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.fillRect(rect, background_);
    const PaintPass pass{&painter, base, rect, true, true};
    paintTree(pass, root_.get(), root_->transform() * view_, root_->transform() * view_);
    painter.restore();
}

void CanvasHost::paintTree(const PaintPass& pass, CanvasNode* node, const QTransform& toPainter,
                           const QTransform& toHost) {
    if (!node->visible_ || (pass.backdrop && node->live_))
        return;
    if (node == pass.boundary)
        *pass.crossed = true;
    if (pass.stage == Stage::Below && *pass.crossed)
        return;
    if (pass.stage == Stage::Above && !*pass.crossed) {
        // Drawn into the underlay already; only the way down to the boundary is walked: a
        // subtree that does not hold the boundary lies wholly before it.
        bool holdsBoundary = false;
        for (const CanvasNode* up = pass.boundary; up && !holdsBoundary; up = up->parent_)
            holdsBoundary = up == node;
        if (!node->retained_ && holdsBoundary)
            for (const auto& child : node->children_)
                paintTree(pass, child.get(), child->transform_ * toPainter, child->transform_ * toHost);
        return;
    }
    QPainter& painter = *pass.painter;

    if (pass.useLayers && node->retained_ && node->layer_) {
        const QRectF bounds = node->subtreeBounds();
        if (bounds.isEmpty() || !toPainter.mapRect(bounds).intersects(pass.clip))
            return;
        RetainedLayer::Frame frame;
        frame.device = toPainter;
        frame.devicePixelRatio = devicePixelRatioF();
        frame.localBounds = bounds;
        frame.deviceClip = pass.clip;
        frame.revision = node->revision_;
        frame.viewMoving = viewMoving_;
        painter.setWorldTransform(pass.base);
        node->layer_->paint(painter, frame, [&](QPainter& raster, const QRectF& localClip, const QTransform& toRaster) {
            // The subtree drawn directly into the raster; nested boundaries are drawn too.
            const PaintPass inner{&raster, QTransform(), toRaster.mapRect(localClip), false, pass.backdrop};
            paintTree(inner, node, toRaster, toHost);
        });
        return;
    }

    const QRectF& bounds = node->bounds_;
    if (!bounds.isEmpty() && toPainter.mapRect(bounds).intersects(pass.clip)) {
        painter.setWorldTransform(toPainter * pass.base);
        CanvasPaintContext context;
        context.host = this;
        context.deviceTransform = toHost;
        context.deviceScale = transformScale(toHost);
        context.devicePixelRatio = devicePixelRatioF();
        context.localClip = toPainter.isInvertible() ? toPainter.inverted().mapRect(pass.clip) : bounds;
        context.rasterizing = !pass.useLayers;
        context.backdrop = pass.backdrop;
        painter.save();
        node->paintNow(painter, context);
        painter.restore();
    }
    for (const auto& child : node->children_)
        paintTree(pass, child.get(), child->transform_ * toPainter, child->transform_ * toHost);
}

void CanvasHost::setTextEditor(CanvasTextEditor* editor) {
    if (textEditor_ == editor)
        return;
    disconnect(textEditorCursor_);
    if (textEditor_)
        textEditor_->setFocused(false);
    textEditor_ = editor;
    setAttribute(Qt::WA_InputMethodEnabled, editor != nullptr);
    if (editor) {
        setFocusPolicy(Qt::StrongFocus);
        editor->setFocused(true);
        // The candidate window follows the caret.
        textEditorCursor_ = connect(editor, &CanvasTextEditor::cursorRectChanged, this, [] {
            if (QInputMethod* method = QGuiApplication::inputMethod())
                method->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle | Qt::ImInputItemClipRectangle);
        });
        setFocus(Qt::OtherFocusReason);
    }
    if (QInputMethod* method = QGuiApplication::inputMethod())
        method->update(Qt::ImEnabled | Qt::ImQueryAll);
}

CanvasTextEditor* CanvasHost::textEditor() const { return textEditor_; }

void CanvasHost::keyPressEvent(QKeyEvent* event) {
    if (textEditor_ && textEditor_->handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CanvasHost::inputMethodEvent(QInputMethodEvent* event) {
    if (textEditor_) {
        textEditor_->handleInputMethod(event);
        return;
    }
    QWidget::inputMethodEvent(event);
}

QVariant CanvasHost::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (textEditor_)
        return textEditor_->inputMethodQuery(query);
    return QWidget::inputMethodQuery(query);
}

void CanvasHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    invalidateUnderlay();
    layoutAnchoredWidgets();
    scheduleBackdropChange();
}

// --- nodes ---

void CanvasHost::nodeDetached(CanvasNode* node) {
    splitChanged();
    if (node == underlayBoundary_) {
        underlayBoundary_ = nullptr;
        invalidateUnderlay();
    }
    for (auto it = paths_.begin(); it != paths_.end(); ++it)
        it.value().removeAll(node);
    for (CanvasAnchoredWidget* anchored : std::as_const(anchored_))
        anchored->nodeDetached(node);
}

void CanvasHost::nodeGeometryChanged() {
    if (!painting_)
        layoutAnchoredWidgets();
}

// --- hit testing ---

QList<CanvasNode*> CanvasHost::hitTest(const QPointF& position) {
    ensureNodesUpdated();
    QList<CanvasNode*> path;
    if (view_.isInvertible())
        hitTestNode(root_.get(), view_.inverted().map(position), path);
    return path;
}

// Appends the hit nodes below and including this one, leaf first, and says whether the
// node hides its lower siblings. Container bounds are never checked: a child hanging
// beyond its parent is reached where it is drawn.
bool CanvasHost::hitTestNode(CanvasNode* node, const QPointF& inParent, QList<CanvasNode*>& path) const {
    if (!node->visible_ || node->policy_ == PointerPolicy::Ignore || !node->transform_.isInvertible())
        return false;
    const QPointF local = node->transform_.inverted().map(inParent);
    bool childHit = false;
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) {
        if (hitTestNode(it->get(), local, path)) {
            childHit = true;
            break;
        }
    }
    const bool selfTested = node->policy_ == PointerPolicy::Opaque || node->policy_ == PointerPolicy::Translucent;
    const bool selfHit = selfTested && node->hitTest(local);
    if ((childHit || selfHit) && node->joinsPath_)
        path.append(node);
    if (node->policy_ == PointerPolicy::Translucent)
        return childHit;
    return childHit || selfHit;
}

// --- anchored widgets ---

void CanvasHost::anchoredAdded(CanvasAnchoredWidget* anchored) {
    anchored_.append(anchored);
}

void CanvasHost::anchoredRemoved(CanvasAnchoredWidget* anchored) {
    anchored_.removeAll(anchored);
}

void CanvasHost::setControlInsets(const QMarginsF& insets) {
    controlInsets_ = insets;
    layoutAnchoredWidgets();
}

QRectF CanvasHost::controlViewport() const {
    constexpr qreal margin = 12;
    return QRectF(QPointF(controlInsets_.left() + margin, controlInsets_.top() + margin),
                  QPointF(width() - controlInsets_.right() - margin, height() - controlInsets_.bottom() - margin));
}

void CanvasHost::layoutAnchoredWidgets() {
    for (CanvasAnchoredWidget* anchored : std::as_const(anchored_))
        anchored->place();
}

}  // namespace series
