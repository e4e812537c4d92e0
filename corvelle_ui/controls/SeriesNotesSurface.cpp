/*
 * Paints a rounded glass panel behind a single child: shadow, blurred backdrop and thin border all
 * follow one outline. refresh() derives that outline, the tint and the shadow from the theme, the
 * size and the radii; construction, resizing, new radii and style events lead to it. Painting
 * takes the outline back from the backdrop, and refreshes first if the theme has switched between
 * light and dark.
 */
#include "corvelle_ui/controls/SeriesNotesSurface.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace series {

namespace {

quint64 radiiKey(const SeriesCornerRadii& r, QSizeF size) {
    // Each value is kept in half pixels within 12 bits, so a radius of 16 becomes 32, and 2048 or
    // more wraps around. The two sizes are mixed into the low 16 bits and can coincide for
    // different panels, which is why refresh() also compares the paths.
    auto q = [](qreal v) { return quint64(std::llround(std::max<qreal>(0, v) * 2)) & 0xfff; };
    return q(r.topLeft) << 52 | q(r.topRight) << 40 | q(r.bottomRight) << 28 | q(r.bottomLeft) << 16 |
           (q(size.width()) ^ q(size.height()) << 4);
}

}  // namespace

QPainterPath SeriesCornerRadii::path(const QRectF& rect) const {
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    const qreal limit = std::min(rect.width(), rect.height()) / 2;
    // Keeps neighbouring arcs from overlapping: in a 100 x 20 rect the limit is 10, so a radius of
    // 16 is drawn as 10.
    auto cut = [limit](qreal r) { return std::clamp<qreal>(r, 0, limit); };
    const qreal tl = cut(topLeft), tr = cut(topRight), br = cut(bottomRight), bl = cut(bottomLeft);
    // Compared after the clamping, so different radii that were all cut to the limit also take
    // this branch.
    if (tl == tr && tr == br && br == bl) {
        path.addRoundedRect(rect, tl, tl);
        return path;
    }
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // Runs clockwise from the end of the top left corner. Qt measures arc angles counter-clockwise
    // from three o'clock, hence the sweeps of -90. A corner of radius 0 needs no arc, since the
    // line before it already ends in the corner.
    path.moveTo(l + tl, t);
    path.lineTo(r - tr, t);
    if (tr > 0)
        path.arcTo(QRectF(r - 2 * tr, t, 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r, b - br);
    if (br > 0)
        path.arcTo(QRectF(r - 2 * br, b - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(l + bl, b);
    if (bl > 0)
        path.arcTo(QRectF(l, b - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(l, t + tl);
    if (tl > 0)
        path.arcTo(QRectF(l, t, 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

SeriesNotesSurface::Look SeriesNotesSurface::lookFor(bool dark) {
    Look look;
    // The values are ARGB, and fromRgba keeps their alpha, which the plain QColor(QRgb)
    // constructor would drop: 0x4C is about 30 percent, 0x24 about 14 and 0xE6 about 90.
    look.shadowColor = QColor::fromRgba(dark ? 0x4C000000 : 0x24000000);
    look.shadowOffset = QPointF(0, 8);
    look.shadowBlur = 28;
    look.sigma = 30;
    look.gradient = seriesNotesGlassGradient(dark);
    look.border = QColor::fromRgba(dark ? 0x4CFFFFFF : 0xE6FFFFFF);
    look.borderWidth = 1;
    return look;
}

SeriesNotesSurface::SeriesNotesSurface(QWidget* child, SeriesCornerRadii borderRadius, QWidget* parent)
    : QWidget(parent), radii_(borderRadius), backdrop_(new SeriesBackdrop(this, 30)),
      shadow_(new ShadowRegistration(this, {})) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setChild(child);
    refresh();
}

SeriesNotesSurface::~SeriesNotesSurface() = default;

QWidget* SeriesNotesSurface::child() const {
    // The layout is the only record of the child, and it drops its item when the widget is deleted
    // elsewhere, so this then gives null.
    QLayoutItem* item = layout()->count() > 0 ? layout()->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

void SeriesNotesSurface::setChild(QWidget* child) {
    QWidget* old = this->child();
    // Without this, setting the same child again would delete the very widget that is to be added.
    if (old == child)
        return;
    if (old) {
        layout()->removeWidget(old);
        // Deleted at once, so a call must not come from inside one of the old child's own
        // handlers.
        delete old;
    }
    if (child)
        layout()->addWidget(child);
}

void SeriesNotesSurface::setBorderRadius(SeriesCornerRadii radii) {
    if (radii_ == radii)
        return;
    radii_ = radii;
    refresh();
}

bool SeriesNotesSurface::dark() const { return Theme::of(this).isDark(); }

void SeriesNotesSurface::refresh() {
    const bool isDark = dark();
    const Look l = lookFor(isDark);
    const QRectF r(rect());
    const QPainterPath path = radii_.path(r);
    backdrop_->setSigma(l.sigma);
    if (backdrop_->shape() != path)
        backdrop_->setShape(path);
    // The gradient is laid over the current rect, so it has to be made anew for each size.
    backdrop_->setTint(QBrush(l.gradient.over(r)));
    ShadowStyle style;
    if (radii_.isUniform()) {
        // The same limit as in path(), so the shadow's corners match the panel's.
        const qreal radius = std::clamp<qreal>(radii_.topLeft, 0, std::min(r.width(), r.height()) / 2);
        style = ShadowStyle::roundedRect(r, radius, l.shadowColor, l.shadowOffset, l.shadowBlur);
    } else {
        style = ShadowStyle::forPath(path, radiiKey(radii_, r.size()), l.shadowColor, l.shadowOffset, l.shadowBlur);
    }
    // The shadow is replaced only on a real difference. The paths are compared only for path
    // shadows, as a rounded rect is fully described by its rect and radius.
    const ShadowStyle& old = shadow_->style();
    if (!(old.shape == style.shape && old.rect == style.rect && old.radius == style.radius &&
          old.pathKey == style.pathKey && old.color == style.color && old.offset == style.offset &&
          old.blur == style.blur && (style.shape == ShadowStyle::Shape::RoundedRect || old.path == style.path)))
        shadow_->setStyle(style);
    appliedDark_ = isDark;
    applied_ = true;
    update();
}

bool SeriesNotesSurface::event(QEvent* event) {
    switch (event->type()) {
    // A new parent can bring another theme, since the theme is looked up from this widget.
    case QEvent::ParentChange:
    case QEvent::Show:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::DynamicPropertyChange:
        if (applied_)
            refresh();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void SeriesNotesSurface::resizeEvent(QResizeEvent*) { refresh(); }

void SeriesNotesSurface::paintEvent(QPaintEvent*) {
    // The theme may have changed above us since the last refresh.
    if (dark() != appliedDark_)
        refresh();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look l = lookFor(appliedDark_);
    const QPainterPath shape = backdrop_->shape();
    if (!shadow_->hosted()) {
        painter.save();
        QPainterPath outside;
        // The clip leaves just the corner areas between the widget's rect and the outline, so the
        // shadow does not darken the translucent glass.
        outside.addRect(QRectF(rect()));
        painter.setClipPath(outside.subtracted(shape));
        shadow_->paintFallback(painter);
        painter.restore();
    }
    backdrop_->paint(painter);
    // A pen is centred on its path, so half its width is taken off: a 1 pixel border runs 0.5
    // inside the edge with a radius of 15.5 for an outer 16, and stays within the widget. Square
    // corners stay at 0.
    const qreal inset = l.borderWidth / 2;
    SeriesCornerRadii inner = radii_;
    for (qreal* v : {&inner.topLeft, &inner.topRight, &inner.bottomRight, &inner.bottomLeft})
        *v = std::max<qreal>(0, *v - inset);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(l.border, l.borderWidth));
    painter.drawPath(inner.path(QRectF(rect()).adjusted(inset, inset, -inset, -inset)));
}

}  // namespace series
