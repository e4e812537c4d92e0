#include "corvelle_ui/glass/SeriesShadow.h"

#include "corvelle_ui/glass/BoxBlur.h"
#include "corvelle_ui/paint/RowBands.h"

#include <QChildEvent>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <optional>

namespace series {

// ---------------------------------------------------------------------------------------
// Style

ShadowStyle ShadowStyle::roundedRect(const QRectF& rect, qreal radius, const QColor& color, QPointF offset,
                                     qreal blur, qreal spread) {
    ShadowStyle style;
    style.rect = rect;
    style.radius = std::max<qreal>(0, radius);
    style.color = color;
    style.offset = offset;
    style.blur = std::max<qreal>(0, blur);
    style.spread = spread;
    return style;
}

ShadowStyle ShadowStyle::elevation(const QRectF& rect, qreal radius, qreal e, const QColor& color) {
    return roundedRect(rect, radius, color, QPointF(0, e / 2), e);
}

ShadowStyle ShadowStyle::forPath(const QPainterPath& path, quint64 key, const QColor& color, QPointF offset,
                                 qreal blur) {
    ShadowStyle style;
    style.shape = Shape::Path;
    style.path = path;
    style.pathKey = key;
    style.rect = path.boundingRect();
    style.color = color;
    style.offset = offset;
    style.blur = std::max<qreal>(0, blur);
    return style;
}

qreal ShadowStyle::sigma() const { return BoxBlur::sigmaForRadius(blur); }

namespace {

int padFor(qreal sigma) { return sigma > 0 ? int(std::ceil(3 * sigma)) + 1 : 0; }

QRectF shapeRect(const ShadowStyle& style) {
    if (style.shape == ShadowStyle::Shape::Path)
        return style.path.boundingRect().translated(style.offset);
    return style.rect.adjusted(-style.spread, -style.spread, style.spread, style.spread).translated(style.offset);
}

// The corner radius after the spread, in whole pixels: a radius that animates (a panel
// that rounds its corners as it moves, a thumb that grows) then blurs one mask per pixel
// of radius, not one per frame.
qreal spreadRadius(const ShadowStyle& style) { return std::round(std::max<qreal>(0, style.radius + style.spread)); }

}  // namespace

QRectF ShadowStyle::paintedBounds() const {
    const int pad = padFor(sigma());
    return shapeRect(*this).adjusted(-pad, -pad, pad, pad);
}

// ---------------------------------------------------------------------------------------
// Cache

namespace {

struct CacheEntry {
    QImage image;
    quint64 used = 0;
};

struct ShadowCache {
    QHash<QByteArray, CacheEntry> entries;
    qint64 bytes = 0;
    qint64 limit = 16 * 1024 * 1024;
    quint64 tick = 0;
    quint64 misses = 0;
    QImage transient;

    const QImage* find(const QByteArray& key) {
        auto it = entries.find(key);
        if (it == entries.end())
            return nullptr;
        it->used = ++tick;
        return &it->image;
    }

    const QImage* insert(const QByteArray& key, QImage image) {
        const qint64 size = image.sizeInBytes();
        if (size > limit) {
            // Larger than the whole cache: used for this paint only.
            transient = std::move(image);
            return &transient;
        }
        evictDownTo(limit - size);  // room for the new one
        bytes += size;
        CacheEntry& entry = entries[key];
        entry.image = std::move(image);
        entry.used = ++tick;
        return &entry.image;
    }

    void trim() { evictDownTo(limit); }

    // Evicts the least recently used entries until the cache holds at most `budget` bytes.
    void evictDownTo(qint64 budget) {
        while (!entries.isEmpty() && bytes > budget) {
            auto oldest = entries.begin();
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (it->used < oldest->used)
                    oldest = it;
            }
            bytes -= oldest->image.sizeInBytes();
            entries.erase(oldest);
        }
    }
};

ShadowCache& cache() {
    static ShadowCache instance;
    return instance;
}

QByteArray keyOf(std::initializer_list<qint64> parts, char kind) {
    QByteArray key(1, kind);
    for (qint64 part : parts) {
        key.append(reinterpret_cast<const char*>(&part), sizeof part);
    }
    return key;
}

qint64 q(qreal v) { return std::llround(v * 64); }

// The blurred mask of `path` (already placed inside an image of `size`).
QImage blurredMask(const QPainterPath& path, QSize size, qreal sigma) {
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, Qt::black);
    }
    BoxBlur::blurInPlace(mask, sigma);
    return mask;
}

