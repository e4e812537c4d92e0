/*
 * Shows cards that float over the app's screens, can be dragged and resized, and can become a pane
 * of the workspace's dock. Opening registers a card under its key and puts it into an overlay;
 * from then on moves, resizes and dock changes end in relayout, which asks placement for either
 * the dock's pane or a clamped floating rectangle. A drag runs through moveBy and must end in
 * endMove or cancelMove, which let the held canvases go. Closing and destruction share detach,
 * which leaves the dock, finishes the future and clears the registry entry once.
 */
#include "workspace/FloatingNotesCards.h"

#include "design/GlassForeground.h"
#include "design/NotesCards.h"
#include "design/NotesResizeCorner.h"
#include "workspace/DockPreview.h"
#include "workspace/WorkspaceDock.h"

#include "corvelle_ui/GlassGradient.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/paint/RowBands.h"
#include "corvelle_ui/routes/SeriesRoute.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace notes {

namespace {

// Built on first use. The guarded pointers turn null when a card is deleted, so a stale entry
// reads as no card.
QHash<QString, QPointer<FloatingNotesCard>>& registry() {
    static QHash<QString, QPointer<FloatingNotesCard>> cards;
    return cards;
}

// Clamps like std::clamp, but a lower bound above the upper one gives the upper one.
double clampTo(double value, double low, double high) { return std::max(low, std::min(value, high)); }

}  // namespace

// The least value wins on a very narrow overlay, so the card may then be wider than the room
// between the edges.
double FloatingCardPlacement::maxWidth() const { return std::max(kLeastMaxWidth, overlay.width() - 2 * kEdge); }

// The top inset and the keyboard are taken off first, so an opening keyboard makes the card
// shorter.
double FloatingCardPlacement::maxHeight() const {
    return std::max(kLeastMaxHeight, overlay.height() - top - keyboard - 2 * kEdge);
}

double FloatingCardPlacement::clampWidth(double width) const {
    const double high = maxWidth();
    // The minimum gives way to the maximum, because std::clamp needs its lower bound not to lie
    // above the upper one. clampHeight does the same.
    return std::clamp(width, std::min(kMinWidth, high), high);
}

double FloatingCardPlacement::clampHeight(double height) const {
    const double high = maxHeight();
    return std::clamp(height, std::min(kMinHeight, high), high);
}

// Clamps the size first, since the range for the position depends on it. The position is in the
// overlay's coordinates; without one the card starts near the top right.
QRectF FloatingCardPlacement::rect(QSizeF size, std::optional<QPointF> position) const {
    const double width = clampWidth(size.width());
    const double height = clampHeight(size.height());
    const QPointF at = position.value_or(QPointF(overlay.width() - width - kStartRight, top + kStartTop));
    // The inner max keeps the range valid when the card is too wide to fit: its left edge then
    // stays at kEdge. The vertical range below works alike, between the top inset and the
    // keyboard.
    const double left = clampTo(at.x(), kEdge, std::max(kEdge, overlay.width() - width - kEdge));
    const double topEdge = top + kEdge;
    const double y = clampTo(at.y(), topEdge, std::max(topEdge, overlay.height() - keyboard - height - kEdge));
    return QRectF(left, y, width, height);
}

// The card --------------------------------------------------------------------------------

