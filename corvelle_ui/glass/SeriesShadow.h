#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QRegion>

class QPainter;
class QWidget;

namespace series {

// One soft shadow: a rounded rect (cached as a blurred nine-slice, so resizing never
// blurs again) or an arbitrary path (cached by the caller's key for its form, its size
// and the blur).
struct ShadowStyle {
    enum class Shape { RoundedRect, Path };
    Shape shape = Shape::RoundedRect;
    QRectF rect;             // the shape's rect (rounded rect) in the owner's coordinates
    qreal radius = 0;        // corner radius of the rounded rect (drawn rounded to whole pixels)
    QPainterPath path;       // the shape (path), owner coordinates
    quint64 pathKey = 0;     // names the path's form: equal keys and sizes, equal shapes
    QColor color = QColor(0, 0, 0, 0);
    QPointF offset;
    qreal blur = 0;          // the design tools' blur radius; sigma = 0.57735 blur + 0.5
    qreal spread = 0;        // grows the rounded rect (and its radius) before blurring

    static ShadowStyle roundedRect(const QRectF& rect, qreal radius, const QColor& color, QPointF offset,
                                   qreal blur, qreal spread = 0);
    // An elevation e: one shadow offset (0, e/2) with blur e.
    static ShadowStyle elevation(const QRectF& rect, qreal radius, qreal e, const QColor& color);
    static ShadowStyle forPath(const QPainterPath& path, quint64 key, const QColor& color, QPointF offset,
                               qreal blur);

    bool operator==(const ShadowStyle&) const = default;

    qreal sigma() const;
    // Everything the shadow may touch, owner coordinates.
    QRectF paintedBounds() const;
};

// Paints shadows from a size-capped LRU cache of blurred Alpha8 masks and their
// colourised copies.
class SeriesShadow {
public:
    static void paint(QPainter& painter, const ShadowStyle& style);
    // The same shadow blurred at its full size, with no cache: the reference.
    static void paintDirect(QPainter& painter, const ShadowStyle& style);

    static void setCacheLimit(qint64 bytes);  // 16 MB unless set
    static qint64 cacheLimit();
    static qint64 cacheBytes();
    static quint64 cacheMisses();  // masks blurred
    static void clearCache();
};

// A widget's shadow, painted beneath the widget by its shadow host: the nearest ancestor
// with the dynamic property "seriesShadowHost" = true (route hosts, the overlay's
// decoration layer, chrome containers), or such a widget stacked beneath the owner or one
// of its ancestors. The host paints registered shadows after its own paintEvent and before
// its children, so a shadow may reach beyond its widget. Without a host the widget paints
// paintFallback() inside its own margin.
//
// The registration follows the owner's ancestors up to the host: a container that moves
// takes the shadow with it, and one given a new parent (a control made on its own and put
// into a panel afterwards) or raised or lowered, or a host raised or lowered, looks for
// the host again. An owner wholly clipped away by its ancestors (a panel parked beyond the
// window's edge, content scrolled out of view) casts no shadow.
class ShadowRegistration : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kHostProperty = "seriesShadowHost";
    static constexpr const char* kClippedHostProperty = "seriesShadowHostClipped";

    ShadowRegistration(QWidget* owner, const ShadowStyle& style);
    ~ShadowRegistration() override;

    void setStyle(const ShadowStyle& style);
    const ShadowStyle& style() const { return style_; }
    QWidget* owner() const { return owner_; }
    QWidget* host() const { return host_; }
    bool hosted() const { return host_ != nullptr; }

    // Paints the shadow with `painter` on the owner when there is no host.
    void paintFallback(QPainter& painter) const;

    // Looks for the host again when the stacking changed: a host stacked beneath the
    // owner's branch that is now above it would paint the shadow over the owner.
    void checkHost();

    static void markHost(QWidget* widget);

    // A host that paints nothing of its own, only the shadows and its children (a layer
    // spread over other content), is clipped to that area with a mask, kept as shadows and
    // children come, go, move and change. A repaint beneath it elsewhere (a pen sample on
    // a canvas under the chrome) then does not have to compose the host and what lies
    // under it, and the widget beneath stays an opaque widget painted on its own.
    static void markClippedHost(QWidget* widget);
    static bool isClippedHost(const QWidget* widget);
    // The area a clipped host keeps, host coordinates: its shown children and the shadows
    // of its visible owners.
    static QRegion clippedHostArea(const QWidget* host);
    // Measures a clipped host's area again: an ancestor of one of its owners (a container
    // that is not the owner) moved or changed its size.
    static void refreshClippedHost(QWidget* host);
    // Holds a clipped host's measuring while many owners move at once; the last release
    // measures once.
    static void holdClippedHost(QWidget* host);
    static void releaseClippedHost(QWidget* host);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();
    void detach();
    void watchAncestors();
    void unwatchAncestors();
    void updateHost();
    QRect boundsInHost() const;

    QPointer<QWidget> owner_;
    QPointer<QWidget> host_;
    QPointer<QObject> hostPainter_;
    // The owner's ancestors whose moves and parents decide where the shadow goes: those
    // below the host (or below the parent it shares with one of them), else all of them.
    QList<QPointer<QWidget>> ancestors_;
    ShadowStyle style_;
    QRect lastBounds_;
};

}  // namespace series
