/*
 * Keeps a set of widgets stacked above a host widget's other children, with one shared layer
 * beneath them that paints their shadows. Inserting a widget makes it a child of the host, records
 * an entry in entries_, computes its geometry through layoutEntry() and restores the stacking with
 * raiseAll(). An event filter on the host does the rest: a resize or a new parent lays the entries
 * out again, and an added child widget restacks them. The decoration layer reads the same entries_
 * list, so one order decides both stacking and shadow painting.
 */
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include "corvelle_ui/context/SeriesMedia.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace series {

namespace {

// Paints the decorations of the overlay's entries; never takes a pointer.
class DecorationLayer : public QWidget {
public:
    DecorationLayer(QWidget* host, const QList<SeriesOverlayEntry*>* entries)
        : QWidget(host), entries_(entries) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setProperty("seriesShadowHost", true);
        // The layer starts at the host's origin, so an entry's geometry, which is in host
        // coordinates, needs no mapping when its decoration is painted.
        setGeometry(host->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Borrowed from the overlay: inserts, removals and new orders show at the next paint, with no
    // copy to keep in step.
    const QList<SeriesOverlayEntry*>* entries_;
};

}  // namespace

// SeriesOverlayEntry ----------------------------------------------------------------------

SeriesOverlayEntry::SeriesOverlayEntry(SeriesOverlay* overlay, QWidget* widget, OverlayOptions options)
    : QObject(overlay), widget_(widget), layout_(std::move(options.layout)), passThrough_(options.passThrough) {}

// The QObject parent doubles as the link to the overlay, so there is no second pointer to
// maintain.
SeriesOverlay* SeriesOverlayEntry::overlay() const {
    return qobject_cast<SeriesOverlay*>(parent());
}

// Can be false while the entry still exists: remove() takes it off the list at once but deletes it
// later.
bool SeriesOverlayEntry::isInserted() const {
    SeriesOverlay* owner = overlay();
    return owner && widget_ && owner->entries().contains(const_cast<SeriesOverlayEntry*>(this));
}

void SeriesOverlayEntry::setLayout(OverlayLayout layout) {
    layout_ = std::move(layout);
    relayout();
}

void SeriesOverlayEntry::relayout() {
    if (SeriesOverlay* owner = overlay())
        owner->layoutEntry(this);
}

void SeriesOverlayEntry::setDecoration(std::function<void(QPainter&, const QRect&)> paint,
                                       std::function<QRect(const QRect&)> bounds) {
    decoration_ = std::move(paint);
    decorationBounds_ = std::move(bounds);
    // Repaints the whole layer, because the earlier decoration may have painted outside the new
    // bounds.
    if (SeriesOverlay* owner = overlay())
        owner->decorationLayer()->update();
}

void SeriesOverlayEntry::paintDecoration(QPainter& painter) const {
    if (decoration_ && widget_) {
        // Keeps pen, clip or transform changes made by one decoration from reaching the next
        // entry's.
        painter.save();
        decoration_(painter, widget_->geometry());
        painter.restore();
    }
}

QRect SeriesOverlayEntry::decorationRect() const {
    // The empty rect intersects no region, so paintEvent() skips this entry.
    if (!decoration_ || !widget_)
        return {};
    // With unknown bounds the rect runs from -8388607 to 8388607 on both axes, so any repaint of
    // the layer meets it.
    if (!decorationBounds_)
        return QRect(QPoint(-QWIDGETSIZE_MAX / 2, -QWIDGETSIZE_MAX / 2), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    return decorationBounds_(widget_->geometry());
}

void SeriesOverlayEntry::remove() {
    if (SeriesOverlay* owner = overlay())
        owner->remove(this);
}

// SeriesOverlay ---------------------------------------------------------------------------

SeriesOverlay::SeriesOverlay(QWidget* host) : QObject(host), host_(host) {
    setObjectName(QStringLiteral("seriesOverlay"));
    decoration_ = new DecorationLayer(host, &entries_);
    decoration_->setObjectName(QStringLiteral("seriesOverlayDecoration"));
    decoration_->show();
    // Installed once the layer exists, since a ChildAdded event leads to raiseAll(), which uses
    // decoration_.
    host->installEventFilter(this);
    watchMedia();
}

// Returns true only when the host now sees a different media object, so the event filter can skip
// a layout for children that change nothing.
bool SeriesOverlay::watchMedia() {
    // Entries are laid out again when the media that the host sees changes.
    ScopeValue<SeriesMedia>* media = SeriesScope<SeriesMedia>::find(host_);
    if (media == media_)
        return false;
    if (media_)
        disconnect(media_, nullptr, this, nullptr);
    media_ = media;
    if (media)
        connect(media, &ScopeValueBase::changed, this, [this] { layoutAll(); });
    return true;
}

SeriesOverlay* SeriesOverlay::attach(QWidget* host) {
    if (!host)
        return nullptr;
    if (auto existing = host->findChild<SeriesOverlay*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto overlay = new SeriesOverlay(host);
    // The new layer lies above the children the host already has, so existing cover layers must go
    // back on top of it.
    overlay->raiseAll();
    return overlay;
}

SeriesOverlay* SeriesOverlay::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // Looks at direct children only: a deep search could return the overlay of another host
        // nested further down.
        if (auto overlay = w->findChild<SeriesOverlay*>(QString(), Qt::FindDirectChildrenOnly))
            return overlay;
    }
    return nullptr;
}

SeriesOverlay* SeriesOverlay::root(const QWidget* widget) {
    SeriesOverlay* outermost = nullptr;
    // Goes on past the first match. For a widget in host B inside host A, both with overlays, of()
    // gives B's and this gives A's.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto overlay = w->findChild<SeriesOverlay*>(QString(), Qt::FindDirectChildrenOnly))
            outermost = overlay;
    }
    return outermost;
}

