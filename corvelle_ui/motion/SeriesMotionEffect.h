#pragma once

// A transient effect for composite widgets while they animate: scale (per axis, about
// an origin), translation, opacity, a clip and a blur, applied to the rendered widget.
// It may paint outside the widget's rect (boundingRectFor grows). Attach it only for
// the duration of an animation: it re-renders the whole widget whenever a child
// changes. Never put it on the canvas.

#include <QGraphicsEffect>
#include <QMarginsF>
#include <QPointer>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

class QAbstractAnimation;

namespace series {

class AnimatedValueBase;
class RouteAnimation;

class SeriesMotionEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit SeriesMotionEffect(QObject* parent = nullptr);
    ~SeriesMotionEffect() override;

    // Scale about the origin (widget coordinates; the centre when unset).
    void setScale(double sx, double sy);
    void setScale(double s) { setScale(s, s); }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
    void setOrigin(std::optional<QPointF> origin);
    std::optional<QPointF> origin() const { return m_origin; }
    // Applied after the scale (the move lies outside the stretch).
    void setTranslation(QPointF offset);
    QPointF translation() const { return m_translation; }
    void setOpacity(double opacity);
    double opacity() const { return m_opacity; }
    // A clip in widget coordinates, applied to the transformed result.
    void setClipRect(std::optional<QRectF> clip);
    std::optional<QRectF> clipRect() const { return m_clip; }
    // Rounds the clip's corners (drawn anti-aliased; 0 keeps it square).
    void setClipRadius(double radius);
    double clipRadius() const { return m_clipRadius; }
    void setBlurSigma(double sigma);
    double blurSigma() const { return m_blurSigma; }
    // A fixed reach: the effect reports the source rect grown by these margins as its
    // bounds, whatever it does within them. Qt repaints the whole parent widget whenever
    // an effect's bounds change, so an effect that moves every frame over a large parent
    // (a control on a full-window chrome layer) keeps fixed bounds and repaints only
    // them. What it draws must stay inside.
    void setFixedMargins(std::optional<QMarginsF> margins);
    std::optional<QMarginsF> fixedMargins() const { return m_fixedMargins; }

    // Whether the effect changes nothing (it then draws the source directly).
    bool isIdentity() const;
    // The transform that the effect applies, for a source whose rect (in any
    // coordinates) is `sourceRect`.
    QTransform transformFor(const QRectF& sourceRect) const;

    QRectF boundingRectFor(const QRectF& sourceRect) const override;

    // The widget's motion effect: its current one when that is a SeriesMotionEffect,
    // else a new one (replacing and deleting any other effect).
    static SeriesMotionEffect* ensure(QWidget* widget);
    // Removes the widget's SeriesMotionEffect, if it has one; other effects stay.
    static void release(QWidget* widget);
    // ensure(), removed again when the animation stops (or finishes).
    static SeriesMotionEffect* attachWhile(QWidget* widget, QAbstractAnimation* animation);
    static SeriesMotionEffect* attachWhile(QWidget* widget, RouteAnimation* animation);
    static SeriesMotionEffect* attachWhile(QWidget* widget, AnimatedValueBase* value);

protected:
    void draw(QPainter* painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    void changedShape();
    // Qt leaves the area under opaque widgets out when it paints their ancestors; under
    // a transformed or translucent copy that area would show through. While attached,
    // opaque descendants get a disabled effect, which makes Qt count them as
    // translucent (and changes nothing else).
    void shieldOpaqueDescendants(QWidget* widget);
    void removeShields();

    double m_scaleX = 1;
    double m_scaleY = 1;
    std::optional<QPointF> m_origin;
    QPointF m_translation;
    double m_opacity = 1;
    std::optional<QRectF> m_clip;
    double m_clipRadius = 0;
    double m_blurSigma = 0;
    std::optional<QMarginsF> m_fixedMargins;
    std::vector<std::pair<QPointer<QWidget>, QPointer<QGraphicsEffect>>> m_shields;
};

}  // namespace series
