/*
 * Paints a rounded glass surface by keeping two helpers, a backdrop and a shadow registration, in
 * step with the widget's size and settings. Setters, resizes and the context watch all lead to one
 * refresh, which pushes shape, tint and shadow style to them. Painting then reads that state back,
 * so a new setting that affects the look must also go through the refresh.
 */
#include "design/GlassCapsule.h"

#include "design/GlassForeground.h"
#include "design/NotesColors.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace notes {

namespace {
constexpr QRgb kShadow = 0xFF26394E;
constexpr QRgb kBorder = 0xFF8CA0B8;
}  // namespace

GlassCapsule::Look GlassCapsule::lookFor(bool dark, bool solid) {
    Look look;
    look.shadowColor = QColor::fromRgba(series::withOpacity(kShadow, dark ? 0.24 : 0.10));
    look.shadowOffset = QPointF(0, 4);
    look.shadowBlur = 16;
    look.solid = solid;
    if (solid)
        look.solidFill = dark ? QColor::fromRgba(0xFF181818) : QColor(Qt::white);
    else
        look.gradient = notesGlassGradient(dark);
    look.border = QColor::fromRgba(series::withOpacity(kBorder, 0.38));
    look.borderWidth = 1;
    return look;
}

GlassCapsule::GlassCapsule(qreal radius, std::optional<bool> dark, bool solid, QWidget* parent)
    : QWidget(parent), radius_(radius), dark_(dark), solid_(solid), backdrop_(new series::SeriesBackdrop(this, 30)),
      shadow_(new series::ShadowRegistration(this, {})), watch_(new GlassContextWatch(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The decoration keeps its key so that screens and tests can find it.
    setObjectName(QStringLiteral("stable-glass-surface"));
    connect(watch_, &GlassContextWatch::changed, this, &GlassCapsule::refresh);
    refresh();
}

GlassCapsule::~GlassCapsule() = default;

void GlassCapsule::setRadius(qreal radius) {
    if (radius_ == radius)
        return;
    radius_ = radius;
    refresh();
}

void GlassCapsule::setDark(std::optional<bool> dark) {
    if (dark_ == dark)
        return;
    dark_ = dark;
    refresh();
}

void GlassCapsule::setSolid(bool solid) {
    if (solid_ == solid)
        return;
    solid_ = solid;
    refresh();
}

QWidget* GlassCapsule::child() const { return surfaceChild(this); }
void GlassCapsule::setChild(QWidget* child) { setSurfaceChild(this, child); }

// Without an override the backdrop is asked on each call and nothing is cached here; the tint
// already handed over changes only at the next refresh.
bool GlassCapsule::dark() const { return dark_.value_or(GlassForeground::darkBackdropOf(this)); }

// Half the shorter side is the limit: radius 999 on a 100 by 40 widget gives 20.
qreal GlassCapsule::effectiveRadius() const {
    return std::max<qreal>(0, std::min<qreal>(radius_, std::min(width(), height()) / 2.0));
}

void GlassCapsule::refresh() {
    const Look l = look();
    const QRectF r(rect());
    const qreal radius = effectiveRadius();
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    if (backdrop_->shape() != path)
        backdrop_->setShape(path);
    backdrop_->setTint(l.solid ? QBrush(l.solidFill) : QBrush(l.gradient.over(r)));
    // A hidden shadow stays registered but fully transparent; the alpha test in paintEvent then
    // skips the fallback.
    const QColor shadowColor = shadowShown_ ? l.shadowColor : QColor(Qt::transparent);
    updateShadowStyle(shadow_, series::ShadowStyle::roundedRect(r, radius, shadowColor, l.shadowOffset, l.shadowBlur));
    update();
}

void GlassCapsule::setShadowShown(bool shown) {
    if (shown == shadowShown_)
        return;
    shadowShown_ = shown;
    refresh();
}

void GlassCapsule::resizeEvent(QResizeEvent*) { refresh(); }

void GlassCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!shadow_->hosted() && shadow_->style().color.alpha() > 0) {
        // Without a shadow host the shadow shows only around the glass, never through it.
        const QPainterPath shape = backdrop_->shape();
        // Subtracting paths is costly next to comparing them, so the outside region is rebuilt
        // only when the rectangle or the glass shape differs from the last one used.
        if (outsideRect_ != rect() || outsideOf_ != shape) {
            QPainterPath whole;
            whole.addRect(QRectF(rect()));
            outside_ = whole.subtracted(shape);
            outsideOf_ = shape;
            outsideRect_ = rect();
        }
        // The clip must be gone before the backdrop is painted, or the glass itself would be cut
        // away.
        painter.save();
        painter.setClipPath(outside_);
        shadow_->paintFallback(painter);
        painter.restore();
    }
    backdrop_->paint(painter);
    const Look l = look();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(l.border, l.borderWidth));
    // A pen is centred on its path, so moving in by half its width keeps the whole line inside the
    // widget. The radius shrinks equally to stay concentric: a 42 by 42 disc strokes at radius
    // 20.5.
    const qreal inset = l.borderWidth / 2;
    const qreal radius = std::max<qreal>(0, effectiveRadius() - inset);
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

}  // namespace notes
