/*
 * Draws a widget scaled, moved, faded, clipped or blurred by rendering it to a pixmap and painting
 * that through a transform. Setters store a value and request a repaint, with a new bounding rect
 * where the drawn area may change. boundingRectFor and draw share transformFor, so the area given
 * to Qt follows what is painted. ensure installs the effect and shields opaque descendants,
 * attachWhile also takes the effect off when an animation is over, and the shields go with it.
 */
#include "corvelle_ui/motion/SeriesMotionEffect.h"

#include "corvelle_ui/glass/BoxBlur.h"
#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/RouteAnimation.h"

#include <QAbstractAnimation>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <cmath>
#include <memory>
#include <type_traits>
#include <vector>

namespace series {

namespace {

// A disabled effect that only makes Qt treat its widget as translucent.
class OpaqueShield : public QGraphicsEffect {
public:
    OpaqueShield() { setEnabled(false); }

protected:
    void draw(QPainter* painter) override { drawSource(painter); }
};

// True when the widget promises to cover its whole rect, either by the attribute or by an
// automatically filled background whose brush is opaque.
bool paintsOpaque(const QWidget* w) {
    if (w->testAttribute(Qt::WA_OpaquePaintEvent))
        return true;
    if (!w->autoFillBackground())
        return false;
    const QBrush& brush = w->palette().brush(w->backgroundRole());
    return brush.style() != Qt::NoBrush && brush.isOpaque();
}

}  // namespace

SeriesMotionEffect::SeriesMotionEffect(QObject* parent) : QGraphicsEffect(parent) {}

// Needed besides sourceChanged: once the base destructor runs, virtual calls no longer reach this
// class.
SeriesMotionEffect::~SeriesMotionEffect() { removeShields(); }

void SeriesMotionEffect::sourceChanged(ChangeFlags flags) {
    if (flags & SourceDetached)
        removeShields();
}

void SeriesMotionEffect::shieldOpaqueDescendants(QWidget* widget) {
    removeShields();
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        // Windows are drawn on their own, and a child's existing effect must stay, since setting a
        // shield would delete it.
        if (child->isWindow() || child->graphicsEffect() || !paintsOpaque(child))
            continue;
        auto* shield = new OpaqueShield;
        child->setGraphicsEffect(shield);
        m_shields.emplace_back(child, shield);
    }
}

void SeriesMotionEffect::removeShields() {
    // The list is emptied before any child is touched, so a nested call finds nothing left to
    // remove.
    auto shields = std::move(m_shields);
    m_shields.clear();
    for (auto& [child, shield] : shields) {
        // A child that has since been given another effect keeps it.
        if (child && shield && child->graphicsEffect() == shield)
            child->setGraphicsEffect(nullptr);
    }
}

void SeriesMotionEffect::setScale(double sx, double sy) {
    if (sx == m_scaleX && sy == m_scaleY)
        return;
    m_scaleX = sx;
    m_scaleY = sy;
    changedShape();
}

void SeriesMotionEffect::setOrigin(std::optional<QPointF> origin) {
    if (origin == m_origin)
        return;
    m_origin = origin;
    changedShape();
}

void SeriesMotionEffect::setTranslation(QPointF offset) {
    if (offset == m_translation)
        return;
    m_translation = offset;
    changedShape();
}

void SeriesMotionEffect::setOpacity(double opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    // Opacity does not alter the area covered, so the bounding rect stays as it is.
    update();
}

void SeriesMotionEffect::setClipRect(std::optional<QRectF> clip) {
    if (clip == m_clip)
        return;
    m_clip = clip;
    changedShape();
}

void SeriesMotionEffect::setClipRadius(double radius) {
    radius = std::max(0.0, radius);
    if (radius == m_clipRadius)
        return;
    m_clipRadius = radius;
    // Rounding only cuts corners inside the clip rect, so a repaint is enough.
    update();
}

void SeriesMotionEffect::setBlurSigma(double sigma) {
    sigma = std::max(sigma, 0.0);
    if (sigma == m_blurSigma)
        return;
    m_blurSigma = sigma;
    changedShape();
}

void SeriesMotionEffect::setFixedMargins(std::optional<QMarginsF> margins) {
    if (margins == m_fixedMargins)
        return;
    m_fixedMargins = margins;
    // Called directly because changedShape skips this while margins are fixed. With fixed margins
    // the rect no longer follows scale, translation, clip or blur, so they must be wide enough for
    // the whole motion.
    updateBoundingRect();
    update();
}

void SeriesMotionEffect::changedShape() {
    if (!m_fixedMargins)
        updateBoundingRect();
    update();
}