QImage colourised(const QImage& mask, const QColor& color) {
    QImage image(mask.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage(0, 0, mask);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

// The colourised mask under `maskKey`, made by `make` on a miss.
template <typename Make>
const QImage* colourisedCached(const QByteArray& maskKey, const QColor& color, Make make) {
    ShadowCache& c = cache();
    QByteArray key = maskKey;
    key.append('c');
    const QRgb rgba = color.rgba();
    key.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);
    if (const QImage* hit = c.find(key))
        return hit;
    const QImage* mask = c.find(maskKey);
    QImage maskCopy;
    if (!mask) {
        ++c.misses;
        maskCopy = make();
        mask = c.insert(maskKey, maskCopy);
    } else {
        maskCopy = *mask;
    }
    return c.insert(key, colourised(maskCopy, color));
}

// Nine-slice geometry of a rounded-rect shadow.
struct Slice {
    int pad;   // blur reach outside the shape
    int tile;  // corner tile size, from the image's edge
};

Slice sliceFor(qreal radius, qreal sigma) {
    const int pad = padFor(sigma);
    return {pad, pad + int(std::ceil(radius + 3 * sigma)) + 1};
}

// The nine slices of `image` (corners of `t` pixels, one-pixel middles) stretched over `outer`.
void paintSlices(QPainter& painter, const QImage& image, const QRect& outer, int t) {
    const int x0 = outer.left(), y0 = outer.top(), w = outer.width(), h = outer.height();
    const int midW = w - 2 * t, midH = h - 2 * t;
    const int xs[3] = {x0, x0 + t, x0 + w - t};
    const int ws[3] = {t, midW, t};
    const int ys[3] = {y0, y0 + t, y0 + h - t};
    const int hs[3] = {t, midH, t};
    const int sx[3] = {0, t, t + 1};
    const int sw[3] = {t, 1, t};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            painter.drawImage(QRect(xs[col], ys[row], ws[col], hs[row]), image,
                              QRect(sx[col], sx[row], sw[col], sw[row]));
        }
    }
}

void paintPathImage(QPainter& painter, const ShadowStyle& style, bool cached) {
    const qreal sigma = style.sigma();
    const int pad = padFor(sigma);
    const QRectF bounds = style.path.boundingRect();
    const QPointF origin(std::floor(bounds.left()) - pad, std::floor(bounds.top()) - pad);
    const QSize size(int(std::ceil(bounds.right())) - int(std::floor(bounds.left())) + 2 * pad,
                     int(std::ceil(bounds.bottom())) - int(std::floor(bounds.top())) + 2 * pad);
    if (size.isEmpty())
        return;
    auto make = [&] { return blurredMask(style.path.translated(-origin), size, sigma); };
    const QPointF at = origin + style.offset;
    if (!cached) {
        painter.drawImage(at, colourised(make(), style.color));
        return;
    }
    const QByteArray maskKey = keyOf({qint64(style.pathKey), size.width(), size.height(), q(style.blur)}, 'p');
    const QImage& image = *colourisedCached(maskKey, style.color, make);
    RowBands::paint(painter, RowBands::area(painter, QRectF(at, image.size())), [&] { painter.drawImage(at, image); });
}

