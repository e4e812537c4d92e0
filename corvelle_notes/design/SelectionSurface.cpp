/*
 * Draws a filled, bordered shape with a shadow behind one child widget, or nothing at all inside a
 * selection toolbar. A change of size, shape, child or glass context ends in refresh(), which
 * works out the look and brings the installed theme, the foreground and the shadow in line with
 * it. paintEvent works out the look afresh and takes its geometry from the same shapeRect() and
 * cornerRadius() as the shadow, so the two stay matched.
 */
#include "design/SelectionSurface.h"

#include "design/GlassForeground.h"
#include "design/SelectionToolbarScope.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QLayout>
#include <QPainter>

#include <algorithm>

namespace notes {

// With `plain` set the other fields keep their empty defaults, so callers must test it before they
// use a colour or a width.
SelectionSurface::Look SelectionSurface::lookFor(bool darkTheme, QRgb onSurface, bool inSelectionToolbar) {
    Look look;
    if (inSelectionToolbar) {
        look.plain = true;
        return look;
    }
    look.fill = darkTheme ? QColor::fromRgba(0xFF181818) : QColor(Qt::white);
    look.border = QColor::fromRgba(series::withOpacity(onSurface, 0.18));
    look.borderWidth = 1;
    look.shadowColor = QColor::fromRgba(0x33000000);
    look.shadowOffset = QPointF(0, 3);
    look.shadowBlur = 10;
    look.foreground = QColor::fromRgba(onSurface);
    return look;
}

SelectionSurface::SelectionSurface(QWidget* child, bool circle, QWidget* parent)
    : QWidget(parent), circle_(circle), watch_(new GlassContextWatch(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSurfaceChild(this, child);
    if (child)
        layout()->setAlignment(child, Qt::AlignCenter);
    connect(watch_, &GlassContextWatch::changed, this, &SelectionSurface::refresh);
    refresh();
}

SelectionSurface::~SelectionSurface() = default;

QWidget* SelectionSurface::child() const { return surfaceChild(this); }

void SelectionSurface::setChild(QWidget* child) {
    setSurfaceChild(this, child);
    if (child)
        layout()->setAlignment(child, Qt::AlignCenter);
    refresh();
}

void SelectionSurface::setCircle(bool circle) {
    if (circle_ == circle)
        return;
    circle_ = circle;
    refresh();
}

SelectionSurface::Look SelectionSurface::look() const {
    // The theme above: the one this surface installs speaks only for the child.
    const series::Theme theme = series::Theme::of(parentWidget());
    return lookFor(theme.isDark(), theme.colorScheme.onSurface, SelectionToolbarScope::inside(this));
}

// At most half the shorter side: 100 x 60 gives 18, while 100 x 24 gives 12 and so fully round
// ends.
qreal SelectionSurface::cornerRadius() const {
    const qreal half = std::min(width(), height()) / 2.0;
    return circle_ ? half : std::min<qreal>(kCornerRadius, half);
}

// A circle gets the largest centred square: a 60 x 40 widget has radius 20 and a square from x 10
// to 50 and y 0 to 40.
QRectF SelectionSurface::shapeRect() const {
    const QRectF r(rect());
    if (!circle_)
        return r;
    const qreal radius = cornerRadius();
    return QRectF(r.center().x() - radius, r.center().y() - radius, 2 * radius, 2 * radius);
}

QPainterPath SelectionSurface::outline() const {
    QPainterPath path;
    const qreal radius = cornerRadius();
    if (circle_)
        path.addEllipse(shapeRect());
    else
        path.addRoundedRect(shapeRect(), radius, radius);
    return path;
}

// Can run repeatedly: shadow_ and installed_ record what earlier runs put in place, so turning
// plain removes just that and turning back makes it again.
void SelectionSurface::refresh() {
    const Look l = look();
    if (l.plain) {
        delete shadow_;
        shadow_ = nullptr;
        if (installed_) {
            series::Theme::install(this, std::nullopt);
            setPalette(QPalette());
            installed_ = false;
        }
        update();
        return;
    }
    // Each run starts from the parent's theme. Starting from this widget's own would build on the
    // colours and sizes an earlier run installed.
    series::Theme theme = series::Theme::of(parentWidget());
    theme.iconTheme.size = kIconSize;
    theme.iconTheme.color = l.foreground.rgba();
    theme.textTheme = theme.textTheme.apply(l.foreground.rgba(), l.foreground.rgba());
    series::SeriesTheme::install(this, theme);
    installed_ = true;
    GlassForeground::applyForeground(this, l.foreground.rgba());
    const series::ShadowStyle style =
        series::ShadowStyle::roundedRect(shapeRect(), cornerRadius(), l.shadowColor, l.shadowOffset, l.shadowBlur);
    if (!shadow_)
        shadow_ = new series::ShadowRegistration(this, style);
    else
        updateShadowStyle(shadow_, style);
    update();
}

void SelectionSurface::resizeEvent(QResizeEvent*) { refresh(); }

void SelectionSurface::paintEvent(QPaintEvent*) {
    const Look l = look();
    if (l.plain)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = outline();
    // The shadow is the shadow host's to paint, beneath this widget and beyond its rect.
    // The shape fills the rect to its edges, so there is no margin of its own for a
    // fallback: without a host no shadow is drawn rather than one cut square by the rect.
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.fill);
    painter.drawPath(path);
    // The border inside the outline.
    const qreal inset = l.borderWidth / 2;
    // A pen lies half on each side of its line, so the 1-wide border moves in by 0.5 and a corner
    // of 18 becomes 17.5; otherwise its outer half would be cut off at the widget's edge.
    const QRectF r = shapeRect().adjusted(inset, inset, -inset, -inset);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(l.border, l.borderWidth));
    if (circle_) {
        painter.drawEllipse(r);
    } else {
        const qreal radius = std::max<qreal>(0, cornerRadius() - inset);
        painter.drawRoundedRect(r, radius, radius);
    }
}

}  // namespace notes