bool SeriesMotionEffect::isIdentity() const {
    // The clip radius is left out because it does nothing without a clip.
    return m_scaleX == 1 && m_scaleY == 1 && m_translation.isNull() && m_opacity >= 1 && !m_clip &&
           m_blurSigma <= 0;
}

// Qt asks for bounding rects both in the widget's own coordinates and in its parent's
// (the widget's geometry), so the origin and the clip are taken relative to the
// source rect's top-left corner, which stands for the widget's (0, 0).
QTransform SeriesMotionEffect::transformFor(const QRectF& sourceRect) const {
    // Without a set origin the centre is used. For a 200 x 100 source at (0, 0) scaled by 0.5, the
    // corner (0, 0) goes to (-100, -50), then (-50, -25), then (50, 25); the translation is added
    // last and is not scaled.
    const QPointF origin =
        sourceRect.topLeft() + m_origin.value_or(QPointF(sourceRect.width() / 2, sourceRect.height() / 2));
    // Scale about the origin, then move (row vectors: the leftmost factor applies first).
    return QTransform::fromTranslate(-origin.x(), -origin.y()) * QTransform::fromScale(m_scaleX, m_scaleY) *
           QTransform::fromTranslate(origin.x() + m_translation.x(), origin.y() + m_translation.y());
}

QRectF SeriesMotionEffect::boundingRectFor(const QRectF& sourceRect) const {
    if (m_fixedMargins)
        return sourceRect.marginsAdded(*m_fixedMargins).toAlignedRect();
    QRectF rect = transformFor(sourceRect).mapRect(sourceRect);
    if (m_blurSigma > 0) {
        // The blur is given three sigmas of room on each side. A mapped rect of 100 x 50 at (50,
        // 25) with sigma 2 grows by 6 to 112 x 62 at (44, 19).
        const double grow = std::ceil(3 * m_blurSigma);
        rect.adjust(-grow, -grow, grow, grow);
    }
    // The clip comes after the blur margin because it also cuts off what the blur spreads. It is
    // not scaled or moved by the effect.
    if (m_clip)
        rect &= m_clip->translated(sourceRect.topLeft());
    return rect.toAlignedRect();
}