QPainterPath roundedPath(const ShadowStyle& style) {
    QPainterPath path;
    const qreal r = spreadRadius(style);
    path.addRoundedRect(style.rect.adjusted(-style.spread, -style.spread, style.spread, style.spread), r, r);
    return path;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Painting

void SeriesShadow::paint(QPainter& painter, const ShadowStyle& style) {
    if (style.color.alpha() == 0)
        return;
    if (style.shape == ShadowStyle::Shape::Path) {
        paintPathImage(painter, style, true);
        return;
    }
    const qreal sigma = style.sigma();
    const qreal radius = spreadRadius(style);
    const Slice slice = sliceFor(radius, sigma);
    // Whole pixels: the slices then meet without seams.
    const QRect outer = shapeRect(style).adjusted(-slice.pad, -slice.pad, slice.pad, slice.pad).toAlignedRect();
    if (outer.width() < 2 * slice.tile + 1 || outer.height() < 2 * slice.tile + 1) {
        // Too small to slice: cache the whole shadow by its size.
        ShadowStyle whole = style;
        whole.shape = ShadowStyle::Shape::Path;
        whole.path = roundedPath(style);
        whole.pathKey = quint64(q(radius)) << 32 | quint64(q(style.spread) & 0xffffffff);
        const QByteArray maskKey =
            keyOf({q(radius), q(style.spread), outer.width(), outer.height(), q(style.blur)}, 'w');
        const qreal pad = padFor(sigma);
        const QRectF bounds = whole.path.boundingRect();
        const QPointF origin(std::floor(bounds.left()) - pad, std::floor(bounds.top()) - pad);
        const QSize size(int(std::ceil(bounds.right())) - int(std::floor(bounds.left())) + 2 * int(pad),
                         int(std::ceil(bounds.bottom())) - int(std::floor(bounds.top())) + 2 * int(pad));
        auto make = [&] { return blurredMask(whole.path.translated(-origin), size, sigma); };
        const QImage& image = *colourisedCached(maskKey, style.color, make);
        const QPointF at = origin + style.offset;
        RowBands::paint(painter, RowBands::area(painter, QRectF(at, image.size())), [&] { painter.drawImage(at, image); });
        return;
    }
    const int t = slice.tile;
    const int side = 2 * t + 1;
    const QByteArray maskKey = keyOf({q(radius), q(style.blur)}, 's');
    auto make = [&] {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(slice.pad, slice.pad, side - 2 * slice.pad, side - 2 * slice.pad), radius, radius);
        return blurredMask(shape, QSize(side, side), sigma);
    };
    const QImage& image = *colourisedCached(maskKey, style.color, make);
    if (!RowBands::wholePixels(painter.combinedTransform())) {
        paintSlices(painter, image, outer, t);
        return;
    }
    // On whole pixels the slices are put together once per size, and each paint copies
    // that one image without stretching.
    ShadowCache& c = cache();
    QByteArray key = maskKey;
    key.append('f');
    const QRgb rgba = style.color.rgba();
    key.append(reinterpret_cast<const char*>(&rgba), sizeof rgba);
    const qint64 size[2] = {outer.width(), outer.height()};
    key.append(reinterpret_cast<const char*>(size), sizeof size);
    const QImage* whole = c.find(key);
    if (!whole) {
        QImage joined(outer.size(), QImage::Format_ARGB32_Premultiplied);
        joined.fill(Qt::transparent);
        QPainter join(&joined);
        join.setCompositionMode(QPainter::CompositionMode_Source);
        paintSlices(join, image, joined.rect(), t);
        join.end();
        whole = c.insert(key, std::move(joined));
    }
    RowBands::paint(painter, RowBands::area(painter, QRectF(outer)), [&] { painter.drawImage(outer.topLeft(), *whole); });
}

void SeriesShadow::paintDirect(QPainter& painter, const ShadowStyle& style) {
    if (style.color.alpha() == 0)
        return;
    if (style.shape == ShadowStyle::Shape::Path) {
        paintPathImage(painter, style, false);
        return;
    }
    ShadowStyle whole = style;
    whole.shape = ShadowStyle::Shape::Path;
    whole.path = roundedPath(style);
    paintPathImage(painter, whole, false);
}

void SeriesShadow::setCacheLimit(qint64 bytes) {
    cache().limit = std::max<qint64>(0, bytes);
    cache().trim();
}

qint64 SeriesShadow::cacheLimit() { return cache().limit; }
qint64 SeriesShadow::cacheBytes() { return cache().bytes; }
quint64 SeriesShadow::cacheMisses() { return cache().misses; }

void SeriesShadow::clearCache() {
    cache().entries.clear();
    cache().bytes = 0;
}

// ---------------------------------------------------------------------------------------
// Hosts

namespace {

bool isHost(const QWidget* widget) { return widget->property(ShadowRegistration::kHostProperty).toBool(); }

// Every registration of the process, for a host that changed its place in the stacking.
QList<QPointer<ShadowRegistration>>& everyRegistration() {
    static QList<QPointer<ShadowRegistration>> registrations;
    return registrations;
}

// The nearest shadow host beneath `owner`: a lower sibling of the owner or of one of its
// ancestors (a decoration layer under overlay entries), else a marked ancestor.
QWidget* findHost(QWidget* owner) {
    for (QWidget* w = owner; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(w) - 1; i >= 0; --i) {
            QObject* sibling = siblings.at(i);
            if (sibling->isWidgetType() && isHost(static_cast<QWidget*>(sibling)))
                return static_cast<QWidget*>(sibling);
        }
        if (isHost(parent))
            return parent;
    }
    return nullptr;
}