FloatingNotesCard::FloatingNotesCard(QString key, QSizeF size, WorkspaceDock* dock)
    : key_(std::move(key)), size_(size), dock_(dock), promise_(std::make_shared<QPromise<void>>()) {
    // Started here, because showFloatingNotesCard takes the future before it opens the card.
    promise_->start();
    setObjectName(QStringLiteral("floating-") + key_ + QStringLiteral("-card"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Every pointer that goes up on the card ends a move of it.
    series::PointerArea::attach(this)->addListener(
        series::PointerPhases(series::PointerPhase::Up) | series::PointerPhase::Cancel, series::ListenerPhase::Bubble,
        [this](series::PointerEvent& event) {
            if (event.phase == series::PointerPhase::Cancel)
                cancelMove();
            else
                endMove();
        });
}

// A card deleted without close() still leaves the dock and finishes its future here; after close()
// detach does nothing. The preview has its own overlay entry and does not go with the card.
FloatingNotesCard::~FloatingNotesCard() {
    detach();
    if (previewEntry_)
        previewEntry_->remove();
}

QFuture<void> FloatingNotesCard::future() const { return promise_->future(); }

WorkspaceDock* FloatingNotesCard::dock() const { return dock_; }

series::SeriesOverlayEntry* FloatingNotesCard::entry() const { return entry_; }

// The overlay entry must exist before the dockChanged at the end, as relayout returns without one.
// Call it once per card.
void FloatingNotesCard::open(series::SeriesOverlay* overlay, QWidget* context, const FloatingCardContent& build) {
    QPointer<FloatingNotesCard> self(this);
    NotesCards::claim(this, [self] {
        if (self)
            self->close();
    });
    // The connection is kept so that detach can cut it before it changes the dock.
    if (dock_)
        dockWatch_ = connect(dock_, &WorkspaceDock::changed, this, &FloatingNotesCard::dockChanged);

    // The content gets two functions, one to close the card and one to move it, and may be null.
    // Both do nothing after the card has gone.
    content_ = build(
        [self] {
            if (self)
                self->close();
        },
        [self](QPointF global, QPointF delta) {
            if (self)
                self->moveBy(global, delta);
        });
    if (content_) {
        content_->setParent(this);
        content_->setObjectName(QStringLiteral("floating-window-content-") + key_);
        content_->show();
    }
    corner_ = new NotesResizeCorner(this);
    corner_->setObjectName(key_ + QStringLiteral("-resize-handle"));
    corner_->setCursor(Qt::SizeFDiagCursor);
    auto* resizing = new series::DragRecognizer(series::DragRecognizer::Axis::Free);
    connect(resizing, &series::DragRecognizer::dragUpdate, this,
            [this](const series::DragDetails& details) { resizeBy(details.delta); });
    series::PointerArea::attach(corner_)->addRecognizer(resizing);

    // The overlay asks this for the card's place at each layout; an empty rectangle is the answer
    // once the card has gone.
    const series::OverlayLayout layout = [self](QSize host, const series::SeriesMedia& media) {
        return self ? self->placement(host, media) : QRect();
    };
    if (dock_) {
        // The drop zones show beside the card while it is dragged.
        preview_ = new DockPreview(dock_, key_, QPointF());
        previewEntry_ = dock_->insertWindow(preview_, overlay, {.passThrough = true});
        entry_ = dock_->insertWindow(this, overlay, {.layout = layout});
    } else {
        entry_ = overlay->insert(this, {.layout = layout});
    }
    const auto shadow = [](const QRect& geometry) {
        return series::ShadowStyle::elevation(QRectF(geometry), kRadius, kElevation,
                                              QColor::fromRgbF(0, 0, 0, kShadowAlpha));
    };
    // The shadow is drawn outside the card, so it belongs to the overlay entry. A docked card has
    // none.
    entry_->setDecoration(
        [self, shadow](QPainter& painter, const QRect& geometry) {
            if (self && !self->docked())
                series::SeriesShadow::paint(painter, shadow(geometry));
        },
        // A move repaints only where the shadow was and is.
        [shadow](const QRect& geometry) { return shadow(geometry).paintedBounds().toAlignedRect().adjusted(-1, -1, 1, 1); });
    // The page the card was opened from takes it along when it goes: its route, or the
    // view itself outside a route.
    if (series::SeriesRoute* page = context ? series::SeriesRoute::of(context) : nullptr) {
        // Both signals may come for the same page; close() ignores the second.
        connect(page, &series::SeriesRoute::removedFromNavigator, this, [this] { close(); });
        connect(page, &QObject::destroyed, this, [this] { close(); });
    } else if (context) {
        connect(context, &QObject::destroyed, this, [this] { close(); });
    }
    // Brings the corner, the preview and the card's look in line with the dock, also when the key
    // was docked before the card opened.
    dockChanged();
}

// Being listed in the dock is not enough: on a phone-sized host, or while the pane has no area,
// the card keeps its floating look and place.
bool FloatingNotesCard::docked() const {
    if (!dock_ || !dock_->contains(key_) || !entry_ || !entry_->overlay())
        return false;
    const QWidget* host = entry_->overlay()->host();
    return host && !series::notesPhone(series::SeriesMedia::of(host).size) && !dock_->paneRect(key_).isEmpty();
}

series::SeriesMedia FloatingNotesCard::hostMedia() const {
    const QWidget* host = entry_ && entry_->overlay() ? entry_->overlay()->host() : parentWidget();
    return series::SeriesMedia::of(host ? host : this);
}

QRect FloatingNotesCard::placement(QSize host, const series::SeriesMedia& media) const {
    if (docked()) {
        const QWidget* hostWidget = entry_->overlay()->host();
        // The pane's rectangle is global and the overlay wants its own coordinates. A pane at 500,
        // 120 with the host's corner at 100, 20 lands at 400, 100.
        return dock_->paneRect(key_).translated(-QPointF(hostWidget->mapToGlobal(QPoint(0, 0)))).toAlignedRect();
    }
    const FloatingCardPlacement place{QSizeF(host), media.padding.top(), media.viewInsets.bottom()};
    return place.rect(size_, position_).toAlignedRect();
}

QPointF FloatingNotesCard::currentTopLeft() const { return QPointF(pos()); }

// The one way to apply a changed position, size or dock state. The entry is laid out first, then
// the parts that depend on being docked follow.
void FloatingNotesCard::relayout() {
    if (!entry_)
        return;
    entry_->relayout();
    const bool nowDocked = docked();
    if (corner_)
        corner_->setVisible(!nowDocked);
    if (preview_ && entry_->overlay() && entry_->overlay()->host())
        preview_->setOrigin(QPointF(entry_->overlay()->host()->mapToGlobal(QPoint(0, 0))));
    // A move repaints by itself; only the change between the floating and the docked look
    // needs a paint of its own.
    if (nowDocked != shownDocked_) {
        shownDocked_ = nowDocked;
        if (entry_->overlay())
            entry_->overlay()->decorationLayer()->update();
        update();
    }
}

void FloatingNotesCard::dockChanged() {
    if (closed_)
        return;
    // A docked card gives up the one-card slot for good: other cards never close it.
    if (dock_ && dock_->contains(key_)) {
        wasDocked_ = true;
        NotesCards::release(this);
    }
    relayout();
}

// The first step of a drag sets everything up, and for a docked card that is all it does. Later
// steps add the delta and let the dock show its zones.
void FloatingNotesCard::moveBy(QPointF globalPosition, QPointF delta) {
    if (closed_)
        return;
    if (!moving_) {
        moving_ = true;
        holdCanvases(true);
        // A card that was not moved yet has no position of its own, so it takes the one on screen
        // before the delta is added.
        position_ = currentTopLeft();
        if (docked()) {
            // Pulled out: the card floats at its own size with the pointer near its top,
            // half its width across.
            undocking_ = true;
            const QWidget* host = entry_->overlay()->host();
            // With a floating width of 400 and the pointer at 700 in the host, the left edge goes
            // to 500.
            position_ = QPointF(host->mapFromGlobal(globalPosition.toPoint())) -
                        QPointF(size_.width() / 2, kPullOutTop);
            // The position is set before this, because leaving the dock can already lay the card
            // out through dockChanged.
            dock_->remove(key_);
            dock_->cancelDrag();
            relayout();
            return;
        }
    }
    *position_ += delta;
    relayout();
    // undocking_ lasts until the pointer goes up, so a card just pulled out cannot dock again in
    // the same drag.
    if (!undocking_ && dock_)
        dock_->drag(key_, globalPosition);
}

// Lets go of the earlier holds first in either case, so a second call with true does not lose
// track of a canvas.
void FloatingNotesCard::holdCanvases(bool hold) {
    for (const QPointer<series::CanvasHost>& canvas : std::as_const(heldCanvases_))
        if (canvas)
            canvas->holdFrame(false);
    heldCanvases_.clear();
    QWidget* host = entry_ && entry_->overlay() ? entry_->overlay()->host() : nullptr;
    if (!hold || !host)
        return;
    // The canvases of the screens beneath; one inside the card moves with it.
    for (series::CanvasHost* canvas : host->findChildren<series::CanvasHost*>()) {
        // A canvas that is already held belongs to another holder. Leaving it out of the list
        // keeps this card from releasing that hold.
        if (isAncestorOf(canvas) || canvas->frameHeld())
            continue;
        canvas->holdFrame(true);
        heldCanvases_.append(canvas);
    }
}

// Runs for a plain tap too, where moving_ is false and the dock is left alone. A drag that pulled
// the card out ends without a drop.
void FloatingNotesCard::endMove() {
    holdCanvases(false);
    if (moving_) {
        moving_ = false;
        if (dock_) {
            if (undocking_)
                dock_->cancelDrag();
            else
                dock_->drop(key_);
        }
    }
    undocking_ = false;
}

void FloatingNotesCard::cancelMove() {
    holdCanvases(false);
    // Remembered, because the flags are cleared before the dock is told.
    const bool wasMoving = moving_;
    moving_ = false;
    undocking_ = false;
    if (wasMoving && dock_)
        dock_->cancelDrag();
}

// A docked card takes its size from the pane, so the corner does nothing there.
void FloatingNotesCard::resizeBy(QPointF delta) {
    if (closed_ || docked())
        return;
    const series::SeriesMedia media = hostMedia();
    const QWidget* host = entry_ && entry_->overlay() ? entry_->overlay()->host() : nullptr;
    const FloatingCardPlacement place{host ? QSizeF(host->size()) : media.size, media.padding.top(),
                                      media.viewInsets.bottom()};
    // Pins the top left corner. Without a position the start place is reckoned from the right
    // edge, and widening from 400 to 450 would move the left edge 50 to the left.
    position_ = currentTopLeft();
    size_ = QSizeF(place.clampWidth(width() + delta.x()), place.clampHeight(height() + delta.y()));
    relayout();
}

// The shared end of close() and the destructor, run once. Both flags are set before anything
// outside is called, so a close() or dockChanged() coming back from there returns at once.
void FloatingNotesCard::detach() {
    if (detached_)
        return;
    detached_ = true;
    closed_ = true;
    holdCanvases(false);
    disconnect(dockWatch_);
    if (dock_) {
        if (moving_ && !undocking_)
            dock_->cancelDrag();
        // Called while the key is still docked, which lets the handler see whether this was the
        // last pane. The dock is tested again below, as the handler may have led to its end.
        if (const auto& detached = dock_->onDetached())
            detached(key_);
        if (dock_)
            dock_->remove(key_);
    }
    moving_ = false;
    undocking_ = false;
    NotesCards::release(this);
    promise_->finish();
    auto found = registry().find(key_);
    // The entry goes only if it is empty or this card's own; another card registered under the
    // same key stays.
    if (found != registry().end() && (!found->data() || found->data() == this))
        registry().erase(found);
}

// Detaches first, so the dock and the registry no longer know the card when its overlay entries
// go.
void FloatingNotesCard::close() {
    if (closed_)
        return;
    detach();
    if (previewEntry_)
        previewEntry_->remove();
    if (entry_)
        entry_->remove();
}

// Before open() has made the corner there is nothing to lay out. The content fills the whole card,
// so the corner is raised above it to stay reachable.
void FloatingNotesCard::resizeEvent(QResizeEvent*) {
    if (!corner_)
        return;
    if (content_)
        content_->setGeometry(rect());
    corner_->setGeometry(width() - NotesResizeCorner::kSize, height() - NotesResizeCorner::kSize,
                         NotesResizeCorner::kSize, NotesResizeCorner::kSize);
    corner_->raise();
}

void FloatingNotesCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = GlassForeground::darkBackdropOf(this);
    if (docked()) {
        // A pane of the workspace: square and opaque.
        painter.fillRect(rect(), QColor::fromRgba(series::Theme::of(this).colorScheme.surface | 0xFF000000u));
        return;
    }
    // A move repaints the whole card every step: the kept glass is one image drawn in
    // bands, not a path filled anew.
    const QImage& fill = glass(dark);
    series::RowBands::paint(painter, series::RowBands::area(painter, QRectF(rect())),
                            [&] { painter.drawImage(QPointF(), fill); });
}

// Keeps one image and draws it anew only when the pixel size, the ratio or the dark look changes.
// A move changes none of these on the same screen.
const QImage& FloatingNotesCard::glass(bool dark) {
    const qreal ratio = devicePixelRatioF();
    // In device pixels: 400 by 300 at a ratio of 1.5 makes 600 by 450. The ratio set on the image
    // lets the painter below go on in the card's own units.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (glass_.size() == pixels && glass_.devicePixelRatio() == ratio && glassDark_ == dark)
        return glass_;
    glass_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    glass_.setDevicePixelRatio(ratio);
    glass_.fill(Qt::transparent);
    glassDark_ = dark;
    QPainter painter(&glass_);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, series::seriesNotesGlassGradient(dark, true).over(QRectF(rect())));
    return glass_;
}