void SeriesMotionEffect::draw(QPainter* painter) {
    if (isIdentity()) {
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0)
        return;
    QPoint offset;
    const Qt::CoordinateSystem system = sourceIsPixmap() ? Qt::LogicalCoordinates : Qt::DeviceCoordinates;
    // The source's own rect: the transform below places it, so it must not be padded
    // to the (already transformed) bounding rect.
    QPixmap pixmap = sourcePixmap(system, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;

    // The source pixmap lies in device coordinates; the effect's transform is in the
    // widget's coordinates. Map there, transform, and map back.
    const QTransform toDevice = system == Qt::DeviceCoordinates ? painter->worldTransform() : QTransform();
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    const QTransform local = transformFor(source);
    // Read from left to right: device to widget, the effect, widget to device. With a painter
    // scale of 2 and a translation of 5, device x = 40 becomes 20, then 25, then 50.
    const QTransform combined = toDevice.inverted() * local * toDevice;

    if (m_blurSigma > 0) {
        // Room for the blur to spread into.
        const double dpr = pixmap.devicePixelRatio();
        // Counted in pixmap pixels: sigma 2 at a device pixel ratio of 2 gives 12 on each side.
        const int pad = int(std::ceil(3 * m_blurSigma * dpr));
        QImage padded(pixmap.width() + 2 * pad, pixmap.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
        padded.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is read for blurring.
            QPainter p(&padded);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            // A copy with ratio 1 is drawn pixel for pixel into the padded image, while the
            // original keeps its ratio.
            QPixmap plain = pixmap;
            plain.setDevicePixelRatio(1);
            p.drawPixmap(pad, pad, plain);
        }
        // Blurred at a reduced size, then brought back to the pixmap's.
        int factor = 1;
        QImage blurred = BoxBlur::blurredSmall(padded, m_blurSigma * dpr, &factor);
        if (factor > 1)
            blurred = blurred.scaled(padded.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        blurred.setDevicePixelRatio(dpr);
        pixmap = QPixmap::fromImage(std::move(blurred));
        offset -= QPoint(pad, pad);
    }

    painter->save();
    // The combined transform already contains the painter's own, which would otherwise apply
    // twice.
    painter->setWorldTransform(QTransform());
    // Multiplied so that a fade already set on the painter is kept: 0.5 and 0.5 give 0.25.
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_clip && m_clipRadius > 0) {
        // Raster clips are aliased: fill the rounded clip with the pixmap as a texture.
        QPainterPath clip;
        clip.addRoundedRect(m_clip->translated(source.topLeft()), m_clipRadius, m_clipRadius);
        QPixmap plain = pixmap;
        plain.setDevicePixelRatio(1);
        QBrush brush(plain);
        // A texture starts at (0, 0), so it is first shifted to the pixmap's offset and only then
        // sent through the effect. The path itself is mapped to the device alone, so the clip
        // stands still while the content moves.
        brush.setTransform(QTransform::fromTranslate(offset.x(), offset.y()) * combined);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->fillPath(toDevice.map(clip), brush);
        painter->restore();
        return;
    }
    // Must be set before the combined transform, or the clip would be scaled and moved along with
    // the content.
    if (m_clip)
        painter->setClipRect(toDevice.mapRect(m_clip->translated(source.topLeft())));
    painter->setWorldTransform(combined);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

SeriesMotionEffect* SeriesMotionEffect::ensure(QWidget* widget) {
    if (!widget)
        return nullptr;
    // An effect that is already there comes back with the settings it has, and the descendants are
    // not searched again.
    if (auto* effect = qobject_cast<SeriesMotionEffect*>(widget->graphicsEffect()))
        return effect;
    auto* effect = new SeriesMotionEffect;
    widget->setGraphicsEffect(effect);  // takes ownership; deletes any earlier effect
    effect->shieldOpaqueDescendants(widget);
    return effect;
}

void SeriesMotionEffect::release(QWidget* widget) {
    // Effects of other types are left on the widget.
    if (widget && qobject_cast<SeriesMotionEffect*>(widget->graphicsEffect()))
        widget->setGraphicsEffect(nullptr);
}

namespace {

// Removes the effect from the widget once the animation is over, provided the effect
// the widget carries is still the one that was attached. `over` tells from the
// signal's arguments whether the animation is over.
template <class Sender, class... Args>
void releaseWhenOver(QWidget* widget, SeriesMotionEffect* effect, Sender* sender, void (Sender::*signal)(Args...),
                     std::type_identity_t<std::function<bool(Args...)>> over) {
    QPointer<QWidget> guardWidget(widget);
    QPointer<SeriesMotionEffect> guardEffect(effect);
    // The lambda needs a handle that connect returns only after the lambda has been copied, so
    // both share one through a pointer.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(sender, signal, effect, [=](Args... args) {
        if (!over(args...))
            return;
        // Done first, because removing the effect deletes it, and it is the context object of this
        // very connection.
        QObject::disconnect(*connection);
        if (guardWidget && guardEffect && guardWidget->graphicsEffect() == guardEffect)
            guardWidget->setGraphicsEffect(nullptr);
    });
}

}  // namespace

// The effect goes at the first change to Stopped, whether the animation ran out or was
// interrupted. The returned pointer is dead from then on. A null widget gives null, and a null
// animation leaves the effect in place until it is released.
SeriesMotionEffect* SeriesMotionEffect::attachWhile(QWidget* widget, QAbstractAnimation* animation) {
    SeriesMotionEffect* effect = ensure(widget);
    if (effect && animation)
        releaseWhenOver<QAbstractAnimation, QAbstractAnimation::State, QAbstractAnimation::State>(
            widget, effect, animation, &QAbstractAnimation::stateChanged,
            [](QAbstractAnimation::State now, QAbstractAnimation::State) { return now == QAbstractAnimation::Stopped; });
    return effect;
}

SeriesMotionEffect* SeriesMotionEffect::attachWhile(QWidget* widget, RouteAnimation* animation) {
    SeriesMotionEffect* effect = ensure(widget);
    if (effect && animation)
        releaseWhenOver<RouteAnimation, RouteAnimation::Status>(
            widget, effect, animation, &RouteAnimation::statusChanged, [](RouteAnimation::Status status) {
                // Turning from Forward to Reverse is not an end, so the effect survives a pop
                // during a push. RouteAnimation::stop leaves the status alone and therefore does
                // not remove the effect either.
                return status == RouteAnimation::Status::Completed || status == RouteAnimation::Status::Dismissed;
            });
    return effect;
}

// Here finished is the end, and a jump emits it too. A new target in mid-flight that starts
// another run does not, so the effect stays on until that run is done.
SeriesMotionEffect* SeriesMotionEffect::attachWhile(QWidget* widget, AnimatedValueBase* value) {
    SeriesMotionEffect* effect = ensure(widget);
    if (effect && value)
        releaseWhenOver<AnimatedValueBase>(widget, effect, value, &AnimatedValueBase::finished,
                                           std::function<bool()>([] { return true; }));
    return effect;
}

}  // namespace series