QPoint originIn(const QWidget* owner, const QWidget* host) {
    const QWidget* window = owner->window();
    return host->mapFrom(window, owner->mapTo(window, QPoint()));
}

// Whether some of the owner shows within its ancestors' rects. A control wholly clipped
// away (a panel parked beyond the window's edge, content scrolled out of its viewport)
// casts no shadow either, or the shadow would show at the edge without its control.
bool showsWithinAncestors(const QWidget* owner) {
    QRect rect = owner->rect();
    for (const QWidget* w = owner; !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        rect = rect.translated(w->pos()) & parent->rect();
        if (rect.isEmpty())
            return false;
    }
    return true;
}

bool castsShadow(const QWidget* owner) { return owner && owner->isVisible() && showsWithinAncestors(owner); }

// The window rect of a shadow's painted bounds in the host's coordinates; empty while
// its owner is not visible.
QRect shadowRectIn(const ShadowRegistration& r, const QWidget* host) {
    const QWidget* owner = r.owner();
    if (!castsShadow(owner))
        return {};
    return r.style().paintedBounds().translated(originIn(owner, host)).toAlignedRect();
}

// Paints the shadows registered with one host after the host's own painting, and keeps a
// clipped host's mask.
class HostPainter : public QObject {
public:
    explicit HostPainter(QWidget* host) : QObject(host), host_(host) { host->installEventFilter(this); }

    static HostPainter* find(const QWidget* host) {
        for (QObject* child : host->children()) {
            if (auto* painter = dynamic_cast<HostPainter*>(child))
                return painter;
        }
        return nullptr;
    }

    static HostPainter* of(QWidget* host) {
        if (HostPainter* painter = find(host))
            return painter;
        return new HostPainter(host);
    }

    void add(ShadowRegistration* r) {
        registrations_.removeAll(nullptr);
        if (!registrations_.contains(r))
            registrations_.append(r);
    }
    void remove(ShadowRegistration* r) {
        registrations_.removeAll(r);
        if (clipping_) {
            // Only ever narrows the area, and the host may be on its way out: later.
            QMetaObject::invokeMethod(this, [this] { areaChanged(); }, Qt::QueuedConnection);
        }
    }

    void setClipping() {
        if (clipping_)
            return;
        clipping_ = true;
        for (QObject* child : host_->children()) {
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        refreshClip();
    }
    bool clipping() const { return clipping_; }

    void hold() { ++held_; }
    void release() {
        if (held_ > 0 && --held_ == 0 && clipDirty_)
            refreshClip();
    }

    // A shadow or a child may have changed the area.
    void areaChanged() {
        if (!clipping_)
            return;
        if (held_ > 0) {
            clipDirty_ = true;
            return;
        }
        refreshClip();
    }

    QRegion area() const {
        QRegion area;
        for (QObject* object : host_->children()) {
            if (!object->isWidgetType())
                continue;
            auto* child = static_cast<QWidget*>(object);
            if (!child->isHidden() && !child->isWindow())
                area += child->geometry();
        }
        for (const QPointer<ShadowRegistration>& r : registrations_) {
            if (r)
                area += shadowRectIn(*r, host_);
        }
        return area;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != host_) {
            // A child of a clipped host.
            if (clipping_ && watched->parent() == host_) {
                switch (event->type()) {
                case QEvent::Move:
                case QEvent::Resize:
                case QEvent::Show:
                case QEvent::Hide:
                    areaChanged();
                    break;
                default:
                    break;
                }
            }
            return false;
        }
        if (clipping_) {
            if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
                QObject* child = static_cast<QChildEvent*>(event)->child();
                if (child->isWidgetType()) {
                    child->removeEventFilter(this);
                    if (event->type() == QEvent::ChildAdded)
                        child->installEventFilter(this);
                    areaChanged();
                }
                return false;
            }
        }
        if (event->type() == QEvent::ZOrderChange) {
            // Raised or lowered: the owners it now lies above no longer take it as their
            // host, and those it now lies beneath may.
            const QList<QPointer<ShadowRegistration>> registrations = everyRegistration();
            for (const QPointer<ShadowRegistration>& r : registrations) {
                if (r)
                    r->checkHost();
            }
            return false;
        }
        if (event->type() != QEvent::Paint || inPaint_ || registrations_.isEmpty())
            return false;
        // The host's own painting first, then the shadows; children follow.
        inPaint_ = true;
        static_cast<QObject*>(host_)->event(event);
        inPaint_ = false;
        // A frame that repaints only a small region (a pen sample's) skips the shadows
        // that lie outside it instead of drawing them clipped away.
        const QRegion region = static_cast<QPaintEvent*>(event)->region();
        std::optional<QPainter> painter;
        for (const QPointer<ShadowRegistration>& r : std::as_const(registrations_)) {
            QWidget* owner = r ? r->owner() : nullptr;
            if (!owner || !owner->isVisible())
                continue;
            const QPoint origin = originIn(owner, host_);
            if (!region.intersects(r->style().paintedBounds().translated(origin).toAlignedRect()) ||
                !showsWithinAncestors(owner))
                continue;
            if (!painter)
                painter.emplace(host_);
            painter->save();
            painter->translate(origin);
            SeriesShadow::paint(*painter, r->style());
            painter->restore();
        }
        return true;
    }