SeriesOverlayEntry* SeriesOverlay::insert(QWidget* widget, OverlayOptions options) {
    if (!widget || !host_)
        return nullptr;
    watchMedia();
    SeriesOverlayEntry* below = options.below;
    auto entry = new SeriesOverlayEntry(this, widget, std::move(options));
    // Only the entry itself lets pointers through: on a shared container the attribute
    // would take the container's whole subtree out of hit testing.
    if (entry->passThrough_)
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Inserting at the index of `below` pushes that entry up by one: with [A, B] and below = B the
    // index is 1 and the list becomes [A, new, B]. An entry that is not in the list gives -1, and
    // the new one goes on top.
    const int at = below ? entries_.indexOf(below) : -1;
    if (at >= 0)
        entries_.insert(at, entry);
    else
        entries_.append(entry);
    connect(widget, &QObject::destroyed, this, [this, entry] { entryGone(entry); });
    // setParent() hides the widget and sends the host a ChildAdded event, which restacks. The
    // entry must be listed by then to take its place. Showing comes after the layout, so the
    // widget first appears at its final geometry.
    if (widget->parentWidget() != host_)
        widget->setParent(host_);
    layoutEntry(entry);
    widget->show();
    raiseAll();
    decoration_->update();
    return entry;
}

void SeriesOverlay::remove(SeriesOverlayEntry* entry) {
    if (!entry || !entries_.contains(entry))
        return;
    // Off the list first, so that nothing lays out or paints the entry while the deferred
    // deletions are pending.
    entries_.removeAll(entry);
    if (QWidget* widget = entry->widget_) {
        disconnect(widget, nullptr, this, nullptr);
        widget->hide();
        widget->deleteLater();
    }
    entry->deleteLater();
    decoration_->update();
}

// Runs while the widget is being destroyed, so it handles the entry alone and leaves the widget
// untouched.
void SeriesOverlay::entryGone(SeriesOverlayEntry* entry) {
    if (!entries_.removeAll(entry))
        return;
    entry->deleteLater();
    decoration_->update();
}

void SeriesOverlay::raise(SeriesOverlayEntry* entry) {
    if (!entries_.contains(entry))
        return;
    // Changes the list and not just the window order, so later restacks keep it: raising A in [A,
    // B, C] gives [B, C, A].
    entries_.removeAll(entry);
    entries_.append(entry);
    raiseAll();
}

void SeriesOverlay::raiseAll() {
    if (!host_ || raising_)
        return;
    raising_ = true;
    // raise() puts a widget above its siblings, so the calls run from the bottom layer up.
    decoration_->raise();
    for (SeriesOverlayEntry* entry : std::as_const(entries_)) {
        if (QWidget* widget = entry->widget_)
            widget->raise();
    }
    for (QObject* child : host_->children()) {
        if (child->isWidgetType() && child->property("seriesOverlayCover").toBool())
            static_cast<QWidget*>(child)->raise();
    }
    raising_ = false;
}

QList<SeriesOverlayEntry*> SeriesOverlay::entries() const {
    return entries_;
}

void SeriesOverlay::layoutEntry(SeriesOverlayEntry* entry) {
    QWidget* widget = entry->widget_;
    if (!widget || !host_)
        return;
    const QRect geometry = entry->layout_ ? entry->layout_(host_->size(), SeriesMedia::of(host_)) : host_->rect();
    if (widget->geometry() != geometry) {
        // Read before the move, because the shadow drawn for the old geometry has to be erased as
        // well.
        const QRect before = widget->geometry();
        widget->setGeometry(geometry);
        if (entry->decorationBounds_)
            decoration_->update(QRegion(entry->decorationBounds_(before)) | entry->decorationBounds_(geometry));
        else
            decoration_->update();
    }
}

void SeriesOverlay::layoutAll() {
    // The layer is resized first, since update requests made during the entries' layout are
    // clipped to its rect.
    decoration_->setGeometry(host_->rect());
    for (SeriesOverlayEntry* entry : std::as_const(entries_))
        layoutEntry(entry);
}

bool SeriesOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_) {
        switch (event->type()) {
        case QEvent::Resize:
            // The filter runs before the host's own handler, but the host already has its new
            // size, so the layout functions see it.
            layoutAll();
            break;
        case QEvent::ParentChange:
            watchMedia();
            layoutAll();
            break;
        case QEvent::ChildAdded:
            // A child added later (a route host, a page) would lie above the entries; a
            // media value carried from now on is followed.
            if (static_cast<QChildEvent*>(event)->child()->isWidgetType())
                raiseAll();
            else if (watchMedia())
                layoutAll();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

namespace {

void DecorationLayer::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // List order puts a later entry's shadow over an earlier one's. The shadows still lie beneath
    // the entry widgets, so an upper entry casts none onto a lower entry.
    for (SeriesOverlayEntry* entry : *entries_) {
        QWidget* widget = entry->widget();
        // A repaint elsewhere (a pen sample on the page beneath) leaves a decoration alone.
        if (widget && widget->isVisible() && event->region().intersects(entry->decorationRect()))
            entry->paintDecoration(painter);
    }
}

}  // namespace

}  // namespace series