// Opening -----------------------------------------------------------------------------------

QFuture<void> showFloatingNotesCard(QWidget* context, FloatingCardContent content, QSizeF size) {
    const QString key = QString::fromLatin1(FloatingNotesCards::kCoach);
    // A second call gets the future of the card already open; its own content and size are not
    // used.
    if (FloatingNotesCards::isOpen())
        return FloatingNotesCards::card(key)->future();
    // A window without a root overlay gets one attached.
    series::SeriesOverlay* overlay = series::SeriesOverlay::root(context);
    if (!overlay)
        overlay = series::SeriesOverlay::attach(context->window());
    auto* card = new FloatingNotesCard(key, size, WorkspaceDock::current());
    // Future and registry entry both come before open(), so a card closed during its opening still
    // finishes this future and finds its entry to remove.
    const QFuture<void> future = card->future();
    registry().insert(key, card);
    card->open(overlay, context, content);
    return future;
}

// The registry ------------------------------------------------------------------------------

FloatingNotesCard* FloatingNotesCards::card(const QString& key) { return registry().value(key).data(); }

// Speaks of the coach card alone. A card that is registered but not yet in its overlay, or already
// closed, does not count.
bool FloatingNotesCards::isOpen() {
    const FloatingNotesCard* coach = card(QString::fromLatin1(kCoach));
    return coach && !coach->closed() && coach->entry() && coach->entry()->isInserted();
}

series::SeriesOverlayEntry* FloatingNotesCards::entry() {
    const FloatingNotesCard* coach = card(QString::fromLatin1(kCoach));
    return coach ? coach->entry() : nullptr;
}

// True while a card is registered under the key, whether it floats or is docked.
bool FloatingNotesCards::contains(const QString& key) { return card(key); }

void FloatingNotesCards::close(const QString& key) {
    if (FloatingNotesCard* found = card(key))
        found->close();
}

void FloatingNotesCards::closeAll() {
    // A copy, because each close() removes its entry from the registry during the loop. The
    // pointers are tested, as closing one card may delete another.
    const auto cards = registry().values();
    for (const QPointer<FloatingNotesCard>& each : cards)
        if (each)
            each->close();
}

}  // namespace notes