private:
    void refreshClip() {
        clipDirty_ = false;
        // A child drawn through a graphics effect may paint beyond its rect, by amounts
        // that change without an event: no clip while one shows.
        for (QObject* object : host_->children()) {
            if (object->isWidgetType() && !static_cast<QWidget*>(object)->isHidden() &&
                static_cast<QWidget*>(object)->graphicsEffect()) {
                if (!host_->mask().isEmpty())
                    host_->clearMask();
                return;
            }
        }
        QRegion clip = area();
        // An empty mask would be no mask at all: one pixel outside instead.
        if (clip.isEmpty())
            clip = QRegion(-1, -1, 1, 1);
        if (clip == host_->mask())
            return;
        const QRegion givenUp = host_->mask() - clip;
        host_->setMask(clip);
        if (!givenUp.isEmpty())
            updateBeneath(givenUp);
    }

    // A shadow painted where the mask no longer reaches stays on the screen unless what
    // lies beneath paints there again: the host's own updates stop at its mask, and its
    // parent's leave out opaque children (the canvas under an editor's chrome). So every
    // widget painted before the host is marked dirty there (`area`, host coordinates).
    void updateBeneath(const QRegion& area) {
        if (!host_->isVisible())
            return;
        QWidget* window = host_->window();
        const QPoint hostOrigin = host_->mapTo(window, QPoint());
        const QWidget* above = host_;
        for (QWidget* parent = host_->parentWidget(); parent; above = parent, parent = parent->parentWidget()) {
            for (QObject* object : parent->children()) {
                if (object == above)
                    break;  // the rest lie above the host
                if (!object->isWidgetType())
                    continue;
                auto* widget = static_cast<QWidget*>(object);
                if (widget->isVisible() && !widget->isWindow())
                    updateWithin(widget, area.translated(hostOrigin - widget->mapTo(window, QPoint())));
            }
            if (parent == window)
                break;
        }
    }

    static void updateWithin(QWidget* widget, const QRegion& area) {
        const QRegion inside = area & widget->rect();
        if (inside.isEmpty())
            return;
        widget->update(inside);
        for (QObject* object : widget->children()) {
            if (!object->isWidgetType())
                continue;
            auto* child = static_cast<QWidget*>(object);
            if (child->isVisible() && !child->isWindow())
                updateWithin(child, inside.translated(-child->pos()));
        }
    }

    QWidget* host_;
    QList<QPointer<ShadowRegistration>> registrations_;
    bool inPaint_ = false;
    bool clipping_ = false;
    bool clipDirty_ = false;
    int held_ = 0;
};

}  // namespace

ShadowRegistration::ShadowRegistration(QWidget* owner, const ShadowStyle& style)
    : QObject(owner), owner_(owner), style_(style) {
    everyRegistration().append(this);
    owner->installEventFilter(this);
    attach();
}

ShadowRegistration::~ShadowRegistration() {
    everyRegistration().removeAll(this);
    detach();
}

