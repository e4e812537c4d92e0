#pragma once

#include "corvelle_ui/GlassGradient.h"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace series {
class SeriesBackdrop;
class ShadowRegistration;
}

namespace notes {

class GlassContextWatch;

// The stable glass surface: a soft shadow outside; inside, clipped to the radius, the
// blurred backdrop under a solid fill or the glass gradient, and a thin blue-grey
// border. A radius of 999 gives a capsule (the radius is cut to half the shorter side).
// An optional child covers the whole surface.
class GlassCapsule : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QColor shadowColor;  // 0xFF26394E at 0.24 (dark) or 0.10 (light)
        QPointF shadowOffset;  // 4 px down
        qreal shadowBlur = 0;  // 16
        bool solid = false;
        QColor solidFill;    // 0xFF181818 (dark) or white, when solid
        series::GlassGradient gradient;  // notesGlassGradient, when not solid
        QColor border;       // 0xFF8CA0B8 at 0.38
        qreal borderWidth = 0;  // 1
        bool operator==(const Look&) const = default;
    };
    static Look lookFor(bool dark, bool solid);

    explicit GlassCapsule(qreal radius = 999, std::optional<bool> dark = std::nullopt, bool solid = false,
                          QWidget* parent = nullptr);
    ~GlassCapsule() override;

    qreal radius() const { return radius_; }
    void setRadius(qreal radius);
    // The given darkness; none means: ask the backdrop.
    std::optional<bool> darkOverride() const { return dark_; }
    void setDark(std::optional<bool> dark);
    bool solid() const { return solid_; }
    void setSolid(bool solid);
    // Whether the soft shadow outside is drawn (on unless set): a capsule clipped to a
    // shape inside its own box, like the round glass button's disc, shows none.
    bool shadowShown() const { return shadowShown_; }
    void setShadowShown(bool shown);

    QWidget* child() const;
    void setChild(QWidget* child);

    bool dark() const;
    Look look() const { return lookFor(dark(), solid_); }
    // The radius actually drawn for the current size.
    qreal effectiveRadius() const;

    series::SeriesBackdrop* backdrop() const { return backdrop_; }
    series::ShadowRegistration* shadow() const { return shadow_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    qreal radius_;
    std::optional<bool> dark_;
    bool solid_;
    bool shadowShown_ = true;
    series::SeriesBackdrop* backdrop_;
    series::ShadowRegistration* shadow_;
    GlassContextWatch* watch_;
    // The capsule's rectangle less its glass, where an unhosted shadow shows, for the
    // rectangle and glass shape it was made from.
    QPainterPath outside_;
    QPainterPath outsideOf_;
    QRect outsideRect_;
};

}  // namespace notes
