#pragma once

#include "corvelle_ui/GlassGradient.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace series {

class SeriesBackdrop;
class ShadowRegistration;

// Corner radii of a rounded rectangle, one per corner.
struct SeriesCornerRadii {
    qreal topLeft = 0;
    qreal topRight = 0;
    qreal bottomRight = 0;
    qreal bottomLeft = 0;

    static SeriesCornerRadii all(qreal radius) { return {radius, radius, radius, radius}; }
    static SeriesCornerRadii top(qreal radius) { return {radius, radius, 0, 0}; }

    bool isZero() const { return topLeft <= 0 && topRight <= 0 && bottomRight <= 0 && bottomLeft <= 0; }
    bool isUniform() const { return topLeft == topRight && topRight == bottomRight && bottomRight == bottomLeft; }
    // The outline of `rect` with these corners, each radius cut to half the shorter side.
    QPainterPath path(const QRectF& rect) const;

    bool operator==(const SeriesCornerRadii&) const = default;
};

// The kit's frosted surface behind its sheets and menus: a soft shadow, the blurred
// backdrop (sigma 30) under the tinted glass gradient, a white hairline, and the child
// over the whole area. Whether it is dark follows the brightness of the theme in force.
class SeriesNotesSurface : public QWidget {
    Q_OBJECT
public:
    // What the surface draws for one brightness.
    struct Look {
        QColor shadowColor;      // black at 0.3 (dark) or 0.14 (light)
        QPointF shadowOffset;    // 8 px down
        qreal shadowBlur = 0;    // 28
        qreal sigma = 0;         // 30
        GlassGradient gradient;  // the tinted kit gradient
        QColor border;           // white at 0.3 (dark) or 0.9 (light)
        qreal borderWidth = 0;   // 1
        bool operator==(const Look&) const = default;
    };
    static Look lookFor(bool dark);

    explicit SeriesNotesSurface(QWidget* child = nullptr, SeriesCornerRadii borderRadius = {},
                                QWidget* parent = nullptr);
    ~SeriesNotesSurface() override;

    QWidget* child() const;
    // Replaces the child (the old one is deleted); null leaves the surface empty.
    void setChild(QWidget* child);

    SeriesCornerRadii borderRadius() const { return radii_; }
    void setBorderRadius(SeriesCornerRadii radii);

    // Whether the theme in force is dark, and the look that follows.
    bool dark() const;
    Look look() const { return lookFor(dark()); }

    // The blurred backdrop (its scrim may be set by the route that shows the surface).
    SeriesBackdrop* backdrop() const { return backdrop_; }
    ShadowRegistration* shadow() const { return shadow_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();

    SeriesCornerRadii radii_;
    SeriesBackdrop* backdrop_;
    ShadowRegistration* shadow_;
    bool appliedDark_ = false;
    bool applied_ = false;
};

}  // namespace series