void ShadowRegistration::markHost(QWidget* widget) {
    if (widget)
        widget->setProperty(kHostProperty, true);
}

void ShadowRegistration::markClippedHost(QWidget* widget) {
    if (!widget)
        return;
    markHost(widget);
    widget->setProperty(kClippedHostProperty, true);
    HostPainter::of(widget)->setClipping();
}

bool ShadowRegistration::isClippedHost(const QWidget* widget) {
    return widget && widget->property(kClippedHostProperty).toBool();
}

QRegion ShadowRegistration::clippedHostArea(const QWidget* host) {
    const HostPainter* painter = host ? HostPainter::find(host) : nullptr;
    return painter ? painter->area() : QRegion();
}

void ShadowRegistration::refreshClippedHost(QWidget* host) {
    if (HostPainter* painter = host ? HostPainter::find(host) : nullptr)
        painter->areaChanged();
}

void ShadowRegistration::holdClippedHost(QWidget* host) {
    if (HostPainter* painter = host ? HostPainter::find(host) : nullptr)
        painter->hold();
}

void ShadowRegistration::releaseClippedHost(QWidget* host) {
    if (HostPainter* painter = host ? HostPainter::find(host) : nullptr)
        painter->release();
}

void ShadowRegistration::attach() {
    host_ = findHost(owner_);
    if (host_) {
        HostPainter* painter = HostPainter::of(host_);
        painter->add(this);
        hostPainter_ = painter;
    }
    watchAncestors();
    updateHost();
}

void ShadowRegistration::watchAncestors() {
    if (!owner_)
        return;
    for (QWidget* w = owner_->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // The host and what holds it move the shadow along with the owner.
        if (host_ && (w == host_ || w->isAncestorOf(host_)))
            break;
        w->installEventFilter(this);
        ancestors_.append(w);
    }
}

void ShadowRegistration::unwatchAncestors() {
    for (const QPointer<QWidget>& w : std::as_const(ancestors_)) {
        if (w)
            w->removeEventFilter(this);
    }
    ancestors_.clear();
}

void ShadowRegistration::detach() {
    unwatchAncestors();
    if (auto* painter = static_cast<HostPainter*>(hostPainter_.data()))
        painter->remove(this);
    if (host_ && !lastBounds_.isEmpty()) {
        // Queued: the host may itself be on its way out (it deletes its children).
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [host = host_, bounds = lastBounds_] {
                               if (host)
                                   host->update(bounds);
                           });
    }
    host_ = nullptr;
    hostPainter_ = nullptr;
    lastBounds_ = {};
}

QRect ShadowRegistration::boundsInHost() const { return host_ ? shadowRectIn(*this, host_) : QRect(); }

void ShadowRegistration::updateHost() {
    if (!host_)
        return;
    const QRect bounds = boundsInHost();
    // A clipped host takes in the new bounds before they are painted.
    if (bounds != lastBounds_)
        if (auto* painter = static_cast<HostPainter*>(hostPainter_.data()))
            painter->areaChanged();
    const QRect dirty = bounds | lastBounds_;
    if (!dirty.isEmpty())
        host_->update(dirty);
    lastBounds_ = bounds;
}

void ShadowRegistration::setStyle(const ShadowStyle& style) {
    style_ = style;
    if (host_)
        updateHost();
    else if (owner_)
        owner_->update();
}

void ShadowRegistration::checkHost() {
    if (!owner_ || findHost(owner_) == host_)
        return;
    detach();
    attach();
    // The owner painted its fallback, or stood above the old host's shadow.
    owner_->update();
}

void ShadowRegistration::paintFallback(QPainter& painter) const {
    if (!host_)
        SeriesShadow::paint(painter, style_);
}

bool ShadowRegistration::eventFilter(QObject* watched, QEvent* event) {
    // The owner and its containers: a new parent or stacking finds the host again; a move
    // or resize of a container moves the owner with it, or brings it into or out of the
    // container's rect. Only the owner's own showing and hiding count.
    switch (event->type()) {
    case QEvent::ParentChange:
        detach();
        attach();
        break;
    case QEvent::ZOrderChange:
        checkHost();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        if (watched != owner_)
            break;
        [[fallthrough]];
    case QEvent::Move:
    case QEvent::Resize:
        updateHost();
        break;
    default:
        break;
    }
    return false;
}

}  // namespace series
